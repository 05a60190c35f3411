// The text names of ciphers, hashes and MACs and their ids. An unknown
// non-empty name gives an invalid id (0) for ciphers and hashes so callers fail
// instead of silently using AES or SHA-1; the empty name keeps its default.
#pragma once

#include "crypto/CoreTypes.h"

// MAC ids.
enum : int { kMacHmac = 1, kMacPoly1305 = 2, kMacUmac = 3 };

// 2 (AES) for the empty name, 0 for a name it does not know.
int cipherIdFromName(const char *name);
// Appends the canonical name of ids 1..12; false (nothing appended) otherwise.
bool cipherNameFromId(int id, StringBuffer &out);
// 1 (SHA-1) for the empty name, 0 for a name it does not know.
int hashIdFromNameAll(const char *name);
// Appends the canonical name of ids 1..13; "sha1" and false otherwise.
bool hashNameFromId(int id, StringBuffer &out);
int macIdFromName(const char *name);
bool macNameFromId(int id, StringBuffer &out);
