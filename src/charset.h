// The 8-bit character sets a stock file can be declared in, and conversion to and from UTF-8.

#pragma once

#include <optional>
#include <string>
#include <string_view>

// An 8-bit character set, as each platform's converter names it.
struct Charset {
    unsigned int codePage;  // the Windows code page
    const char* iconvName;  // the name glibc's iconv knows it by
};

// The character set that an XML declaration's `encoding` names, letter case
// ignored; nothing for a name the table does not hold (UTF-8 and the other Unicode
// forms among them: they are no 8-bit set).
std::optional<Charset> charsetNamed(std::string_view name);

// The character set of a Windows code page, as the table holds it; nothing for one
// it does not hold.
std::optional<Charset> charsetOfCodePage(unsigned int codePage);

// The Windows ANSI code page (GetACP()) as a character set; nothing on other
// platforms, which have none, and where ANSI is UTF-8 itself.
std::optional<Charset> ansiCharset();

// `bytes` in `from` converted to UTF-8; nothing when a byte is no character of it.
std::optional<std::string> convertToUtf8(std::string_view bytes, const Charset& from);

// The UTF-8 text `utf8` converted to `to`; nothing when it is not valid UTF-8 or a
// character has no exact form in `to` (no best fit, no substitute).
std::optional<std::string> convertFromUtf8(std::string_view utf8, const Charset& to);
