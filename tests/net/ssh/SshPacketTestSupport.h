#pragma once
// A sealer and an opener keyed alike, and the two reads a packet takes.
#include <cstdint>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/ssh/SshPacketOpener.h"
#include "net/ssh/SshPacketSealer.h"

struct SshTestKeys {
    DataBuffer iv, key, macKey;
};

// Deterministic key material of the lengths the algorithms take.
inline SshTestKeys sshTestKeys(uint32_t cipherId, uint32_t macId, unsigned char seed = 1)
{
    SshTestKeys k;
    const SshCipherInfo *c = SshAlgorithms::cipher(cipherId);
    const SshMacInfo *m = SshAlgorithms::mac(macId);
    for (uint32_t i = 0; i < c->ivLen; ++i)
        k.iv.appendChar(static_cast<unsigned char>(seed * 7 + i));
    for (uint32_t i = 0; i < c->keyLen; ++i)
        k.key.appendChar(static_cast<unsigned char>(seed * 13 + 3 * i));
    for (uint32_t i = 0; i < m->keyLen; ++i)
        k.macKey.appendChar(static_cast<unsigned char>(seed * 29 + 5 * i));
    return k;
}

inline bool installSshTestKeys(SshPacketDirection &dir, uint32_t cipherId, uint32_t macId, LogBase &log)
{
    const SshTestKeys k = sshTestKeys(cipherId, macId);
    return dir.install(cipherId, macId, k.iv, k.key, k.macKey, log);
}

// Opens wire[offset..] as the next packet; offset moves past it.
inline bool openSshPacket(SshPacketOpener &op, const DataBuffer &wire, uint32_t &offset, DataBuffer &payload,
                          LogBase &log)
{
    const uint32_t first = op.firstBlockSize();
    if (wire.getSize() - offset < first)
        return false;
    uint32_t remaining = 0;
    if (!op.openFirstBlock(wire.getData() + offset, first, remaining, log))
        return false;
    offset += first;
    if (wire.getSize() - offset < remaining)
        return false;
    const bool ok = op.finish(wire.getData() + offset, remaining, payload, log);
    offset += remaining;
    return ok;
}

inline std::string hexOf(const DataBuffer &d)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint32_t i = 0; i < d.getSize(); ++i) {
        s += kHex[d.byteAt(i) >> 4];
        s += kHex[d.byteAt(i) & 15];
    }
    return s;
}

inline DataBuffer fromHex(const std::string &hex)
{
    DataBuffer d;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        d.appendChar(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return d;
}
