#include "crypto/cipher/AlgorithmNames.h"

#include <cctype>
#include <string>

#include "core/strings/StringBuffer.h"

namespace {

const char *const kCipherNames[] = {"pki", "aes",  "blowfish_old", "twofish", "none",  "blowfish",
                                    "des", "rc2", "arc4",         "pbes1",   "pbes2", "chacha"};
const char *const kHashNames[] = {"sha1",      "sha384",    "sha512",    "md2",       "md5",   "haval",          "sha256",
                                  "md4",       "ripemd128", "ripemd160", "ripemd256", "ripemd320", "GOST R 34.11-94"};

// Removes '-', trims spaces, tabs, CR and LF, lower-cases (bytes 0xC0..0xDF move up by 0x20).
std::string normalise(const char *name)
{
    std::string s;
    for (const char *p = name ? name : ""; *p; ++p)
        if (*p != '-')
            s += *p;
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isTrim(s[b]))
        ++b;
    while (e > b && isTrim(s[e - 1]))
        --e;
    s = s.substr(b, e - b);
    for (auto &c : s) {
        unsigned char u = (unsigned char)c;
        if (u < 0x80)
            c = char(std::tolower(u));
        else if (u >= 0xC0 && u <= 0xDF)
            c = char(u + 0x20);
    }
    return s;
}

bool startsWith(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }
bool contains(const std::string &s, const char *p) { return s.find(p) != std::string::npos; }

} // namespace

int cipherIdFromName(const char *name)
{
    std::string s = normalise(name);
    if (s.empty())
        return 2;
    if (s == "aes" || startsWith(s, "rijn") || startsWith(s, "rjin"))
        return 2;
    if (s == "blowfish2") return 6;
    if (s == "pbes1") return 10;
    if (s == "pbes2") return 11;
    if (s == "twofish") return 4;
    if (s == "des" || s == "3des" || s == "tripledes" || s == "tdes") return 7;
    if (s == "rc2") return 8;
    if (startsWith(s, "chacha")) return 12;
    if (contains(s, "rc4") || contains(s, "arcfour")) return 9;
    if (s == "pki") return 1;
    if (s == "none") return 5;
    if (s == "blowfish") return 6;
    if (s == "blowfish_old") return 3;
    return 0;
}

bool cipherNameFromId(int id, StringBuffer &out)
{
    if (id < 1 || id > 12)
        return false;
    return out.append(kCipherNames[id - 1]);
}

int hashIdFromNameAll(const char *name)
{
    std::string s = normalise(name);
    if (s.empty())
        return 1;
    for (int id = 1; id <= 12; ++id)
        if (s == kHashNames[id - 1])
            return id;
    if (contains(s, "gost"))
        return 13;
    return 0;
}

bool hashNameFromId(int id, StringBuffer &out)
{
    if (id < 1 || id > 13) {
        out.append("sha1");
        return false;
    }
    return out.append(kHashNames[id - 1]);
}

int macIdFromName(const char *name)
{
    std::string s = normalise(name);
    if (s == "hmac") return kMacHmac;
    if (startsWith(s, "poly")) return kMacPoly1305;
    if (s == "umac") return kMacUmac;
    return kMacHmac;
}

bool macNameFromId(int id, StringBuffer &out)
{
    return out.append(id == kMacPoly1305 ? "poly1305" : id == kMacUmac ? "umac" : "hmac");
}
