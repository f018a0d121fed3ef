// Stock symbols and list lines compared as characters, whatever encoding each came
// in: a symbol's characters as every reader of the stock file sees them, and a list
// line's readings in each encoding it may have been saved in, all in Unicode's
// composed normal form (NFC), made by utf8proc.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "idList.h"
#include "stockLoad.h"

// Appends `utf8` in NFC to `out`; false, with `out` as it was, when it is not valid
// UTF-8.
bool appendNfc(std::string_view utf8, std::string& out);

// The characters of `symbol`, the one at `place` among the symbols read with `stock`,
// in NFC UTF-8: in an 8-bit stock file its own bytes read in the declared set and
// UTF-8 from references as it is, otherwise its UTF-8. Nothing when it has none (a
// byte that the set lacks, a set that the tool does not know).
std::optional<std::string> symbolCharacters(std::string_view symbol, std::size_t place,
                                            const StockEncoding& stock);

// The readings of `line` as characters, each once, in NFC, without leading U+FEFF
// and trailing carriage returns, none of them empty: UTF-8 where the line is valid
// UTF-8, the stock file's set, ISO-8859-1, and `ansi` and `oem` where there are
// (a double-byte code page converted a whole line at a time). None for an ASCII line
// that ends in no carriage return: it is its only reading.
std::vector<std::string> lineReadings(std::string_view line, const StockEncoding& stock,
                                      const std::optional<Charset>& ansi,
                                      const std::optional<Charset>& oem);

// Takes the mark off each symbol in `unneeded` (one for each of `allIDs`, read with
// `stock`) whose characters are a reading of one of `lines` (with this platform's
// ANSI and OEM code pages). The marks are those of the selection by bytes.
void keepListedCharacters(const IDList& lines, const IDList& allIDs, const StockEncoding& stock,
                          std::vector<bool>& unneeded);

// One mark for each of `allIDs`, read with `stock`: whether no line of `lines` names
// it, by its bytes or by its characters (with this platform's ANSI and OEM code
// pages). The spellings of the lines' readings as the symbols hold them may be
// appended to `lines`, which a run then no longer needs.
std::vector<bool> markUnlisted(const IDList& allIDs, IDList& lines, const StockEncoding& stock);
