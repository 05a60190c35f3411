// The one place where a hash id becomes a digest: ids, names, OIDs and
// lengths, and digests of bytes, pieces and data sources by id.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

// Hash ids used throughout the library.
enum : int32_t {
    kHashInvalid = 0, // what the name lookup gives for an unknown name
    kHashSha1 = 1,
    kHashSha384 = 2,
    kHashSha512 = 3,
    kHashMd2 = 4,
    kHashMd5 = 5,
    kHashHaval = 6,
    kHashSha256 = 7,
    kHashMd4 = 8,
    kHashRipemd128 = 9,
    kHashRipemd160 = 10,
    kHashRipemd256 = 11,
    kHashRipemd320 = 12,
    kHashGost = 13,
    kHashSha1Cut96 = 15,
};

class _zdHash {
public:
    _zdHash() = default;
    virtual ~_zdHash() = default;

    // The id for a name (substring rules); 1 for an empty or null name,
    // kHashInvalid for a name it does not know.
    static int hashIdFromName(const char *name);
    // Replaces out with the display name ("None" for ids without one).
    static void hashDisplayName(int id, StringBuffer &out);
    // The digest OID's arcs for ids 1, 2, 3, 4, 5 and 7 (count 6 or 9); false otherwise.
    static bool hashOidArcs(int id, int arcs[10], int &count);
    // Sets an OID value (anything with setArcs(const int *, int)) to the digest's OID.
    template <class OidValue> static bool hashOidToAsn(int id, OidValue &oid)
    {
        int arcs[10], count = 0;
        if (!hashOidArcs(id, arcs, count))
            return false;
        oid.setArcs(arcs, count);
        return true;
    }
    static uint32_t hashLen(int id);
    // The id whose OID text equals text exactly; 1 (SHA-1) for any other text.
    static int hashIdFromOid(const StringBuffer &text);

    // Appends hashLen(id) bytes; nothing when out cannot grow.
    static void doHash(const void *data, uint32_t len, int id, DataBuffer &out);
    // Writes hashLen(id) bytes; a null out does nothing.
    static void doHashRaw(const void *data, uint32_t len, int id, unsigned char *out);
    static void hashBufferSet(const _zdBufferSet &set, int id, unsigned char *out);
    // The digest of count pieces read in order, written as hashLen(id) bytes.
    static void hashPieces(const unsigned char *const *pieces, const uint32_t *lengths, uint32_t count, int id,
                           unsigned char *out);
    // Reads src to its end and appends the digest; false for ids without a
    // data-source digest ("Invalid hash algorithm ID") and on read failure or abort.
    static bool hashDataSource(DataSource &src, int id, DataBuffer *copy, DataBuffer &out, ProgressMonitor *progress,
                               LogBase &log);
};
