// The binary packet layer: every cipher and MAC round trip, the wire form
// against an independent python reference, and hostile packets (altered
// bytes, bad lengths and paddings, inflation bombs).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/ByteOrder.h"
#include "crypto/rng/ZandrelRand.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/ssh/SshPacketTestSupport.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/Command.h"

namespace {

// Each byte is the seed plus 31 times its position, modulo 256, so seed 9 starts 9, 40, 71. The
// shifted term adds one more after every 128 bytes; without it the data would repeat every 256
// bytes, and swapped or repeated stretches could go unnoticed.
DataBuffer patterned(uint32_t n, unsigned char seed)
{
    DataBuffer d;
    for (uint32_t i = 0; i < n; ++i)
        d.appendChar(static_cast<unsigned char>(seed + i * 31 + (i >> 7)));
    return d;
}

// The JSON list of hex strings (or null) the reference prints.
std::vector<std::string> parseHexList(const std::string &json)
{
    // A scan for quotes and nulls is enough because hex strings hold no escapes: ["00ff",null]
    // gives "00ff" and "null". The word null cannot be mistaken for hex, so a refused packet never
    // equals an expected value.
    std::vector<std::string> out;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '"') {
            const size_t end = json.find('"', i + 1);
            out.push_back(json.substr(i + 1, end - i - 1));
            // Continues from the closing quote, which the loop's increment then steps over.
            // Otherwise it would be taken for the start of another string.
            i = end;
        } else if (json.compare(i, 4, "null") == 0) {
            out.push_back("null");
            // Three here and one from the loop's increment pass the four letters.
            i += 3;
        }
    }
    return out;
}

// Puts the items in quotes without escaping them, so it suits hex strings only. No items give
// "[]".
std::string jsonList(const std::vector<std::string> &items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ",\"" : "\"") + items[i] + "\"";
    return out + "]";
}

// extra: further JSON members, each led by a comma.
std::string runReference(const std::string &mode, uint32_t cipherId, uint32_t macId, uint32_t seq,
                         const std::vector<std::string> &items, const char *script = "ssh_packet_ref.py",
                         const std::string &extra = "")
{
    // The keys follow from the two ids. They have to be the ones that installSshTestKeys gives the
    // sealer or opener under test, or no packet would open on the other side.
    const SshTestKeys k = sshTestKeys(cipherId, macId);
    // Mode "seal" sends its items as payloads, the other modes as packets. Extra members go in
    // just before the closing brace, hence their leading comma.
    std::string req = "{\"mode\":\"" + mode + "\",\"cipher\":\"" + SshAlgorithms::cipher(cipherId)->name +
                      "\",\"mac\":\"" + SshAlgorithms::mac(macId)->name + "\",\"key\":\"" + hexOf(k.key) +
                      "\",\"iv\":\"" + hexOf(k.iv) + "\",\"mackey\":\"" + hexOf(k.macKey) +
                      "\",\"seq\":" + std::to_string(seq) + ",\"" + (mode == "seal" ? "payloads" : "packets") +
                      "\":" + jsonList(items) + extra + "}";
    const zdtest::CommandResult r =
        zdtest::runCommand(ZD_PYTHON " " + zdtest::shellQuote(PeerProcess::fixture(script)), req);
    // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value. The
    // test goes on with whatever was printed, so callers compare the whole list or check its size
    // before using it.
    EXPECT_TRUE(r.ok()) << script << " failed (python3-cryptography, tools/setup-debian.sh; "
                        << "status 2: a known-answer self-check failed): status " << r.status;
    return r.out;
}

// Opens packets in order (the opener counts their sequence numbers); each
// must give its payload and take its whole wire form.
void openInOrder(SshPacketOpener &in, const std::vector<std::string> &packets,
                 const std::vector<std::string> &payloads, LogBase &log)
{
    // The loop runs over the packets, so payloads may be the longer list but not the shorter one.
    // A failed ASSERT leaves this helper only; the calling test carries on with its next
    // statement.
    for (size_t i = 0; i < packets.size(); ++i) {
        const DataBuffer wire = fromHex(packets[i]);
        DataBuffer back;
        uint32_t offset = 0;
        ASSERT_TRUE(openSshPacket(in, wire, offset, back, log)) << i;
        EXPECT_EQ(hexOf(back), payloads[i]) << i;
        EXPECT_EQ(offset, wire.getSize()) << i;
    }
}

// Includes the empty payload and the sizes on either side of a 16-byte block, where the amount of
// padding changes most.
const std::vector<uint32_t> kPayloadSizes = {0, 1, 15, 16, 17, 255, 1000, 32768};

} // namespace

TEST(SshPacketLayer, EveryCipherAndMacRoundTrips)
{
    struct Row {
        uint32_t cipher, mac;
    };
    // Varies one side at a time: each cipher with HMAC-SHA256, then each MAC with AES-128-CTR. A
    // new id below either count is picked up without a change here.
    std::vector<Row> rows;
    for (uint32_t c = 0; c < kSshCipherCount; ++c)
        rows.push_back({c, kSshHmacSha256});
    for (uint32_t m = 0; m < kSshMacCount; ++m)
        rows.push_back({kSshAes128Ctr, m});
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(SshAlgorithms::cipher(row.cipher)->name) + " " + SshAlgorithms::mac(row.mac)->name);
        RecordingLog log;
        // One sealer and one opener serve all the sizes of a row, so each packet also depends on
        // the cipher state and sequence number the earlier ones left behind.
        SshPacketSealer out;
        SshPacketOpener in;
        ASSERT_TRUE(installSshTestKeys(out, row.cipher, row.mac, log));
        ASSERT_TRUE(installSshTestKeys(in, row.cipher, row.mac, log));
        const uint32_t block = SshAlgorithms::cipher(row.cipher)->paddingBlock;
        // The chacha20-poly1305 mode encrypts the four length bytes apart from the rest and leaves
        // them out of the padding rule. With the other ciphers they count towards the block
        // multiple.
        const uint32_t uncounted = row.cipher == kSshChachaPoly ? 4 : 0;
        for (uint32_t n : kPayloadSizes) {
            const DataBuffer payload = patterned(n, static_cast<unsigned char>(n));
            DataBuffer wire, back;
            ASSERT_TRUE(out.seal(payload, wire, log));
            const uint32_t packet = wire.getSize() - out.macLength();
            // With a 16-byte block and n = 17, length field, padding-length byte and payload make
            // 22 bytes, and 10 of padding bring them to 32.
            EXPECT_EQ((packet - uncounted) % block, 0u) << n;
            // Tiny packets get a block more, except under chacha20-poly1305.
            EXPECT_GE(packet, uncounted ? 12u : 16u);
            uint32_t offset = 0;
            ASSERT_TRUE(openSshPacket(in, wire, offset, back, log)) << n;
            EXPECT_EQ(offset, wire.getSize());
            EXPECT_TRUE(back.equals(payload)) << n;
        }
        // Both sides count one for each packet. If they drifted apart, the MAC check would fail,
        // as the sequence number goes into it.
        EXPECT_EQ(out.sequence(), kPayloadSizes.size());
        EXPECT_EQ(in.sequence(), kPayloadSizes.size());
    }
}

TEST(SshPacketLayer, PaddingAndMacSizes)
{
    RecordingLog log;
    SshPacketSealer plain;
    DataBuffer wire;
    ASSERT_TRUE(plain.seal(DataBuffer(), wire, log));
    ASSERT_EQ(wire.getSize(), 16u);
    // Four length bytes and the padding-length byte make 5. Three bytes of padding would reach 8,
    // but at least four are required, so 11 are added. The length field leaves itself out: 1 + 0 +
    // 11 = 12.
    EXPECT_EQ(zandrel::crypto::load32be(wire.getData()), 12u);
    EXPECT_EQ(wire.byteAt(4), 11u);

    SshPacketSealer truncated;
    ASSERT_TRUE(installSshTestKeys(truncated, kSshAes128Ctr, kSshHmacSha1_96, log));
    // The buffer still holds the 16 bytes of the plain packet. The exact size expected below shows
    // that seal replaces its output and doesn't append to it.
    ASSERT_TRUE(truncated.seal(patterned(11, 1), wire, log));
    // 4 + 1 + 11 is already 16, but padding may not be left out, so a whole further block is
    // added. The MAC is cut to 12 of SHA-1's 20 bytes.
    EXPECT_EQ(wire.getSize(), 32u + 12u);
}

// Our packets open in the reference and the reference's open in ours, over
// several packets so that chained cipher state and sequence numbers count.
TEST(SshPacketLayer, WireFormMatchesReference)
{
    const struct {
        uint32_t cipher, mac;
    } rows[] = {{kSshChachaPoly, kSshMacNone},     {kSshAes128Ctr, kSshHmacSha256}, {kSshAes256Cbc, kSshHmacSha1},
                {kSsh3desCbc, kSshHmacMd5},        {kSshAes192Ctr, kSshHmacSha512}, {kSshAes256Ctr, kSshHmacSha1_96},
                {kSshAes192Cbc, kSshHmacSha256},   {kSshCipherNone, kSshHmacSha1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(SshAlgorithms::cipher(row.cipher)->name) + " " + SshAlgorithms::mac(row.mac)->name);
        RecordingLog log;
        SshPacketSealer out;
        ASSERT_TRUE(installSshTestKeys(out, row.cipher, row.mac, log));
        std::vector<std::string> payloads, packets;
        // All three packets go to the reference in one run, which starts at sequence 0 like a new
        // sealer. Sent one by one, the later ones would lack the cipher state they continue from.
        for (uint32_t n : {0u, 5u, 700u}) {
            DataBuffer wire;
            const DataBuffer payload = patterned(n, 9);
            ASSERT_TRUE(out.seal(payload, wire, log));
            payloads.push_back(hexOf(payload));
            packets.push_back(hexOf(wire));
        }
        EXPECT_EQ(parseHexList(runReference("open", row.cipher, row.mac, 0, packets)), payloads);

        // The opener starts at sequence 0; the reference seals from 0 too.
        const std::vector<std::string> theirs = parseHexList(runReference("seal", row.cipher, row.mac, 0, payloads));
        // If the script failed, the list is empty, and openInOrder would loop over nothing and
        // pass.
        ASSERT_EQ(theirs.size(), payloads.size());
        SshPacketOpener in;
        ASSERT_TRUE(installSshTestKeys(in, row.cipher, row.mac, log));
        openInOrder(in, theirs, payloads, log);
    }
}

// Twofish and RIPEMD-160 against a reference that checks itself on the
// algorithms' published known answers first. The reference reads back the
// random padding our sealer chose, so its packets must equal ours byte for
// byte; its own randomly padded packets must open in ours, and one with a
// flipped byte must not.
TEST(SshPacketLayer, TwofishAndRipemdMatchKnownAnswerReference)
{
    const char *script = "ssh_twofish_ripemd_ref.py";
    const struct {
        uint32_t cipher, mac;
    } rows[] = {{kSshTwofish128Cbc, kSshHmacRipemd160},
                {kSshTwofish256Cbc, kSshHmacRipemd160},
                {kSshAes128Ctr, kSshHmacRipemd160},
                {kSshAes256Cbc, kSshHmacRipemd160}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(SshAlgorithms::cipher(row.cipher)->name) + " " + SshAlgorithms::mac(row.mac)->name);
        RecordingLog log;
        SshPacketSealer out;
        ASSERT_TRUE(installSshTestKeys(out, row.cipher, row.mac, log));
        std::vector<std::string> payloads, ours;
        // The 27 is an edge case: 4 + 1 + 27 fills two 16-byte blocks exactly, so the padding has
        // to be a full block of its own.
        for (uint32_t n : {0u, 5u, 16u, 27u, 700u}) {
            DataBuffer wire;
            const DataBuffer payload = patterned(n, static_cast<unsigned char>(n + 3));
            ASSERT_TRUE(out.seal(payload, wire, log));
            payloads.push_back(hexOf(payload));
            ours.push_back(hexOf(wire));
        }
        const std::vector<std::string> paddings =
            parseHexList(runReference("padding", row.cipher, row.mac, 0, ours, script));
        // The paddings go back to the reference matched to the payloads by position, so there has
        // to be one for each packet.
        ASSERT_EQ(paddings.size(), ours.size());
        for (const std::string &p : paddings)
            ASSERT_NE(p, "null") << "the reference refused the MAC of our packet";
        EXPECT_EQ(parseHexList(runReference("seal", row.cipher, row.mac, 0, payloads, script,
                                            ",\"paddings\":" + jsonList(paddings))),
                  ours);

        const std::vector<std::string> theirs =
            parseHexList(runReference("seal", row.cipher, row.mac, 0, payloads, script));
        ASSERT_EQ(theirs.size(), payloads.size());
        // Two openers, because the first is used up by the unaltered run: its cipher state and
        // sequence number are then past the last packet, and the altered copy would fail there for
        // the wrong reason.
        SshPacketOpener in, flipped;
        ASSERT_TRUE(installSshTestKeys(in, row.cipher, row.mac, log));
        ASSERT_TRUE(installSshTestKeys(flipped, row.cipher, row.mac, log));
        openInOrder(in, theirs, payloads, log);
        EXPECT_EQ(in.sequence(), theirs.size());

        // Flip the last encrypted byte of the 700-byte packet, past the first
        // block, once the packets before it have opened.
        openInOrder(flipped, {theirs.begin(), theirs.end() - 1}, payloads, log);
        DataBuffer bad = fromHex(theirs.back());
        // RIPEMD-160 gives a 20-byte MAC at the end of the wire form, so the 21st byte from the
        // end is the last one before it.
        bad.getData()[bad.getSize() - 21] ^= 0x40;
        DataBuffer back;
        uint32_t offset = 0;
        EXPECT_FALSE(openSshPacket(flipped, bad, offset, back, log));
        EXPECT_EQ(flipped.failureReason(), static_cast<uint32_t>(kSshDisconnectMacError));
        EXPECT_TRUE(back.isEmpty());
    }
}

// One altered byte in the body or the MAC fails the packet with DISCONNECT
// reason 5 and delivers nothing.
TEST(SshPacketLayer, AlteredPacketsFailTheMacCheck)
{
    std::vector<std::pair<uint32_t, uint32_t>> rows = {{kSshChachaPoly, kSshMacNone}};
    // Starts at 1, as the first row already covers the case without a separate MAC. Odd ids get a
    // CTR cipher and even ones a CBC cipher, so both modes are exercised without trying each pair.
    for (uint32_t m = 1; m < kSshMacCount; ++m)
        rows.push_back({m % 2 ? kSshAes256Ctr : kSshAes128Cbc, m});
    for (const auto &[cipher, mac] : rows) {
        SCOPED_TRACE(std::string(SshAlgorithms::cipher(cipher)->name) + " " + SshAlgorithms::mac(mac)->name);
        RecordingLog log;
        SshPacketSealer out;
        ASSERT_TRUE(installSshTestKeys(out, cipher, mac, log));
        DataBuffer wire;
        ASSERT_TRUE(out.seal(patterned(100, 3), wire, log));
        const uint32_t macLen = out.macLength();
        // The last byte ahead of the MAC, then the MAC's first and last bytes. The outer two show
        // that the comparison covers the whole MAC.
        for (uint32_t pos : {wire.getSize() - macLen - 1, wire.getSize() - macLen, wire.getSize() - 1}) {
            // A new opener for each position, since the packet was sealed as the first of its
            // stream and opens only from the initial state.
            SshPacketOpener in;
            ASSERT_TRUE(installSshTestKeys(in, cipher, mac, log));
            DataBuffer bad;
            // Alters a copy, so the next position starts from the intact packet again.
            bad.appendDb(wire);
            bad.getData()[pos] ^= 0x01;
            DataBuffer payload;
            uint32_t offset = 0;
            EXPECT_FALSE(openSshPacket(in, bad, offset, payload, log)) << pos;
            EXPECT_EQ(in.failureReason(), static_cast<uint32_t>(kSshDisconnectMacError)) << pos;
            EXPECT_TRUE(payload.isEmpty());
            // A packet that fails isn't counted.
            EXPECT_EQ(in.sequence(), 0u);
        }
    }
}

TEST(SshPacketLayer, MalformedLengthsAndPaddingsAreProtocolErrors)
{
    struct Row {
        uint32_t length;
        unsigned char padding;
        const char *error; // null: the packet opens
    };
    // Without keys the block is 8 bytes, and the length field counts: 13 + 4 = 17 is refused, 12 +
    // 4 = 16 is accepted. Of a length of 12, one byte is the padding length, so 11 bytes of
    // padding just fit and leave an empty payload, while 12 don't. 36860 + 4 = 36864 is a multiple
    // of 8 within the limit.
    const Row rows[] = {
        {4, 4, "Invalid packet length"},
        {0, 4, "Invalid packet length"},
        {36865, 4, "Invalid packet length"},
        {13, 4, "Packet length is not a multiple of the cipher block."},
        {12, 3, "Invalid SSH packet padding length."},
        {12, 12, "Invalid SSH packet padding length."},
        {12, 11, nullptr},
        {36860, 4, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.length);
        DataBuffer wire;
        wire.appendUint32Be(row.length);
        wire.appendChar(row.padding);
        // The padding-length byte is already written, so length - 1 bytes remain. For length 0 the
        // unsigned subtraction would wrap round to about four billion.
        if (row.length > 1)
            wire.appendCharN(0xAB, row.length - 1);
        SshPacketOpener in;
        RecordingLog log;
        DataBuffer payload;
        uint32_t offset = 0;
        const bool ok = openSshPacket(in, wire, offset, payload, log);
        if (!row.error) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(payload.getSize(), row.length - row.padding - 1);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.hasError(row.error));
        EXPECT_EQ(in.failureReason(), static_cast<uint32_t>(kSshDisconnectProtocolError));
    }
}

// Payloads that do not compress switch the next 16 to store mode; the
// stream continues across packets in both directions.
TEST(SshPacketLayer, CompressionStoresAfterIncompressibleData)
{
    RecordingLog log;
    SshPacketSealer out;
    SshPacketOpener in;
    out.setCompression(kSshCompressZlib);
    in.setCompression(kSshCompressZlib);
    DataBuffer random;
    // Random bytes are what zlib can't shrink, so this first payload sets off the switch to
    // storing.
    ASSERT_TRUE(ZandrelRand::genRandomBytes(1000, random));
    std::vector<DataBuffer> sent(20);
    sent[0].appendDb(random);
    for (size_t i = 1; i < sent.size(); ++i)
        sent[i].appendCharN('a' + static_cast<unsigned char>(i), 500);
    for (size_t i = 0; i < sent.size(); ++i) {
        DataBuffer wire, back;
        ASSERT_TRUE(out.seal(sent[i], wire, log));
        // Each of these payloads is one letter 500 times and would shrink to a few bytes. More
        // than 500 on the wire therefore proves that it was stored. The countdown reads 15 after
        // packet 1 and 0 after packet 16.
        if (i >= 1 && i <= 16) {
            EXPECT_EQ(out.storeCountdown(), 16 - i) << i;
            EXPECT_GT(wire.getSize(), 500u) << i;
        }
        // The first packet after the countdown has run out is compressed again.
        if (i == 17) {
            EXPECT_LT(wire.getSize(), 100u);
        }
        uint32_t offset = 0;
        // The opener is never told which packets were stored; it has to read both kinds from one
        // continuing stream.
        ASSERT_TRUE(openSshPacket(in, wire, offset, back, log)) << i;
        EXPECT_TRUE(back.equals(sent[i])) << i;
    }
}

TEST(SshPacketLayer, InflatedPayloadIsBounded)
{
    RecordingLog log;
    SshPacketSealer out;
    SshPacketOpener in;
    out.setCompression(kSshCompressZlibOpenssh);
    in.setCompression(kSshCompressZlibOpenssh);
    DataBuffer ok, bomb, wire, back;
    // Exactly the limit must still pass; the second payload is one byte over.
    ok.appendCharN(0, SshPacketDirection::kMaxInflatedPayload);
    ASSERT_TRUE(out.seal(ok, wire, log));
    uint32_t offset = 0;
    ASSERT_TRUE(openSshPacket(in, wire, offset, back, log));
    EXPECT_EQ(back.getSize(), SshPacketDirection::kMaxInflatedPayload);

    bomb.appendCharN(0, SshPacketDirection::kMaxInflatedPayload + 1);
    ASSERT_TRUE(out.seal(bomb, wire, log));
    // Makes sure the refusal below comes from the inflated size and not from the limit on the
    // packet's own length.
    ASSERT_LT(wire.getSize(), SshPacketDirection::kMaxPacketLength);
    offset = 0;
    EXPECT_FALSE(openSshPacket(in, wire, offset, back, log));
    EXPECT_TRUE(log.hasError("Inflated SSH payload is too large."));
    // The buffer held the first payload until now, so a caller can't mistake old data for the
    // refused packet's.
    EXPECT_TRUE(back.isEmpty());
}

// A key shorter than the algorithm takes leaves the direction unusable
// instead of running unkeyed.
TEST(SshPacketLayer, ShortKeysLeaveTheDirectionUnusable)
{
    RecordingLog log;
    SshTestKeys k = sshTestKeys(kSshChachaPoly, kSshMacNone);
    k.key.shorten(4);
    SshPacketSealer out;
    EXPECT_FALSE(out.install(kSshChachaPoly, kSshMacNone, k.iv, k.key, k.macKey, log));
    // After a failed install seal must refuse too and leave the wire empty. Otherwise a caller
    // that missed the install's result could send data in the clear.
    EXPECT_FALSE(out.usable());
    DataBuffer wire;
    EXPECT_FALSE(out.seal(patterned(10, 1), wire, log));
    EXPECT_TRUE(wire.isEmpty());

    SshPacketOpener in;
    SshTestKeys m = sshTestKeys(kSshAes128Ctr, kSshHmacSha256);
    // Here the cipher key is long enough and the MAC key is missing, which fails the install just
    // the same.
    EXPECT_FALSE(in.install(kSshAes128Ctr, kSshHmacSha256, m.iv, m.key, DataBuffer(), log));
    // Ids run from 0 to one below the count, so the count itself is the first invalid one.
    EXPECT_FALSE(in.install(kSshCipherCount, kSshHmacSha256, m.iv, m.key, m.macKey, log));
    uint32_t remaining = 0;
    // An opener without keys accepts a length of 12, as the table of malformed lengths shows. The
    // refusal thus has to come from the failed installs, not from the length.
    unsigned char first[4] = {0, 0, 0, 12};
    EXPECT_FALSE(in.openFirstBlock(first, 4, remaining, log));
}

// The stand-alone payload step over a packet body (padding-length byte on).
TEST(SshPacketLayer, DecompressPacketPayload)
{
    RecordingLog log;
    SshPacketOpener plain;
    // The payload is what remains after the first byte and the padding it names: for {2, 'h', 'i',
    // '!', 'p', 'p'} that is 6 - 1 - 2 = 3 bytes. An empty body lacks even the first byte and is
    // refused.
    const struct {
        std::vector<unsigned char> body;
        bool ok;
        std::string payload;
    } rows[] = {
        {{}, false, ""},
        {{4, 'a', 'b', 'c'}, false, ""},              // shorter than the padding it claims
        {{3, 'x', 'y', 'z'}, true, ""},               // padding only: empty payload
        {{2, 'h', 'i', '!', 'p', 'p'}, true, "hi!"},  // the padding at the end is left out
        {{0, 'o', 'k'}, true, "ok"},
    };
    for (const auto &row : rows) {
        DataBuffer body, payload;
        body.append(row.body.data(), static_cast<uint32_t>(row.body.size()));
        // Bytes already in the output have to stay in front, as the step appends. What the buffer
        // holds after a failure isn't checked.
        payload.append("pre", 3);
        EXPECT_EQ(plain.decompressPacketPayload(body, payload, log), row.ok) << row.body.size();
        if (row.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(payload.getData()), payload.getSize()),
                      "pre" + row.payload);
        }
    }

    // With compression on, bodies of a sealer's packets inflate in stream order.
    SshPacketSealer out;
    SshPacketOpener in;
    out.setCompression(kSshCompressZlib);
    in.setCompression(kSshCompressZlib);
    for (unsigned char seed = 1; seed <= 3; ++seed) {
        const DataBuffer sent = patterned(700, seed);
        DataBuffer wire, body, back;
        ASSERT_TRUE(out.seal(sent, wire, log));
        // These directions have neither cipher nor MAC, so skipping the four length bytes leaves
        // just the body that the step expects.
        body.append(wire.getData() + 4, wire.getSize() - 4);
        // The bodies have to come in the order they were sealed, because each continues the zlib
        // stream of the one before. The output buffer is new each time, since the step would add
        // to it.
        ASSERT_TRUE(in.decompressPacketPayload(body, back, log)) << int(seed);
        EXPECT_TRUE(back.equals(sent)) << int(seed);
    }
    DataBuffer junk, back;
    // The first byte claims four bytes of padding, and four are there. The body's layout is valid,
    // then, and only the eight bytes between can fail, as they don't start a zlib stream.
    junk.append("\x04" "garbage!" "pppp", 13);
    // An opener that has not inflated anything yet, because a stream's header is looked for only
    // at its beginning.
    SshPacketOpener fresh;
    fresh.setCompression(kSshCompressZlib);
    EXPECT_FALSE(fresh.decompressPacketPayload(junk, back, log));
    EXPECT_TRUE(log.hasError("Failed to begin zlib decompression."));
}

// The stand-alone decryption of what follows the first block, continuing
// the running cipher state.
TEST(SshPacketLayer, DecryptPacketRemainder)
{
    RecordingLog log;
    // One CTR cipher and two CBC ciphers, with 3DES bringing a smaller block than AES. Having no
    // MAC means that everything after the first block is ciphertext of the packet.
    for (uint32_t cipherId : {kSshAes128Ctr, kSshAes256Cbc, kSsh3desCbc}) {
        SshPacketSealer out;
        SshPacketOpener in;
        ASSERT_TRUE(installSshTestKeys(out, cipherId, kSshMacNone, log));
        ASSERT_TRUE(installSshTestKeys(in, cipherId, kSshMacNone, log));
        const DataBuffer payload = patterned(100, 5);
        DataBuffer wire;
        ASSERT_TRUE(out.seal(payload, wire, log));
        const uint32_t first = in.firstBlockSize();
        uint32_t remaining = 0;
        // Has to come first: decrypting the first block moves the cipher state to where the
        // remainder starts.
        ASSERT_TRUE(in.openFirstBlock(wire.getData(), first, remaining, log));

        DataBuffer received, got;
        // The buffer leaves out the length field, so of a 16-byte first block it holds 12 opened
        // bytes, followed by ciphertext. Those 12 must come through unchanged; decrypting them
        // again would spoil them and put the cipher state out of step.
        received.append("KEPT-KEPT-KEPT-K", first - 4); // the caller's already opened bytes
        received.append(wire.getData() + first, wire.getSize() - first);
        ASSERT_TRUE(in.decryptPacketRemainder(received, got, log)) << cipherId;
        ASSERT_EQ(got.getSize(), received.getSize());
        EXPECT_EQ(std::memcmp(got.getData(), "KEPT-KEPT-KEPT-K", first - 4), 0);
        // Plain byte `first` of the packet is payload byte first - 5.
        EXPECT_EQ(std::memcmp(got.getData() + first - 4, payload.getData() + first - 5, 100 - (first - 5)), 0)
            << cipherId;

        // Three bytes are fewer than the opened part alone, which is four even with an 8-byte
        // block, so there is no remainder to find.
        DataBuffer shortOne, none;
        shortOne.append("abc", 3);
        EXPECT_FALSE(in.decryptPacketRemainder(shortOne, none, log));
    }
    SshPacketOpener clear;
    DataBuffer any, untouched;
    any.append("abcdef", 6);
    // Success doesn't mean that the output was filled: without a cipher it stays empty, and the
    // caller goes on with its own buffer.
    EXPECT_TRUE(clear.decryptPacketRemainder(any, untouched, log)) << "nothing to do without a cipher";
    EXPECT_TRUE(untouched.isEmpty());
    SshPacketOpener chacha;
    ASSERT_TRUE(installSshTestKeys(chacha, kSshChachaPoly, kSshMacNone, log));
    EXPECT_FALSE(chacha.decryptPacketRemainder(any, untouched, log)) << "chacha20-poly1305 has no decryptor";
}
