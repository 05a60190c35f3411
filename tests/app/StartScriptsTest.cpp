// The README's first command after its build: tools/start.sh runs the program
// as configured, or, with nothing configured, tools/demo.sh runs it against
// the test update server and a fusefat-mounted demo device and cleans up after
// it however it ends; without a display it runs on a virtual X server of its
// own (tools/xvfb.sh). Every run of a script has a bound, so a script that
// hangs fails its test.
#include "AppTestSupport.h"

#include "app/LinkscoutManager.h"
#include "app/DialogUtils.h"
#include "platform/registry/Registry.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using zdtest::runCommand;
using zdtest::shellQuote;
using zdtest::Stderr;

const std::string kStart = std::string(ZD_SOURCE_DIR) + "/tools/start.sh";

// A bare environment: no display settings, no server, no drives; TMPDIR and
// the registry store in the test's folder.
std::string bareEnv(const zdtest::TempDir &dir, const std::string &more = "")
{
    const std::string home = dir.path().string();
    return "env -i PATH=/usr/bin:/bin HOME=" + shellQuote(home) + " TMPDIR=" + shellQuote(home) +
           " ZANDREL_REGISTRY_DIR=" + shellQuote(home + "/registry") + " " + more + " ";
}

// Stands in for the program: says what it was given.
const std::string kShowSettings =
    " sh -c 'echo \"server=${LINKSCOUT_SERVER-unset} drives=${LINKSCOUT_DRIVES-unset} display=${DISPLAY-unset}\"'";

// The command, ended by SIGTERM (then SIGKILL) once it has run for the seconds.
std::string bounded(int seconds, const std::string &command)
{
    return "timeout -k 10 " + std::to_string(seconds) + " " + command;
}

// The names left in the test's folder (its TMPDIR), but for the given ones. The
// toolkit's runtime folder ("runtime-USER", made for want of XDG_RUNTIME_DIR)
// counts: the scripts give the program one of their own.
std::vector<std::string> leftovers(const zdtest::TempDir &dir, std::initializer_list<std::string> expected = {})
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            names.push_back(name);
    }
    return names;
}

// Bash for the tests that signal a script in the test's folder: running PID...
// is true while one of them has not ended (a zombie has, whose parent ended
// before it could reap it: init reaps it, here at leisure); await_end PID
// SECONDS waits for the script to end, at most SECONDS; mounts lists the mounts
// in the folder; left_behind GROUP NAME... says what the script of the group
// left: a process of its group or of the folder, a mount, a file but for the
// NAMEs; end_all GROUP ends by id what a hung script left (its group, the
// processes of the folder) and unmounts, so that the test fails, not hangs.
const std::string kSignalHelpers = R"sh(
running() {
  local p
  for p in "$@"; do
    case $(ps -o stat= -p "$p") in '' | Z*) ;; *) return 0 ;; esac
  done
  return 1
}
await_end() {
  local tries
  for ((tries = $2 * 10; tries > 0; tries--)); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
mounts() { awk -v d="$PWD/" 'index($5, d) == 1 { print $5 }' /proc/self/mountinfo; }
left_behind() {
  local group=$1 name kept=()
  shift
  for name; do kept+=(-e "$name"); done
  running $(pgrep -g "$group") && echo "a process of the script's group"
  pgrep -f -- "$PWD/" >/dev/null && echo "a process of the test's folder"
  [ -z "$(mounts)" ] || echo "a mount in the test's folder"
  ls -A | grep -vx "${kept[@]}" | sed 's/^/a file: /'
}
end_all() {
  kill -KILL -- -"$1" $(pgrep -f -- "$PWD/") 2>/dev/null
  sleep 1
  for m in $(mounts); do fusermount -u "$m"; done
}
)sh";

struct ConfiguredCase {
    const char *name;
    const char *environment;
    const char *programSees;
};

void PrintTo(const ConfiguredCase &c, std::ostream *os) { *os << c.name; }

class ConfiguredStart : public ::testing::TestWithParam<ConfiguredCase> {};

TEST_P(ConfiguredStart, RunsTheProgramAsItIs)
{
    const ConfiguredCase &c = GetParam();
    zdtest::TempDir dir;
    auto r = runCommand(
        bounded(60, bareEnv(dir, std::string("QT_QPA_PLATFORM=offscreen ") + c.environment) + kStart + kShowSettings),
        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::string(c.programSees) + " display=unset\n");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConfiguredStart,
    ::testing::Values(ConfiguredCase{"Server", "LINKSCOUT_SERVER=10.1.2.3:81", "server=10.1.2.3:81 drives=unset"},
                      ConfiguredCase{"EmptyServer", "LINKSCOUT_SERVER=", "server= drives=unset"},
                      ConfiguredCase{"Drives", "LINKSCOUT_DRIVES=E=/mnt/x:/tmp/x.img", "server=unset drives=E=/mnt/x:/tmp/x.img"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StartScript, AServerInTheProfileCountsAsConfigured)
{
    zdtest::TempDir dir;
    {
        apptest::ScopedEnv store{{"ZANDREL_REGISTRY_DIR", dir.path().string() + "/registry"}};
        std::string key = "Software\\" + WideToUtf8Static(kProfileRegistryKey) + "\\LinkscoutManager\\Settings";
        win32::HKEY settings = nullptr;
        ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, win32::KEY_WRITE,
                                         nullptr, &settings, nullptr),
                  0);
        const char server[] = "10.9.8.7";
        EXPECT_EQ(win32::RegSetValueExA(settings, "UpdateServer", 0, win32::REG_SZ,
                                        reinterpret_cast<const unsigned char *>(server), sizeof server),
                  0);
        win32::RegCloseKey(settings);
    }
    auto r = runCommand(bounded(60, bareEnv(dir, "QT_QPA_PLATFORM=offscreen") + kStart + kShowSettings), {},
                        Stderr::Merge);
    EXPECT_EQ(r.out, "server=unset drives=unset display=unset\n");
}

// The X server is one of its own, which the program reaches with its cookie,
// and it is gone with its folder once the program has ended.
TEST(StartScript, WithoutADisplayRunsOnAnXvfbOfItsOwnAndSaysSo)
{
    zdtest::TempDir dir;
    auto r = runCommand(bounded(120, bareEnv(dir, "LINKSCOUT_SERVER=10.1.2.3") + kStart +
                                         " sh -c 'echo server=$LINKSCOUT_SERVER; xdotool getdisplaygeometry'"),
                        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("tools/start.sh: no display (DISPLAY is not set): running LinkscoutManager on a virtual X "
                         "server (Xvfb, display :"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("server=10.1.2.3\n1280 1024\n"), std::string::npos) << r.out;
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

// The demo around a program that fetches what a download would: the server
// answers it, the device is mounted, and afterwards everything is gone again.
TEST(DemoScript, RunsTheProgramAgainstItsServerAndDeviceAndCleansUp)
{
    zdtest::TempDir dir;
    const std::string program = R"( bash -c 'set -e; host=${LINKSCOUT_SERVER}; mnt=${LINKSCOUT_DRIVES#E=}; mnt=${mnt%%:*}
curl -sf --data "{\"txcode\":\"TX0050\"}" http://$host/appsRequest2/getRegionList.php; echo
mkdir -p $mnt/Linkscou/DB/KOR
curl -sf -o $mnt/Linkscou/DB/KOR/KORGW1_L.002 http://$host/DBfiles/KOR/GW1/KORGW1_L.002
echo $host > '"$PWD"'/host; exit 3')";
    auto r = runCommand("cd " + shellQuote(dir.path().string()) + " && " +
                            bounded(120, bareEnv(dir, "QT_QPA_PLATFORM=offscreen") + kStart + program),
                        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 3) << r.out;  // the program's own
    for (const char *line : {"demo: nothing is configured, so LinkscoutManager runs against a demo: the update server on 127.0.0.1:",
                             R"({"countryList": [{"name": "Korea", "code": "KOR"}, {"name": "Japan", "code": "JPN"}]})",
                             "demo: update server stopped", "demo: device image unmounted",
                             "demo: fsck.fat -n finds the device image clean; the files on it:",
                             "  ::/Linkscou/DB/KOR/KORGW1_L.002"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    EXPECT_EQ(leftovers(dir, {"host"}), std::vector<std::string>{});
    // The server has stopped.
    auto host = runCommand("cat " + shellQuote(dir.file("host")));
    ASSERT_FALSE(host.out.empty());
    EXPECT_NE(runCommand("curl -s --max-time 5 http://" + host.out.substr(0, host.out.size() - 1) + "/").status, 0);
}

// Rounds of a race: the setting KNOB asks for more, or fewer, than the default.
int roundsOf(const char *knob, int byDefault)
{
    const char *asked = std::getenv(knob);
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? n : byDefault;
}

// The real program, ended from outside as a closed terminal ends it: SIGTERM to
// the script and the program together, once the program has asked for the
// countries. Round after round the script ends, with nothing left: no process,
// mount or folder, and no runtime folder of the toolkit's.
TEST(DemoScript, CleansUpWhenTheProgramIsEnded)
{
    zdtest::TempDir dir;
    // ZD_DEMO_SIGNAL_ROUNDS: the hang this guards against came in about one
    // round of eight.
    const int rounds = roundsOf("ZD_DEMO_SIGNAL_ROUNDS", 20);
    const std::string script = "cd " + shellQuote(dir.path().string()) + "\nrounds=" + std::to_string(rounds) +
                               kSignalHelpers + R"sh(
left() {
  left_behind "$1" out
  grep -F XDG_RUNTIME_DIR out
  for line in "demo: update server stopped" "demo: device image unmounted" \
              "demo: fsck.fat -n finds the device image clean"; do
    grep -qF "$line" out || echo "no \"$line\""
  done
}
for ((round = 1; round <= rounds; round++)); do
  )sh" + bareEnv(dir, "QT_QPA_PLATFORM=offscreen") + " setsid " + kStart + " " + shellQuote(ZD_PROGRAM) + R"sh( >out 2>&1 &
  group=$!
  for i in $(seq 600); do grep -qs TX0050 linkscout-demo.*/requests.log && break; sleep 0.1; done
  grep -qs TX0050 linkscout-demo.*/requests.log || echo "round $round: the program did not ask for the countries"
  kill -TERM -- -$group
  if ! await_end $group 120; then
    echo "round $round: the script did not end within 120 seconds of SIGTERM"
    cat out
    end_all $group
    break
  fi
  wait $group
  status=$?
  faults=$(left $group; [ $status = 143 ] || echo "exit status $status")
  if [ -n "$faults" ]; then
    echo "round $round: $faults"
    cat out
    end_all $group
    break
  fi
  rm -f out
done
echo "rounds: $((round - 1)) of $rounds"
)sh";
    auto r = runCommand(bounded(200 * rounds, "bash"), script, Stderr::Merge);
    EXPECT_EQ(r.out, "rounds: " + std::to_string(rounds) + " of " + std::to_string(rounds) + "\n");
    EXPECT_EQ(leftovers(dir, {"out"}), std::vector<std::string>{});
}

// Without a display the demo drives the real program through a whole update on
// its own and ends by itself.
TEST(DemoScript, WithoutADisplayDrivesAWholeUpdate)
{
    zdtest::TempDir dir;
    const std::string leaks = apptest::leakSuppressionSetting(dir.file("leaks.supp"));
    auto r = runCommand("cd " + shellQuote(dir.path().string()) + " && " +
                            bounded(600, bareEnv(dir, leaks) + kStart + " " + shellQuote(ZD_PROGRAM)),
                        {}, Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("XDG_RUNTIME_DIR"), std::string::npos) << r.out;
    size_t at = 0;
    for (const char *line : {"demo: nothing is configured and there is no display, so LinkscoutManager runs against a "
                             "demo on a virtual X server (Xvfb, display :",
                             "demo: choosing the first country (Korea)\n", "demo: pressing Download\n",
                             "demo: the program says: Downloaded 2 files.\n", "demo: closing the program\n",
                             "demo: fsck.fat -n finds the device image clean; the files on it:\n",
                             "  ::/Linkscou/DB/Wld_List.005\n", "  ::/Linkscou/DB/KOR/KORGW1_L.002\n",
                             "  ::/Linkscou/DB/KOR/KORGW1_V.002\n"}) {
        size_t found = r.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in order in\n" << r.out;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(leftovers(dir, {"leaks.supp"}), std::vector<std::string>{});
}

struct InterruptCase {
    const char *name;
    const char *environment;
    const char *started;  // what the script says once the X server and the program run
};

void PrintTo(const InterruptCase &c, std::ostream *os) { *os << c.name; }

class InterruptedWithoutADisplay : public ::testing::TestWithParam<InterruptCase> {};

// Ctrl+C while a program runs on the script's own X server: everything the
// script started ends, its folders go, and the exit code says how it ended.
TEST_P(InterruptedWithoutADisplay, LeavesNothingBehind)
{
    const InterruptCase &c = GetParam();
    zdtest::TempDir dir;
    // With job control the script runs as a terminal's foreground job does: in a
    // process group of its own, with Ctrl+C's signal not ignored.
    const std::string script = "set -m\ncd " + shellQuote(dir.path().string()) + kSignalHelpers +
                               bareEnv(dir, c.environment) + kStart +
                               R"( sh -c 'echo $$ > "$TMPDIR/program.pid"; exec sleep 300' >out 2>&1 &
group=$!
for i in $(seq 600); do grep -Fqs ')" + c.started + R"sh(' out && [ -s program.pid ] && break; sleep 0.1; done
kill -INT -- -$group
await_end $group 120 || { echo "the script did not end within 120 seconds of SIGINT"; end_all $group; }
wait $group
echo "status=$?"
running "$(cat program.pid)" && echo "the program is left running"
pgrep -f -- "$PWD/" >/dev/null && echo "a process of the test's folder is left running"
cat out
)sh";
    auto r = runCommand(bounded(300, "bash"), script, Stderr::Merge);
    EXPECT_EQ(r.out.rfind("status=130\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("left running"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.started), std::string::npos) << r.out;
    EXPECT_EQ(leftovers(dir, {"out", "program.pid"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Starts, InterruptedWithoutADisplay,
    ::testing::Values(InterruptCase{"Demo", "", "runs against a demo on a virtual X server (Xvfb, display :"},
                      InterruptCase{"ConfiguredServer", "LINKSCOUT_SERVER=10.1.2.3",
                                    "running LinkscoutManager on a virtual X server (Xvfb, display :"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SignalCase {
    const char *name;
    bool demo;  // else a configured server without a display: the start script's own clean-up
    // With a tool, the signal comes to the script's whole group as soon as the
    // tool has run (one of the script's first steps). Without one, the test
    // signals the script once the program runs, and the program, stopped by the
    // clean-up, signals the group again with the second.
    const char *signalAfter;
    const char *first;
    const char *second;
    int status;
};

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.name; }

class Signalled : public ::testing::TestWithParam<SignalCase> {};

// A signal that comes before the script is under way, or again while it cleans
// up (a second Ctrl+C, a terminal closed meanwhile), ends it no sooner than the
// clean-up does: no process, mount or folder is left, and the exit code is the
// first signal's (SIGHUP's as SIGTERM's).
TEST_P(Signalled, LeavesNothingBehind)
{
    const SignalCase &c = GetParam();
    zdtest::TempDir dir;
    const std::string tool = c.signalAfter ? c.signalAfter : "";
    const std::string again = c.second ? std::string("kill -s ") + c.second + " 0; " : "";
    const std::string program = R"( bash -c 'trap "kill \$!; )" + again +
                                R"(exit 0" TERM; : >"$TMPDIR/ready"; sleep 300 & wait')";
    const std::string script = "set -m\ncd " + shellQuote(dir.path().string()) + "\ntool=" + tool + "\nsignal=" +
                               c.first + kSignalHelpers + R"sh(
mkdir fake
if [ -n "$tool" ]; then
  printf '#!/bin/sh\n"%s" "$@" && kill -s %s 0\n' "$(PATH=/usr/bin:/bin:/usr/sbin:/sbin command -v "$tool")" \
    "$signal" >"fake/$tool"
  chmod +x "fake/$tool"
fi
)sh" + bareEnv(dir, std::string("PATH=$PWD/fake:/usr/bin:/bin ") +
                                           (c.demo ? "QT_QPA_PLATFORM=offscreen" : "LINKSCOUT_SERVER=10.1.2.3")) +
                               kStart + program + R"sh( >out 2>&1 &
job=$!
if [ -z "$tool" ]; then
  for i in $(seq 300); do [ -e ready ] && break; sleep 0.1; done
  [ -e ready ] || echo "the program did not start"
  kill -s "$signal" $job
fi
await_end $job 60 || { echo "the script did not end within 60 seconds"; end_all $job; }
wait $job 2>/dev/null
echo "status=$?"
faults=$(left_behind $job out fake ready)
[ -z "$faults" ] || { echo "$faults"; end_all $job; }
cat out
)sh";
    auto r = runCommand(bounded(120, "bash"), script, Stderr::Merge);
    // Job control may report the job's end before the status.
    EXPECT_NE(("\n" + r.out).find("\nstatus=" + std::to_string(c.status) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\na "), std::string::npos) << r.out;
    if (c.demo && !c.signalAfter) {
        for (const char *line : {"demo: update server stopped", "demo: device image unmounted",
                                 "demo: fsck.fat -n finds the device image clean"})
            EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    }
    EXPECT_EQ(leftovers(dir, {"out", "fake", "ready"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Signalled,
    ::testing::Values(
        SignalCase{"DemoCtrlCTwice", true, nullptr, "INT", "INT", 130},
        SignalCase{"DemoTerminalClosedWhileItEnds", true, nullptr, "TERM", "HUP", 143},
        SignalCase{"DemoHangUpThenTerm", true, nullptr, "HUP", "TERM", 143},
        SignalCase{"StartCtrlCThenTerm", false, nullptr, "INT", "TERM", 130},
        SignalCase{"StartHangUpThenCtrlC", false, nullptr, "HUP", "INT", 143},
        SignalCase{"DemoAtItsFolder", true, "mkdir", "INT", nullptr, 130},
        SignalCase{"DemoAtItsImage", true, "mkfs.fat", "TERM", nullptr, 143},
        SignalCase{"StartAtItsFolder", false, "mkdir", "HUP", nullptr, 143}),
    [](const auto &info) { return std::string(info.param.name); });

struct FolderSignalCase {
    const char *name;
    const char *environment;  // offscreen, so that the script's folder is its first step
    const char *folder;       // the start of its name
    const char *signal;
    int status;
};

void PrintTo(const FolderSignalCase &c, std::ostream *os) { *os << c.name; }

class SignalledAsItsFolderAppears : public ::testing::TestWithParam<FolderSignalCase> {};

// The signal a Ctrl+C typed as the script starts sends to its group, landing
// the moment the real mkdir has made the script's folder: round after round the
// script ends with the signal's status and leaves nothing, and never hangs. Bash
// drops a SIGINT that comes as a command ends normally (and, far more rarely,
// a SIGTERM there) and goes on; the next one still ends it.
TEST_P(SignalledAsItsFolderAppears, EndsAndLeavesNothing)
{
    const FolderSignalCase &c = GetParam();
    zdtest::TempDir dir;
    // ZD_FOLDER_SIGNAL_ROUNDS: the hang came in about one round of twenty.
    const int rounds = roundsOf("ZD_FOLDER_SIGNAL_ROUNDS", 40);
    const std::string script = "set -m\ncd " + shellQuote(dir.path().string()) + "\nrounds=" +
                               std::to_string(rounds) + " folder=" + c.folder + " signal=" + c.signal +
                               " status=" + std::to_string(c.status) + kSignalHelpers + R"sh(
shopt -s nullglob
for ((round = 1; round <= rounds; round++)); do
  )sh" + bareEnv(dir, c.environment) + kStart + R"sh( sleep 300 >out 2>&1 &
  group=$!
  for ((tries = 200000; tries > 0; tries--)); do
    made=($folder.*/)
    ((${#made[@]} == 0)) || break
  done
  kill -s $signal -- -$group
  ((${#made[@]})) || echo "round $round: no folder appeared"
  for ((sent = 1; sent < 4; sent++)); do
    await_end $group 3 && break
    kill -s $signal -- -$group
  done
  if ! await_end $group 30; then
    echo "round $round: the script did not end within 30 seconds of its last $signal"
    ps -o pid,stat,pcpu,args $(pgrep -g $group)
    end_all $group
    break
  fi
  wait $group
  ended=$?
  faults=$(left_behind $group out; [ $ended = $status ] || echo "exit status $ended")
  if [ -n "$faults" ]; then
    echo "round $round: $faults"
    pgrep -a -g $group
    cat out
    end_all $group
    break
  fi
  rm -f out
done
echo "rounds: $((round - 1)) of $rounds"
)sh";
    auto r = runCommand(bounded(60 * rounds, "bash"), script, Stderr::Merge);
    EXPECT_EQ(r.out, "rounds: " + std::to_string(rounds) + " of " + std::to_string(rounds) + "\n");
    EXPECT_EQ(leftovers(dir, {"out"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SignalledAsItsFolderAppears,
    ::testing::Values(FolderSignalCase{"DemoCtrlC", "QT_QPA_PLATFORM=offscreen", "linkscout-demo", "INT", 130},
                      FolderSignalCase{"DemoTerm", "QT_QPA_PLATFORM=offscreen", "linkscout-demo", "TERM", 143},
                      FolderSignalCase{"StartCtrlC", "QT_QPA_PLATFORM=offscreen LINKSCOUT_SERVER=10.1.2.3",
                                       "linkscout-start", "INT", 130},
                      FolderSignalCase{"StartHangUp", "QT_QPA_PLATFORM=offscreen LINKSCOUT_SERVER=10.1.2.3",
                                       "linkscout-start", "HUP", 143}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
