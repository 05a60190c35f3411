// The private key kept with a certificate, in PEM.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/x509/Certificate.h"

bool Certificate::setPrivateKeyPem(XString &pem, LogBase &log)
{
    pem.setSecure(true);
    CritSecExitor lock(*this);
    m_privateKey.clearPublicKey();
    if (pem.isEmpty() || m_tag != kValidTag)
        return false;
    if (m_privateKey.loadPem(false, pem.getUtf8(), log) && m_privateKey.isPrivateKey())
        return true;
    m_privateKey.clearPublicKey();
    return false;
}

bool Certificate::getPrivateKeyPem(StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(*this);
    return !m_privateKey.isEmpty() && m_privateKey.toPrivateKeyPem(true, out, log);
}
