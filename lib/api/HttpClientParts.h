// The state of the client's legacy background call as the public client shows
// it: ClsHttp keeps it in a part of its own rather than in a base, so the
// wrapper reaches it through these functions of the client.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "os/time/ClsDateTime.h"

struct _zdHttpBgPart {
    static void lastErrorText(ClsHttp &h, XString &out) { h.bgTask().getBackgroundLogText(out); }
    static int32_t percentDone(ClsHttp &h) { return h.bgTask().get_BackgroundPercent(); }
    static int32_t progressInfoCount(ClsHttp &h) { return h.bgTask().backgroundEventCount(); }
    // The caller's buffer emptied, then the result bytes appended.
    static bool resultData(ClsHttp &h, DataBuffer &out)
    {
        out.clearData();
        return out.appendDb(h.bgTask().resultBytes());
    }
    static int32_t resultInt(ClsHttp &h) { return h.bgTask().get_BackgroundResultInt(); }
    static void resultString(ClsHttp &h, XString &out) { h.bgTask().getBackgroundResultString(out); }
    static bool finished(ClsHttp &h) { return h.bgTask().get_BackgroundFinished(); }
    static bool running(ClsHttp &h) { return h.bgTask().get_BackgroundBusy(); }
    static bool succeeded(ClsHttp &h) { return h.bgTask().get_BackgroundSuccess(); }
    static bool keepProgressInfo(ClsHttp &h) { return h.bgTask().get_RecordBackgroundEvents(); }
    static void setKeepProgressInfo(ClsHttp &h, bool keep) { h.bgTask().put_RecordBackgroundEvents(keep); }
    static bool progressInfoName(ClsHttp &h, int32_t index, XString &out)
    {
        return h.bgTask().backgroundEventName(index, out);
    }
    static bool progressInfoValue(ClsHttp &h, int32_t index, XString &out)
    {
        return h.bgTask().backgroundEventValue(index, out);
    }
    static void abort(ClsHttp &h) { h.bgTask().abortBackgroundCall(); }
    static void clearProgressInfo(ClsHttp &h) { h.bgTask().clearBackgroundEvents(); }
};

// The pre-signed S3 URL of the public client, whose expiry is a date-time object.
struct _zdHttpS3Part {
    static bool generateUrl(ClsHttp &h, XString &bucket, XString &path, ClsDateTime &expire, XString &out)
    {
        return h.S3_GenerateUrl(bucket, path, expire.GetAsUnixTime(false), out);
    }
};

// The client certificate of the public client, which the TLS settings take by pointer.
struct _zdHttpTlsPart {
    static bool setSslClientCert(ClsHttp &h, ClsCert &cert) { return h.SetSslClientCert(&cert); }
};
