// The public task wrappers: a ClsTask that the application runs on the
// library's thread pool or on its own thread, waits for, polls, cancels and
// reads the result of. ZdTask takes char text in the wrapper's mode, ZdTaskU
// UTF-16 and ZdTaskW wide text.
#pragma once

#include "api/ZdMultiByteBase.h"
#include "api/ZdTaskWrapper.h"
#include "api/ZdUtf16Base.h"
#include "api/ZdWideCharBase.h"

class ZdTask : public _zdTaskWrapper<ZdMultiByteBase> {
public:
    // Null when memory runs out.
    static ZdTask *createNew();
};

class ZdTaskU : public _zdTaskWrapper<ZdUtf16Base> {
public:
    static ZdTaskU *createNew();
};

class ZdTaskW : public _zdTaskWrapper<ZdWideCharBase> {
public:
    static ZdTaskW *createNew();
};
