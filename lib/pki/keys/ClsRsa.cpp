#include "pki/keys/ClsRsa.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "text/ClsMethodScope.h"

bool ClsRsa::ImportPrivateKeyObj(ClsPrivateKey &key)
{
    ClsMethodScope scope(*this, "ImportPrivateKeyObj");
    _zdPublicKey holder;
    bool ok = key.copyKeyTo(holder, log());
    if (ok && (!holder.isRsa() || !holder.isPrivateKey())) {
        log().logError("The private key object holds no RSA private key.");
        ok = false;
    }
    ok = ok && holder.copyRsaKeyTo(m_key);
    logSuccessFailure(ok);
    return ok;
}

bool ClsRsa::hashAndSign(const char *hashName, const DataBuffer &data, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    if (!m_key.isPrivate()) {
        log.logError("No signature key.");
        return false;
    }
    const int hashId = _zdHash::hashIdFromName(hashName);
    if (hashId == kHashInvalid) {
        log.logError("Unsupported hash algorithm.");
        log.logData("hash", hashName ? hashName : "");
        return false;
    }
    DataBuffer digest;
    _zdHash::doHash(data.getData(), data.getSize(), hashId, digest);
    return Rsa2::padAndSignHash(digest.getData(), digest.getSize(), kRsaPadPkcs15, hashId, m_key, 1, m_littleEndian, out,
                                log);
}
