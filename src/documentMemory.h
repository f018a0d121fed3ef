// The XML library's memory, kept from one document for the next.

#pragma once

#include <cstddef>

// Has the XML library keep the memory of a released document for the documents
// loaded after it, instead of giving it back to the system; the next load of a
// file of the same size then takes no fresh page from the system. Call it once,
// before the first document is made; not for use from several threads at once.
void reuseDocumentMemory();

// Asks the system to back the memory of `block`, `size` bytes, with huge pages where
// it allows that for the process: a large block then takes one page fault for
// every 2 MiB instead of every 4 KiB. A hint only, which changes no byte; call it
// before the block is first written.
void adviseHugePages(void* block, std::size_t size);
