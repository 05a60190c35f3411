// What a cache entry keeps beside the answer: the values the request had for
// the fields the answer names in Vary (RFC 9111 section 4.1), as fields of
// the stored head under a name of their own, so an entry is reused only for
// requests that send the same values.
#pragma once

#include "core/strings/StringBuffer.h"

class HttpResponseHeader;
class LogBase;
class MimeHeader;

namespace httpcachevary {

// False for "Vary: *", which no later request matches.
bool storable(HttpResponseHeader &answer);
// The request's values of the fields that answer's Vary names, added to stored.
void recordRequestValues(HttpResponseHeader &answer, const MimeHeader &request, HttpResponseHeader &stored,
                         LogBase &log);
// Whether a request with these fields may be answered by the stored entry.
bool requestMatches(HttpResponseHeader &stored, const MimeHeader &request);
// The stored head's text without the recorded request values.
void dropRecord(StringBuffer &headText);
// The fields of a request's header text (its start line first).
void requestFieldsOf(const char *requestHead, MimeHeader &out, LogBase &log);

} // namespace httpcachevary
