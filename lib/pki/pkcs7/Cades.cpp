/*
 * Tests whether the options name a policy, in which the policy hash plays no part, and logs the
 * refusal for keys bound to CryptoAPI.
 */
#include "pki/pkcs7/Cades.h"

#include "core/log/LogBase.h"

bool _clsCades::isEpesEnabled() { return cadesEnabled && policyUri.getSizeUtf8() > 0 && policyId.getSizeUtf8() > 0; }

void _clsCades::logMsCryptoRefusal(LogBase &log)
{
    log.logError("Cannot produce CAdES signatures when forced to use the MS-Crypto API because of inability to "
                 "access the private key.");
    log.logError("The certificate (PFX) must be installed with the private key marked as exportable.");
}
