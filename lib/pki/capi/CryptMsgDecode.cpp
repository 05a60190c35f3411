// The step-by-step decoder: a whole message given once, its outline read at
// once, the envelope decrypted on CMSG_CTRL_DECRYPT.
#include <cstring>
#include <new>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiMessage.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/HandleTable.h"
#include "platform/win32/LastError.h"

namespace capi {

// Holds one message behind a handle and serves the decoder calls on it. CryptMsgOpenToDecode
// creates it, CryptMsgUpdate gathers bytes until the final call parses the outline, and from then
// on CryptMsgGetParam answers queries. The content of an envelope is there only after
// CryptMsgControl has decrypted it. Each call but open and close holds a shared_ptr from
// messageOf, so a close during another call does not destroy the message under it.
struct CapiMsg {
    static constexpr HandleKind kHandleKind = HandleKind::Message;
    // Decrypted content is wiped when the last reference goes.
    ~CapiMsg() { content.secureClear(); }

    std::string der;
    message::Outline outline;
    // Set by the final update once the outline has been accepted; further updates are then
    // refused, so der and outline stay fixed.
    bool decoded = false;
    bool decrypted = false;
    DataBuffer content;
};

namespace {

// The message a handle names, kept alive for the caller; null (last error set) for one that is not live.
std::shared_ptr<CapiMsg> messageOf(HCRYPTMSG handle)
{
    std::shared_ptr<CapiMsg> m = HandleTable::shared().find<CapiMsg>(reinterpret_cast<uintptr_t>(handle));
    if (!m)
        win32::SetLastError(E_INVALIDARG_CODE);
    return m;
}

// A CERT_INFO naming the recipient, its issuer and serial (least significant byte first) after it.
BOOL giveRecipient(const message::Recipient &r, void *data, DWORD *len)
{
    if (!len)
        return fail(E_INVALIDARG_CODE);
    // One block: the structure, then the issuer, then the serial number. The pointers set below
    // lead into the caller's own buffer, so the result is valid only while that buffer stays in
    // place.
    const DWORD need = DWORD(sizeof(CERT_INFO) + r.issuerDer.size() + r.serialBe.size());
    const DWORD room = *len;
    *len = need;
    if (!data)
        return TRUE;
    if (room < need)
        return fail(ERROR_MORE_DATA_CODE);
    auto *info = static_cast<CERT_INFO *>(data);
    *info = CERT_INFO{};
    auto *bytes = static_cast<BYTE *>(data) + sizeof(CERT_INFO);
    std::memcpy(bytes, r.issuerDer.data(), r.issuerDer.size());
    info->Issuer = {DWORD(r.issuerDer.size()), bytes};
    bytes += r.issuerDer.size();
    // serialBe has the most significant byte first; 01 02 03 is written as 03 02 01, the order
    // CERT_INFO uses.
    for (size_t i = 0; i < r.serialBe.size(); ++i)
        bytes[i] = BYTE(r.serialBe[r.serialBe.size() - 1 - i]);
    info->SerialNumber = {DWORD(r.serialBe.size()), bytes};
    return TRUE;
}

} // namespace

HCRYPTMSG CryptMsgOpenToDecode(DWORD, DWORD, DWORD msgType, HCRYPTPROV_LEGACY, void *, void *streamInfo)
{
    if (streamInfo) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return nullptr;
    }
    std::shared_ptr<CapiMsg> m(new (std::nothrow) CapiMsg());
    const uintptr_t handle = m ? HandleTable::shared().add(HandleKind::Message, m) : 0;
    if (!handle) {
        win32::SetLastError(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
        return nullptr;
    }
    // The type asked for is parked in the outline until the final update compares it with the one
    // found; zero accepts whatever type the data holds.
    m->outline.type = msgType;
    return reinterpret_cast<HCRYPTMSG>(handle);
}

BOOL CryptMsgUpdate(HCRYPTMSG handle, const BYTE *data, DWORD len, BOOL final)
{
    const std::shared_ptr<CapiMsg> msg = messageOf(handle);
    if (!msg || (len && !data))
        return fail(E_INVALIDARG_CODE);
    if (msg->decoded)
        return fail(CRYPT_E_MSG_ERROR);
    msg->der.append(reinterpret_cast<const char *>(data), len);
    if (!final)
        return TRUE;
    // Taken out before readOutline, which puts the type it finds into the same outline.
    const DWORD wanted = msg->outline.type;
    if (!message::readOutline(reinterpret_cast<const BYTE *>(msg->der.data()), DWORD(msg->der.size()), msg->outline))
        return fail(CRYPT_E_ASN1_BADTAG);
    if (wanted && wanted != msg->outline.type)
        return fail(CRYPT_E_INVALID_MSG_TYPE);
    msg->decoded = true;
    return TRUE;
}

BOOL CryptMsgGetParam(HCRYPTMSG handle, DWORD paramType, DWORD index, void *data, DWORD *len)
{
    const std::shared_ptr<CapiMsg> msg = messageOf(handle);
    if (!msg)
        return FALSE;
    if (!msg->decoded)
        return fail(CRYPT_E_STREAM_MSG_NOT_READY);
    const bool envelope = msg->outline.type == CMSG_ENVELOPED;
    switch (paramType) {
    case CMSG_TYPE_PARAM:
        return giveSized(&msg->outline.type, sizeof(DWORD), data, len);
    case CMSG_INNER_CONTENT_TYPE_PARAM: {
        if (!envelope)
            return fail(CRYPT_E_INVALID_MSG_TYPE);
        // The OID text with its NUL; an empty OID gives no text at all.
        const std::string &t = msg->outline.innerType;
        // An inner type of 1.2.840.113549.1.7.1 has 20 characters and so counts 21 bytes.
        return giveSized(t.c_str(), t.empty() ? 0 : DWORD(t.size() + 1), data, len);
    }
    case CMSG_RECIPIENT_INFO_PARAM:
        if (!envelope)
            return fail(CRYPT_E_INVALID_MSG_TYPE);
        if (index >= msg->outline.recipients.size())
            return fail(CRYPT_E_INVALID_INDEX);
        return giveRecipient(msg->outline.recipients[index], data, len);
    case CMSG_CONTENT_PARAM:
        // An envelope not yet opened gets its own error, so the caller can tell that
        // CMSG_CTRL_DECRYPT has to come first; other message types give no content here.
        if (envelope && !msg->decrypted)
            return fail(CRYPT_E_NOT_DECRYPTED);
        if (!envelope)
            return fail(CRYPT_E_INVALID_MSG_TYPE);
        return giveSized(msg->content.getData(), msg->content.getSize(), data, len);
    default:
        return fail(CRYPT_E_INVALID_MSG_TYPE);
    }
}

BOOL CryptMsgControl(HCRYPTMSG handle, DWORD, DWORD ctrlType, const void *para)
{
    const std::shared_ptr<CapiMsg> msg = messageOf(handle);
    if (!msg || !para)
        return fail(E_INVALIDARG_CODE);
    if (ctrlType != CMSG_CTRL_DECRYPT || msg->outline.type != CMSG_ENVELOPED || !msg->decoded)
        return fail(CRYPT_E_INVALID_MSG_TYPE);
    const auto *d = static_cast<const CMSG_CTRL_DECRYPT_PARA *>(para);
    if (d->dwRecipientIndex >= msg->outline.recipients.size())
        return fail(CRYPT_E_INVALID_INDEX);
    // Wiped first so that a failed attempt for another recipient leaves no content from an earlier
    // one; decrypted is then false again and CMSG_CONTENT_PARAM is refused.
    msg->content.secureClear();
    msg->decrypted = message::openEnvelope(reinterpret_cast<const BYTE *>(msg->der.data()), DWORD(msg->der.size()),
                                           d->dwRecipientIndex, d->hCryptProv, d->dwKeySpec, msg->content);
    return msg->decrypted;
}

BOOL CryptMsgClose(HCRYPTMSG handle)
{
    // Closing a null handle counts as success, while a handle the table does not release is an
    // error.
    if (!handle)
        return TRUE;
    return HandleTable::shared().release(reinterpret_cast<uintptr_t>(handle), HandleKind::Message)
               ? TRUE
               : fail(E_INVALIDARG_CODE);
}

} // namespace capi
