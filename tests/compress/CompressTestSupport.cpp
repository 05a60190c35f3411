/*
 * Supplies the compression tests with reproducible inputs, a bridge to outside programs and a log
 * that can be searched afterwards. Byte strings travel to python as length-prefixed items: frame
 * packs them, the pasted python text reads and writes the same form, and unframe splits the reply.
 * Peer commands take input on stdin and give back stdout, so a failed program tends to show up as
 * a short or empty list. BitStream builds deflate data by hand, carrying unfinished bits from call
 * to call until finish pads the last byte.
 */
#include "CompressTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/buffers/DataBuffer.h"
#include "tests/support/PythonPeer.h"

namespace ctest {

Bytes textSample(size_t n)
{
    static const char *words[] = {"the", "device", "update", "server", "course", "firmware", "font", "icon",
                                  "world", "country", "version", "download", "Linkscout", "golf", "hole", "green",
                                  "\n", "of", "and", "file", "sector", "volume", "folder", "=", "42", "2024"};
    // The fixed seed, and plain modulo instead of a library distribution, give the same text on
    // every platform. Shorter samples are prefixes of longer ones.
    std::mt19937 rng(1234);
    Bytes out;
    // The longest word has nine characters and a space follows, so the loop ends at n + 9 at most
    // and the reserve holds without reallocating.
    out.reserve(n + 16);
    while (out.size() < n) {
        const char *w = words[rng() % (sizeof words / sizeof *words)];
        out.insert(out.end(), w, w + std::strlen(w));
        out.push_back(' ');
    }
    out.resize(n);
    return out;
}

Bytes binarySample(size_t n)
{
    // Records with counters, small integers and repeated headers: the shape
    // of typical binary files.
    Bytes out;
    out.reserve(n + 32);
    std::mt19937 rng(99);
    for (uint32_t i = 0; out.size() < n; ++i) {
        // Bytes 4 to 6 hold the record number in little-endian order: record 258 gives 2, 1, 0.
        // Braced initialisers run left to right, so the two rng() calls keep a fixed order.
        const uint8_t rec[16] = {'R', 'E', 'C', 0, uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), 0,
                                 uint8_t(rng() % 8), 0, 0, uint8_t(rng()), 0xFF, 0xFE, uint8_t(i % 3), 0};
        out.insert(out.end(), rec, rec + 16);
    }
    out.resize(n);
    return out;
}

Bytes randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto &b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

Bytes toBytes(const DataBuffer &db)
{
    const uint8_t *p = db.getData();
    return p ? Bytes(p, p + db.getSize()) : Bytes();
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

void setBuffer(DataBuffer &db, const Bytes &b)
{
    db.clearData();
    db.append(b.data(), static_cast<uint32_t>(b.size()));
}

bool writeFile(const std::string &path, const Bytes &b)
{
    // Opening truncates an existing file. If the open fails, the write does nothing and the stream
    // converts to false.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(f);
}

Bytes readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // A missing file reads as empty, just like an empty one; use fileExists to tell them apart.
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string &path) { return std::filesystem::exists(path); }

Bytes runPeer(const std::string &command, const Bytes &input, int *exitCode)
{
    // The view carries an explicit size, so zero bytes in the input don't cut it short.
    zdtest::CommandResult r =
        zdtest::runCommand(command, std::string_view(reinterpret_cast<const char *>(input.data()), input.size()));
    if (exitCode)
        *exitCode = r.status;
    return Bytes(r.out.begin(), r.out.end());
}

Bytes runPython(const std::string &program, const Bytes &input, int *exitCode)
{
    zdtest::CommandResult r =
        zdtest::runPython(program, std::string_view(reinterpret_cast<const char *>(input.data()), input.size()));
    if (exitCode)
        *exitCode = r.status;
    return Bytes(r.out.begin(), r.out.end());
}

} // namespace ctest

namespace ctest {

bool RecordingLog::logError(const char *text)
{
    // A std::string must not be built from a null pointer, so null text is stored as an empty
    // entry.
    errors.emplace_back(text ? text : "");
    return true;
}

bool RecordingLog::logInfo(const char *text)
{
    infos.emplace_back(text ? text : "");
    return true;
}

bool RecordingLog::logData(const char *tag, const char *value)
{
    entries.emplace_back(tag ? tag : "", value ? value : "");
    return true;
}

bool RecordingLog::hasError(const std::string &text) const
{
    // The whole text must match; a message that merely contains it doesn't count.
    for (const auto &e : errors)
        if (e == text)
            return true;
    return false;
}

bool RecordingLog::hasInfo(const std::string &text) const
{
    for (const auto &e : infos)
        if (e == text)
            return true;
    return false;
}

std::string RecordingLog::data(const std::string &tag) const
{
    // Searching from the back makes the latest entry win when a tag was logged repeatedly.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->first == tag)
            return it->second;
    return "";
}

std::string RecordingLog::all() const
{
    // Meant for failure messages: errors come first, then data entries, so their relative order is
    // lost. Info lines are left out.
    std::string s;
    for (const auto &e : errors)
        s += "error: " + e + "\n";
    for (const auto &e : entries)
        s += e.first + "=" + e.second + "\n";
    return s;
}

} // namespace ctest

namespace ctest {

Bytes frame(const std::vector<Bytes> &items)
{
    Bytes out;
    for (const Bytes &b : items) {
        uint32_t n = static_cast<uint32_t>(b.size());
        // Lowest byte first: a length of 300 becomes 2C 01 00 00. An empty item is still sent, as
        // four zero bytes.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

std::vector<Bytes> unframe(const Bytes &framed)
{
    std::vector<Bytes> items;
    size_t pos = 0;
    while (pos + 4 <= framed.size()) {
        uint32_t n = framed[pos] | (framed[pos + 1] << 8) | (framed[pos + 2] << 16) |
                     (static_cast<uint32_t>(framed[pos + 3]) << 24);
        pos += 4;
        // A cut-off last item is dropped rather than returned short, so callers notice it in the
        // item count.
        if (pos + n > framed.size())
            break;
        items.emplace_back(framed.begin() + static_cast<long>(pos), framed.begin() + static_cast<long>(pos + n));
        pos += n;
    }
    return items;
}

// read_items drains stdin, so a peer program can call it once; a second call returns an empty
// list. The text ends in a newline, letting callers append their program directly.
const char kPythonFraming[] = R"PY(
import sys, struct
def read_items():
    data = sys.stdin.buffer.read()
    items, pos = [], 0
    while pos + 4 <= len(data):
        n = struct.unpack_from('<I', data, pos)[0]
        items.append(data[pos + 4:pos + 4 + n])
        pos += 4 + n
    return items
def write_items(items):
    out = sys.stdout.buffer
    for b in items:
        out.write(struct.pack('<I', len(b)))
        out.write(b)
    out.flush()
)PY";

BitStream &BitStream::bits(uint32_t value, int count)
{
    // The value isn't masked, so bits above count must be zero or they would spill into later
    // fields. Fewer than 8 bits wait between calls, so 32 more fit in the accumulator.
    m_acc |= static_cast<uint64_t>(value) << m_count;
    m_count += count;
    while (m_count >= 8) {
        m_out.push_back(static_cast<uint8_t>(m_acc));
        m_acc >>= 8;
        m_count -= 8;
    }
    return *this;
}

BitStream &BitStream::code(uint32_t code, int length)
{
    // Bits go out singly from the top, reversing the order bits() would use: code 0b110 of length
    // 3 sends 1, 1, 0.
    for (int i = length - 1; i >= 0; --i)
        bits((code >> i) & 1, 1);
    return *this;
}

BitStream &BitStream::fixedLiteral(int s)
{
    // The four ranges have code lengths 8, 9, 7 and 8. For example, 'a' (97) is sent as 0x91 in 8
    // bits, and end-of-block (256) as seven zero bits.
    if (s < 144)
        return code(0x30 + static_cast<uint32_t>(s), 8);
    if (s < 256)
        return code(0x190 + static_cast<uint32_t>(s - 144), 9);
    if (s < 280)
        return code(static_cast<uint32_t>(s - 256), 7);
    return code(0xC0 + static_cast<uint32_t>(s - 280), 8);
}

BitStream &BitStream::alignedBytes(const Bytes &b)
{
    // Zero bits fill the current byte first, as stored blocks need: with 3 bits waiting, 5 are
    // added. Nothing is added when already aligned.
    if (m_count % 8)
        bits(0, 8 - m_count % 8);
    for (uint8_t c : b)
        bits(c, 8);
    return *this;
}

Bytes BitStream::finish()
{
    if (m_count)
        m_out.push_back(static_cast<uint8_t>(m_acc));
    m_acc = 0;
    m_count = 0;
    return m_out;
}

} // namespace ctest

namespace ctest {

std::vector<Bytes> bitFlipped(const Bytes &z, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<Bytes> out;
    for (int i = 0; i < count; ++i) {
        Bytes bad = z;
        // The stream must be longer than 5 bytes, or the subtraction wraps or the modulo divides
        // by zero. The five bytes spared are the last deflate byte and the four of the checksum.
        const size_t pos = rng() % (bad.size() - 5);
        bad[pos] ^= static_cast<uint8_t>(1u << (rng() % 8));
        out.push_back(std::move(bad));
    }
    return out;
}

Bytes pythonZlib(const Bytes &data, int level)
{
    std::vector<Bytes> items = unframe(runPython(std::string(kPythonFraming) +
                                                     "import zlib\nwrite_items([zlib.compress(read_items()[0], " +
                                                     std::to_string(level) + ")])",
                                                 frame({data})));
    // If python fails and prints nothing, the result is empty, which no real zlib stream is.
    return items.empty() ? Bytes() : items[0];
}

} // namespace ctest
