// Helpers shared by the text tests: byte strings, conversions through the
// library, and running Python as the peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

namespace texttest {

using Bytes = std::string;

inline Bytes bytesOf(const DataBuffer &db)
{
    return Bytes(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

inline Bytes bytesOf(const StringBuffer &sb) { return Bytes(sb.getString(), sb.getSize()); }

inline const unsigned char *u8(const Bytes &b) { return reinterpret_cast<const unsigned char *>(b.data()); }

// Hex dump "41 C3 A9" for readable failures.
std::string hex(const Bytes &b);

// "" when equal, else the offset and a few bytes around the first difference.
std::string firstDifference(const Bytes &ours, const Bytes &expected);

// Runs /usr/bin/python3 with the script; the input bytes are on its standard
// input and its standard output comes back. Fails the test on a non-zero exit.
Bytes runPython(const std::string &script, const Bytes &input = Bytes());

// The UTF-8 text encoded by Python's codec of that name.
Bytes pythonEncode(const std::string &codec, const Bytes &utf8);

// EncConvert through a fresh converter and a discarding log.
Bytes convert(int32_t from, int32_t to, const Bytes &in, bool *ok = nullptr);

// UTF-16LE bytes of code points.
Bytes utf16le(const std::vector<uint32_t> &codePoints);

} // namespace texttest
