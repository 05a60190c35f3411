#pragma once
// The device's control-file mailbox. A command is a 512-byte record written at
// offset 512 of App/AppVer.txt through the file system; the firmware answers in
// the same sector, which is read raw (past the system's cache). The sector is
// found through the FAT module: reading the file's first bytes leaves its first
// sector in fatLastReadSector, and the mailbox is the next one.
#include <array>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <optional>

inline constexpr uint32_t kMailboxRecordSize = 512;
using MailboxRecord = std::array<uint8_t, kMailboxRecordSize>;

MailboxRecord MakeKeywordRecord();
MailboxRecord MakeSetTimeRecord(const std::tm &localTime);
// Language code 5 Korean, 4 Japanese, 1 Chinese, 2 any other language.
MailboxRecord MakeSetLangRecord(const wchar_t *osLanguage);
MailboxRecord MakeSerialRecord();

struct MailboxReply {
    uint32_t serialNumber;
    uint8_t firmwareDate[6];
};

// A reply counts only when its magic and vendor word (bytes 0..9) match.
std::optional<MailboxReply> ParseMailboxReply(const uint8_t *sector);

// Reads the control file's first bytes through the FAT module (volume 0), so that
// fatLastReadSector holds its first sector; false when the FAT open failed.
bool LocateMailbox();
// Opens the control file of the device ("r+", or "rb+" for binary) for a record;
// null without a device or control file.
std::FILE *OpenControlFile(bool binary);
// Writes the record at offset 512 of an open control file, waits until it has
// reached the device, and closes the file; true when all of it was written.
bool WriteRecordAndClose(std::FILE *file, const MailboxRecord &record);
// OpenControlFile and WriteRecordAndClose; false when the command was not sent.
bool SendMailboxRecord(const MailboxRecord &record, bool binary);
// The mailbox sector read raw, when the read succeeded.
std::optional<MailboxReply> ReadMailboxReply();
