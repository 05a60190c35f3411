// Small fixtures of the string and buffer tests: a file in the build tree that
// goes away with the test, and a temporary ANSI code page.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/platform/Psdk.h"

struct TempFile {
    std::string path;
    explicit TempFile(const std::string &name, const std::string &content = "")
        : path(std::string(ZD_BINARY_DIR) + "/strtest_" + std::to_string(getpid()) + "_" + name)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    std::string read() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void write(const std::string &data) const { std::ofstream(path, std::ios::binary) << data; }
};

// Restores the process's ANSI code page when the test ends.
struct AnsiCodePage {
    explicit AnsiCodePage(uint32_t cp) { PsdkWin32::setAnsiCodePage(cp); }
    ~AnsiCodePage() { PsdkWin32::setAnsiCodePage(0); }
    AnsiCodePage(const AnsiCodePage &) = delete;
    AnsiCodePage &operator=(const AnsiCodePage &) = delete;
};
