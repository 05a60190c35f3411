// DER (or, on request, the original indefinite-length BER) of an Asn1 tree.
#include "pki/asn1/Asn1.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"

namespace {

void appendIdentifier(uint8_t cls, bool constructed, uint32_t tag, DataBuffer &out)
{
    const uint8_t lead = uint8_t((cls << 6) | (constructed ? 0x20 : 0));
    if (tag <= 30) {
        out.appendChar(uint8_t(lead | tag));
        return;
    }
    out.appendChar(uint8_t(lead | 0x1F));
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
    int n = length > 0xFFFFFF ? 4 : length > 0xFFFF ? 3 : length > 0xFF ? 2 : 1;
    out.appendChar(uint8_t(0x80 + n));
    while (n-- > 0)
        out.appendChar(uint8_t(length >> (8 * n)));
}

bool Asn1::encodeToDer(DataBuffer &out, bool keepIndefinite, LogBase &log)
{
    CritSecExitor lock(*this);
    return encodeLocked(out, keepIndefinite, log);
}

bool Asn1::encodeLocked(DataBuffer &out, bool keepIndefinite, LogBase &log)
{
    appendIdentifier(m_class, !m_primitive, m_tag, out);
    if (m_primitive) {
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
    DataBuffer content;
    content.setSecure(true);
    if (m_deferred) {
        if (!content.appendDb(*m_deferred))
            return false;
    } else {
        if (!ensureChildren())
            return false;
        bool failed = false;
        for (int i = 0; i < m_children->getSize(); ++i) {
            auto *holder = static_cast<RefCountedObjectOwner *>(m_children->elementAt(i));
            Asn1 *child = holder ? static_cast<Asn1 *>(holder->get()) : nullptr;
            DataBuffer one;
            one.setSecure(true);
            if (!child || !child->encodeToDer(one, keepIndefinite, log) || !content.appendDb(one))
                failed = true;
        }
        if (failed)
            return false;
    }
    const bool indefinite = m_indefinite && keepIndefinite;
    if (indefinite)
        out.appendChar(0x80);
    else
        encodeDerLength(content.getSize(), out);
    if (!out.appendDb(content))
        return false;
    return !indefinite || (out.appendChar(0) && out.appendChar(0));
}
