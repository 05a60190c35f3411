// The bytes of the mailbox's command records and the checks on a reply.
#include "app/Mailbox.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the tail of a record up to its end, so that a stray byte after the meaningful part fails
// the test.
bool zeroFrom(const MailboxRecord &record, size_t first)
{
    for (size_t i = first; i < record.size(); ++i)
        if (record[i] != 0)
            return false;
    return true;
}

TEST(MailboxRecord, SetTimeAtAKnownMoment)
{
    std::tm moment{};
    // std::tm counts years from 1900 and months from 0, so this is 30 August 2017, 14:05:09.
    moment.tm_year = 2017 - 1900;
    moment.tm_mon = 7;
    moment.tm_mday = 30;
    moment.tm_hour = 14;
    moment.tm_min = 5;
    moment.tm_sec = 9;
    MailboxRecord record = MakeSetTimeRecord(moment);
    // After the keyword and its NUL come hour, minute and second (14, 5, 9) and a zero byte. The
    // year follows as 17, which is 117 less 100, then another zero, the month counted from 1 (7 +
    // 1 = 8) and the day, 30.
    const uint8_t expected[16] = {'S', 'e', 't', 'T', 'i', 'm', 'e', 0, 0x0E, 0x05, 0x09, 0x00, 0x11, 0x00, 0x08, 0x1E};
    EXPECT_EQ(std::memcmp(record.data(), expected, sizeof expected), 0);
    EXPECT_TRUE(zeroFrom(record, 16));
}

TEST(MailboxRecord, KeywordSerialAndLanguageRecords)
{
    MailboxRecord keyword = MakeKeywordRecord();
    // The lengths compared here include the terminating NUL: 30 characters and one make 31.
    EXPECT_EQ(std::memcmp(keyword.data(), "tollen-bulk-fabricator-gateway", 31), 0);
    EXPECT_TRUE(zeroFrom(keyword, 31));
    MailboxRecord serial = MakeSerialRecord();
    EXPECT_EQ(std::memcmp(serial.data(), "Serial", 7), 0);
    EXPECT_TRUE(zeroFrom(serial, 7));
    // A language without a code of its own, such as German or the empty name, gets the English
    // code 2.
    const std::pair<const wchar_t *, uint8_t> languages[] = {
        {L"Korean", 5}, {L"Japanese", 4}, {L"Chinese", 1}, {L"English", 2}, {L"German", 2}, {L"", 2}};
    for (const auto &[name, code] : languages) {
        MailboxRecord record = MakeSetLangRecord(name);
        EXPECT_EQ(std::memcmp(record.data(), "SetLang", 8), 0);
        EXPECT_EQ(record[8], code);
        EXPECT_TRUE(zeroFrom(record, 9));
    }
}

TEST(MailboxRecord, ReplyCountsOnlyWithMagicAndVendorWord)
{
    // Four magic bytes, the vendor word in bytes 4 to 9, then the serial number with its lowest
    // byte first: CD AB 12 00 reads as 0x0012ABCD. The date bytes start at 18.
    uint8_t sector[512] = {0x1A, 0x5A, 0xF5, 0xA5, 't', 'o', 'l', 'l', 'e', 'n', 0xCD, 0xAB, 0x12, 0x00};
    sector[18] = 117;
    sector[19] = 8;
    sector[20] = 30;
    sector[21] = 9;
    std::optional<MailboxReply> reply = ParseMailboxReply(sector);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->serialNumber, 0x0012ABCDu);
    EXPECT_EQ(reply->firmwareDate[0], 117);
    EXPECT_EQ(reply->firmwareDate[2], 30);
    EXPECT_EQ(reply->firmwareDate[3], 9);
    // These are the first and last bytes of the magic and of the vendor word, so a comparison that
    // stops short is caught. Flipping 0x20 turns 't' into 'T', which shows that case matters as
    // well.
    for (size_t wrong : {0u, 3u, 4u, 9u}) {
        uint8_t bad[512];
        std::memcpy(bad, sector, sizeof bad);
        bad[wrong] ^= 0x20;
        EXPECT_FALSE(ParseMailboxReply(bad)) << "byte " << wrong;
    }
    EXPECT_FALSE(ParseMailboxReply(nullptr));
}

} // namespace
