// Python as the peer of the public wrappers' tests: the bytes a Python
// expression gives, and the process code page a test runs under.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/platform/Psdk.h"
#include "tests/core/PeerOutput.h"

// The bytes of a Python expression that yields bytes (codecs, base64,
// binascii and hashlib are imported).
inline std::string pyBytes(const std::string &expr)
{
    const std::string script = "import sys, codecs, base64, binascii, hashlib, urllib.parse\n"
                               "sys.stdout.write((" + expr + ").hex())\n";
    std::string quoted;
    for (char c : script)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) + " -c '" + quoted + "' 2>&1");
    EXPECT_EQ(r.status, 0) << "python3 peer failed (" ZD_PYTHON " missing?) for " << expr << ": " << r.out;
    return fromHex(r.out);
}

// Sets the process ANSI code page for one test and puts the default back.
class AnsiCodePage {
public:
    explicit AnsiCodePage(uint32_t cp) { PsdkWin32::setAnsiCodePage(cp); }
    ~AnsiCodePage() { PsdkWin32::setAnsiCodePage(0); }
    AnsiCodePage(const AnsiCodePage &) = delete;
    AnsiCodePage &operator=(const AnsiCodePage &) = delete;
};
