// The other forms in which a list line can name a stock symbol.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "idList.h"

// How the stock file's symbols were read, which decides in what other form a list
// line can name one of them.
struct StockEncoding {
    // Its bytes beyond ASCII were taken as its own (a declaration of an 8-bit set
    // kept): a symbol is the file's own bytes, a character from a reference in it
    // UTF-8. Otherwise every symbol is UTF-8.
    bool ownBytes = false;
    // With `ownBytes`, the declared set, when the charset table holds it; otherwise
    // Latin-1 when the file was declared ISO-8859-1 or latin1 and converted from it.
    std::optional<Charset> charset;
};

// The encoding of a stock file read with `keptDeclaration` (empty when none is
// kept) and, when `convertedFromLatin1`, converted from Latin-1 to UTF-8.
StockEncoding stockEncodingOf(std::string_view keptDeclaration, bool convertedFromLatin1);

// The other forms in which `line` names a stock symbol, each once and none the line
// itself: the line without a leading U+FEFF and trailing carriage returns; and, for
// a line beyond ASCII, its characters in each encoding it may have been saved in
// (UTF-8, the stock file's set, ISO-8859-1, `ansi` if there is one) spelled as the
// stock file can hold them. None for an ASCII line without such noise.
std::vector<std::string> otherForms(std::string_view line, const StockEncoding& stock,
                                    const std::optional<Charset>& ansi);

// Appends to `neededIDs`, after its lines, the other forms of each of them, with
// this platform's ANSI character set; of them only those that could be one of
// `allIDs`, the stock file's symbols (forms that could not would change nothing).
void appendOtherForms(IDList& neededIDs, const StockEncoding& stock, const IDList& allIDs);
