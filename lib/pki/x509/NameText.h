// The string values of Names read as Unicode, as name constraints compare
// them: UTF8String, PrintableString, IA5String and VisibleString (ASCII),
// TeletexString (Latin-1, as OpenSSL reads it), UniversalString (UTF-32BE)
// and BMPString (UTF-16BE). Reading is strict, so that a value two readers
// could take for different text is refused rather than compared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pki/asn1/DerCursor.h"

// Whether values of the universal tag are read as text.
bool isTextType(uint32_t tag);

// The content of a value of such a type as UTF-8; nothing for any other tag,
// or when the content is not characters of its type: a unit cut short, a
// surrogate not in a pair, a value above U+10FFFF, ill-formed UTF-8, a byte
// above 0x7F in an ASCII type.
std::optional<std::string> textOf(uint32_t tag, DerSlice content);
