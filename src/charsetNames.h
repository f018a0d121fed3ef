// Every name that an XML declaration may give each 8-bit character set the tool knows.

#pragma once

#include <optional>
#include <string_view>

#include "charsetId.h"

// The set that `name` names: every name and alias that IANA's character-sets
// registry gives it, and a few other names that exporters write (cp1250, iso8859-2,
// latin9, ...), ASCII letter case ignored. Nothing for any other name, UTF-8 and the
// other Unicode forms among them: they are no 8-bit set.
std::optional<Charset> charsetOfName(std::string_view name);

// The set of Windows code page `codePage`, when the table holds it.
std::optional<Charset> charsetOfKnownCodePage(unsigned int codePage);
