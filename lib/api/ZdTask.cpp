#include "api/ZdTask.h"

#include <new>

ZdTask *ZdTask::createNew() { return new (std::nothrow) ZdTask(); }

ZdTaskU *ZdTaskU::createNew() { return new (std::nothrow) ZdTaskU(); }

ZdTaskW *ZdTaskW::createNew() { return new (std::nothrow) ZdTaskW(); }
