// Generator objects: the abstract _zdPrng and _zdPrngR250, the front end over
// the process-wide random source (every object shares its one state).
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"
#include "crypto/CoreTypes.h"

class _zdPrng : public ZandrelCritSec, public ZandrelObject {
public:
    ~_zdPrng() override = default;

    // The base operations fail, so a generator that lacks one fails visibly.
    virtual bool prngStart(LogBase &log);
    virtual bool prngAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &log);
    virtual bool prngReseed(LogBase &log);
    virtual bool prngRead(uint32_t count, DataBuffer &out, LogBase &log);
    virtual bool prngImportEntropy(const StringBuffer &text, LogBase &log);
    virtual bool prngExportEntropy(StringBuffer &out, LogBase &log);
};

class _zdPrngR250 : public _zdPrng {
public:
    _zdPrngR250();
    static _zdPrngR250 *createNew();

    bool prngStart(LogBase &log) override;
    // Collects the bytes until the next reseed.
    bool prngAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &log) override;
    // Mixes what was collected into the process-wide source (fresh system entropy too).
    bool prngReseed(LogBase &log) override;
    bool prngRead(uint32_t count, DataBuffer &out, LogBase &log) override;
    bool prngImportEntropy(const StringBuffer &text, LogBase &log) override;
    bool prngExportEntropy(StringBuffer &out, LogBase &log) override;

private:
    DataBuffer m_collected;
};
