// The save that each floor program of the benchmarks defines.

#pragma once

#include <pugixml.hpp>

// Saves `doc` to the stock file with the tool's options; false on failure. Each
// floor program does it its own way.
bool saveFloorDocument(const pugi::xml_document& doc);
