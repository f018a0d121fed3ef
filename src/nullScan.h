#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// The XML library ends a text where it meets a NUL character, so whatever follows
// one in the same text (or, for a NUL byte, in the whole file) would be lost by a
// rewrite. These functions find such NULs before anything is rewritten.

// True when `bytes`, the content of an XML file in `encoding`, holds a character
// reference that the library decodes to NUL ("&#0;", "&#x00;", or one whose value
// wraps round to 0 in 32 bits), or a NUL character followed by anything but NULs
// and whitespace.
bool hidesContentAfterNull(std::string_view bytes, pugi::xml_encoding encoding);

// The same for the file at `path`, read in pieces. True when it cannot be read.
bool fileHidesContentAfterNull(const std::string& path, pugi::xml_encoding encoding);
