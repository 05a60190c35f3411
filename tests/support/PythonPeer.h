#pragma once
// Python 3 as a peer: a program text run with bytes on its standard input.
#include <string>
#include <string_view>

#include "tests/support/Command.h"

namespace zdtest {

// Runs /usr/bin/python3 on the program; its standard output and exit status.
CommandResult runPython(const std::string &program, std::string_view input = {}, Stderr err = Stderr::Keep);

} // namespace zdtest
