// Opening a file to read it: the stock file and the list.

#pragma once

#include <cstdio>

// Opens the file at `path` to read it in binary mode; nullptr on failure. On Windows
// a file that another program holds without sharing (a scanner just after the last
// run, an editor saving the list) is waited for, about a second, as the replace
// waits for it.
std::FILE* openForReading(const char* path);
