// Where a certificate becomes a chain object: the certificate sources build
// the chain, and an incomplete one is refused when a root is required.
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/api/ClsCertChain.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"

ClsCertChain *Certificate::constructCertChain(Certificate *cert, SystemCerts &sysCerts, bool mustReachRoot,
                                              LogBase &log)
{
    LogContextExitor ctx(log, "constructCertChain");
    log.logDataLong("bMustReachRoot", mustReachRoot ? 1 : 0);
    if (!cert)
        return nullptr;
    ExtPtrArray holders;
    holders.setOwnsItems(true);
    bool reachedRoot = false;
    ClsCertChain *chain = nullptr;
    if (sysCerts.buildCertChain(cert, true, true, holders, reachedRoot, log)) {
        log.logDataLong("completedChainToRoot", reachedRoot ? 1 : 0);
        if (mustReachRoot && !reachedRoot) {
            log.logError("Chain not completed to root certificate (this is not an error).");
        } else if ((chain = ClsCertChain::create()) != nullptr) {
            chain->injectChain(holders, log);
        }
    }
    if (chain) {
        log.logDataLong("numCertsInChain", chain->getNumCerts());
        if (chain->getNumCerts() == 0) {
            ClsBase::releaseIfValid(chain);
            chain = nullptr;
        }
    }
    if (!chain)
        log.logError("Failed to construct certificate chain.");
    return chain;
}
