#include "net/tls/TlsHelloMessages.h"

TlsClientHello *TlsClientHello::createNew() { return tlsCreateHeld<TlsClientHello>(); }
TlsServerHello *TlsServerHello::createNew() { return tlsCreateHeld<TlsServerHello>(); }

bool TlsClientHello::offersSuite(unsigned char hi, unsigned char lo) const
{
    const unsigned char *s = m_cipherSuites.getData();
    for (uint32_t i = 0; s && i + 1 < m_cipherSuites.getSize(); i += 2) {
        if (s[i] == hi && s[i + 1] == lo)
            return true;
    }
    return false;
}
