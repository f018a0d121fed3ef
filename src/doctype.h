// The document type declaration of a stock file, taken out and written back.

#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "byteScan.h"

// The bytes of the document type declaration that `scan` found in `bytes`, the file's
// own (in code units of `encoding`, as scanStockBytes was given it); empty when there
// is none.
std::string doctypeBytes(std::string_view bytes, const ByteScan& scan, pugi::xml_encoding encoding);

// `bytes` in `encoding`, the encoding the library detected for the whole file, as
// the UTF-8 that the library writes for a file loaded in that encoding; a file taken
// byte for byte stays as it is. Lone UTF-16 surrogates are dropped, as the library
// drops them.
std::string asWrittenOut(std::string_view bytes, pugi::xml_encoding encoding);
