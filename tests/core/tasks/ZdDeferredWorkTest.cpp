#include "core/tasks/ZdDeferredWork.h"

#include <gtest/gtest.h>

#include "core/log/LogBase.h"

namespace {

// An item that keeps the defaults and tells when it goes.
class PlainItem : public _zdDeferredWork {
public:
    explicit PlainItem(bool &gone) : m_gone(gone) {}
    ~PlainItem() override { m_gone = true; }

private:
    bool &m_gone;
};

TEST(ZdDeferredWork, DefaultsAnswerDoneAndNotCancelledAndDeleteThroughTheInterface)
{
    bool gone = false;
    _zdDeferredWork *item = new PlainItem(gone);
    LogNull log;
    int context = 0;
    EXPECT_TRUE(item->doWork(&context, log));
    EXPECT_TRUE(item->doWork(nullptr, log));
    EXPECT_FALSE(item->cancelWork(log));
    delete item;
    EXPECT_TRUE(gone);
}

} // namespace
