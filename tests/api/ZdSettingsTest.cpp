#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/ZdSettings.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/tasks/ClsTask.h"
#include "core/tasks/ZdThreadPool.h"
#include "core/log/LogBase.h"
#include "http/cache/ClsCache.h"
#include "net/socket/DnsCache.h"
#include "tests/api/ApiPeer.h"
#include "tests/core/TaskTestSupport.h"

namespace {

// Runs one echo task on the pool through the public task wrapper.
bool runOneTaskOnThePool()
{
    TaskTarget *target = new TaskTarget();
    ClsTask *task = ClsTask::createNew();
    task->pushStringArg("x", true);
    task->setTaskFunction(target, echoTask);
    target->release();
    ZdTask wrapper;
    wrapper.attachTask(task);
    return wrapper.Run() && wrapper.Wait(10000) && std::string(wrapper.status()) == "completed";
}

} // namespace

TEST(ZdSettings, CodePageSettersChangeTheProcessPages)
{
    const int before = ZdSettings::getAnsiCodePage();
    EXPECT_EQ(ZdSettings::setAnsiCodePage(949), 949);
    EXPECT_EQ(ZdSettings::getAnsiCodePage(), 949);
    ZdString korean("\xED\x95\x9C\xEA\xB5\xAD", true);
    EXPECT_EQ(std::string(korean.getAnsi()), pyBytes("'\\ud55c\\uad6d'.encode('cp949')"));
    EXPECT_EQ(ZdSettings::setAnsiCodePage(932), 932);
    ZdString japanese("\xE6\x97\xA5\xE6\x9C\xAC", true);
    EXPECT_EQ(std::string(japanese.getAnsi()), pyBytes("'\\u65e5\\u672c'.encode('cp932')"));
    EXPECT_EQ(ZdSettings::setAnsiCodePage(0), 0);
    EXPECT_EQ(ZdSettings::getAnsiCodePage(), before);
    EXPECT_EQ(ZdSettings::setAnsiCodePage(-1), -1);
    EXPECT_EQ(ZdSettings::getAnsiCodePage(), before);

    const int oemBefore = ZdSettings::getOemCodePage();
    EXPECT_EQ(ZdSettings::setOemCodePage(850), 850);
    EXPECT_EQ(ZdSettings::getOemCodePage(), 850);
    ZdSettings::setOemCodePage(0);
    EXPECT_EQ(ZdSettings::getOemCodePage(), oemBefore);
    EXPECT_TRUE(ZdSettings::checkHeap());
}

// The clean-up ends the random source for good, so it runs in a child process.
TEST(ZdSettingsDeathTest, CleanupAfterTheLastObjectLeavesNoThreadRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ZdSettings::initializeMultithreaded();
            ZdSettings::initializeMultithreaded();
            const bool ran = runOneTaskOnThePool();
            LogNull log;
            const bool cachesUsed = DnsCache::isAvailable() && ClsCache::lockCacheFile("key", log) &&
                                    ClsCache::unlockCacheFile("key", log);
            const bool poolBefore = _zdThreadPool::poolExists();
            ZdSettings::cleanupMemory();
            const bool clean = _zdThreadPool::liveThreadCount() == 0 && !_zdThreadPool::poolExists();
            // The caches are gone for good: nothing is built again on use.
            const bool cachesFreed = !DnsCache::isAvailable() && !ClsCache::lockCacheFile("key", log);
            ZdSettings::cleanupMemory();
            std::exit(ran && poolBefore && clean && cachesUsed && cachesFreed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
