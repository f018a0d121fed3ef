#pragma once

#include <pugixml.hpp>
#include <string_view>

// Whether `bytes`, a file that the XML library reads in `encoding`, holds a code unit
// that the library's conversion to UTF-8 would drop or could not write as a
// character: in UTF-16 a surrogate without its other half, in UTF-32 a surrogate or
// a value beyond U+10FFFF. Always false for an encoding of 8-bit code units, whose
// bytes go through as they are.
bool losesUnitsInUtf8(std::string_view bytes, pugi::xml_encoding encoding);
