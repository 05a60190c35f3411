#pragma once
// Environment variables set (or, with nullopt, cleared) for one scope, and
// put back as they were at its end.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zdtest {

class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char *, std::optional<std::string>>> settings);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace zdtest
