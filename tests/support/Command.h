#pragma once
// Running peer commands for the tests: through /bin/sh, with bytes on standard
// input, the output and the exit status back.
#include <stdexcept>
#include <string>
#include <string_view>

namespace zdtest {

struct CommandResult {
    int status = -1;  // the exit code; -1 when it could not start or was killed
    std::string out;
    bool ok() const { return status == 0; }
};

enum class Stderr { Keep, Merge, Drop };

// Runs the command with input on its standard input; standard error goes to
// the test's own unless merged into out or dropped.
CommandResult runCommand(const std::string &command, std::string_view input = {}, Stderr err = Stderr::Keep);

// A fixture step that failed: gtest reports it with the command and its output
// and stops the test at once.
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the command (standard error merged); throws CommandFailed unless it
// exits with 0. Returns its output.
std::string mustRun(const std::string &command, std::string_view input = {});

// The text as one shell word.
std::string shellQuote(std::string_view text);

} // namespace zdtest
