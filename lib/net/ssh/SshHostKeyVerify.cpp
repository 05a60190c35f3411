// The host-key step of every key exchange: the signature over H, then the
// decision on the key itself.
#include "core/log/LogBase.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshTransport.h"

bool SshTransport::verifyHostKey(LogBase &log)
{
    LogContextExitor ctx(log, "verifyHostKey");
    StringBuffer fingerprint;
    if (!SshHostKeySignature::verify(m_hostKeyAlgorithm, m_hostKey, m_sigH, m_exchangeHash, fingerprint, log))
        return false;
    StringBuffer line(SshHostKeySignature::algorithmName(m_hostKeyAlgorithm));
    line.append(" host key signature verified\r\n");
    trace("TRAN* ", "", line.getString());
    m_hostKeyFingerprint.setString(fingerprint.getString());
    return m_hostKeyPolicy.check(m_hostname.getString(), m_port, m_hostKey, m_isRekey, log);
}
