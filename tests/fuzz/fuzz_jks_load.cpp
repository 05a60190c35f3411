// Loads hostile bytes as a Java key store, with the digest required and
// without it, then reads what a caller reads next: keys, chains, secret keys.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/keys/ClsPrivateKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    DataBuffer image;
    image.append(data, uint32_t(size));
    for (bool requireDigest : {true, false}) {
        ClsJavaKeyStore *store = ClsJavaKeyStore::createNew();
        store->put_RequireKeyedDigest(requireDigest);
        XString password(requireDigest ? "storepw" : "");
        if (store->loadJksBinary(password, image, log)) {
            XString pw("storepw"), hex("hex"), out;
            ClsBase::releaseIfValid(store->getPrivateKeyAt(pw, 0, log));
            ClsBase::releaseIfValid(store->getCertChainAt(0, log));
            ClsBase::releaseIfValid(store->getTrustedCertAt(0, log));
            store->GetSecretKey(pw, 0, hex, out);
            DataBuffer again;
            store->jksToDb(pw, again, log);
        }
        ClsBase::releaseIfValid(store);
    }
    return 0;
}
