// The file forms of the bzip2 engine.
#include "compress/FileToFile.h"
#include "compress/ZandrelBzip2.h"

using zandrel::compress::runFileToFile;

// Runs the source forms of compression and decompression from one file to another: runFileToFile
// supplies the source and the sink, and a lambda hands them on together with the log and the
// monitor.
bool ZandrelBzip2::compressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log,
                                ProgressMonitor *monitor)
{
    return runFileToFile(inPathUtf8, outPathUtf8, log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             return compressSource(&source, &sink, log, monitor);
                         });
}

// As in compressFile, the lambda holds the arguments by reference, so it has to run before
// runFileToFile returns.
bool ZandrelBzip2::decompressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log,
                                  ProgressMonitor *monitor)
{
    return runFileToFile(inPathUtf8, outPathUtf8, log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             return decompressSource(&source, &sink, log, monitor);
                         });
}
