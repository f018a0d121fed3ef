// The save that each floor program of the benchmarks defines, and the walks that
// both of them can add to their loads.

#pragma once

#include <pugixml.hpp>

// Saves `doc` to the stock file with the tool's options, all but `leftOut`, a child
// of the document that is not written (a null node leaves nothing out); false on
// failure. Each floor program does it its own way.
bool saveFloorDocument(const pugi::xml_document& doc, pugi::xml_node leftOut);

// Writes what the library's save with the tool's options writes of `doc`, all but
// `leftOut` as above; with a null node it is that save itself.
void writeFloorDocument(pugi::xml_writer& writer, const pugi::xml_document& doc,
                        pugi::xml_node leftOut);

// The hash sets that the walks' selection can look the list's lines up in.
enum class FloorSet { unorderedSet, symbolSet };

// The run's sequence with the least that each of its steps must do: loads the stock
// file and copies every product's symbol into a list, reads the symbol list's
// lines, makes a set of them of kind `set` and looks every symbol up in it, loads
// the stock file again, reads every product's symbol again and moves those not on
// the list out, then saves what is left. False when a step fails.
bool runWalkFloor(FloorSet set);
