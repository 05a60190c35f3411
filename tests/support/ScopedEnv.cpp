/*
 * Records each variable's old state before changing it, and the destructor writes those states
 * back, clearing the ones that were not set.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace zdtest {

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char *, std::optional<std::string>>> settings)
{
    for (const auto &[name, value] : settings) {
        const char *old = std::getenv(name);
        // emplace keeps the first entry, so a name listed twice still returns to its value from
        // before the scope.
        m_saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

} // namespace zdtest
