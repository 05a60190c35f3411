// Reads hostile mailbox sectors as the firmware's reply: the input is the
// start of a 512-byte sector whose rest is zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/Mailbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MailboxRecord sector{};
    std::memcpy(sector.data(), data, size < sector.size() ? size : sector.size());
    if (auto reply = ParseMailboxReply(sector.data())) {
        volatile uint32_t serial = reply->serialNumber;
        (void)serial;
    }
    return 0;
}
