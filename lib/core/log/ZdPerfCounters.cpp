#include "core/log/ZdPerfCounters.h"

#include <ctime>
#include <new>

#include "core/strings/CStrings.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"

namespace {

// The monotonic clock in nanoseconds stands in for the performance counter.
constexpr uint64_t kTicksPerSecond = 1000000000ull;

constexpr const char *kNames[_zdPerfCounters::kNumCounters] = {
    "ClsSFtp_checkSendReRequests", "ClsSFtp_checkSendNewRequests", "ClsSFtp_readDataResponses",
    "ClsSFtp_checkDataWaitingForOutput", "ClsSFtp_checkWaitingStatuses", "ClsSFtp_sendFxpRead",
    "ClsSFtp_sendPacket", "ClsSFtp_handleFxpData", "ClsSFtp_handleFxpStatus", "ClsSFtp_downloadLoop",
    "ClsSFtp_waitInitialData", "SshTransport_channelSendData2", "SshTransport_sendChannelData",
    "SshTransport_pollDataAvailable", "SshTransport_pollDataAvailable_2", "SshTransport_sshReadMessage",
    "SshTransport_sendMessageInOnePacket", "SshTransport_readRawPacket", "SshTransport_processChannelMsg",
    "SshTransport_parseData", "SshTransport_decryptLen", "SshTransport_poly1305", "SshTransport_decryptPacket",
    "TlsEndpoint_tlsSendBytes", "TlsEndpoint_tlsRecvN", "TlsEndpoint_ReadN_ssh", "Hmac_doHMAC_bs",
    "_zdCrypt_encryptSegment", "_zdCrypt_decryptSegment", "_zdCrypt_sshCtr", "ZandrelDeflate_beginDecompress2",
    "ZandrelDeflate_MoreDecompress", "Socket2_receiveBytes2a", "Socket2_sendOnSocketFromSource",
    "Socket2_writeBytes", "ZandrelSocket_sockRecvN", "ZandrelSocket_sockRecvN_buf", "ZandrelSocket_sockRecv",
    "ZandrelSocket_sockRecvN_nb", "ZandrelSocket_sockRecv_nb", "ZandrelSocket_waitReadableSocketHB",
    "ZandrelSocket_waitWriteableMsHB", "ZandrelSocket_selectSystemCall", "ZandrelSocket_sockSend",
    "ZandrelSocket_writeWouldBlock", "Sftp_sendFxpDataRequest", "SFtp_decrypt", "SFtp_decompress",
    "SFtp_checkProcessSshPayloads", "SFtp_checkProcessFxpMessage", "SFtp_writeBytesToOutput",
    "BandwidthThrottle_waitForGo", "Ftp2_uploadFromDataSource", "Ftp2_sendUploadFileData", "Ftp2_downloadToOutput",
    "Tls_sendApplicationData", "Tls_receiveApplicationData", "Tls_sendRecord", "Tls_encryptFragment",
    "Tls_copyFragment", "Tls_calculateMac", "Tls_randomBytes", "TlsEndpoint_pollDataAvailable",
    "ProgressMon_consumeProgress", "ProgressMon_abortCheck", "OutputFile_writeBytes", "FileDataSource_readSource",
    "Output_writeBytes", "LoggedSocket2_writeBytes", "Rest_sendReqBody", "Tls_hmac_sha1", "Tls_hmac_md5",
    "Tls_hmac_sha256", "Tls_hmac_sha384", "Gcm_process", "Gcm_encrypt_setup", "Gcm_encrypt_finalize",
    "Gcm_decrypt_setup", "Gcm_decrypt_finalize", "Gcm_init", "Gcm_add_iv", "Gcm_add_aad", "Gcm_mult_h",
};

// Related counters are dumped together rather than in index order.
constexpr uint8_t kDumpOrder[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 55, 56, 57, 58, 59, 60, 61, 70, 71, 72, 73, 62, 26, 74, 75, 76,
    77, 78, 79, 80, 81, 82, 27, 28, 29, 30, 31, 35, 36, 37, 38, 39, 43, 40, 41, 42, 44,
    51, 32, 33, 34, 45, 46, 47, 48, 49, 50, 52, 53, 54, 63, 64, 65, 67, 66, 68, 69,
};
static_assert(sizeof kDumpOrder == _zdPerfCounters::kNumCounters);

} // namespace

uint64_t _zdPerfCounters::now()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * kTicksPerSecond + uint64_t(ts.tv_nsec);
}

// Divided rather than multiplied first: ticks * 1,000,000 would overflow after five hours.
uint64_t _zdPerfCounters::ticksToMicroseconds(uint64_t ticks) { return ticks / (kTicksPerSecond / 1000000ull); }

const char *_zdPerfCounters::counterName(uint32_t index) { return index < kNumCounters ? kNames[index] : ""; }

const uint8_t *_zdPerfCounters::dumpOrder(uint32_t &count)
{
    count = kNumCounters;
    return kDumpOrder;
}

void _zdPerfCounters::start(uint32_t index)
{
    if (index < kNumCounters)
        m_start[index] = now();
}

void _zdPerfCounters::stop(uint32_t index)
{
    if (index >= kNumCounters)
        return;
    const uint64_t t = now();
    if (t <= m_start[index])
        return;
    m_accumulated[index] += t - m_start[index];
    ++m_calls[index];
}

void _zdPerfCounters::resetAll()
{
    for (uint32_t i = 0; i < kNumCounters; ++i)
        m_start[i] = m_accumulated[i] = m_calls[i] = 0;
}

void _zdPerfCounters::zeroCounter(uint32_t index)
{
    if (index < kNumCounters)
        m_accumulated[index] = m_calls[index] = 0;
}

_zdPerfExitor::_zdPerfExitor(LogBase *log, uint32_t index) : m_log(log), m_index(index)
{
    if (m_log && m_log->perfCounters())
        m_log->perfCounters()->start(m_index);
}

_zdPerfExitor::~_zdPerfExitor()
{
    if (m_log && m_log->perfCounters())
        m_log->perfCounters()->stop(m_index);
}

void LogBase::createPerfCounters()
{
    if (!m_perfCounters)
        m_perfCounters = new (std::nothrow) _zdPerfCounters();
}

void LogBase::logPerfCounters()
{
    if (!m_perfCounters)
        return;
    LogContextExitor ctx(*this, "perfCounters");
    uint32_t count = 0;
    const uint8_t *order = _zdPerfCounters::dumpOrder(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t ticks = m_perfCounters->accumulatedTicks(order[i]);
        if (ticks < _zdPerfCounters::kDumpThreshold)
            continue;
        char calls[21];
        char total[21];
        int64ToDecimal(int64_t(m_perfCounters->callCount(order[i])), calls);
        int64ToDecimal(int64_t(ticks), total);
        StringBuffer value;
        value.append3(calls, ", ", total);
        logDataSb(_zdPerfCounters::counterName(order[i]), value);
    }
}
