// Background calls of the HTTP client: one stored call at a time, run on a
// detached thread that holds a reference to the client until it ends, so
// the application may drop its own reference while the call runs.
#include "http/client/ClsHttp.h"

#include <system_error>
#include <thread>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/platform/Psdk.h"
#include "http/client/ClsHttpResponse.h"
#include "http/client/HttpBgMethodIds.h"

namespace {

using namespace HttpBgMethod;

// The stored calls that run one worker under a name and a verb.
struct BgNamedCall {
    int32_t id;
    const char *name;
    const char *verb;
};
constexpr BgNamedCall kBgNamedCalls[] = {
    {kDownload, "Download", ""},           {kDownloadAppend, "DownloadAppend", ""},
    {kResumeDownload, "ResumeDownload", ""}, {kQuickGetStr, "QuickGetStr", "GET"},
    {kQuickPutStr, "QuickPutStr", "PUT"},  {kQuickDeleteStr, "QuickDeleteStr", "DELETE"},
};

const BgNamedCall *namedCall(int32_t id)
{
    for (const BgNamedCall &call : kBgNamedCalls)
        if (call.id == id)
            return &call;
    return nullptr;
}

} // namespace

ClsHttpResponse *ClsHttp::takeBgResponse()
{
    CritSecExitor lock(this);
    ClsHttpResponse *response = m_bgResponse;
    m_bgResponse = nullptr;
    return response;
}

void ClsHttp::setBgResponse(ClsHttpResponse *response)
{
    CritSecExitor lock(this);
    if (m_bgResponse)
        ClsBase::releaseIfValid(m_bgResponse);
    m_bgResponse = response;
}

bool ClsHttp::bgAllowsCall(const char *name)
{
    // Checked and refused without the object lock, which the running call
    // holds until it ends; the log takes its own lock for every entry.
    if (!m_bg.get_BackgroundBusy())
        return true;
    enterMethod(name);
    m_bg.checkNotRunning(log());
    put_LastCallSucceeded(false);
    return false;
}

void ClsHttp::beginBgCall(const char *name, int32_t methodId)
{
    enterMethod(name);
    m_bg.beginCall(methodId);
}

bool ClsHttp::finishBgCall()
{
    const bool started = startBgThread(log());
    log().leaveContext();
    return started;
}

bool ClsHttp::startBgThread(LogBase &log)
{
    const uint32_t start = PsdkWin32::tickCount();
    addRef(); // the thread's own, released when it ends
    try {
        std::thread(&ClsHttp::bgThreadProc, this).detach();
    } catch (const std::system_error &) {
        release();
        m_bg.startFailed();
        log.logError("Failed to start thread");
        return false;
    }
    log.logInfo("Task started in background thread.");
    log.logElapsedMs("createThread", start);
    return true;
}

void ClsHttp::bgThreadProc(ClsHttp *client)
{
    if (!client)
        return;
    if (client->isValidObject()) {
        CritSecExitor lock(client);
        client->runBgCall();
    }
    // After the lock is gone: this may be the last reference.
    client->release();
}

XString *ClsHttp::bgStringArg(int32_t index) { return dynamic_cast<XString *>(m_bg.argAt(index)); }

void ClsHttp::runBgCall()
{
    bool ok = false;
    try {
        m_bg.resultString().clear();
        m_bg.resultBytes().clearData();
        const int32_t id = m_bg.methodId();
        if (!runBgTransferCall(id, ok) && !runBgResponseCall(id, ok) && !runBgS3Call(id, ok))
            runBgTokenCall(id, ok);
    } catch (...) {
        ok = false;
    }
    m_bg.endCall(ok);
}

bool ClsHttp::runBgTransferCall(int32_t id, bool &ok)
{
    LogBase &lg = m_bg.log();
    EventHistorian *events = &m_bg.events();
    XString *url = bgStringArg(0);
    XString *second = bgStringArg(1);
    XString *third = bgStringArg(2);
    if (const BgNamedCall *named = namedCall(id)) {
        if (*named->verb)
            ok = url && quickTextWorker(named->name, named->verb, *url, m_bg.resultString(), events, lg);
        else
            ok = url && second &&
                 downloadWorker(named->name, *url, *second, id == kDownloadAppend, id == kResumeDownload, events, lg);
        return true;
    }
    switch (id) {
    case kQuickGet:
        ok = url && quickGetWorker(*url, m_bg.resultBytes(), events, lg);
        return true;
    case kDownloadHash:
        ok = url && second && third && downloadHashWorker(*url, *second, *third, m_bg.resultString(), events, lg);
        return true;
    case kXmlRpc:
    case kXmlRpcPut:
        ok = url && second && xmlRpcWorker(id == kXmlRpcPut, *url, *second, m_bg.resultString(), events, lg);
        return true;
    case kPutText: {
        // url, text, charset, content type, MD5 flag, gzip flag.
        XString *type = bgStringArg(3);
        ok = url && second && third && type &&
             putTextWorker(*url, *second, *third, *type, m_bg.argFlagAt(4), m_bg.argFlagAt(5), m_bg.resultString(),
                           events, lg);
        return true;
    }
    default:
        return runBgBinaryCall(id, ok);
    }
}

bool ClsHttp::runBgBinaryCall(int32_t id, bool &ok)
{
    if (id != kPostBinary && id != kPutBinary)
        return false;
    // url, bytes, content type, MD5 flag, gzip flag.
    XString *url = bgStringArg(0);
    const DataBuffer *bytes = dynamic_cast<DataBuffer *>(m_bg.argAt(1));
    XString *type = bgStringArg(2);
    if (!url || !bytes || !type)
        return true;
    const bool md5 = m_bg.argFlagAt(3), gzip = m_bg.argFlagAt(4);
    if (id == kPostBinary)
        ok = binaryTextWorker("PostBinary", *url, *bytes, *type, md5, gzip, m_bg.resultString(), &m_bg.events(),
                              m_bg.log());
    else // the PUT itself, without the method's own log context
        ok = binaryRequestX("PUT", *url, *bytes, *type, md5, gzip, lastResult(), m_bg.resultString(), &m_bg.events(),
                            m_bg.log());
    return true;
}
