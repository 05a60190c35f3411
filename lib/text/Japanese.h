// Conversions between Shift_JIS (932), ISO-2022-JP (50220..50222) and EUC-JP
// by JIS X 0208 row and cell arithmetic; tables only for half-width katakana
// and the IBM extension rows.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"

class DataBuffer;

class Japanese {
public:
    virtual ~Japanese() = default;

    void shiftJisToIso2022Jp(const unsigned char *in, uint32_t count, DataBuffer &out, LogBase &log);
    void iso2022JpToShiftJis(const unsigned char *in, uint32_t count, DataBuffer &out, LogBase &log);
    void shiftJisToEucJp(const unsigned char *in, uint32_t count, DataBuffer &out, bool toFullWidth);
    void eucJpToShiftJis(const unsigned char *in, uint32_t count, DataBuffer &out, bool toFullWidth);

    // Replaces the half-width katakana c1 by its full-width Shift_JIS code
    // (c1, c2), joining a following sound mark; inputKind 5 Shift_JIS, 4 EUC-JP.
    // Returns the following bytes consumed (0, 1 or 2).
    static int halfToFullWidth(const unsigned char *next, uint32_t nextCount, int &c1, int &c2, int inputKind);

    // The IBM extension table (376 Shift_JIS codes); kept by the code-page registry.
    static const unsigned char *ibmExtensionTable();
};
