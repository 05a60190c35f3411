/*
 * Runs a Python program from a script file, which leaves standard input free for the caller's
 * bytes.
 */
#include "tests/support/PythonPeer.h"

#include <fstream>

#include "tests/support/TempDir.h"

namespace zdtest {

CommandResult runPython(const std::string &program, std::string_view input, Stderr err)
{
    TempDir dir;
    const std::string script = dir.file("peer.py");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // Python opens it.
    std::ofstream(script, std::ios::binary) << program;
    return runCommand(std::string(ZD_PYTHON) + " " + shellQuote(script), input, err);
}

} // namespace zdtest
