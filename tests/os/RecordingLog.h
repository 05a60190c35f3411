#pragma once
// A log that keeps what it is told, so tests can look for the texts of failures.
#include "core/log/LogBase.h"

#include <string>
#include <vector>

class RecordingLog : public LogBase {
public:
    bool logError(const char *text) override
    {
        errors.emplace_back(text ? text : "");
        return true;
    }
    bool logInfo(const char *text) override
    {
        infos.emplace_back(text ? text : "");
        return true;
    }
    bool logData(const char *tag, const char *value) override
    {
        data.emplace_back(std::string(tag ? tag : "") + "=" + (value ? value : ""));
        return true;
    }
    bool enterContext(const char *name, bool) override
    {
        contexts.emplace_back(name ? name : "");
        return true;
    }
    bool leaveContext() override { return true; }
    bool clearLog() override
    {
        errors.clear();
        infos.clear();
        data.clear();
        contexts.clear();
        return true;
    }

    bool hasError(const std::string &text) const { return contains(errors, text); }
    bool hasInfo(const std::string &text) const { return contains(infos, text); }
    bool hasData(const std::string &tagEqualsValue) const { return contains(data, tagEqualsValue); }

    std::vector<std::string> errors, infos, data, contexts;

private:
    static bool contains(const std::vector<std::string> &v, const std::string &s)
    {
        for (const std::string &x : v)
            if (x == s)
                return true;
        return false;
    }
};
