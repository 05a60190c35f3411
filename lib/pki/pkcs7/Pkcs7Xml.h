// The path queries every content reader runs on the XML form of a message.
#pragma once

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"
#include "xml/ClsXmlHandle.h"

namespace pkcs7xml {

using Handle = ClsXmlHandle;

// Moves xml along a path that ends in "$"; quiet, false leaves it in place.
inline bool moveAlong(ClsXml &xml, const char *path)
{
    XString ignored;
    LogNull quiet;
    return xml.zandrelPath(path, ignored, quiet);
}

// The content a path that ends in "*" returns; quiet.
inline bool textAt(ClsXml &xml, const char *path, XString &out)
{
    LogNull quiet;
    return xml.zandrelPath(path, out, quiet);
}

} // namespace pkcs7xml
