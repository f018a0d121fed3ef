// The XML library's memory, kept from one document for the next.

#pragma once

// Has the XML library keep the memory of a released document for the documents
// loaded after it, instead of giving it back to the system; the next load of a
// file of the same size then takes no fresh page from the system. Call it once,
// before the first document is made; not for use from several threads at once.
void reuseDocumentMemory();
