// JSON Web Keys (RFC 7517, RFC 7518 section 6): RSA and EC keys, public and
// private, and their RFC 7638 thumbprints. Public members are written in
// lexicographic order, so the public JWK is itself the thumbprint input.
#include <cstring>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "json/ClsJsonObject.h"
#include "pki/keys/KeyText.h"
#include "pki/keys/ZdPublicKey.h"
#include "text/coding/ContentCoding.h"

namespace {

// Deleter that hands the object back through ClsBase::releaseIfValid instead of delete, so the
// early returns in loadJwk need no release call of their own.
struct JsonRelease {
    void operator()(ClsJsonObject *j) const { ClsBase::releaseIfValid(j); }
};
using JsonPtr = std::unique_ptr<ClsJsonObject, JsonRelease>;

// Gives 0 to 63 for a character of the alphabet and -1 for any other byte, '=', '+', '/' and white
// space included; decodeBase64Url turns the -1 into a failure.
int base64UrlValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '-' ? 62 : c == '_' ? 63 : -1;
}

// Base64url as RFC 7515 section 2 has it: the URL-safe alphabet, no padding, no white space.
bool decodeBase64Url(const StringBuffer &text, DataBuffer &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.getString());
    const uint32_t n = text.getSize();
    // Four characters carry three bytes, a tail of two carries one and a tail of three carries
    // two. A tail of one would bring just 6 bits, too few for a byte, so no encoder produces that
    // length.
    if (n % 4 == 1)
        return false;
    out.clearData();
    // acc takes in 6 bits per character, and old bits simply shift off its top. bits counts those
    // not yet written and is below 8 at the start of each round, so one round writes at most one
    // byte.
    uint32_t acc = 0;
    int bits = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int v = base64UrlValue(p[i]);
        if (v < 0)
            return false;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        // "AQAB" has the values 0, 16, 0, 1. After the second character 12 bits are held and 16 >>
        // 4 gives 01; after the third, 1024 >> 2 masked to 8 bits gives 00; after the fourth,
        // 65537 masked gives 01. The result 01 00 01 is 65537.
        if (bits >= 8) {
            bits -= 8;
            if (!out.appendChar(char((acc >> bits) & 0xFF)))
                return false;
        }
    }
    return true;
}

// Base64url without padding, appended.
void appendBase64Url(const unsigned char *data, uint32_t n, StringBuffer &out)
{
    StringBuffer b64;
    // The scratch copy takes over the secure flag of out, so a caller writing private members must
    // set that flag before the first one is appended.
    b64.setSecure(out.isSecure());
    ContentCoding coder;
    coder.encodeBase64Url(data, n, b64);
    while (b64.lastChar() == '=')
        b64.shorten(1);
    out.appendSb(b64);
}

// The members of a parsed JWK, read by name.
class JwkMembers {
public:
    JwkMembers(ClsJsonObject &json, LogBase &log) : m_json(json), m_log(log) {}

    // Tests presence alone, not the value. A JWK with an empty "d" is thus handled as a private
    // key and then fails in text(), rather than loading as a public one.
    bool has(const char *name) { return m_json.indexOf(StringBuffer(name)) >= 0; }

    bool text(const char *name, StringBuffer &out)
    {
        const int i = m_json.indexOf(StringBuffer(name));
        if (i < 0 || !m_json.stringAt(i, out) || out.getSize() == 0)
            return fail("A JWK member is missing or empty.", name);
        return true;
    }

    bool bytes(const char *name, DataBuffer &out)
    {
        StringBuffer b64;
        // The text may be a private member, so the scratch buffer is marked secure for every name.
        // Marking out is left to the caller, as integer() and the reading of the EC scalar do.
        b64.setSecure(true);
        if (!text(name, b64))
            return false;
        if (!decodeBase64Url(b64, out) || out.getSize() == 0)
            return fail("A JWK member is not base64url.", name);
        return true;
    }

    // Exactly len bytes (EC coordinates and scalars have the curve's size).
    bool fixedBytes(const char *name, uint32_t len, DataBuffer &out)
    {
        if (!bytes(name, out))
            return false;
        // Leading zeros count: on a curve with 32-byte coordinates, a value sent as 31 bytes
        // because its top byte is zero is refused, not padded.
        if (out.getSize() != len)
            return fail("A JWK member does not have the curve's size.", name);
        return true;
    }

    // Reads the bytes as an unsigned big-endian number of whatever length. Zero ("AA") is accepted
    // here, so range checks belong to the callers.
    bool integer(const char *name, mp_int &out)
    {
        DataBuffer b;
        b.setSecure(true);
        return bytes(name, b) && ZandrelMp::readUnsignedBin(out, b.getData(), b.getSize());
    }

private:
    // Logs the member's name but not its value, which may be secret, and returns false so that a
    // check can log and leave in one statement.
    bool fail(const char *message, const char *name)
    {
        m_log.logError(message);
        m_log.logData("member", name);
        return false;
    }

    ClsJsonObject &m_json;
    LogBase &m_log;
};

// n = p q, dp = d mod (p - 1), dq = d mod (q - 1), q qi = 1 mod p.
bool crtConsistent(const rsa_key &key)
{
    mp_int t, pm1, qm1;
    // Both primes must exceed 1 before p - 1 and q - 1 serve as moduli, since p = 1 would mean
    // reducing by zero. This also rules out the trivial split n = 1 * n.
    if (ZandrelMp::compareDigit(key.p, 1) <= 0 || ZandrelMp::compareDigit(key.q, 1) <= 0)
        return false;
    // Worked example with p = 5, q = 11, n = 55, d = 27, dp = 3, dq = 7, qi = 1: 5 * 11 = 55, 27
    // mod 4 = 3, 27 mod 10 = 7 and 11 * 1 mod 5 = 1, so every test passes. t is scratch,
    // overwritten by each test.
    if (ZandrelMp::mul(key.p, key.q, t) != MP_OKAY || ZandrelMp::compare(t, key.N) != 0)
        return false;
    if (ZandrelMp::subDigit(key.p, 1, pm1) != MP_OKAY || ZandrelMp::mod(key.d, pm1, t) != MP_OKAY ||
        ZandrelMp::compare(t, key.dP) != 0)
        return false;
    if (ZandrelMp::subDigit(key.q, 1, qm1) != MP_OKAY || ZandrelMp::mod(key.d, qm1, t) != MP_OKAY ||
        ZandrelMp::compare(t, key.dQ) != 0)
        return false;
    return ZandrelMp::mulmod(key.q, key.qInv, key.p, t) == MP_OKAY && ZandrelMp::compareDigit(t, 1) == 0;
}

// RFC 7518 6.3.2 lets a private key give d alone: the primes are found from n, e and d.
bool completeFromD(JwkMembers &m, rsa_key &key, LogBase &log)
{
    // n keeps the modulus as the JWK gave it. completePrivateKey writes into key, and the last
    // test compares the rebuilt key.N with this copy.
    mp_int n, d, p, q, qInv;
    if (!m.integer("d", d) || ZandrelMp::copy(key.N, n) != MP_OKAY)
        return false;
    // The exponent goes to completePrivateKey as a machine integer through getInt, so a wider one
    // could not be passed whole. The common 65537 needs 17 bits.
    if (ZandrelMp::countBits(key.e) > 32) {
        log.logError("RSA public exponent too large.");
        return false;
    }
    // Each step needs the one before it: the primes, then the inverse of q modulo p, then the full
    // key built from them. The || chain stops at the first failure.
    if (!Rsa2::recoverPrimes(n, key.e, d, p, q) || ZandrelMp::invmod(q, p, qInv) != MP_OKAY ||
        !Rsa2::completePrivateKey(p, q, ZandrelMp::getInt(key.e), d, qInv, key) || !key.isPrivate() ||
        ZandrelMp::compare(key.N, n) != 0) {
        log.logError("The RSA private JWK gives d alone, and its primes cannot be found from n, e and d.");
        key.clear();
        return false;
    }
    return true;
}

// Expects key.N and key.e to be filled already, as both branches check against the modulus. On
// false the key may be half filled; loadRsaJwk then drops it.
bool loadRsaPrivate(JwkMembers &m, rsa_key &key, LogBase &log)
{
    if (m.has("oth")) {
        log.logError("Multi-prime RSA JWKs are not supported.");
        return false;
    }
    // All five CRT members must be absent to take this path. If one is present the other four are
    // required too, so a JWK with p and q but no qi fails below.
    if (!m.has("p") && !m.has("q") && !m.has("dp") && !m.has("dq") && !m.has("qi"))
        return completeFromD(m, key, log);
    if (!m.integer("d", key.d) || !m.integer("p", key.p) || !m.integer("q", key.q) || !m.integer("dp", key.dP) ||
        !m.integer("dq", key.dQ) || !m.integer("qi", key.qInv))
        return false;
    if (!crtConsistent(key)) {
        log.logError("The RSA JWK members do not form one key.");
        return false;
    }
    // Set last, so a key is not marked private until its members have been shown to agree.
    key.m_isPrivate = true;
    return true;
}

// Builds the key in a local pointer and hands it to holder at the very end, so a failure leaves
// holder untouched and frees the partial key.
bool loadRsaJwk(JwkMembers &m, _zdPublicKey &holder, LogBase &log)
{
    std::unique_ptr<rsa_key> key(new rsa_key());
    if (!m.integer("n", key->N) || !m.integer("e", key->e))
        return false;
    if (!key->isPlausible()) {
        log.logError("Invalid RSA modulus or exponent.");
        return false;
    }
    // The largest modulus the library makes; bounds the work a peer's key can cause.
    if (ZandrelMp::countBits(key->N) > 16384) {
        log.logError("RSA modulus too large.");
        return false;
    }
    // "d" alone decides whether the key is private; without it, other private members are ignored.
    // The size limit must stay above this call, which does the costly arithmetic.
    if (m.has("d") && !loadRsaPrivate(m, *key, log))
        return false;
    holder.holdRsa(key.release());
    return true;
}

bool loadEcJwk(JwkMembers &m, _zdPublicKey &holder, LogBase &log)
{
    StringBuffer crv;
    _zdEccCurve curve;
    if (!m.text("crv", crv))
        return false;
    // Only the registered JWK names, exactly: not the SEC 2 or SSH aliases the curve loader also knows.
    if (!curve.loadCurveByName(crv.getString(), log) || std::strcmp(curve.jwkName(), crv.getString()) != 0) {
        log.logError("Unsupported JWK curve.");
        log.logData("crv", crv.getString());
        return false;
    }
    const uint32_t len = curve.byteLen();
    DataBuffer point, x, y;
    if (!m.fixedBytes("x", len, x) || !m.fixedBytes("y", len, y))
        return false;
    // Uncompressed point encoding: the marker byte 04, then x, then y. With 32-byte coordinates
    // that makes 65 bytes.
    point.appendChar(0x04);
    point.appendDb(x);
    point.appendDb(y);
    if (!m.has("d"))
        return holder.loadEccPublic(curve.name(), point, log);
    DataBuffer d;
    d.setSecure(true);
    std::unique_ptr<_zdEccKey> key(new _zdEccKey());
    if (!m.fixedBytes("d", len, d) || !key->loadPrivate(curve, d, point, log))
        return false;
    holder.holdEcc(key.release());
    return true;
}

// One compact JSON object of string members, written in the order given.
class JwkWriter {
public:
    explicit JwkWriter(StringBuffer &out) : m_out(out) { m_out.appendChar('{'); }

    // The value is copied without escaping, so it must hold no quote, backslash or control
    // character. Callers pass the key type and the curve's JWK name.
    void text(const char *name, const char *value)
    {
        open(name);
        m_out.append(value);
        m_out.appendChar('"');
    }

    void bytes(const char *name, const unsigned char *data, uint32_t n)
    {
        open(name);
        appendBase64Url(data, n, m_out);
        m_out.appendChar('"');
    }

    // RFC 7518's Base64urlUInt: the minimal big-endian bytes, one zero byte for zero.
    void integer(const char *name, const mp_int &value)
    {
        DataBuffer b;
        b.setSecure(true);
        ZandrelMp::toUnsignedBin(value, b);
        // Zero comes back as no bytes at all, and an empty string would be refused by
        // JwkMembers::text on reading. With the added byte it is written as "AA"; 65537 becomes
        // "AQAB".
        if (b.getSize() == 0)
            b.appendChar(0);
        bytes(name, b.getData(), b.getSize());
    }

    void close() { m_out.appendChar('}'); }

private:
    // Writes everything up to and including the opening quote of the value. The caller must add
    // the closing quote.
    void open(const char *name)
    {
        if (!m_first)
            m_out.appendChar(',');
        m_first = false;
        m_out.appendChar('"');
        m_out.append(name);
        m_out.append("\":\"");
    }

    StringBuffer &m_out;
    bool m_first = true;
};

// The order e, kty, n is part of the thumbprint: moving one of these lines changes the thumbprint
// of every RSA key. The private members come after them and are not hashed, so their order is
// free.
void writeRsaJwk(const rsa_key &key, bool withPrivate, JwkWriter &w)
{
    w.integer("e", key.e);
    w.text("kty", "RSA");
    w.integer("n", key.N);
    if (!withPrivate)
        return;
    w.integer("d", key.d);
    w.integer("p", key.p);
    w.integer("q", key.q);
    w.integer("dp", key.dP);
    w.integer("dq", key.dQ);
    w.integer("qi", key.qInv);
}

bool writeEcJwk(const _zdEccKey &key, bool withPrivate, JwkWriter &w, LogBase &log)
{
    const _zdEccPoint &pt = key.publicPoint();
    w.text("crv", key.curve().jwkName());
    w.text("kty", "EC");
    // Coordinates go out at full length, leading zeros kept, because fixedBytes insists on that
    // length when the JWK is read back.
    w.bytes("x", pt.x(), pt.coordLen());
    w.bytes("y", pt.y(), pt.coordLen());
    if (!withPrivate)
        return true;
    DataBuffer d;
    d.setSecure(true);
    if (!key.exportPrivateScalar(d, log))
        return false;
    w.bytes("d", d.getData(), d.getSize());
    return true;
}

} // namespace

// Clears the holder first, so a failed load leaves it empty rather than with its former key.
bool _zdPublicKey::loadJwk(const StringBuffer &text, LogBase &log)
{
    LogContextExitor ctx(log, "loadJwk");
    clearPublicKey();
    // The JSON parser takes any text; a JWK is an object.
    const char *p = keytext::skipBlanks(text.getString());
    JsonPtr json(ClsJsonObject::createNewCls());
    DataBuffer bytes;
    bytes.setSecure(true);
    if (*p != '{' || !json || !bytes.appendSb(text) || !json->loadJson(bytes, log)) {
        log.logError("The JWK is not a JSON object.");
        return false;
    }
    JwkMembers members(*json, log);
    StringBuffer kty;
    if (!members.text("kty", kty))
        return false;
    bool ok = false;
    // The key type matches in any letter case, unlike the curve name, which must match exactly.
    // toJwk writes it back in capitals.
    if (kty.equalsIgnoreCase("RSA"))
        ok = loadRsaJwk(members, *this, log);
    else if (kty.equalsIgnoreCase("EC"))
        ok = loadEcJwk(members, *this, log);
    else {
        log.logError("Unsupported JWK key type.");
        log.logData("kty", kty.getString());
    }
    // loadEccPublic works on this object directly, so anything it may have set before failing is
    // cleared here.
    if (!ok)
        clearPublicKey();
    return ok;
}

// The JWK is built in a local buffer and appended to out once complete, so a key that is refused
// or cannot be exported leaves out as it was.
bool _zdPublicKey::toJwk(bool withPrivate, StringBuffer &out, LogBase &log) const
{
    if (isEmpty()) {
        log.logError("No public key.");
        return false;
    }
    if (m_dsa) {
        log.logError("DSA keys have no JWK form.");
        return false;
    }
    if (withPrivate && !isPrivateKey()) {
        log.logError("No private key.");
        return false;
    }
    StringBuffer jwk;
    jwk.setSecure(withPrivate);
    JwkWriter w(jwk);
    // Empty holders and DSA keys were turned away above, so a key that is not RSA is taken to be
    // EC and m_ecc is used without a test.
    if (m_rsa)
        writeRsaJwk(*m_rsa, withPrivate, w);
    else if (!writeEcJwk(*m_ecc, withPrivate, w, log))
        return false;
    w.close();
    if (withPrivate)
        out.setSecure(true);
    return out.appendSb(jwk);
}

// Hashes the public JWK even when the holder has a private key, so both halves of a pair give the
// same thumbprint. The result is appended to out; a 32-byte digest makes 43 characters.
bool _zdPublicKey::getJwkThumbprint(const char *hashName, StringBuffer &out, LogBase &log) const
{
    const int id = _zdHash::hashIdFromName(hashName);
    if (id == kHashInvalid || _zdHash::hashLen(id) == 0) {
        log.logError("Unknown hash algorithm.");
        log.logData("hashAlg", hashName ? hashName : "");
        return false;
    }
    StringBuffer jwk;
    if (!toJwk(false, jwk, log))
        return false;
    DataBuffer digest;
    _zdHash::doHash(jwk.getString(), jwk.getSize(), id, digest);
    appendBase64Url(digest.getData(), digest.getSize(), out);
    return true;
}
