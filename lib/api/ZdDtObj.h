// The public date parts: a narrow wrapper over one ClsDtObj, year, month,
// day, hour, minute, second and a UTC flag as plain integers, with a text
// form. A new object holds 1900-01-01 00:00:00, not UTC. Without a live
// object the getters answer 0 or false and the setters do nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsDtObj;

class ZdDtObj : public ZdMultiByteBase {
public:
    ZdDtObj();
    ~ZdDtObj() override = default;

    static ZdDtObj *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsDtObj *impl);
    // Does nothing for date parts; kept for the frame.
    void resetContent();

    // Stored and read unchanged, without a range check.
    int get_Year();
    void put_Year(int v);
    int get_Month();
    void put_Month(int v);
    int get_Day();
    void put_Day(int v);
    int get_Hour();
    void put_Hour(int v);
    int get_Minute();
    void put_Minute(int v);
    int get_Second();
    void put_Second(int v);
    // The year minus 1900 and the month minus 1, as struct tm has them.
    int get_TmYear();
    void put_TmYear(int v);
    int get_TmMonth();
    void put_TmMonth(int v);
    bool get_Utc();
    void put_Utc(bool utc);

    // Brings the parts into range first, then "Y M D h m s utc".
    bool Serialize(ZdString &out);
    const char *serialize();
    // Takes the parts only when all seven numbers are read.
    void SetFromSerialized(const char *text);
};
