// The XML declaration of a stock file: which one a rewrite keeps, and which it would lose.

#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "byteScan.h"

// The XML declaration that a rewrite of the file made of `bytes` must keep, as the
// library writes a declaration node; empty when there is none to keep. One must be
// kept when the library takes the bytes as they are and the declaration names an
// encoding other than UTF-8: the loaded document never holds the declaration, and
// without it the bytes would no longer say which character set they are in. The
// declaration is looked for at the start, or after stray text before the first "<"
// of a file that has no byte-order mark (the library takes such a file byte for byte
// too, and drops that text).
std::string declarationToKeep(std::string_view bytes);

// The encoding that the file made of `bytes` is loaded in. The library tells a
// Latin-1 file by the declaration at its very start; after a line end, spaces or
// other stray text it would take the file byte for byte and drop the declaration,
// and each letter beyond ASCII would turn into bytes that are no UTF-8. Such a file
// is loaded as Latin-1, as it would be without the stray text, which the load
// drops anyway. Any other file is loaded in `encoding_auto`, the library's own
// detection.
pugi::xml_encoding loadingEncoding(std::string_view bytes);

// Whether the file made of `bytes`, which the library takes byte for byte, holds a
// declaration naming an encoding other than UTF-8 that a rewrite would not keep
// (one after other markup, one that would be read as Latin-1 once at the start, or
// one that holds more than ASCII, which no declaration may),
// so that its bytes would come back under a declaration that says UTF-8. `kept` is
// what declarationToKeep found, `scan` what scanStockBytes found.
bool losesDeclaredEncoding(std::string_view bytes, const std::string& kept, const ByteScan& scan);

// Whether the kept `declaration` names a character set that switches between sets
// with escape sequences (ISO-2022-JP, -KR, -CN, ...). They start with the control
// byte ESC, which the library writes back as a reference ("&#27;") that no reader
// accepts, so such a file cannot be rewritten.
bool namesEscapeSequenceEncoding(const std::string& declaration);
