#pragma once
// The broken-down date parts object: plain integers and a UTC flag, with a text
// form for storage.
#include <cstdint>

#include "core/objects/ClsBase.h"

class XString;

class ClsDtObj : public ClsBase {
public:
    ClsDtObj() { m_classId = 7; }
    static ClsDtObj *createNewCls();

    bool toString(XString &out) override { return Serialize(out); }
    void resetContent() override {}

    int32_t get_Year() const { return m_year; }
    int32_t get_Month() const { return m_month; }
    int32_t get_Day() const { return m_day; }
    int32_t get_Hour() const { return m_hour; }
    int32_t get_Minute() const { return m_minute; }
    int32_t get_Second() const { return m_second; }
    bool get_Utc() const { return m_utc; }
    void put_Year(int32_t v) { m_year = v; }
    void put_Month(int32_t v) { m_month = v; }
    void put_Day(int32_t v) { m_day = v; }
    void put_Hour(int32_t v) { m_hour = v; }
    void put_Minute(int32_t v) { m_minute = v; }
    void put_Second(int32_t v) { m_second = v; }
    void put_Utc(bool v) { m_utc = v; }
    int32_t get_TmYear() const { return m_year - 1900; }
    void put_TmYear(int32_t v) { m_year = v + 1900; }
    int32_t get_TmMonth() const { return m_month - 1; }
    void put_TmMonth(int32_t v) { m_month = v + 1; }

    // Brings the fields into range first, then "Y M D h m s utc".
    bool Serialize(XString &out);
    bool Deserialize(XString &text);

private:
    int32_t m_month = 1;
    int32_t m_day = 1;
    int32_t m_year = 1900;
    int32_t m_hour = 0;
    int32_t m_minute = 0;
    int32_t m_second = 0;
    bool m_utc = false;
};
