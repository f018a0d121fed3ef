// Keeping the texts of a document as the next load will read them: text made of
// whitespace only, and texts that a dropped comment split.

#pragma once

#include <pugixml.hpp>
#include <vector>

#include "byteScan.h"

// Turns every text under `root`, but for what `leftOut` (a child of `root`, or a
// null node) holds, that is made of spaces, tabs and line feeds only into a CDATA
// section with the same characters. The load drops such text as layout, but a
// character reference can put it in a document ("<t>&#32;</t>"); as a CDATA section
// it reads back the same on the next load.
// Returns false when memory ran out part-way.
bool keepWhitespaceText(pugi::xml_node root, pugi::xml_node leftOut = pugi::xml_node());

// Puts an empty CDATA section between every two texts under `root` (but for what
// `leftOut` holds) that stand next to each other. The load makes two texts of one
// that a comment or processing instruction splits ("KW-1<!-- x -->05"), and drops
// what split it; written one after the other they would read as one text on the
// next load, and the element's first text, a product's symbol among them, would
// change. Every other reader takes the section for nothing and reads them joined,
// as it read them before.
// Returns false when memory ran out part-way.
bool keepTextsApart(pugi::xml_node root, pugi::xml_node leftOut = pugi::xml_node());

// The text nodes (texts and CDATA sections) of `doc` beside which `dropped` places
// whitespace, one for each entry, found by their count in document order before
// anything in the document moves. A text made of whitespace only (from references)
// among them becomes a CDATA section here, as keepWhitespaceText would make it, so
// that the node found stays the one that is written. Returns false when the
// document has fewer text nodes than the scan counted, or memory ran out.
bool findTextParts(pugi::xml_document& doc, const std::vector<DroppedWhitespace>& dropped,
                   std::vector<pugi::xml_node>& parts);

// Writes each of `dropped` beside its node of `parts` as text with an empty comment
// between it and every text node next to it ("x<!----> <!---->y"): the next load
// drops both, as this one dropped the whitespace, so it reads the same texts, and
// every other reader reads the whitespace where it stood. Run before keepTextsApart,
// which then finds the parts apart already.
// Returns false when memory ran out part-way.
bool keepDroppedWhitespace(const std::vector<pugi::xml_node>& parts,
                           const std::vector<DroppedWhitespace>& dropped);
