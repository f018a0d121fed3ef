// The rule under which a stock file is not rewritten.

#pragma once

#include "stockLoad.h"

// Whether the rewrite of the stock file as `load` found it is refused, because it
// would change what the file says: it would lose what stood after a NUL, write a
// reference to no character (a surrogate, a value beyond U+10FFFF) as bytes that
// are no character or as another character, turn a reference to an entity that the
// document type declares into text ("&amp;eacute;"), write 8-bit bytes under a
// declaration that says UTF-8, or write the escape bytes of a character set that
// switches with them as references. The run then reports the file as unreadable and
// leaves it as it is.
bool refusesRewrite(const StockLoad& load);
