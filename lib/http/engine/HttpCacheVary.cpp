#include "http/engine/HttpCacheVary.h"

#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "http/engine/HttpResponseHeader.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"

namespace httpcachevary {

namespace {

const char kRecordPrefix[] = "X-Zandrel-Vary-";
const uint32_t kRecordPrefixLen = sizeof(kRecordPrefix) - 1;

// Each field name of every Vary field, trimmed; "*" among them when present.
template <class Visit> void forEachVaryName(HttpResponseHeader &answer, Visit visit)
{
    for (int32_t i = 0; i < answer.fields.getNumFields(); ++i) {
        MimeField *f = answer.fields.getFieldAt(i);
        if (!f || !f->nameEquals("Vary"))
            continue;
        ExtPtrArray names;
        names.setOwnsItems(true);
        f->m_value.split(names, ',', false, false);
        for (int32_t k = 0; k < names.getSize(); ++k) {
            StringBuffer *name = names.sbAt(k);
            if (!name)
                continue;
            name->trimWhitespace();
            if (!name->isEmpty())
                visit(*name);
        }
    }
}

bool requestValue(const MimeHeader &request, const StringBuffer &name, StringBuffer &out)
{
    LogNull quiet;
    out.clear();
    if (!request.getFieldValue(name.getString(), out, quiet))
        return false;
    out.trimWhitespace();
    return true;
}

} // namespace

bool storable(HttpResponseHeader &answer)
{
    bool star = false;
    forEachVaryName(answer, [&](const StringBuffer &name) { star = star || name.equals("*"); });
    return !star;
}

void recordRequestValues(HttpResponseHeader &answer, const MimeHeader &request, HttpResponseHeader &stored,
                         LogBase &log)
{
    // A field of that name from the server would pass for a recorded value.
    for (int32_t i = stored.fields.getNumFields() - 1; i >= 0; --i) {
        MimeField *f = stored.fields.getFieldAt(i);
        if (f && f->m_mfName.beginsWithIgnoreCase(kRecordPrefix))
            stored.fields.removeFieldAt(i);
    }
    forEachVaryName(answer, [&](const StringBuffer &name) {
        StringBuffer value, recordName(kRecordPrefix);
        if (!requestValue(request, name, value))
            return;
        recordName.appendSb(name);
        stored.fields.addField(recordName.getString(), value.getString(), false, log);
    });
}

bool requestMatches(HttpResponseHeader &stored, const MimeHeader &request)
{
    bool match = true;
    forEachVaryName(stored, [&](const StringBuffer &name) {
        StringBuffer recordName(kRecordPrefix), recorded, sent;
        recordName.appendSb(name);
        const bool hadIt = stored.fields.hasField(recordName.getString());
        if (hadIt)
            stored.getHeaderField(recordName.getString(), recorded);
        recorded.trimWhitespace();
        const bool hasIt = requestValue(request, name, sent);
        match = match && !name.equals("*") && hadIt == hasIt && recorded.equals(sent.getString());
    });
    return match;
}

void dropRecord(StringBuffer &headText)
{
    StringBuffer kept;
    const char *p = headText.getString();
    while (*p) {
        const char *end = std::strchr(p, '\n');
        const uint32_t n = end ? uint32_t(end - p + 1) : uint32_t(std::strlen(p));
        if (!equalsIgnoreCaseN(p, kRecordPrefix, kRecordPrefixLen))
            kept.appendN(p, n);
        p += n;
    }
    headText.takeSb(kept);
}

void requestFieldsOf(const char *requestHead, MimeHeader &out, LogBase &log)
{
    const char *fields = requestHead ? std::strchr(requestHead, '\n') : nullptr;
    if (fields)
        out.loadMimeHeaderText(fields + 1, nullptr, 0, StringBuffer(), log);
}

} // namespace httpcachevary
