// The child-server fixtures stop on SIGTERM at any moment of their wait: the
// signal is only recorded, and the fixture's own flow stops apache, waits for
// it and removes its folder. A handler that did so itself could wait for ever
// on the lock of the wait it interrupted, and the folder stayed behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/http/auth/AuthTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using authtest::BackgroundFixture;
using authtest::haveProgram;

// The fixture's folders (zdapache...) still in dir.
std::string apacheFoldersIn(const zdtest::TempDir &dir)
{
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        if (const std::string name = entry.path().filename().string(); name.rfind("zdapache", 0) == 0)
            names += name + " ";
    return names;
}

TEST(FixtureStop, ApacheFixtureEndsOnSigtermAndLeavesNothing)
{
    ASSERT_TRUE(haveProgram("apache2")) << "peer missing: install apache2";
    zdtest::TempDir scratch;
    const zdtest::ScopedEnv tmp({{"TMPDIR", scratch.path().string()}});
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        BackgroundFixture apache;
        ASSERT_TRUE(apache.start("digest_peer.py", "apache", {"user", "secret", "zd realm", "auth"}));
        // At once, while the fixture waits on apache: exit code 0 within the bound.
        ASSERT_EQ(apache.stop(5), 0);
        ASSERT_EQ(apacheFoldersIn(scratch), "");
    }
}

} // namespace
