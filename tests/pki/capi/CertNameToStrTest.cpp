// The X.500 text of names, in the forms the store searches match on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pki/capi/Crypt32.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes tlv(unsigned char tag, const Bytes &content)
{
    Bytes out{tag};
    if (content.size() < 128) {
        out.push_back(static_cast<unsigned char>(content.size()));
    } else {
        out.push_back(0x81);
        out.push_back(static_cast<unsigned char>(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// One attribute: the OID's content bytes, the string tag, the value bytes.
Bytes ava(const Bytes &oid, unsigned char tag, const Bytes &value) { return tlv(0x30, cat({tlv(0x06, oid), tlv(tag, value)})); }
Bytes rdn(std::initializer_list<Bytes> avas) { return tlv(0x31, cat(avas)); }
Bytes name(std::initializer_list<Bytes> rdns) { return tlv(0x30, cat(rdns)); }

const Bytes kCN = {0x55, 0x04, 0x03}, kO = {0x55, 0x04, 0x0A}, kOU = {0x55, 0x04, 0x0B}, kC = {0x55, 0x04, 0x06},
            kST = {0x55, 0x04, 0x08}, kSerial = {0x55, 0x04, 0x05},
            kE = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01},
            kDC = {0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19}, kOther = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37};

std::wstring render(const Bytes &der)
{
    CERT_NAME_BLOB blob{DWORD(der.size()), const_cast<BYTE *>(der.data())};
    const DWORD n = CertNameToStrW(0x10001, &blob, CERT_X500_NAME_STR, nullptr, 0);
    std::wstring out(n, L'\0');
    EXPECT_EQ(CertNameToStrW(0x10001, &blob, CERT_X500_NAME_STR, out.data(), n), n);
    out.resize(n - 1);
    return out;
}

TEST(CertNameToStr, RendersNamesAsTheSearchesExpect)
{
    struct Case {
        const char *what;
        Bytes der;
        std::wstring want;
    };
    const Case cases[] = {
        {"order kept, short names", name({rdn({ava(kC, 0x13, text("US"))}), rdn({ava(kST, 0x0C, text("Texas"))}),
                                          rdn({ava(kO, 0x0C, text("Acme"))}), rdn({ava(kCN, 0x0C, text("Alice"))})}),
         L"C=US, S=Texas, O=Acme, CN=Alice"},
        {"multi-valued RDN", name({rdn({ava(kCN, 0x0C, text("Bob")), ava(kSerial, 0x13, text("1234"))}),
                                   rdn({ava(kO, 0x0C, text("X"))})}),
         L"CN=Bob + SERIALNUMBER=1234, O=X"},
        {"comma quoted", name({rdn({ava(kCN, 0x0C, text("Smith, John"))})}), L"CN=\"Smith, John\""},
        {"inner quotes doubled", name({rdn({ava(kO, 0x0C, text("say \"hi\""))})}), L"O=\"say \"\"hi\"\"\""},
        {"each special", name({rdn({ava(kOU, 0x0C, text("a+b"))}), rdn({ava(kOU, 0x0C, text("a=b"))}),
                               rdn({ava(kOU, 0x0C, text("<x>"))}), rdn({ava(kOU, 0x0C, text("#1"))}),
                               rdn({ava(kOU, 0x0C, text("a;b"))}), rdn({ava(kOU, 0x0C, text("a\nb"))})}),
         L"OU=\"a+b\", OU=\"a=b\", OU=\"<x>\", OU=\"#1\", OU=\"a;b\", OU=\"a\nb\""},
        {"BMP string", name({rdn({ava(kCN, 0x1E, Bytes{0x00, 'Z', 0x00, 0xE9, 0x04, 0x14})})}), L"CN=Z\u00e9\u0414"},
        {"UTF-8 string", name({rdn({ava(kCN, 0x0C, Bytes{'J', 0xC3, 0xBC, 'r'})})}), L"CN=J\u00fcr"},
        {"e-mail and DC", name({rdn({ava(kDC, 0x16, text("com"))}), rdn({ava(kE, 0x16, text("a@b.com"))})}),
         L"DC=com, E=a@b.com"},
        {"unknown OID", name({rdn({ava(kOther, 0x0C, text("v"))})}), L"OID.1.3.6.1.4.1.311=v"},
        {"not a string", name({rdn({ava(kCN, 0x02, Bytes{0x05})})}), L"CN=#020105"},
        {"empty name", name({}), L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(c.der), c.want) << c.what;
}

TEST(CertNameToStr, BadInputGivesEmptyTextAndShortBuffersAreCut)
{
    const Bytes truncated = {0x30, 0x05, 0x31, 0x03, 0x30};
    EXPECT_EQ(render(truncated), L"");
    EXPECT_EQ(win32::GetLastError(), CRYPT_E_ASN1_BADTAG);

    const Bytes der = name({rdn({ava(kCN, 0x0C, text("Alice"))})});
    CERT_NAME_BLOB blob{DWORD(der.size()), const_cast<BYTE *>(der.data())};
    wchar_t small[4];
    EXPECT_EQ(CertNameToStrW(0x10001, &blob, CERT_X500_NAME_STR, small, 4), 4u);
    EXPECT_EQ(std::wstring(small), L"CN=");
}

} // namespace
