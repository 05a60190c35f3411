/*
 * Creates string builders on the heap, giving null when memory runs out.
 */
#include "core/strings/ClsStringBuilder.h"

#include <new>

ClsStringBuilder *ClsStringBuilder::createNewCls() { return new (std::nothrow) ClsStringBuilder(); }
