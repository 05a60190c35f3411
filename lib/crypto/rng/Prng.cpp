/*
 * Supplies failing defaults for generator objects and one front end that passes its work to
 * ZandrelRand. An object of the front end holds only the bytes added since its last reseed; reads
 * and exports draw on the shared source.
 */
#include "crypto/rng/Prng.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/rng/ZandrelRand.h"

bool _zdPrng::prngStart(LogBase &) { return false; }
bool _zdPrng::prngAddEntropy(const unsigned char *, uint32_t, LogBase &) { return false; }
bool _zdPrng::prngReseed(LogBase &) { return false; }
bool _zdPrng::prngRead(uint32_t, DataBuffer &, LogBase &) { return false; }
bool _zdPrng::prngImportEntropy(const StringBuffer &, LogBase &) { return false; }

bool _zdPrng::prngExportEntropy(StringBuffer &out, LogBase &)
{
    out.clear();
    return false;
}

_zdPrngR250::_zdPrngR250() { m_collected.setSecure(true); }

// Returns null when the allocation fails.
_zdPrngR250 *_zdPrngR250::createNew() { return new (std::nothrow) _zdPrngR250(); }

// Nothing to prepare: the shared source sets itself up on first use.
bool _zdPrngR250::prngStart(LogBase &) { return true; }

bool _zdPrngR250::prngAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &)
{
    return m_collected.append(bytes, length);
}

bool _zdPrngR250::prngReseed(LogBase &)
{
    // The collected bytes are cleared even if this fails, so a caller that retries must add them
    // again. Until this call they have no effect on prngRead.
    bool ok = ZandrelRand::reseedFrom(m_collected);
    m_collected.secureClear();
    return ok;
}

bool _zdPrngR250::prngRead(uint32_t count, DataBuffer &out, LogBase &log)
{
    return ZandrelRand::genRandomBytesLogged(count, out, log);
}

bool _zdPrngR250::prngImportEntropy(const StringBuffer &text, LogBase &log)
{
    // Goes straight to the shared source, bypassing m_collected, so no prngReseed is needed.
    return ZandrelRand::importEntropyBase64(text, log);
}

bool _zdPrngR250::prngExportEntropy(StringBuffer &out, LogBase &log) { return ZandrelRand::exportEntropyBase64(out, log); }
