#include "app/Mailbox.h"

#include "app/AppTexts.h"
#include "app/DeviceState.h"
#include "devvol/fat/Fat.h"
#include "devvol/rawvol/DeviceSectorDriver.h"
#include "platform/win32/CrtFiles.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kKeyword[] = "tollen-bulk-fabricator-gateway";
constexpr uint8_t kReplyMagic[4] = {0x1A, 0x5A, 0xF5, 0xA5};
constexpr char kVendorWord[6] = {'t', 'o', 'l', 'l', 'e', 'n'};
constexpr long kRecordOffset = 512;

MailboxRecord recordNamed(const char *name)
{
    MailboxRecord record{};
    std::memcpy(record.data(), name, std::strlen(name) + 1);
    return record;
}

} // namespace

MailboxRecord MakeKeywordRecord() { return recordNamed(kKeyword); }

MailboxRecord MakeSetTimeRecord(const std::tm &localTime)
{
    MailboxRecord record = recordNamed("SetTime");
    uint16_t year = static_cast<uint16_t>(localTime.tm_year + 1900 - 2000);
    record[8] = static_cast<uint8_t>(localTime.tm_hour);
    record[9] = static_cast<uint8_t>(localTime.tm_min);
    record[10] = static_cast<uint8_t>(localTime.tm_sec);
    record[12] = static_cast<uint8_t>(year & 0xFF);
    record[13] = static_cast<uint8_t>(year >> 8);
    record[14] = static_cast<uint8_t>(localTime.tm_mon + 1);
    record[15] = static_cast<uint8_t>(localTime.tm_mday);
    return record;
}

MailboxRecord MakeSetLangRecord(const wchar_t *osLanguage)
{
    MailboxRecord record = recordNamed("SetLang");
    switch (CaptionLanguageOf(osLanguage)) {
    case CaptionLanguage::Korean: record[8] = 5; break;
    case CaptionLanguage::Japanese: record[8] = 4; break;
    case CaptionLanguage::Chinese: record[8] = 1; break;
    case CaptionLanguage::English: record[8] = 2; break;
    }
    return record;
}

MailboxRecord MakeSerialRecord() { return recordNamed("Serial"); }

std::optional<MailboxReply> ParseMailboxReply(const uint8_t *sector)
{
    if (!sector || std::memcmp(sector, kReplyMagic, 4) != 0 || std::memcmp(sector + 4, kVendorWord, 6) != 0)
        return std::nullopt;
    MailboxReply reply;
    reply.serialNumber = uint32_t(sector[10]) | uint32_t(sector[11]) << 8 | uint32_t(sector[12]) << 16 |
                         uint32_t(sector[13]) << 24;
    std::memcpy(reply.firmwareDate, sector + 18, sizeof reply.firmwareDate);
    return reply;
}

bool LocateMailbox()
{
    FatFile file{};
    if (fatOpen(&file, u"0:/Linkscou/App/AppVer.txt", FatModeRead) != FatOk)
        return false;
    uint8_t head[32];
    uint32_t got = 0;
    fatRead(&file, head, sizeof head, &got);
    fatClose(&file);
    return true;
}

std::FILE *OpenControlFile(bool binary)
{
    if (!HasDevice())
        return nullptr;
    char path[32];
    std::snprintf(path, sizeof path, "%c:/Linkscou/App/AppVer.txt", theDevice().driveLetter);
    return win32::crtOpen(path, binary ? "rb+" : "r+");
}

bool WriteRecordAndClose(std::FILE *file, const MailboxRecord &record)
{
    if (!file)
        return false;
    bool written = std::fseek(file, kRecordOffset, SEEK_SET) == 0 &&
                   std::fwrite(record.data(), 1, record.size(), file) == record.size() && win32::crtCommit(file);
    return std::fclose(file) == 0 && written;
}

bool SendMailboxRecord(const MailboxRecord &record, bool binary)
{
    std::FILE *file = OpenControlFile(binary);
    return file && WriteRecordAndClose(file, record);
}

std::optional<MailboxReply> ReadMailboxReply()
{
    alignas(512) uint8_t sector[kMailboxRecordSize] = {};
    if (!rawVolumeRead(fatLastReadSector + 1, sector, 1))
        return std::nullopt;
    return ParseMailboxReply(sector);
}
