// DER (or, on request, the original indefinite-length BER) of an Asn1 tree.
#include "pki/asn1/Asn1.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"

namespace {

// Tags up to 30 sit in the low five bits of the lead byte. Larger ones put 0x1F there and follow
// in base-128 groups, most significant first, with the high bit set on all but the last. Class 2,
// constructed, tag 0 gives A0; universal primitive tag 201 gives 1F 81 49.
void appendIdentifier(uint8_t cls, bool constructed, uint32_t tag, DataBuffer &out)
{
    const uint8_t lead = uint8_t((cls << 6) | (constructed ? 0x20 : 0));
    if (tag <= 30) {
        out.appendChar(uint8_t(lead | tag));
        return;
    }
    out.appendChar(uint8_t(lead | 0x1F));
    // Five groups of seven bits hold 35 bits, enough for any 32-bit tag.
    unsigned char groups[5];
    int n = 0;
    do {
        groups[n++] = uint8_t(tag & 0x7F);
        tag >>= 7;
    } while (tag);
    while (n-- > 0)
        out.appendChar(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

} // namespace

void Asn1::encodeDerLength(uint32_t length, DataBuffer &out)
{
    if (length <= 127) {
        out.appendChar(uint8_t(length));
        return;
    }
    // DER wants the fewest length bytes that fit: 300 is 0x012C and goes out as 82 01 2C.
    int n = length > 0xFFFFFF ? 4 : length > 0xFFFF ? 3 : length > 0xFF ? 2 : 1;
    out.appendChar(uint8_t(0x80 + n));
    while (n-- > 0)
        out.appendChar(uint8_t(length >> (8 * n)));
}

bool Asn1::encodeToDer(DataBuffer &out, bool keepIndefinite, LogBase &log)
{
    CritSecExitor lock(*this);
    // One allocation for the whole encoding: every node writes into out in place.
    uint64_t size = 0;
    const uint32_t start = out.getSize();
    // A failed measurement only skips the reservation; encodeLocked still runs and decides the
    // result.
    if (encodedSizeLocked(keepIndefinite, size) && size + start <= 0xFFFFFFFFu)
        out.ensureBuffer(uint32_t(start + size));
    if (encodeLocked(out, keepIndefinite, log))
        return true;
    // Cuts off only what this call added, so bytes the caller already had in out survive a
    // failure.
    out.shorten(out.getSize() - start);
    return false;
}

namespace {

// Must agree with appendIdentifier byte for byte: tag 201 counts 3.
uint32_t identifierSize(uint32_t tag)
{
    uint32_t n = 1;
    if (tag > 30)
        for (; tag; tag >>= 7)
            ++n;
    return n;
}

uint32_t lengthSize(uint64_t length)
{
    return length <= 127 ? 1 : length > 0xFFFFFF ? 5 : length > 0xFFFF ? 4 : length > 0xFF ? 3 : 2;
}

} // namespace

// Needs the lock of this node held by the caller; child locks are taken here. Deferred content
// counts as it stands, because encodeLocked copies it unchanged whatever keepIndefinite says.
bool Asn1::contentSizeLocked(bool keepIndefinite, uint64_t &size)
{
    size = 0;
    if (m_primitive) {
        size = m_length;
        return m_length <= 4 || (m_content && m_content->getSize() == m_length);
    }
    if (m_deferred) {
        size = m_deferred->getSize();
        return true;
    }
    if (!ensureChildren())
        return false;
    for (int i = 0; i < m_children->getSize(); ++i) {
        Asn1 *child = getSubItem(i);
        uint64_t one = 0;
        if (!child)
            return false;
        CritSecExitor childLock(*child);
        if (!child->encodedSizeLocked(keepIndefinite, one))
            return false;
        size += one;
    }
    // The sum is kept in 64 bits so that content too long for a four-byte length is refused
    // instead of wrapping.
    return size <= 0xFFFFFFFFu;
}

bool Asn1::encodedSizeLocked(bool keepIndefinite, uint64_t &size)
{
    uint64_t content = 0;
    if (!contentSizeLocked(keepIndefinite, content))
        return false;
    const bool indefinite = !m_primitive && m_indefinite && keepIndefinite;
    // The indefinite form costs one length byte (80) and two closing zero bytes.
    size = identifierSize(m_tag) + (indefinite ? 1 + content + 2 : lengthSize(content) + content);
    return true;
}

bool Asn1::encodeLocked(DataBuffer &out, bool keepIndefinite, LogBase &log)
{
    if (m_primitive) {
        appendIdentifier(m_class, false, m_tag, out);
        encodeDerLength(m_length, out);
        if (m_length <= 4)
            return out.append(m_inline, m_length);
        if (!m_content) {
            log.logError("No content for primitive!");
            return false;
        }
        if (m_content->getSize() != m_length) {
            log.logError("Length disagreement");
            return false;
        }
        return out.appendDb(*m_content);
    }
    // The length precedes the content, so the content is measured first. Without deferred content
    // this also runs ensureChildren, on which the loop over m_children below relies.
    uint64_t content = 0;
    if (!contentSizeLocked(keepIndefinite, content))
        return false;
    appendIdentifier(m_class, true, m_tag, out);
    const bool indefinite = m_indefinite && keepIndefinite;
    if (indefinite)
        out.appendChar(0x80);
    else
        encodeDerLength(uint32_t(content), out);
    if (m_deferred) {
        if (!out.appendDb(*m_deferred))
            return false;
    } else {
        for (int i = 0; i < m_children->getSize(); ++i) {
            Asn1 *child = getSubItem(i);
            if (!child)
                return false;
            CritSecExitor childLock(*child);
            if (!child->encodeLocked(out, keepIndefinite, log))
                return false;
        }
    }
    return !indefinite || (out.appendChar(0) && out.appendChar(0));
}
