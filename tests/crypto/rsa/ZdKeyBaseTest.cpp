#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "core/strings/StringPair.h"
#include "crypto/rsa/ZdKeyBase.h"

TEST(ZdKeyBase, KeyAttributesBlock)
{
    _zdKeyBase key;
    LogNull log;
    const char *pem = "Key Attributes\r\n"
                      "    localKeyID: 01 02 03\r\n"
                      "    no colon here\r\n"
                      "    friendlyName: a:b\r\n"
                      "subject=/CN=x\r\n"
                      "    after: ignored\r\n";
    ASSERT_TRUE(key.setKeyAttributes(pem, log));
    ASSERT_EQ(key.keyAttributes().getSize(), 2);
    auto *first = static_cast<StringPair *>(key.keyAttributes().elementAt(0));
    auto *second = static_cast<StringPair *>(key.keyAttributes().elementAt(1));
    EXPECT_STREQ(first->getKey(), "localKeyID");
    EXPECT_STREQ(first->getValue(), "01 02 03");
    EXPECT_STREQ(second->getKey(), "friendlyName");
    EXPECT_STREQ(second->getValue(), "a:b");
    EXPECT_TRUE(key.setKeyAttributes("KEY ATTRIBUTES\n-----BEGIN PRIVATE KEY-----\nx: y\n", log));
    EXPECT_EQ(key.keyAttributes().getSize(), 0);
    EXPECT_FALSE(key.setKeyAttributes("Bag Attributes\n    a: b\n", log));
}
