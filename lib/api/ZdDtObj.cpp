#include "api/ZdDtObj.h"

#include <new>

#include "api/WrapperCalls.h"
#include "os/time/ClsDtObj.h"

using Parts = ClsDtObj;

ZdDtObj::ZdDtObj() { m_core.attach(Parts::createNewCls()); }

ZdDtObj *ZdDtObj::createNew() { return new (std::nothrow) ZdDtObj(); }

void ZdDtObj::attachImpl(ClsDtObj *impl) { m_core.attach(impl); }

void ZdDtObj::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdDtObj::get_Year() { return getValue<&Parts::get_Year>(*this); }
void ZdDtObj::put_Year(int v) { putValue<&Parts::put_Year>(*this, v); }
int ZdDtObj::get_Month() { return getValue<&Parts::get_Month>(*this); }
void ZdDtObj::put_Month(int v) { putValue<&Parts::put_Month>(*this, v); }
int ZdDtObj::get_Day() { return getValue<&Parts::get_Day>(*this); }
void ZdDtObj::put_Day(int v) { putValue<&Parts::put_Day>(*this, v); }
int ZdDtObj::get_Hour() { return getValue<&Parts::get_Hour>(*this); }
void ZdDtObj::put_Hour(int v) { putValue<&Parts::put_Hour>(*this, v); }
int ZdDtObj::get_Minute() { return getValue<&Parts::get_Minute>(*this); }
void ZdDtObj::put_Minute(int v) { putValue<&Parts::put_Minute>(*this, v); }
int ZdDtObj::get_Second() { return getValue<&Parts::get_Second>(*this); }
void ZdDtObj::put_Second(int v) { putValue<&Parts::put_Second>(*this, v); }
int ZdDtObj::get_TmYear() { return getValue<&Parts::get_TmYear>(*this); }
void ZdDtObj::put_TmYear(int v) { putValue<&Parts::put_TmYear>(*this, v); }
int ZdDtObj::get_TmMonth() { return getValue<&Parts::get_TmMonth>(*this); }
void ZdDtObj::put_TmMonth(int v) { putValue<&Parts::put_TmMonth>(*this, v); }
bool ZdDtObj::get_Utc() { return getValue<&Parts::get_Utc>(*this); }
void ZdDtObj::put_Utc(bool utc) { putValue<&Parts::put_Utc>(*this, utc); }

bool ZdDtObj::Serialize(ZdString &out) { return callText<&Parts::Serialize>(*this, out); }
const char *ZdDtObj::serialize() { return textRing<&Parts::Serialize>(*this); }
void ZdDtObj::SetFromSerialized(const char *text) { callDone<&Parts::Deserialize>(*this, text); }
