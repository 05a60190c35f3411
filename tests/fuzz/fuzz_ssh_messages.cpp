// Hostile payloads through every parser of received SSH messages, hostile
// host-key and signature blobs through the signature check, and hostile
// known-hosts text through the store and its look-up.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshKnownHosts.h"
#include "net/ssh/SshTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBuffer msg;
    msg.append(data, static_cast<uint32_t>(size));
    uint32_t a = 0, b = 0;
    int32_t ch = 0;
    bool flag = false;
    StringBuffer text;
    XString xs, xs2;
    ExtPtrArray list;
    list.setOwnsItems(true);
    SshChannel channel;
    LogNull quiet;
    SshTransport::getChannelNumber(msg);
    SshTransport::parseDisconnect(msg, a, text, quiet);
    SshTransport::parseBanner(msg, xs, xs2, quiet);
    SshTransport::parseGlobalRequest(msg, xs, flag, quiet);
    SshTransport::parseUserAuthFailure(msg, list, flag, quiet);
    SshTransport::parseUserAuthInfoRequest(msg, list, quiet, flag);
    SshTransport::parseChannelOpenConfirmation(msg, channel, quiet);
    SshTransport::parseChannelOpenFailure(msg, a, text, quiet);
    SshTransport::parseChannelRequest(msg, ch, text, flag);
    SshTransport::parseExitStatus(msg, ch, text, a);
    SshTransport::parseExitSignal(msg, channel, quiet);
    // Appended data is exactly what the payload holds after its header.
    DataBuffer dest;
    if (SshTransport::parseChannelData(msg, ch, a, false, dest, quiet) && (a > size || dest.getSize() != a))
        __builtin_trap();
    if (SshTransport::parseExtendedData(msg, ch, b, a, false, dest, quiet) && a > size)
        __builtin_trap();
    SshTransport::parseChannelDataLength(msg, ch, a, quiet);

    // The input split in three: host-key blob, signature blob, H.
    const uint32_t third = static_cast<uint32_t>(size / 3);
    DataBuffer blob, sig, h;
    blob.append(data, third);
    sig.append(data + third, third);
    h.append(data + 2 * third, static_cast<uint32_t>(size) - 2 * third);
    LogNull log;
    StringBuffer fingerprint;
    for (uint32_t alg = 1; alg <= 6; ++alg)
        SshHostKeySignature::verify(alg, blob, sig, h, fingerprint, log);

    SshKnownHosts store;
    store.loadText(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size), log);
    store.lookup("host.example", 2222, blob);
    return 0;
}
