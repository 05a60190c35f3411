// A hostile server KEXINIT: parsed and the algorithms chosen; a client
// KEXINIT is built first, as in a set-up, so the choice has both lists.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/ssh/SshTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SshTransport *t = SshTransport::createNewSshTransport();
    if (!t)
        return 0;
    LogNull log;
    DataBuffer mine, theirs;
    t->build_kexInit(mine, log);
    theirs.append(data, static_cast<uint32_t>(size));
    t->processServerKexInit(theirs, log);
    t->release();
    return 0;
}
