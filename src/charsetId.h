// How each platform's converter names an 8-bit character set.

#pragma once

// An 8-bit character set, as each platform's converter names it.
struct Charset {
    unsigned int codePage;  // the Windows code page
    const char* iconvName;  // the name glibc's iconv knows it by
};
