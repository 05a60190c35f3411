#include "api/ZdBinData.h"

#include <new>

#include "api/WrapperCalls.h"
#include "core/buffers/ClsBinData.h"

namespace {

// The object's bytes as the frame's members reach them.
int numBytes(ClsBinData &bd) { return static_cast<int>(bd.data().getSize()); }
bool appendBytes(ClsBinData &bd, DataBuffer &bytes) { return bd.data().appendDb(bytes); }

bool copyBytes(ClsBinData &bd, DataBuffer &out)
{
    out.clearData();
    return out.appendDb(bd.data());
}

void clearBytes(ClsBinData &bd) { bd.data().clearData(); }

} // namespace

ZdBinData::ZdBinData() { m_core.attach(ClsBinData::createNewCls()); }

ZdBinData *ZdBinData::createNew() { return new (std::nothrow) ZdBinData(); }

void ZdBinData::attachImpl(ClsBinData *impl) { m_core.attach(impl); }

void ZdBinData::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdBinData::get_NumBytes() { return getValue<&numBytes>(*this); }
bool ZdBinData::AppendBytes(ZdByteData &bytes) { return callFlag<&appendBytes>(*this, bytes); }
bool ZdBinData::GetBytes(ZdByteData &out) { return callFlag<&copyBytes>(*this, out); }
void ZdBinData::Clear() { callDone<&clearBytes>(*this); }
