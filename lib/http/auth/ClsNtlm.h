// NTLMSSP (MS-NLMP) negotiate, challenge and authenticate messages, for the
// client and the server side, with the hashes and challenge responses behind
// them. Messages travel as text in the object's binary-to-text encoding.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/SecureData.h"
#include "text/coding/ClsEncode.h"

class ClsNtlm : public ClsBase, public _clsEncode {
public:
    static constexpr uint32_t kDefaultFlags = 0x00088207; // A B C H M Q
    static constexpr uint32_t kFlagUnicode = 0x00000001;  // A
    static constexpr uint32_t kFlagOem = 0x00000002;      // B
    static constexpr uint32_t kFlagRequestTarget = 0x00000004; // C
    static constexpr uint32_t kFlagLmCopiesNt = 0x00000400;    // I
    static constexpr uint32_t kFlagOemDomain = 0x00001000;     // K
    static constexpr uint32_t kFlagOemWorkstation = 0x00002000; // L
    static constexpr uint32_t kFlagExtendedSecurity = 0x00080000; // Q
    static constexpr uint32_t kFlagVersion = 0x02000000;       // U

    ClsNtlm();
    ~ClsNtlm() override;
    // A new object holding one reference; null when memory runs out.
    static ClsNtlm *createClsNtlm();

    void resetContent() override;

    // --- Public methods: object lock, own log, "Success." or "Failed." ---
    bool GenType1(XString &out);
    bool GenType2(XString &type1, XString &out);
    bool GenType3(XString &type2, XString &out);
    bool LoadType3(XString &type3);
    bool ParseType1(XString &type1, XString &xml);
    bool ParseType2(XString &type2, XString &xml);
    bool ParseType3(XString &type3, XString &xml);
    bool CompareType3(XString &first, XString &second);
    // Sets or clears the flag of the text's first letter (A to X); true always.
    bool SetFlag(XString &letter, bool on);
    void ClearFlags();

    // --- Properties ---
    void get_UserName(XString &out);
    void put_UserName(XString &value);
    void get_Domain(XString &out);
    void put_Domain(XString &value);
    void get_Workstation(XString &out);
    void put_Workstation(XString &value);
    void get_TargetName(XString &out);
    void put_TargetName(XString &value);
    void get_NetBiosComputerName(XString &out);
    void put_NetBiosComputerName(XString &value);
    void get_NetBiosDomainName(XString &out);
    void put_NetBiosDomainName(XString &value);
    void get_DnsComputerName(XString &out);
    void put_DnsComputerName(XString &value);
    void get_DnsDomainName(XString &out);
    void put_DnsDomainName(XString &value);
    // The decrypted password, marked secure.
    void get_Password(XString &out);
    void put_Password(XString &value);
    int32_t get_NtlmVersion() const { return m_ntlmVersion; }
    // 2 stays 2; every other value becomes 1.
    void put_NtlmVersion(int32_t version) { m_ntlmVersion = version == 2 ? 2 : 1; }
    int32_t get_OemCodePage() const { return m_oemCodePage; }
    void put_OemCodePage(int32_t codePage) { m_oemCodePage = codePage; }
    // The letters of the set flags, in table order.
    void get_Flags(XString &out);
    void put_Flags(XString &letters);
    // The 8 bytes (or nothing) in the object's encoding.
    void get_ServerChallenge(XString &out);
    // Empty text: random challenges again; otherwise decoded and cut or zero-padded to 8 bytes.
    void put_ServerChallenge(XString &value);
    void get_ClientChallenge(XString &out);
    void put_ClientChallenge(XString &value);

    // --- Internal operations, also called by the HTTP engine and proxy client ---
    bool genType1(XString &out, LogBase &log);
    bool genType2(XString &type1, XString &out, LogBase &log);
    bool genType3(XString &type2, XString &out, LogBase &log);
    bool parseType1(XString &text, uint32_t &flags, XString &domain, XString &workstation, LogBase &log);
    bool parseType2(XString &text, uint32_t &flags, XString &targetName, XString &nbComputer, XString &nbDomain,
                    XString &dnsComputer, XString &dnsDomain, DataBuffer &serverChallenge, DataBuffer &targetInfo,
                    LogBase &log);
    bool parseType3(XString &text, DataBuffer &lmResponse, DataBuffer &ntResponse, XString &domain,
                    XString &userName, XString &workstation, uint32_t &flags, LogBase &log);
    bool loadType3(XString &text, LogBase &log);
    bool compareType3(XString &first, XString &second, LogBase &log);
    bool type1ToXml(XString &text, XString &xml, LogBase &log);
    bool type2ToXml(XString &text, XString &xml, LogBase &log);
    bool type3ToXml(XString &text, XString &xml, LogBase &log);

    // --- Field routines ---
    // Patches the descriptor at pos with the field's length and offset.
    static void setSecurityBuffer(DataBuffer &msg, uint32_t pos, uint32_t offset, uint32_t length);
    // Appends the text in UTF-16LE when the flags carry A, else in the OEM code page; the bytes appended.
    uint32_t appendStringField(XString &text, DataBuffer &msg, uint32_t flags);
    // False when the field's bytes do not lie inside the message.
    static bool getBufferField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, DataBuffer &out);
    static bool getAnsiField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, XString &out);
    static bool getUnicodeField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, XString &out);
    // Writes the AV pairs and patches their descriptor at pos.
    void appendTargetInfo(DataBuffer &msg, uint32_t pos);
    static void appendVersion(DataBuffer &out);
    static bool hasFlagLetter(char letter, uint32_t flags);
    static void setFlagLetter(char letter, bool on, uint32_t &flags);
    static void flagsToLetters(uint32_t flags, StringBuffer &out);

    // --- Hashes and challenge responses ---
    void computeNtHash(XString &password, DataBuffer &out, LogBase &log);
    void computeLmHash(XString &password, DataBuffer &out, LogBase &log);
    void desEncryptWith7ByteKey(const unsigned char *key7, const unsigned char *data8, DataBuffer &out, LogBase &log);
    bool computeDesl(const DataBuffer &key, const DataBuffer &challenge, DataBuffer &out, LogBase &log);
    bool computeNtlmV1Response(uint32_t type2Flags, XString &password, const DataBuffer &serverChallenge,
                               const DataBuffer &clientChallenge, DataBuffer &ntResponse, DataBuffer &lmResponse,
                               LogBase &log);
    void NTOWFv2(XString &password, XString &userName, XString &domain, DataBuffer &out, LogBase &log);
    bool computeNtlmV2Response(const DataBuffer &key, const DataBuffer &serverChallenge,
                               const DataBuffer &clientChallenge, const DataBuffer &timestamp,
                               const DataBuffer &targetInfo, DataBuffer &ntResponse, DataBuffer &lmResponse,
                               LogBase &log);
    // Now as a FILETIME in whole seconds, little-endian.
    static void getCurrentFileTime(DataBuffer &out);
    bool splitNtlmV2Response(const DataBuffer &ntResponse, DataBuffer &proof, DataBuffer &timestamp,
                             DataBuffer &clientChallenge, DataBuffer &targetInfo, LogBase &log);

private:
    bool decodeMessage(XString &text, DataBuffer &out, LogBase &log);
    bool encodeMessage(const DataBuffer &msg, XString &out, LogBase &log);
    bool pickChallenge(const DataBuffer &preset, DataBuffer &out, LogBase &log);
    void getChallenge(const DataBuffer &challenge, XString &out);
    void putChallenge(XString &value, DataBuffer &challenge);
    bool computeResponses(uint32_t type2Flags, XString &password, const DataBuffer &serverChallenge,
                          const DataBuffer &targetInfo, DataBuffer &ntResponse, DataBuffer &lmResponse, LogBase &log);
    void getText(XString &field, XString &out);
    void putText(XString &field, XString &value);

    DataBuffer m_passwordKey;
    int32_t m_ntlmVersion = 1;
    int32_t m_oemCodePage;
    uint32_t m_flags = kDefaultFlags;
    XString m_domain;
    XString m_workstation;
    XString m_targetName;
    XString m_netBiosComputerName;
    XString m_netBiosDomainName;
    XString m_dnsComputerName;
    XString m_dnsDomainName;
    DataBuffer m_serverChallenge;
    XString m_userName;
    zdSecureString m_password;
    DataBuffer m_clientChallenge;
};
