// Hostile payloads through every parser of received SSH messages, hostile
// host-key and signature blobs through the signature check, and hostile
// known-hosts text through the store and its look-up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshKnownHosts.h"
#include "net/ssh/SshMessageParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataBuffer msg;
    msg.append(data, static_cast<uint32_t>(size));
    uint32_t a = 0, b = 0, c = 0;
    bool flag = false;
    StringBuffer text;
    XString xs;
    std::vector<std::string> list;
    SshChannel channel;
    SshMessageParsers::channelNumber(msg, a);
    SshMessageParsers::disconnect(msg, a, text);
    SshMessageParsers::banner(msg, xs);
    SshMessageParsers::globalRequest(msg, text, flag);
    SshMessageParsers::userAuthFailure(msg, list, flag);
    SshMessageParsers::userAuthInfoRequest(msg, list, flag);
    SshMessageParsers::channelOpenConfirmation(msg, channel);
    SshMessageParsers::channelOpenFailure(msg, a, text);
    if (SshMessageParsers::channelRequest(msg, a, text, flag, b)) {
        LogNull quiet;
        SshMessageParsers::exitSignal(msg, b, channel, quiet);
    }
    if (SshMessageParsers::channelData(msg, size % 2 == 1, b, c) && (b > size || c > size - b))
        __builtin_trap();
    SshMessageParsers::windowAdjust(msg, a, b);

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
