#include "api/ZdStringBuilder.h"

#include <new>

#include "api/WrapperCalls.h"
#include "core/strings/ClsStringBuilder.h"

namespace {

// The builder's text as the frame's members reach it.
int textLength(ClsStringBuilder &sb) { return static_cast<int>(sb.text().getNumChars()); }
bool appendText(ClsStringBuilder &sb, XString &text) { return sb.text().appendX(text); }

bool copyText(ClsStringBuilder &sb, XString &out)
{
    out.clear();
    return out.appendX(sb.text());
}

void clearText(ClsStringBuilder &sb) { sb.text().clear(); }

} // namespace

ZdStringBuilder::ZdStringBuilder() { m_core.attach(ClsStringBuilder::createNewCls()); }

ZdStringBuilder *ZdStringBuilder::createNew() { return new (std::nothrow) ZdStringBuilder(); }

void ZdStringBuilder::attachImpl(ClsStringBuilder *impl) { m_core.attach(impl); }

void ZdStringBuilder::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdStringBuilder::get_Length() { return getValue<&textLength>(*this); }
bool ZdStringBuilder::Append(const char *text) { return callFlag<&appendText>(*this, text); }
bool ZdStringBuilder::GetAsString(ZdString &out) { return callText<&copyText>(*this, out); }
const char *ZdStringBuilder::getAsString() { return textRing<&copyText>(*this); }
void ZdStringBuilder::Clear() { callDone<&clearText>(*this); }
