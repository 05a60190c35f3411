// One mailbox of an address header field: a friendly name and an address,
// with the address-list parser, the single-address reader, the writer of a
// list as a header value and the XML form. Encoded words in names are kept
// as they were read.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class ClsXml;
class ExtPtrArray;
class LogBase;

class _zdEmailAddress : public ZandrelObject {
public:
    enum Token : int32_t {
        EtokAtomOrAddr = 1,
        EtokQuotedString = 2,
        EtokEncodedString = 3,
        EtokBeginRouteAddr = 4,
        EtokEndRouteAddr = 5,
        EtokComma = 6,
        EtokEnd = 7,
        EtokError = 8,
    };

    _zdEmailAddress() = default;
    ~_zdEmailAddress() override = default;
    static _zdEmailAddress *createNew();

    // Reads one token at pos and moves pos behind it.
    static int32_t nextToken(const char *&pos, StringBuffer &out);
    // Appends the addresses of a UTF-8 list to out (an owning array); false for
    // a null text or when memory runs out.
    static bool parseEmailAddressList(const char *text, ExtPtrArray &out, LogBase &log);
    // The first address of the text; false when there is none.
    bool loadSingle(const char *text, LogBase &log);

    static void emitAsMimeField(ExtPtrArray &list, int32_t codePage, bool quoteSpecials, bool encodeNonAscii,
                                bool useQ, StringBuffer &out, LogBase &log);
    bool emitAsMimeFieldValue(int32_t codePage, bool quoteSpecials, bool encodeNonAscii, bool useQ,
                              StringBuffer &out, LogBase &log);
    bool toXml(ClsXml &parent, LogBase &log);
    static bool getDomain(const char *text, StringBuffer &out, LogBase &log);
    static void collectAddresses(ExtPtrArray &list, ExtPtrArray &out);

    void clear();
    void copyFrom(_zdEmailAddress &other);
    bool replaceInBoth(const char *find, const char *replacement);

    XString m_name;
    XString m_address;

private:
    void buildPiece(int32_t codePage, bool quoteSpecials, bool encodeNonAscii, bool useQ, StringBuffer &out,
                    LogBase &log);
};
