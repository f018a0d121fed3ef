// The stock file's bytes, read whole into the XML library's memory.

#pragma once

#include <cstddef>
#include <memory>
#include <pugixml.hpp>

// Memory from the library's allocator, so that a document can take it over.
using LibraryBuffer = std::unique_ptr<char, pugi::deallocation_function>;

// `size` bytes from the library's allocator; null when memory ran out.
LibraryBuffer allocateBuffer(std::size_t size);

// Reads the whole stock file into `bytes` and its size into `size`, failing as the
// library's own file loading does. Only a regular file is read.
pugi::xml_parse_status readStockFile(LibraryBuffer& bytes, std::size_t& size);
