// Keeping text made of whitespace only from being dropped by the next load.

#pragma once

#include <pugixml.hpp>

// Turns every text under `root`, but for what `leftOut` (a child of `root`, or a
// null node) holds, that is made of spaces, tabs and line feeds only into a CDATA
// section with the same characters. The load drops such text as layout, but a
// character reference can put it in a document ("<t>&#32;</t>"); as a CDATA section
// it reads back the same on the next load.
// Returns false when memory ran out part-way.
bool keepWhitespaceText(pugi::xml_node root, pugi::xml_node leftOut = pugi::xml_node());
