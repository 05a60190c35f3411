/*
 * Clears, loads and wipes the state that a cipher carries between calls. reset covers the chaining
 * block, the pending bytes and the ARC4 and CTR state, but not the ChaCha words or the GCM state.
 */
#include "crypto/cipher/CryptContext.h"

#include <cstddef>
#include <cstring>

#include "core/platform/ByteOrder.h"
#include "crypto/cipher/SymSettings.h"

void CtrModeContext::reset()
{
    std::memset(m_counter, 0, sizeof m_counter);
    std::memset(m_keyStream, 0, sizeof m_keyStream);
    m_pos = 0;
}

void CtrModeContext::init(const unsigned char *iv, uint32_t count, uint32_t)
{
    // Counter bytes past count keep what they held, which is zero after a reset.
    if (iv && count)
        std::memcpy(m_counter, iv, count < 32 ? count : 32);
    std::memset(m_keyStream, 0, sizeof m_keyStream);
    m_pos = 0;
}

void _zdArc4Context::reset()
{
    std::memset(m_S, 0, sizeof m_S);
    m_i = m_j = 0;
}

_zdCryptContext::_zdCryptContext() : m_chainBlock{}, m_chachaState{}
{
    m_pending.setSecure(true);
    // Covers the fields declared before m_table, here and in the destructor, so a new field placed
    // after the table would be neither zeroed nor wiped.
    std::memset(&m_gcm, 0, offsetof(_zdGcmState, m_table));
}

_zdCryptContext::~_zdCryptContext()
{
    zandrel::crypto::secureZero(m_chachaState, sizeof m_chachaState);
    zandrel::crypto::secureZero(&m_gcm, offsetof(_zdGcmState, m_table));
}

void _zdCryptContext::loadIv(uint32_t blockSize, _zdSymSettings &settings)
{
    if (blockSize != 16 && blockSize != 8)
        return;
    if (const unsigned char *iv = settings.getIvPadded(blockSize))
        std::memcpy(m_chainBlock, iv, blockSize);
}

void _zdCryptContext::reset()
{
    std::memset(m_chainBlock, 0, sizeof m_chainBlock);
    m_pending.clearData();
    m_arc4.reset();
    m_ctr.reset();
}
