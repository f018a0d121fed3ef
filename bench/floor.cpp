// The least work a run of stock-trim can do: load the stock file twice, each time
// into a document of its own that is released before the next load, and save it
// once, with the library calls and options the tool uses. It selects and removes
// nothing, so the time and memory it takes are the floor the tool is measured
// against. It reads the same relative path as the tool and writes nothing else.
// How it saves is up to the program it is linked into: in place, or safely.

#include <cstdlib>  // with glibc, this defines __GLIBC__ for the test below
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "floor.h"

const char stockFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml";

int main() {
#if defined(__GLIBC__)
    // The C library hands the first document's memory back to the system when it
    // is released, and the second load then takes every page of it afresh: about
    // 54,000 more page faults at 200,000 products than the tool takes, which reuses
    // that memory. A floor must not pay for what a run need not do; -1 turns the
    // handing back off at every size.
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
    {
        pugi::xml_document doc;
        doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto);
    }
    pugi::xml_document doc;
    if (!doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto)) {
        return 1;
    }
    return saveStockFile(doc) ? 0 : 1;
}
