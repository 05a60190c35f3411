// Helpers of the compression tests: sample data, temporary files, and the
// peer programs (python3's zlib/gzip/bz2, gzip, bzip2) run as subprocesses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

class DataBuffer;

namespace ctest {

using Bytes = std::vector<uint8_t>;

// Deterministic inputs of the kinds the round trips use.
Bytes textSample(size_t n);
Bytes binarySample(size_t n);
Bytes randomBytes(size_t n, uint32_t seed);

Bytes toBytes(const DataBuffer &db);
Bytes concat(std::initializer_list<Bytes> parts);
void setBuffer(DataBuffer &db, const Bytes &b);

// A fresh directory, removed by the destructor.
using TempDir = zdtest::TempDir;

bool writeFile(const std::string &path, const Bytes &b);
Bytes readFile(const std::string &path);
bool fileExists(const std::string &path);

// Runs a shell command with the given bytes on its standard input and
// returns what it wrote to standard output; exitCode receives its status.
Bytes runPeer(const std::string &command, const Bytes &input, int *exitCode = nullptr);
// Runs a python3 program (its text) the same way.
Bytes runPython(const std::string &program, const Bytes &input, int *exitCode = nullptr);
// python's zlib.compress of the data at the level (zlib wrapper).
Bytes pythonZlib(const Bytes &data, int level);
// Copies of a zlib stream, each with one bit flipped anywhere but in the last
// deflate byte (whose padding bits carry nothing) and the trailer.
std::vector<Bytes> bitFlipped(const Bytes &z, int count, uint32_t seed);

} // namespace ctest

#include "core/log/LogBase.h"

namespace ctest {

// A log that keeps its error and data entries for the test to look at.
class RecordingLog : public LogBase {
public:
    RecordingLog() = default;
    // Results carrying a log are returned by value; the entries move along.
    RecordingLog(RecordingLog &&o) noexcept
        : errors(std::move(o.errors)), infos(std::move(o.infos)), entries(std::move(o.entries)) {}
    bool logError(const char *text) override;
    bool logInfo(const char *text) override;
    bool logData(const char *tag, const char *value) override;
    bool enterContext(const char *, bool) override { return true; }
    bool leaveContext() override { return true; }

    bool hasError(const std::string &text) const;
    bool hasInfo(const std::string &text) const;
    // The value of the last data entry with the tag, or "" when none.
    std::string data(const std::string &tag) const;
    std::string all() const;

    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::vector<std::pair<std::string, std::string>> entries;
};

} // namespace ctest

namespace ctest {

// Several byte strings in one: each as a 4-byte little-endian length and
// its bytes, the form in which the python peers exchange lists.
Bytes frame(const std::vector<Bytes> &items);
std::vector<Bytes> unframe(const Bytes &framed);
// The python side of that form, to paste into a peer program.
extern const char kPythonFraming[];

// Deflate streams bit by bit, least significant bit first, with Huffman
// codes sent most significant bit first as RFC 1951 wants them.
class BitStream {
public:
    BitStream &bits(uint32_t value, int count);
    BitStream &code(uint32_t code, int length);
    // A symbol of the fixed literal/length code, and a fixed distance code.
    BitStream &fixedLiteral(int symbol);
    BitStream &fixedDistance(int symbol) { return code(static_cast<uint32_t>(symbol), 5); }
    BitStream &alignedBytes(const Bytes &b);
    Bytes finish();

private:
    Bytes m_out;
    uint64_t m_acc = 0;
    int m_count = 0;
};

} // namespace ctest
