// The log's JSON object: made on the first request, the same object after
// that, released with the log.
#include <gtest/gtest.h>

#include "core/log/ZdLogger.h"
#include "JsonTestSupport.h"

TEST(JsonLogObject, MadeOnceAndReleasedWithTheLog)
{
    _zdLogger *log = new _zdLogger();
    ClsJsonObject *json = log->getJson();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(log->getJson(), json);
    EXPECT_EQ(json->refCount(), 1);
    EXPECT_TRUE(json->updateString("cert.subject", "CN=x", *log));
    EXPECT_EQ(emit(*json), R"({"cert":{"subject":"CN=x"}})");
    delete log;
}

TEST(JsonLogObject, ThroughTheImplementationBase)
{
    JsonObj owner;
    ClsJsonObject *json = owner->getLogJson();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(owner->getLogJson(), json);
    EXPECT_NE(json, owner.get());
}
