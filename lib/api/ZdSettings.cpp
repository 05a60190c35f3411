#include "api/ZdSettings.h"

#include "api/ZdString.h"
#include "compress/InflateState.h"
#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/tasks/ZdThreadPool.h"
#include "crypto/rng/ZandrelRand.h"
#include "http/cache/ClsCache.h"
#include "json/PredefinedJson.h"
#include "net/socket/DnsCache.h"
#include "os/checksum/ZipCRC.h"
#include "pki/x509/TrustedRoots.h"
#include "text/CodePageTables.h"

void ZdSettings::initializeMultithreaded()
{
    ZdString text;
    text.setStringUtf8("InitializeMultithreaded");
    (void)text.getString();
    DataBuffer discarded;
    ZandrelRand::genRandomBytes(10, discarded);
}

// The pool first, so that no task still reaches the state freed after it.
void ZdSettings::cleanupMemory()
{
    _zdThreadPool::finalize();
    ClsCache::cleanupFileLocking();
    DnsCache::shutdown();
    TrustedRoots::shutdown();
    SysTrustedRoots::shutdown();
    PredefinedJson::cleanup();
    releaseCodePageTables();
    InflateState::freeFixedTables();
    ZipCRC::freeCrcTable();
    ZandrelRand::finalize();
}

bool ZdSettings::checkHeap() { return true; }

int ZdSettings::getAnsiCodePage() { return static_cast<int>(PsdkWin32::ansiCodePage()); }

int ZdSettings::getOemCodePage() { return static_cast<int>(PsdkWin32::oemCodePage()); }

int ZdSettings::setAnsiCodePage(int cp)
{
    if (cp >= 0)
        PsdkWin32::setAnsiCodePage(static_cast<uint32_t>(cp));
    return cp;
}

int ZdSettings::setOemCodePage(int cp)
{
    if (cp >= 0)
        PsdkWin32::setOemCodePage(static_cast<uint32_t>(cp));
    return cp;
}
