// The values a Name's attributes may hold, read as OpenSSL reads a Name: a
// string of one of the types names are written in, or a SEQUENCE or SET
// that is DER at every depth. Any other value leaves the Name undecodable.
#pragma once

#include "pki/asn1/DerCursor.h"

// An OBJECT IDENTIFIER's content: base-128 subidentifiers, none padded with
// a leading 0x80, the last one ended.
bool oidDecodes(DerSlice oid);

// Whether an attribute value is one of the string types names are written in,
// with a content its type allows.
bool isStringValue(const Tlv &t, DerSlice content);

// Whether an attribute value is such a string, or such a SEQUENCE or SET.
bool isAttributeValue(const Tlv &t, DerSlice content);
