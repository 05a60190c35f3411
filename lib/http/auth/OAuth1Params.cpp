#include "http/auth/OAuth1Params.h"

#include <cstring>

#include "core/platform/Psdk.h"
#include "core/strings/StringPair.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Sha1.h"
#include "crypto/mac/Hmac.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Rsa2.h"
#include "core/strings/UrlEncode.h"

namespace {

constexpr int kMaxNonceBytes = 2048;


void encodeSb(const StringBuffer &text, StringBuffer &out)
{
    _zdUrlEncode::percentEncodeRfc3986(text.getString(), text.getSize(), out);
}

// Replaces the pair's name and value by their percent-encoded forms.
bool encodePair(StringPair &pair)
{
    StringBuffer *name = pair.getKeyBuf();
    StringBuffer *value = pair.getValueBuf();
    if (!name || !value)
        return false;
    StringBuffer encoded;
    encodeSb(*name, encoded);
    name->setSb(encoded);
    encoded.clear();
    encodeSb(*value, encoded);
    value->setSb(encoded);
    return true;
}

const StringPair *pairAt(const ExtPtrArray &list, int32_t i) { return static_cast<const StringPair *>(list.elementAt(i)); }

} // namespace

OAuth1Params::OAuth1Params() { m_extraParams.setOwnsItems(true); }

OAuth1Params::~OAuth1Params()
{
    m_consumerSecret.secureClear();
    m_tokenSecret.secureClear();
    m_hmacKey.secureClear();
    m_rsaKey.secureClear();
    m_rsaSigningKey.clear();
}

int OAuth1Params::compare(int, const void *a, const void *b)
{
    const StringPair *x = *static_cast<const StringPair *const *>(a);
    const StringPair *y = *static_cast<const StringPair *const *>(b);
    if (!x || !y)
        return 0;
    const int byName = std::strcmp(x->getKey(), y->getKey());
    return byName ? byName : std::strcmp(x->getValue(), y->getValue());
}

bool OAuth1Params::addParam(const char *name, const char *value)
{
    if (!name || !value)
        return true;
    StringPair *pair = StringPair::createNewObject(name, value);
    if (!pair)
        return false;
    if (m_extraParams.appendObject(pair))
        return true;
    delete pair;
    return false;
}

void OAuth1Params::genTimestamp()
{
    m_timestamp.clear();
    m_timestamp.appendInt64(Psdk::currentUnixTime());
}

bool OAuth1Params::genNonce(int n, LogBase &log)
{
    if (n < 1)
        return false;
    if (n > kMaxNonceBytes)
        n = kMaxNonceBytes;
    DataBuffer seed;
    seed.append(m_timestamp.getString(), m_timestamp.getSize());
    if (!ZandrelRand::genRandomBytesLogged(16, seed, log))
        return false;
    unsigned char digest[20];
    _zdSha1::sha1DataRaw(seed, digest);
    DataBuffer bytes;
    bytes.append(digest, n < 20 ? uint32_t(n) : 20u);
    if (n > 20 && !ZandrelRand::genRandomBytesLogged(uint32_t(n - 20), bytes, log))
        return false;
    m_nonce.clear();
    return m_nonce.appendHexData(bytes.getData(), bytes.getSize(), false);
}

void OAuth1Params::clearOutputs()
{
    m_signatureBaseString.clear();
    m_hmacKey.secureClear();
    m_signature.clear();
    m_normalizedParams.clear();
    m_encodedSignature.clear();
    m_headerParams.clear();
    m_signedUrl.clear();
}

// The extra parameters with a name, then the oauth_ parameters that are set,
// each name and value percent-encoded.
bool OAuth1Params::collectParams(ExtPtrArray &list)
{
    for (int32_t i = 0; i < m_extraParams.getSize(); ++i) {
        const StringPair *pair = pairAt(m_extraParams, i);
        if (pair && *pair->getKey() && !list.appendStringPair(pair->getKey(), pair->getValue()))
            return false;
    }
    const struct {
        const char *name;
        const StringBuffer &value;
        bool used;
    } oauth[] = {
        {"oauth_consumer_key", m_consumerKey, true},
        {"oauth_nonce", m_nonce, true},
        {"oauth_timestamp", m_timestamp, true},
        {"oauth_signature_method", m_signatureMethod, true},
        {"oauth_verifier", m_verifier, true},
        {"oauth_token", m_token, true},
        {"oauth_callback", m_callback, m_verifier.isEmpty()},
        {"oauth_version", m_version, true},
    };
    for (const auto &p : oauth)
        if (p.used && !p.value.isEmpty() && !list.appendStringPair(p.name, p.value.getString()))
            return false;
    for (int32_t i = 0; i < list.getSize(); ++i)
        if (!encodePair(*static_cast<StringPair *>(list.elementAt(i))))
            return false;
    return true;
}

bool OAuth1Params::oauth1_generate(LogBase &log)
{
    LogContextExitor ctx(log, "oauth1_generate");
    clearOutputs();
    ExtPtrArray list;
    list.setOwnsItems(true);
    if (!collectParams(list))
        return false;
    list.sortWith(0, *this);
    for (int32_t i = 0; i < list.getSize(); ++i) {
        const StringPair *pair = pairAt(list, i);
        if (i)
            m_normalizedParams.appendChar('&');
        m_normalizedParams.append3(pair->getKey(), "=", pair->getValue());
    }
    if (log.m_verboseLogging)
        log.logDataSb("normalizedParams", m_normalizedParams);

    StringBuffer encodedUrl, encodedParams;
    encodeSb(m_baseUrl, encodedUrl);
    encodeSb(m_normalizedParams, encodedParams);
    m_signatureBaseString.setSb(m_verb);
    m_signatureBaseString.appendChar('&');
    m_signatureBaseString.appendSb(encodedUrl);
    m_signatureBaseString.appendChar('&');
    m_signatureBaseString.appendSb(encodedParams);
    if (log.m_verboseLogging) {
        log.logDataSb("baseStringURI_encoded", encodedUrl);
        log.logDataSb("normalizedParams_encoded", encodedParams);
        log.logDataSb("signatureBaseString", m_signatureBaseString);
    }
    if (!sign(log))
        return false;
    log.logDataSb("oauth_signature", m_signature);
    writeUrlAndHeader(list);
    return true;
}

bool OAuth1Params::sign(LogBase &log)
{
    if (m_signatureMethod.equals("HMAC-SHA1"))
        return signHmac(kHashSha1);
    if (m_signatureMethod.equals("HMAC-SHA256"))
        return signHmac(kHashSha256);
    if (m_signatureMethod.equals("PLAINTEXT")) {
        log.logError("Unrecognized OAUTH PLAINTEXT method not yet implemented");
        return false;
    }
    if (!m_signatureMethod.beginsWith("RSA-")) {
        log.logError("Unrecognized OAUTH signature method");
        return false;
    }
    return signRsa(log);
}

bool OAuth1Params::signHmac(int hashId)
{
    if (!m_consumerSecret.isEmpty())
        encodeSb(m_consumerSecret, m_hmacKey);
    m_hmacKey.appendChar('&');
    if (!m_tokenSecret.isEmpty())
        encodeSb(m_tokenSecret, m_hmacKey);
    DataBuffer mac;
    if (!Hmac::doHMAC(m_signatureBaseString.getString(), m_signatureBaseString.getSize(), m_hmacKey.getString(),
                      int(m_hmacKey.getSize()), hashId, mac))
        return false;
    return mac.encodeDb("base64", m_signature);
}

// RSA-SHA1 or RSA-SHA256: PKCS #1 v1.5 over the base string with the key the client parsed.
bool OAuth1Params::signRsa(LogBase &log)
{
    if (m_rsaKey.isEmpty() || !m_rsaSigningKey.isPrivate()) {
        log.logError("No RSA key has been provided for OAUTH RSA-SHA*.");
        return false;
    }
    const int hashId = m_signatureMethod.equals("RSA-SHA256") ? kHashSha256 : kHashSha1;
    DataBuffer digest, sig;
    _zdHash::doHash(m_signatureBaseString.getString(), m_signatureBaseString.getSize(), hashId, digest);
    if (!Rsa2::padAndSignHash(digest.getData(), digest.getSize(), 1, hashId, m_rsaSigningKey, 1, false, sig, log)) {
        log.logError("Failed to create the RSA signature for OAUTH.");
        return false;
    }
    return sig.encodeDb("base64", m_signature);
}

// The signed URL and the Authorization parameter text, from the encoded list.
void OAuth1Params::writeUrlAndHeader(const ExtPtrArray &list)
{
    m_signedUrl.setSb(m_baseUrl);
    for (int32_t i = 0; i < list.getSize(); ++i) {
        const StringPair *pair = pairAt(list, i);
        m_signedUrl.appendChar(i ? '&' : '?');
        m_signedUrl.append3(pair->getKey(), "=", pair->getValue());
        if (std::strncmp(pair->getKey(), "oauth_", 6) == 0 || std::strcmp(pair->getKey(), "realm") == 0) {
            m_headerParams.append3(pair->getKey(), "=\"", pair->getValue());
            m_headerParams.append("\", ");
        }
    }
    _zdUrlEncode::percentEncode(m_signature.getString(), m_signature.getSize(), m_encodedSignature);
    m_headerParams.append("oauth_signature=\"");
    m_headerParams.appendSb(m_encodedSignature);
    m_headerParams.appendChar('"');
}
