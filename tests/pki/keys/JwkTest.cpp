// JWK keys: the RFC 7638 example, both directions against python3-jwcrypto
// for RSA and the four EC curves, and a table of refused input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/strings/XString.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"
#include "tests/pki/PkiTestSupport.h"

namespace {

// The Debian interpreter, whose dist-packages hold python3-jwcrypto.
const char kPython[] = "/usr/bin/python3";

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};
using PrivPtr = std::unique_ptr<ClsPrivateKey, Released>;
using PubPtr = std::unique_ptr<ClsPublicKey, Released>;

// Text for one call.
struct Text : XString {
    explicit Text(const std::string &s = "") { setFromUtf8(s.c_str()); }
};

std::string lastLog(ClsBase &obj)
{
    XString text;
    obj.get_LastLogText(text);
    return text.getUtf8();
}

void requireJwcrypto()
{
    ASSERT_EQ(pkitest::shell(std::string(kPython) + " -c 'import jwcrypto' 2>/dev/null"), 0)
        << "peer python3-jwcrypto not found: run tools/setup-debian.sh";
}

// Runs python with the script; its standard output, trailing newline dropped.
std::string python(const std::string &script)
{
    const std::string path = pkitest::writeTemp(pkitest::Bytes(script.begin(), script.end()), ".py");
    std::string out;
    out = zdtest::mustRun(std::string(kPython) + " " + path + " 2>&1");
    std::remove(path.c_str());
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string pyString(const std::string &s) { return "r'''" + s + "'''"; }

// RFC 7638 section 3.1 (the key of RFC 7517 appendix A.1).
const char kRfcN[] = "0vx7agoebGcQSuuPiLJXZptN9nndrQmbXEps2aiAFbWhM78LhWx4cbbfAAtVT86zwu1RK7aPFFxuhDR1L6tSoc_BJECPebWK"
                     "RXjBZCiFV4n3oknjhMstn64tZ_2W-5JsGY4Hc5n9yBXArwl93lqt7_RN5w6Cf0h4QyQ5v-65YGjQR0_FDW2QvzqY368QQM"
                     "icAtaSqzs8KJZgnYb9c7d0zgdAZHzu6qMQvRL5hajrn1n91CbOpbISD08qNLyrdkt-bFTWhAI4vMQFh6WeZu0fM4lFd2Nc"
                     "Rwr3XPksINHaQ-G_xBniIqbw0Ls1jF44-csFCur-kEgU8awapJzKnqDKgw";

TEST(Jwk, Rfc7638ExampleThumbprintAndCanonicalForm)
{
    PubPtr pub(ClsPublicKey::createNewCls());
    Text text(std::string("{\"kty\":\"RSA\",\"n\":\"") + kRfcN +
              "\",\"e\":\"AQAB\",\"alg\":\"RS256\",\"kid\":\"2011-04-29\"}");
    ASSERT_TRUE(pub->LoadFromString(text)) << lastLog(*pub);
    Text sha256("SHA256"), thumb, jwk;
    ASSERT_TRUE(pub->GetJwkThumbprint(sha256, thumb)) << lastLog(*pub);
    EXPECT_STREQ(thumb.getUtf8(), "NzbLsXh8uDCcd-6MNwXF4W_7noWXFZAfHkxZsRGC9Xs");
    ASSERT_TRUE(pub->GetJwk(jwk));
    EXPECT_EQ(std::string(jwk.getUtf8()), std::string("{\"e\":\"AQAB\",\"kty\":\"RSA\",\"n\":\"") + kRfcN + "\"}");
    EXPECT_EQ(pub->get_BitLength(), 2048);
}

struct PeerCase {
    const char *name;
    const char *generate; // arguments of jwk.JWK.generate
};

void PrintTo(const PeerCase &c, std::ostream *os) { *os << c.name; }

class JwkPeer : public ::testing::TestWithParam<PeerCase> {};

// jwcrypto's private key read here, written back, and read by jwcrypto as the same key;
// the public key and the thumbprints with three hashes agree too.
TEST_P(JwkPeer, RoundTripsThroughJwcrypto)
{
    requireJwcrypto();
    const std::string theirs =
        python(std::string("from jwcrypto import jwk\nprint(jwk.JWK.generate(") + GetParam().generate +
               ").export_private())");
    PrivPtr priv(ClsPrivateKey::createNewCls());
    Text in(theirs);
    ASSERT_TRUE(priv->LoadJwk(in)) << theirs << "\n" << lastLog(*priv);

    XString ours;
    ASSERT_TRUE(priv->GetJwk(ours)) << lastLog(*priv);
    PubPtr pub(priv->GetPublicKey());
    ASSERT_TRUE(pub);
    XString ourPublic;
    ASSERT_TRUE(pub->GetJwk(ourPublic));
    std::string ourThumbs;
    for (const char *hash : {"sha256", "sha384", "sha512"}) {
        Text name(hash), thumb, fromPrivate;
        ASSERT_TRUE(pub->GetJwkThumbprint(name, thumb)) << lastLog(*pub);
        ASSERT_TRUE(priv->GetJwkThumbprint(name, fromPrivate));
        EXPECT_STREQ(thumb.getUtf8(), fromPrivate.getUtf8());
        ourThumbs += std::string(thumb.getUtf8()) + " ";
    }

    const std::string verdict = python(
        "import json\nfrom jwcrypto import jwk\nfrom cryptography.hazmat.primitives import hashes\n"
        "theirs = jwk.JWK.from_json(" + pyString(theirs) + ")\n"
        "ours = jwk.JWK.from_json(" + pyString(ours.getUtf8()) + ")\n"
        "pub = jwk.JWK.from_json(" + pyString(ourPublic.getUtf8()) + ")\n"
        "assert json.loads(ours.export_private()) == json.loads(theirs.export_private()), 'private'\n"
        "ours.get_op_key('sign')\n"
        "assert not pub.has_private, 'public'\n"
        "assert json.loads(pub.export_public()) == json.loads(theirs.export_public()), 'public'\n"
        "print(' '.join(theirs.thumbprint(h) for h in (hashes.SHA256(), hashes.SHA384(), hashes.SHA512())) + ' ')\n");
    EXPECT_EQ(verdict, ourThumbs);
}

INSTANTIATE_TEST_SUITE_P(Keys, JwkPeer,
                         ::testing::Values(PeerCase{"Rsa2048", "kty='RSA', size=2048"},
                                           PeerCase{"P256", "kty='EC', crv='P-256'"},
                                           PeerCase{"P384", "kty='EC', crv='P-384'"},
                                           PeerCase{"P521", "kty='EC', crv='P-521'"},
                                           PeerCase{"Secp256k1", "kty='EC', crv='secp256k1'"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A private RSA JWK that gives d alone (RFC 7518 6.3.2) gets its primes and CRT members back.
TEST(Jwk, RsaPrivateKeyWithDAloneIsCompleted)
{
    requireJwcrypto();
    const std::string full =
        python("from jwcrypto import jwk\nprint(jwk.JWK.generate(kty='RSA', size=2048).export_private())");
    const std::string dAlone = python("import json\nk = json.loads(" + pyString(full) +
                                      ")\nprint(json.dumps({m: k[m] for m in ('kty', 'n', 'e', 'd')}))");
    PrivPtr priv(ClsPrivateKey::createNewCls());
    Text in(dAlone), ours;
    ASSERT_TRUE(priv->LoadJwk(in)) << dAlone << "\n" << lastLog(*priv);
    ASSERT_TRUE(priv->GetJwk(ours));
    const std::string verdict = python(
        "import json\nfrom jwcrypto import jwk\n"
        "full = json.loads(" + pyString(full) + ")\n"
        "key = jwk.JWK.from_json(" + pyString(ours.getUtf8()) + ")\n"
        "key.get_op_key('sign')\n"
        "ours = json.loads(key.export_private())\n"
        "same = all(ours[m] == full[m] for m in ('n', 'e', 'd')) and {ours['p'], ours['q']} == {full['p'], full['q']}\n"
        "print('same' if same else 'different')\n");
    EXPECT_EQ(verdict, "same");
}

// The EC key of RFC 7517 appendix A.2 and a 1024-bit RSA key made by jwcrypto.
using Members = std::vector<std::pair<std::string, std::string>>;
const Members kEc = {{"kty", "EC"},
                     {"crv", "P-256"},
                     {"x", "MKBCTNIcKUSDii11ySs3526iDZ8AiTo7Tu6KPAqv7D4"},
                     {"y", "4Etl6SRW2YiLUrN5vfvVHuhp7x8PxltmWWlbbM4IFyM"},
                     {"d", "870MB6gfuTJ4HtUnUvYMyJpr5eUZNP4Bk43bVdj3eAE"}};
const Members kRsa = {
    {"kty", "RSA"},
    {"n", "xkpFqr_ErpMsFyJ9knzHU2idfb1kAj1NG3tqumSDQb5bwTJbswZPpi8tPLu2dHO9Vb762Hj4wtLNEcZNY8PP_rpF9wzIhQFxS8W_oc8SolEo"
          "3j6yjdGYcjgdDewkcKS3yDn2vFjPyD1qxZaZP2viwBcYNQtFloA_sG1RG_cZG7c"},
    {"e", "AQAB"},
    {"d", "a-ffIZxaG-ZbB_vs-dqNXgaALfzyf4V8gIgY_HXWN-CvbeNJo5K7pWPm6jX8hEK3tgHH4CV0uhCdKB8R3kig1rbN4243PrJhrS2_BkPP98q0"
          "QPz2Kx8FHdmSEWXNbRbgVlrtBpYKFXX-flq6-oe4_XeRC6EhPcBOWLU1CSrIhYE"},
    {"p", "_wJkaL8sEmqQGN_uqjjNxzExQ201-o6M_huYWkqWDvY1tHbzT6efo4o7dGhjqtiJjp2nrvFy7RvZ6UmWFSYvfQ"},
    {"q", "xw948UD08gJ8oH9P5LhTXwrFjPa6WANfF2_AR8gICNqhJDJ7B-OCwe5nui9T3hJUgUD9UtGQGLz7ljEcOODGQw"},
    {"dp", "U2i45voAtFVepIQ6UDscM5cHggJqsXWG8GaeQoo64tHtZwWxN9CgCqHgKIcscmk5NQikHDilWqDNedyz1l8TEQ"},
    {"dq", "s-N2n0bdVKsMpxoGQCKXLSeV2UrKoWkCkTJrKDNLl3zD7Os1pa5jZxAkauwENYaJGXl6tFIvjzuRfGwLHhd68w"},
    {"qi", "5rMTOUEYtfh7oKOp2_PTDkJsoejigf3J2JS15nz8rNdlbjdNtMuAGsyldvX0OGltbGRaw1uAmde2i6WFCurCrQ"}};

// kRsa's d with its last bits changed.
const char kWrongD[] = "a-ffIZxaG-ZbB_vs-dqNXgaALfzyf4V8gIgY_HXWN-CvbeNJo5K7pWPm6jX8hEK3tgHH4CV0uhCdKB8R3kig1rbN4243PrJ"
                       "hrS2_BkPP98q0QPz2Kx8FHdmSEWXNbRbgVlrtBpYKFXX-flq6-oe4_XeRC6EhPcBOWLU1CSrIhYA";

// The members with edits applied: a new value, or removal for a null value.
std::string jwkText(Members members, const std::vector<std::pair<std::string, const char *>> &edits)
{
    for (const auto &edit : edits) {
        bool found = false;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first != edit.first)
                continue;
            found = true;
            if (edit.second)
                it->second = edit.second;
            else
                members.erase(it);
            break;
        }
        if (!found && edit.second)
            members.emplace_back(edit.first, edit.second);
    }
    std::string out = "{";
    for (const auto &m : members)
        out += (out.size() > 1 ? ",\"" : "\"") + m.first + "\":\"" + m.second + "\"";
    return out + "}";
}

TEST(Jwk, FixedKeysLoadAndMatchTheirThumbprints)
{
    PrivPtr ec(ClsPrivateKey::createNewCls()), rsa(ClsPrivateKey::createNewCls());
    Text ecText(jwkText(kEc, {})), rsaText(jwkText(kRsa, {})), sha("sha256"), thumb;
    ASSERT_TRUE(ec->LoadJwk(ecText)) << lastLog(*ec);
    ASSERT_TRUE(rsa->LoadJwk(rsaText)) << lastLog(*rsa);
    ASSERT_TRUE(ec->GetJwkThumbprint(sha, thumb));
    EXPECT_STREQ(thumb.getUtf8(), "cn-I_WNMClehiVp51i_0VpOENW1upEerA8sEam5hn-s"); // jwcrypto's
    EXPECT_EQ(ec->get_BitLength(), 256);
    EXPECT_EQ(rsa->get_BitLength(), 1024);

    // A key-store element: "kid" and an "x5c" array beside the members, "kty" in lower case.
    std::string element = jwkText(kEc, {{"kty", "ec"}, {"kid", "Alias"}});
    element.insert(element.size() - 1, ",\"x5c\":[\"MIIBAA==\"]");
    Text elementText(element), back;
    ASSERT_TRUE(ec->LoadJwk(elementText)) << lastLog(*ec);
    ASSERT_TRUE(ec->GetJwk(back));
    EXPECT_EQ(std::string(back.getUtf8()), "{\"crv\":\"P-256\",\"kty\":\"EC\",\"x\":\"" + kEc[2].second +
                                               "\",\"y\":\"" + kEc[3].second + "\",\"d\":\"" + kEc[4].second + "\"}");
}

struct BadCase {
    const char *name;
    std::string json;
    const char *message;
    bool publicKeyToo; // also refused by the public-key class
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class JwkBadInput : public ::testing::TestWithParam<BadCase> {};

// Each refused with its reason, and the key already held stays.
TEST_P(JwkBadInput, IsRefusedAndTheHeldKeyStays)
{
    const BadCase &c = GetParam();
    PrivPtr priv(ClsPrivateKey::createNewCls());
    Text good(jwkText(kEc, {})), bad(c.json), type;
    ASSERT_TRUE(priv->LoadJwk(good));
    EXPECT_FALSE(priv->LoadJwk(bad));
    EXPECT_NE(lastLog(*priv).find(c.message), std::string::npos) << lastLog(*priv);
    priv->get_KeyType(type);
    EXPECT_STREQ(type.getUtf8(), "ecc");
    if (!c.publicKeyToo)
        return;
    PubPtr pub(ClsPublicKey::createNewCls());
    EXPECT_FALSE(pub->LoadFromString(bad));
    EXPECT_NE(lastLog(*pub).find(c.message), std::string::npos) << lastLog(*pub);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JwkBadInput,
    ::testing::Values(
        BadCase{"NotJson", "kty=EC", "The JWK is not a JSON object.", false},
        BadCase{"NoKty", jwkText(kEc, {{"kty", nullptr}}), "A JWK member is missing or empty.", true},
        BadCase{"Oct", "{\"kty\":\"oct\",\"k\":\"AAECAwQ\"}", "Unsupported JWK key type.", true},
        BadCase{"Okp", "{\"kty\":\"OKP\",\"crv\":\"Ed25519\",\"x\":\"11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo\"}",
                "Unsupported JWK key type.", true},
        BadCase{"UnknownCurve", jwkText(kEc, {{"crv", "P-192"}}), "Unsupported JWK curve.", true},
        BadCase{"Sec2NameForCurve", jwkText(kEc, {{"crv", "secp256r1"}}), "Unsupported JWK curve.", true},
        BadCase{"MissingY", jwkText(kEc, {{"y", nullptr}}), "A JWK member is missing or empty.", true},
        BadCase{"StandardBase64", jwkText(kEc, {{"x", "MKBCTNIcKUSDii11ySs3526iDZ8AiTo7Tu6KPAqv7D4+"}}),
                "A JWK member is not base64url.", true},
        BadCase{"PaddedBase64url", jwkText(kRsa, {{"e", "AQAB===="}}), "A JWK member is not base64url.", true},
        BadCase{"ImpossibleLength", jwkText(kRsa, {{"e", "AQABA"}}), "A JWK member is not base64url.", true},
        BadCase{"ShortCoordinate", jwkText(kEc, {{"x", "KBCTNIcKUSDii11ySs3526iDZ8AiTo7Tu6KPAqv7D4"}}),
                "A JWK member does not have the curve's size.", true},
        BadCase{"PointOffTheCurve",
                jwkText(kEc, {{"d", nullptr}, {"y", "4Etl6SRW2YiLUrN5vfvVHuhp7x8PxltmWWlbbM4IFyA"}}),
                "The point is not on the curve.", true},
        BadCase{"ScalarOfAnotherPoint", jwkText(kEc, {{"d", "870MB6gfuTJ4HtUnUvYMyJpr5eUZNP4Bk43bVdj3eAA"}}),
                "The EC public key does not match the private key.", true},
        BadCase{"ZeroScalar", jwkText(kEc, {{"d", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}),
                "Invalid EC private key.", true},
        BadCase{"EvenModulus", jwkText(kRsa, {{"d", nullptr}, {"n", "xkpFqr_ErpMsFyJ9knzHU2ic"}}),
                "Invalid RSA modulus or exponent.", true},
        BadCase{"HugeModulus", jwkText(kRsa, {{"d", nullptr}, {"n", std::string(2736, '_').c_str()}}),
                "RSA modulus too large.", true},
        BadCase{"MissingModulus", jwkText(kRsa, {{"n", nullptr}}), "A JWK member is missing or empty.", true},
        BadCase{"WrongDAlone", jwkText(kRsa, {{"p", nullptr}, {"q", nullptr}, {"dp", nullptr}, {"dq", nullptr},
                                              {"qi", nullptr}, {"d", kWrongD}}),
                "its primes cannot be found from n, e and d.", true},
        BadCase{"MissingQi", jwkText(kRsa, {{"qi", nullptr}}), "A JWK member is missing or empty.", true},
        BadCase{"WrongDp", jwkText(kRsa, {{"dp", kRsa[7].second.c_str()}}), // dq's value
                "The RSA JWK members do not form one key.", true},
        BadCase{"MultiPrime", jwkText(kRsa, {{"oth", "x"}}), "Multi-prime RSA JWKs are not supported.", true},
        BadCase{"PublicIntoPrivate", jwkText(kEc, {{"d", nullptr}}), "This is a public key, not a private key.",
                false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Jwk, WritersRefuseWhatHasNoJwk)
{
    PrivPtr priv(ClsPrivateKey::createNewCls());
    Text out, sha("sha256"), unknown("nohash"), ec(jwkText(kEc, {}));
    EXPECT_FALSE(priv->GetJwk(out));
    EXPECT_NE(lastLog(*priv).find("No public key."), std::string::npos);
    ASSERT_TRUE(priv->LoadJwk(ec));
    EXPECT_FALSE(priv->GetJwkThumbprint(unknown, out));
    EXPECT_NE(lastLog(*priv).find("Unknown hash algorithm."), std::string::npos);

    // A DSA key has no JWK form.
    PKI_REQUIRE_PEER("openssl");
    std::string der;
    der = zdtest::mustRun("openssl pkcs8 -topk8 -nocrypt -in " ZD_FIXTURE_DIR "/keys/dsa2048.pem -outform DER 2>/dev/null");
    DataBuffer bytes;
    bytes.append(der.data(), uint32_t(der.size()));
    ASSERT_TRUE(priv->LoadPkcs8(bytes)) << lastLog(*priv);
    EXPECT_FALSE(priv->GetJwk(out));
    EXPECT_NE(lastLog(*priv).find("DSA keys have no JWK form."), std::string::npos);
    EXPECT_FALSE(priv->GetJwkThumbprint(sha, out));
}

} // namespace
