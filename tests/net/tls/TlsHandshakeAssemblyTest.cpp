// Handshake records cut into whole messages: several per record, one over
// several records, what enters the transcript, and the bounds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRawRecord.h"
#include "net/tls/TlsRecordProtection.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::pattern;

// Builds one whole message: the type byte, a 24-bit length with the high byte first, then the
// body. message(kTlsHsCertificate, 900) gives 904 bytes whose length bytes are 00 03 84. The type
// seeds the body pattern, so the callback in Assembler::feed can work out the expected body from
// type and length alone.
Bytes message(int32_t type, uint32_t len)
{
    Bytes m = {uint8_t(type), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
    const Bytes body = pattern(len, uint32_t(type));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Keeps one TlsProtocol across calls of feed, so a message begun in one record can be completed by
// the next. The callback notes type and length of what it is handed, in order of dispatch.
struct Assembler {
    TlsProtocol p;
    RecordingLog log;
    std::vector<std::pair<int32_t, uint32_t>> seen;
    // Starts at a value that is no alert code, so one set by a refusal stands out.
    int32_t alert = -1;

    // Wraps the content in a fresh handshake record and returns what assembleHandshake says. A
    // test may cut the content anywhere, even inside a message header.
    bool feed(const Bytes &content, bool ssl2 = false)
    {
        TlsRawRecord rec;
        rec.m_contentType = kTlsRecordHandshake;
        rec.m_ssl2Hello = ssl2;
        rec.m_fragment.append(content.data(), uint32_t(content.size()));
        return p.assembleHandshake(
            rec,
            [this](int32_t type, const unsigned char *body, uint32_t len) {
                const Bytes want = pattern(len, uint32_t(type));
                // An empty message is let through first, so the body pointer is not used when
                // there is nothing to read.
                EXPECT_TRUE(len == 0 || Bytes(body, body + len) == want);
                seen.emplace_back(type, len);
                return true;
            },
            alert, log);
    }
};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

TEST(TlsHandshakeAssembly, SeveralMessagesInOneRecord)
{
    Assembler a;
    ASSERT_TRUE(a.feed(join({message(kTlsHsServerHello, 70), message(kTlsHsCertificate, 900),
                             message(kTlsHsServerHelloDone, 0)})));
    ASSERT_EQ(a.seen.size(), 3u);
    EXPECT_EQ(a.seen[1], std::make_pair(int32_t(kTlsHsCertificate), 900u));
    // Each message enters the transcript with its four header bytes: 70 + 4, 900 + 4 and 0 + 4.
    EXPECT_EQ(a.p.m_handshakeMessages.getSize(), 74u + 904u + 4u);
    EXPECT_TRUE(a.p.m_partialHandshake.isEmpty());
}

TEST(TlsHandshakeAssembly, OneMessageOverThreeRecords)
{
    Assembler a;
    const Bytes m = message(kTlsHsCertificate, 5000);
    ASSERT_TRUE(a.feed(Bytes(m.begin(), m.begin() + 2)));       // not even the header
    ASSERT_TRUE(a.feed(Bytes(m.begin() + 2, m.begin() + 3000)));
    // 3000 of the 5004 bytes have come, so nothing may be dispatched or added to the transcript
    // yet.
    EXPECT_TRUE(a.seen.empty());
    EXPECT_TRUE(a.p.m_handshakeMessages.isEmpty());
    // The rest, with the first three header bytes of the next message.
    const Bytes next = message(kTlsHsServerHelloDone, 0);
    ASSERT_TRUE(a.feed(join({Bytes(m.begin() + 3000, m.end()), Bytes(next.begin(), next.begin() + 3)})));
    ASSERT_EQ(a.seen.size(), 1u);
    // The last 2004 bytes complete the transcript at 5004. The three header bytes that followed
    // wait in the partial buffer and are not counted.
    EXPECT_EQ(a.p.m_handshakeMessages.getSize(), m.size());
    EXPECT_EQ(a.p.m_partialHandshake.getSize(), 3u);
    ASSERT_TRUE(a.feed(Bytes(next.begin() + 3, next.end())));
    EXPECT_EQ(a.seen.size(), 2u);
}

TEST(TlsHandshakeAssembly, TranscriptMarks)
{
    Assembler a;
    ASSERT_TRUE(a.feed(message(kTlsHsHelloRequest, 0)));
    EXPECT_TRUE(a.p.m_handshakeMessages.isEmpty()); // HelloRequest stays out
    ASSERT_TRUE(a.feed(message(kTlsHsClientHello, 40), true));
    EXPECT_TRUE(a.p.m_handshakeMessages.isEmpty()); // a converted SSL 2.0 hello is there already
    ASSERT_TRUE(a.feed(join({message(kTlsHsClientKeyExchange, 66), message(kTlsHsCertificateVerify, 258)})));
    // The mark is the transcript length before CertificateVerify, because its signature covers the
    // messages ahead of it: 66 + 4 = 70.
    EXPECT_EQ(a.p.m_certVerifyTranscriptLen, 70u);
    ASSERT_TRUE(a.feed(message(kTlsHsFinished, 12)));
    // CertificateVerify has added 258 + 4 = 262 bytes. Finished is again not part of its own mark.
    EXPECT_EQ(a.p.m_finishedTranscriptLen, 70u + 262u);
    // HelloRequest and the converted hello are among the five: staying out of the transcript does
    // not keep a message from the callback.
    EXPECT_EQ(a.seen.size(), 5u);
}

TEST(TlsHandshakeAssembly, Bounds)
{
    {
        // Refused from the header alone, before any of it is buffered.
        Assembler a;
        // The length 0x040001 is 262145, one more than 256 KiB.
        EXPECT_FALSE(a.feed({kTlsHsCertificate, 0x04, 0x00, 0x01}));
        EXPECT_EQ(a.alert, kTlsAlertDecodeError);
        EXPECT_TRUE(a.p.m_partialHandshake.isEmpty());
    }
    {
        // 256 KiB itself is accepted and waits for its body.
        Assembler a;
        EXPECT_TRUE(a.feed({kTlsHsCertificate, 0x04, 0x00, 0x00, 1, 2}));
        // Four header bytes and the two body bytes that came with them.
        EXPECT_EQ(a.p.m_partialHandshake.getSize(), 6u);
    }
    {
        Assembler a;
        // An empty body is refused for Finished, while HelloRequest and ServerHelloDone pass with
        // one in the tests above.
        EXPECT_FALSE(a.feed(message(kTlsHsFinished, 0)));
        EXPECT_TRUE(a.log.hasError("Empty handshake message."));
        EXPECT_TRUE(a.log.hasData("EmptyMessageType=20"));
        EXPECT_TRUE(a.seen.empty());
    }
    {
        // A dispatcher that refuses stops the record there.
        Assembler a;
        // The record is built by hand because the callback in feed accepts whatever it gets.
        TlsRawRecord rec;
        const Bytes two = join({message(kTlsHsServerHello, 10), message(kTlsHsCertificate, 10)});
        rec.m_fragment.append(two.data(), uint32_t(two.size()));
        int calls = 0;
        // The callback refuses its first call and would accept a second, so a loop that went on
        // after the refusal would show as two calls.
        EXPECT_FALSE(a.p.assembleHandshake(
            rec, [&](int32_t, const unsigned char *, uint32_t) { return ++calls > 1; }, a.alert, a.log));
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
