// The hash map's XML load lives with the XML layer it parses through.
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "xml/ClsXml.h"

bool _zdHashMap::addFromXml(XString &xml, LogBase &)
{
    if (!isUsable())
        return false;
    ClsXml *doc = ClsXml::create();
    if (!doc)
        return false;
    LogNull quiet;
    doc->loadXml(xml.getUtf8Sb(), true, quiet);
    const int32_t n = doc->getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        if (!doc->moveToChild(i))
            continue;
        insertStr(doc->getChildContentAt(0), doc->getChildContentAt(1));
        doc->moveToParent();
    }
    ClsBase::releaseIfValid(doc);
    return true;
}
