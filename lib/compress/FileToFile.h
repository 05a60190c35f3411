// The file forms of the engines: one file through a source-to-output step
// into a file created anew (mode 1).
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"
#include "os/io/FileDataSource.h"
#include "os/io/OutputFile.h"

namespace zandrel::compress {

// False without a message of its own when either file will not open (the file
// layer logs why); else the step's result. The input opens first, so a missing
// input never costs an existing output file.
template <class Step>
bool runFileToFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log, Step step)
{
    FileDataSource source;
    if (!source.openFileUtf8(inPathUtf8, log))
        return false;
    bool opened = false;
    int32_t failKind = 0;
    OutputFile sink(outPathUtf8, 1, opened, failKind, log);
    if (!opened)
        return false;
    return step(source, sink);
}

} // namespace zandrel::compress
