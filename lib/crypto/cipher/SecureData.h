// Secrets kept AES-256-encrypted in memory under a random key that the owning
// object holds beside them.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "crypto/CoreTypes.h"

class zdSecureData : public ZandrelObject {
public:
    zdSecureData();
    ~zdSecureData() override;

    // Stores the bytes under key (32 random bytes are made for an empty key).
    // An empty secret leaves the object empty.
    bool setSecData(DataBuffer &key, const unsigned char *bytes, uint32_t length, LogBase &log);
    bool setSecDataBuffer(DataBuffer &key, DataBuffer &plain);
    // Recovers the secret into out (cleared first); false for an empty key.
    bool getSecData(DataBuffer &key, DataBuffer &out, LogBase &log);
    bool isEmpty() const { return m_cipher.getSize() == 0; }
    void wipe() { m_cipher.secureClear(); }
    // Re-encrypts the source's secret under this object's key.
    void copySecData(DataBuffer &key, DataBuffer &sourceKey, zdSecureData &source);

private:
    DataBuffer m_cipher;
};

class zdSecureString : public ZandrelObject {
public:
    bool setSecString(DataBuffer &key, const char *text, LogBase &log);
    bool getSecStringBytes(DataBuffer &key, StringBuffer &out, LogBase &log);
    // The stored bytes read as UTF-8.
    bool getSecString(DataBuffer &key, XString &out, LogBase &log);
    bool isEmpty() const { return m_data.isEmpty(); }
    void wipe() { m_data.wipe(); }

private:
    zdSecureData m_data;
};
