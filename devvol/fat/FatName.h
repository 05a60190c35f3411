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

// "NAME~N" from an 11-byte name; from n = 6 on, n is a hash of the long name.
void fatMakeNumberedName(uint8_t *destination, const uint8_t *name, const char16_t *longName, uint32_t n);
uint8_t fatShortNameSum(const uint8_t *name);
