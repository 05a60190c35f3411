// The raw deflate of a file written out as C arrays, for data compiled into
// a program.
#include <cstdio>

#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/io/OutputDataBuffer.h"

namespace {
constexpr uint32_t kArrayMax = 50001;
constexpr uint32_t kBytesPerLine = 81;
} // namespace

bool ZandrelDeflate::writeDeflatedCSource(const char *inPath, const char *outPath)
{
    LogNull log;
    FileDataSource source;
    if (!source.openFileUtf8(inPath, log))
        return false;
    DataBuffer packed;
    OutputDataBuffer sink(&packed);
    _zdIoParams io;
    if (!deflateFromSource(false, &source, &sink, 6, false, &io, 0, log))
        return false;
    FILE *f = PsdkWin32::openFileWithFallbacks(outPath, "w");
    if (!f)
        return false;
    const uint8_t *p = packed.getData();
    uint32_t n = packed.getSize();
    int32_t arrays = 0;
    uint32_t inArray = 0, onLine = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (inArray == 0) {
            std::fprintf(f, "\tstatic unsigned char g_saPayload_%d[] = {\n", arrays++);
            std::fprintf(f, "%u", p[i]);
        } else {
            std::fprintf(f, ",%u", p[i]);
        }
        ++inArray;
        if (++onLine == kBytesPerLine) {
            std::fprintf(f, "\n\t");
            onLine = 0;
        }
        if (inArray == kArrayMax && i + 1 < n) {
            std::fprintf(f, "\t };\n");
            inArray = 0;
            onLine = 0;
        }
    }
    if (inArray)
        std::fprintf(f, "\t };\n");
    std::fprintf(f, "static int g_saCount = %d;\n", arrays);
    std::fclose(f);
    return true;
}
