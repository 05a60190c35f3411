#pragma once
// Helpers of the contiguity check of font and icon files: the narrow text
// functions it names, and the copy of a file into a temporary one on the device.
#include <cstddef>
#include <forward_list>
#include <string>

// The part after the last "." (positions from the end down to 1 are searched);
// the whole text when there is none.
const char *FindExtension(const char *text);
// Writes the new extension's characters over those after the text's last "."
// (without a dot, from position 1 on). No terminator is written, as the caller's
// zeroed buffer ends the text; nothing is written past capacity.
void ReplaceExtension(char *text, size_t capacity, const char *newExtension);
// Replaces every occurrence of one character; the length of the text.
int ReplaceChar(char *text, char from, char to);

enum class CopyOutcome {
    Copied,         // the copy is complete, on the device, and as long as the source
    SourceMissing,  // the source cannot be opened
    TargetFailed,   // the temporary file cannot be made
    CopyFailed,     // reading or writing failed, or the sizes differ
};

// Copies a file in 1,024-byte chunks into a new (or truncated) file; both are
// Windows-form paths. A failed copy removes what it wrote.
CopyOutcome CopyToTemporary(const char *source, const char *temporary);

// Names from "LinearFiles.txt" in the working directory, newest first.
using LinearFileList = std::forward_list<std::string>;
