// The state of the HTTP client's one background call at a time: the stored
// method and its arguments, the busy/finished/success flags the application
// polls from its own thread, the results, the call's own log and the event
// historian that answers its progress questions.
//
// idle (busy false, finished true) -> running (busy true, finished false) ->
// ended (busy false, finished true, success and results set).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/EventHistorian.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/XString.h"
#include "core/log/ZdLogger.h"

class RefCountedObject;

class _clsBgTask {
public:
    _clsBgTask();
    virtual ~_clsBgTask();
    _clsBgTask(const _clsBgTask &) = delete;
    _clsBgTask &operator=(const _clsBgTask &) = delete;

    // --- The stored call ---
    void clearArgs() { m_args.removeAllObjects(); }
    void pushStringArg(const XString &text);
    void pushBytesArg(const DataBuffer &bytes);
    // Takes over the caller's reference.
    void pushObjectArg(RefCountedObject *obj);
    void pushIntArg(int32_t value);
    // -1 for true, 0 for false.
    void pushBoolArg(bool value);
    ZandrelObject *argAt(int32_t index) { return m_args.elementAt(index); }
    const ZandrelObject *argAt(int32_t index) const { return m_args.elementAt(index); }
    // The number of an integer or bool argument; 0 for other arguments or out of range.
    int32_t argValueAt(int32_t index) const;
    // The object of an object argument with a reference added for the caller, or null.
    RefCountedObject *argRefAt(int32_t index) const;
    bool argFlagAt(int32_t index) const { return argValueAt(index) != 0; }
    int32_t methodId() const { return m_methodId; }

    // True when no background call runs; otherwise logs the refusal and leaves the log's context.
    bool checkNotRunning(LogBase &log);

    // The protocol of a background call: busy, not finished, percent 0, no arguments.
    void beginCall(int32_t methodId);
    // The thread could not be started.
    void startFailed() { m_busy.store(false); }
    // The thread's end: the results are complete before busy clears.
    void endCall(bool success);

    bool get_BackgroundMode() const { return m_useBgThread.load(); }
    void put_BackgroundMode(bool on) { m_useBgThread.store(on); }
    bool get_BackgroundBusy() const { return m_busy.load(); }
    bool get_BackgroundFinished() const { return m_finished.load(); }
    bool get_BackgroundSuccess() const { return m_success.load(); }
    int32_t get_BackgroundPercent() const { return m_events.lastPercent(); }
    int32_t get_BackgroundResultInt() const { return m_resultInt.load(); }
    void setResultInt(int32_t value) { m_resultInt.store(value); }
    XString &resultString() { return m_resultString; }
    DataBuffer &resultBytes() { return m_resultBytes; }
    void getBackgroundResultString(XString &out) { out.copyFromX(m_resultString); }
    void getBackgroundResultBytes(DataBuffer &out);
    void getBackgroundLogText(XString &out);
    // The running call has no forward target, so it stops at its next percent or heartbeat event.
    void abortBackgroundCall() { m_events.setDefaultAbort(true); }

    bool get_RecordBackgroundEvents() const { return m_events.recordFlag(); }
    void put_RecordBackgroundEvents(bool record) { m_events.setRecordFlag(record); }
    void clearBackgroundEvents() { m_events.clearEvents(); }
    int32_t backgroundEventCount() { return m_events.count(); }
    // Always true; empty text for a missing index.
    bool backgroundEventName(int32_t index, XString &out);
    bool backgroundEventValue(int32_t index, XString &out);

    _zdLogger &log() { return m_log; }
    EventHistorian &events() { return m_events; }

private:
    void appendOrDelete(ZandrelObject *obj);
    // The name or value of one recorded event as text.
    bool backgroundEventText(int32_t index, XString &out, void (EventHistorian::*part)(int32_t, StringBuffer &));

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_success{false};
    ExtPtrArray m_args;
    int32_t m_methodId = 0;
    std::atomic<bool> m_useBgThread{false};
    XString m_resultString;
    DataBuffer m_resultBytes;
    std::atomic<int32_t> m_resultInt{0};
    _zdLogger m_log;
    EventHistorian m_events;
};
