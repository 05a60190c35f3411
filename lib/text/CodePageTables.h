// The process-wide registry of code-page tables, built from the stored
// mapping lists the first time a page is converted in a direction.
// Builders publish a table only into an empty slot (compare-and-swap), so
// the registry needs no lock; releaseCodePageTables must not overlap
// conversions.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"

class HashConvert;
class UnicodeLookup;

enum : int { kStoredToUtf16 = 0, kStoredFromUtf16 = 1 };

// Builds the page's to-UTF-16 (or from-UTF-16) table unless it exists; true
// when it exists afterwards or the page has no stored list; false when memory
// runs out.
bool ensureHashToUnicode(int32_t codePage, LogBase &log);
bool ensureHashFromUnicode(int32_t codePage, LogBase &log);

// Decodes one stored list ("x" or "c" flag, then base64) into the table;
// direction kStoredToUtf16 or kStoredFromUtf16. False when it cannot be read.
bool loadStoredTable(const char *stored, HashConvert &table, int direction, LogBase &log);

// The built tables (null when the page has none or it is not built yet).
// Single-byte pages convert to UTF-16 through a UnicodeLookup, the others
// through a HashConvert.
const UnicodeLookup *unicodeLookupOf(int32_t codePage);
const HashConvert *toUnicodeTableOf(int32_t codePage);
const HashConvert *fromUnicodeTableOf(int32_t codePage);

// Whether the page is one of the stored single-byte or multi-byte pages.
bool isStoredSingleBytePage(int32_t codePage);
bool isStoredMultiBytePage(int32_t codePage);

// 376 two-byte Shift-JIS codes (lead byte first) for the ISO-2022-JP rows
// 0x79..0x7C, 94 cells each; decoded on first use. Null when memory runs out.
const unsigned char *getIbmExtensionTable();

// Deletes every built table; the next conversion builds again.
void releaseCodePageTables();
