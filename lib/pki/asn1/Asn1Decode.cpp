// The BER/DER decoder of Asn1 trees, with deferred expansion of constructed
// content and a bound on the nesting depth.
#include "pki/asn1/Asn1.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"

namespace {

void logLongLengthError(LogBase &log)
{
    log.logError("ASN.1 length cannot be more than 4 bytes in definite long-form.");
    log.logError("This error typically occurs when trying to decode data that is not ASN.1");
    log.logError("A common cause is when decrypting ASN.1 data with an invalid password,");
    log.logError("which results in garbage data. An attempt is made to decode the garbage bytes");
    log.logError("as ASN.1, and this error occurs...");
}

// Appends node to the list in a holder that owns its one reference.
void appendHeld(ExtPtrArray &list, Asn1 *node)
{
    RefCountedObjectOwner *holder = RefCountedObjectOwner::createNew(node);
    if (!holder) {
        // The node's only reference was to move into the holder, so without one it is released
        // here.
        node->release();
        return;
    }
    if (!list.appendObject(holder))
        ZandrelObject::deleteObject(holder);
}

// The first node of a decoded list, with a reference of its own; the list is emptied.
Asn1 *takeFirst(ExtPtrArray &list)
{
    Asn1 *first = nullptr;
    if (list.getSize() > 0) {
        auto *holder = static_cast<RefCountedObjectOwner *>(list.elementAt(0));
        if (holder && holder->get()) {
            first = static_cast<Asn1 *>(holder->get());
            // Emptying the list deletes the holder and its reference; without this extra one the
            // node would be destroyed before it is returned.
            first->addRef();
        }
    }
    list.removeAllObjects();
    return first;
}

// Stops after one top-level item. Bytes behind it are no error, and a caller can find them through
// the consumed count.
Asn1 *decodeOne(const unsigned char *bytes, uint32_t length, bool deep, uint32_t *consumed, LogBase &log)
{
    ExtPtrArray list;
    list.setOwnsItems(true);
    uint32_t used = 0;
    // A failed level keeps what it decoded; a refused (too deep) input leaves the list empty.
    Asn1::decodeBer(bytes, length, list, 1, deep, used, log);
    if (consumed)
        *consumed = used;
    return takeFirst(list);
}

} // namespace

Asn1 *Asn1::DecodeToAsn(const unsigned char *bytes, uint32_t length, uint32_t &consumed, LogBase &log)
{
    LogContextExitor ctx(log, "DecodeToAsn");
    return decodeOne(bytes, length, true, &consumed, log);
}

Asn1 *Asn1::decodeDerToAsn(const unsigned char *bytes, uint32_t length, LogBase &log)
{
    uint32_t consumed = 0;
    return DecodeToAsn(bytes, length, consumed, log);
}

Asn1 *Asn1::decodeToAsnLazy(const unsigned char *bytes, uint32_t length, LogBase &log)
{
    return decodeOne(bytes, length, false, nullptr, log);
}

bool Asn1::decodeBer(const unsigned char *bytes, uint32_t length, ExtPtrArray &list, uint32_t maxItems, bool deep,
                     uint32_t &consumed, LogBase &log)
{
    bool tooDeep = false;
    const bool ok = decodeLevel(bytes, length, list, maxItems, deep, consumed, 0, tooDeep, log);
    // The flag travels up from whatever depth set it, and the whole list is dropped so that no
    // cut-off tree gets out. That includes items that were in the list before the call.
    if (tooDeep) {
        list.removeAllObjects();
        return false;
    }
    return ok;
}

// Decodes the items of one nesting level into list and calls itself for constructed content.
// consumed counts the bytes of finished items, and a maxItems of 0 means no limit. On failure the
// items finished so far stay in list.
bool Asn1::decodeLevel(const unsigned char *bytes, uint32_t length, ExtPtrArray &list, uint32_t maxItems, bool deep,
                       uint32_t &consumed, int depth, bool &tooDeep, LogBase &log)
{
    consumed = 0;
    if (!bytes) {
        log.logError("null reference passed to BER decoder");
        return false;
    }
    if (length < 2) {
        log.logError("invalid length passed to BER decoder");
        return false;
    }
    // The top level has depth 0, so depths 0 to 63 are decoded and depth 64 is refused. This
    // bounds the recursion on hostile or damaged input.
    if (depth >= kMaxDepth) {
        log.logError("ASN.1 nested too deeply: more than 64 constructed levels.");
        tooDeep = true;
        return false;
    }
    const unsigned char *p = bytes, *end = bytes + length;
    uint32_t count = 0;
    // An item needs at least a tag and a length byte. A single byte left over ends the loop
    // without an error and is not counted in consumed.
    while (end - p >= 2) {
        const unsigned char *start = p;
        if (p[0] == 0) {
            if (p[1] != 0) {
                log.logError("error in BER encoding: tag is zero but length is not.");
                return false;
            }
            // Two zero bytes end indefinite-length content. They are counted, so that the level
            // above continues behind them.
            consumed += 2;
            return true;
        }
        // The top two bits are the class, 0x20 marks constructed and the low five bits are the
        // tag. 0x30 gives class 0, constructed, tag 16 (a SEQUENCE); 0xA0 gives class 2,
        // constructed, tag 0.
        const uint8_t cls = p[0] >> 6;
        const bool primitive = (p[0] & 0x20) == 0;
        uint32_t tag = p[0] & 0x1F;
        // Tag 31 announces a tag number in the following bytes, seven bits each, with the high bit
        // set on all but the last. 81 01 gives (1 << 7) | 1 = 129. At most three continuation
        // bytes and a final one are accepted, so the number stays within 28 bits.
        if (tag == 31) {
            tag = 0;
            ++p;
            int continuations = 0;
            while (p < end && (*p & 0x80)) {
                if (++continuations > 3) {
                    log.logError("cannot parse BER tag > 4 octets");
                    return false;
                }
                tag = (tag << 7) | (*p & 0x7F);
                ++p;
            }
            if (p >= end) {
                log.logError("premature end of BER encoding (B)");
                return false;
            }
            tag = (tag << 7) | (*p & 0x7F);
        }
        ++p;
        if (p >= end) {
            log.logError("premature end of BER encoding (C)");
            return false;
        }
        bool indefinite = false;
        uint32_t len = 0;
        // Three length forms: 80 is indefinite, 82 01 00 is two length bytes giving 256, and 05 is
        // simply 5. With at most four length bytes the value fits in len.
        if (*p == 0x80) {
            indefinite = true;
        } else if (*p & 0x80) {
            const uint32_t n = *p & 0x7F;
            if (n > 4) {
                logLongLengthError(log);
                return false;
            }
            // p is still on the first length byte, hence the minus one for the bytes behind it.
            if (uint32_t(end - p - 1) < n) {
                log.logError("premature end of BER encoding (D)");
                return false;
            }
            for (uint32_t i = 0; i < n; ++i)
                len = (len << 8) | p[1 + i];
            p += n;
        } else {
            len = *p;
        }
        // After either definite form p stands on the last length byte, so this step reaches the
        // first content byte.
        ++p;
        const uint32_t left = uint32_t(end - p);
        // The input ends right after the header, which is valid only for a zero length, such as a
        // closing 05 00.
        if (left == 0) {
            if (len != 0) {
                log.logError("premature end of BER encoding (E)");
                return false;
            }
            Asn1 *node = createNode(cls, primitive, tag);
            if (node)
                appendHeld(list, node);
            consumed += uint32_t(p - start);
            return true;
        }
        if (indefinite) {
            Asn1 *node = createNode(cls, primitive, tag);
            if (!node || !node->ensureChildren()) {
                if (node)
                    node->release();
                return false;
            }
            node->m_indefinite = 1;
            // The content size is not known beforehand, so the inner level gets all remaining
            // bytes, and its count, including the two end bytes, tells where the next item starts.
            // Its result is not checked: children decoded before an error are kept.
            uint32_t inner = 0;
            if (left >= 2)
                decodeLevel(p, left, *node->m_children, 0, deep, inner, depth + 1, tooDeep, log);
            // Appended before the depth check, so that the list owns the node and decodeBer can
            // free it with the rest.
            appendHeld(list, node);
            if (tooDeep)
                return false;
            p += inner;
        } else {
            // Checked before any content is touched, so a false length cannot lead to reads beyond
            // the input.
            if (len > left) {
                log.logError("premature end of BER encoding (F2)");
                log.logDataLong("length", int32_t(len));
                log.logDataLong("numBytesLeft", int32_t(left));
                return false;
            }
            Asn1 *node = createNode(cls, primitive, tag);
            if (!node)
                return false;
            node->m_length = len;
            bool ok = true;
            if (len && primitive) {
                ok = node->setContentLocked(p, len);
            } else if (len && deep) {
                // The children may use only the len bytes of this item. Their count is ignored,
                // because p moves on by len however much of it could be decoded.
                ok = node->ensureChildren();
                uint32_t inner = 0;
                if (ok && len >= 2)
                    decodeLevel(p, len, *node->m_children, 0, true, inner, depth + 1, tooDeep, log);
                else if (ok)
                    log.logError("invalid length passed to BER decoder");
            } else if (len) {
                // Constructed content that is not expanded now is kept as a secure raw copy for
                // decodeDeferred.
                node->m_deferred = DataBuffer::createNew();
                ok = node->m_deferred != nullptr;
                if (ok) {
                    node->m_deferred->setSecure(true);
                    ok = node->m_deferred->append(p, len);
                }
            }
            if (!ok) {
                // The node is not in the list yet, so its only reference must be released here.
                node->release();
                return false;
            }
            appendHeld(list, node);
            if (tooDeep)
                return false;
            p += len;
        }
        // Measured from the first tag byte: 30 03 02 01 05 has two header and three content bytes,
        // so it adds 5.
        consumed += uint32_t(p - start);
        if (maxItems && ++count >= maxItems)
            return true;
    }
    return true;
}

// Turns the raw content kept by a lazy decode into children. Without deferred content it returns
// true at once, so repeated calls do no further work. With deep false only one level is built and
// constructed children are deferred in turn. The depth count starts again at 0 for each expansion.
bool Asn1::decodeDeferred(bool deep, LogBase &log)
{
    CritSecExitor lock(*this);
    if (!m_deferred)
        return true;
    if (!ensureChildren())
        return false;
    uint32_t consumed = 0;
    const bool ok = decodeBer(m_deferred->getData(), m_deferred->getSize(), *m_children, 0, deep, consumed, log);
    // The raw bytes are wiped and dropped after a failed decode too. There is no second attempt: a
    // later call returns true with whatever children were built.
    m_deferred->secureFreeData();
    ZandrelObject::deleteObject(m_deferred);
    m_deferred = nullptr;
    return ok;
}
