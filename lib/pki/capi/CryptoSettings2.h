// The provider and key container the CryptoAPI message operations use; the
// other members are kept and copied for library users.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/strings/StringBuffer.h"

class CryptoSettings2 {
public:
    CryptoSettings2() = default;
    virtual ~CryptoSettings2() = default;

    void copyFrom(const CryptoSettings2 &o)
    {
        cspName.setString(o.cspName.getString());
        keyContainer.setString(o.keyContainer.getString());
        for (int i = 0; i < 4; ++i)
            m_ints1[i] = o.m_ints1[i];
        m_text1.setString(o.m_text1.getString());
        m_ints2[0] = o.m_ints2[0];
        m_ints2[1] = o.m_ints2[1];
        m_text2.setString(o.m_text2.getString());
    }
    bool isCryptoProGost() const { return std::strncmp(cspName.getString(), "Crypto-Pro GOST", 15) == 0; }

    StringBuffer cspName;
    StringBuffer keyContainer;

private:
    int32_t m_ints1[4] = {0, 0, 0, 0};
    StringBuffer m_text1;
    int32_t m_ints2[2] = {0, 0};
    StringBuffer m_text2;
};
