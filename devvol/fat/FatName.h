#pragma once
// Names of directory entries: parsing a path segment into a long name and an 8.3
// short name, numbered short names, long-name entry parts and their checksum.
#include "devvol/fat/FatDir.h"

#include <cstdint>

// Parses the next segment of *path into the module's long-name buffer and the
// cursor's short-name buffer; advances *path past the segment.
FatResult fatParseSegment(FatDir *dir, const char16_t **path);

// Whether a long-name entry matches its part of the name, ignoring case.
bool fatMatchLfnPart(const char16_t *longName, const uint8_t *entry);
void fatStoreLfnPart(const char16_t *longName, uint8_t *entry, uint8_t part, uint8_t checksum);
// Stores a long-name entry's part into the buffer; false when it is malformed or too long.
bool fatLoadLfnPart(char16_t *longName, const uint8_t *entry);

uint8_t fatShortNameSum(const uint8_t *name);

// Progress through the long-name entries before a short entry while a directory is
// walked. A last part (0x40) begins a sequence and marks the cursor's long-name start;
// every part must carry the next number and the sequence's checksum and pass `part`
// (a match or a load), else the sequence is reset.
struct FatLfnSequence {
    uint8_t expected = 0xFF;   // part number the next entry must carry; 0 once complete
    uint8_t checksum = 0xFF;

    void reset() { expected = 0xFF; }

    template <typename Part>
    void take(FatDir *dir, const uint8_t *entry, Part part)
    {
        uint8_t order = entry[0];
        if (order & FatLastLongPart) {
            checksum = entry[FatLfnChecksum];
            order &= 0x3F;
            expected = order;
            dir->longNameStart = dir->index;
        }
        bool taken = order == expected && checksum == entry[FatLfnChecksum] && part(entry);
        expected = taken ? uint8_t(expected - 1) : 0xFF;
    }

    // Whether the sequence is complete and belongs to this short entry.
    bool completes(const uint8_t *shortEntry) const
    {
        return expected == 0 && checksum == fatShortNameSum(shortEntry);
    }
};

// "NAME~N" from an 11-byte name; from n = 6 on, n is a hash of the long name.
void fatMakeNumberedName(uint8_t *destination, const uint8_t *name, const char16_t *longName, uint32_t n);
