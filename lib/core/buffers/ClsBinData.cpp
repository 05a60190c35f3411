#include "core/buffers/ClsBinData.h"

#include <new>

ClsBinData *ClsBinData::createNewCls() { return new (std::nothrow) ClsBinData(); }
