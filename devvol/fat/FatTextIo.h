#pragma once
// Line input and character, string and formatted output on FAT files.
#include "devvol/fat/FatFile.h"

// Reads up to size - 1 bytes or through a line feed, dropping carriage returns;
// null when nothing was read.
char16_t *fatGetLine(char16_t *buffer, int size, FatFile *file);

// Output functions return the characters taken (a line feed counts twice: it is
// written as CR LF), or -1 when the file write failed.
int fatPutChar(char16_t character, FatFile *file);
int fatPutString(const char16_t *text, FatFile *file);
// %[0|-][width][l]type with types s (char16_t string), c, b, o, d, u, x, X; numbers are 32-bit.
int fatPrintf(FatFile *file, const char16_t *format, ...);
