// BER from pyasn1 through both decoders, and our DER through openssl
// asn1parse and a strict re-encoding with asn1crypto's parser.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "core/containers/ExtPtrArray.h"
#include "pki/asn1/Asn1.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Der.h"
#include "tests/pki/PkiTestSupport.h"

using namespace pkitest;

namespace {

std::string peerScript() { return std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR + "/tests/pki/asn1/asn1_peer.py"; }

void expectStrictDer(const Bytes &derBytes, const std::string &what)
{
    const std::string path = writeTemp(derBytes, ".der");
    std::string out;
    EXPECT_EQ(shell(peerScript() + " strict " + path, &out), 0) << what;
    EXPECT_EQ(out, "ok\n") << what;
    EXPECT_EQ(shell("openssl asn1parse -inform DER -i -in " + path + " >/dev/null 2>&1"), 0) << what;
    std::remove(path.c_str());
}

} // namespace

TEST(Asn1Peers, BerFromPyasn1DecodesToItsDer)
{
    PKI_REQUIRE_PEER("openssl");
    std::string out;
    ASSERT_EQ(shell(peerScript() + " ber", &out), 0);
    std::istringstream lines(out);
    std::string berHex, derHex;
    int count = 0;
    while (lines >> berHex >> derHex) {
        ++count;
        const Bytes ber = fromHex(berHex), der = fromHex(derHex);
        LogNull log;
        uint32_t consumed = 0;
        std::unique_ptr<AsnItem, void (*)(AsnItem *)> item(
            Der::decodeAsn(ber.data(), uint32_t(ber.size()), consumed, log),
            [](AsnItem *i) { ZandrelObject::deleteObject(i); });
        ASSERT_TRUE(item) << berHex.substr(0, 40);
        EXPECT_EQ(consumed, ber.size());
        DataBuffer fromItems;
        ASSERT_TRUE(Der::encodeAsnItem(*item, fromItems));
        EXPECT_EQ(hexOf(fromItems), derHex);
        expectStrictDer(Bytes(fromItems.getData(), fromItems.getData() + fromItems.getSize()), "items");
        if (item->getTag() == 16) {
            // The node tree keeps BER as read: constructed chunks and indefinite lengths.
            Asn1 *node = Asn1::DecodeToAsn(ber.data(), uint32_t(ber.size()), consumed, log);
            ASSERT_TRUE(node);
            EXPECT_EQ(consumed, ber.size());
            DataBuffer kept;
            ASSERT_TRUE(node->encodeToDer(kept, true, log));
            EXPECT_EQ(hexOf(kept), berHex); // indefinite lengths written back as read
            node->release();
        }
    }
    EXPECT_EQ(count, 2);
}
