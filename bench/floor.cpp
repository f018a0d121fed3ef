// The least work a run of stock-trim can do: load the stock file twice, each time
// into a document of its own that is released before the next load, and save it
// once, with the library calls and options the tool uses. It selects and removes
// nothing, so the time and memory it takes are the floor the tool is measured
// against. It reads the same relative path as the tool and writes nothing else.
// How it saves is up to the program it is linked into: in place, or safely.
//
// For the ceilings of the benchmark, `--one-load` loads the file once and
// `--no-save` leaves the save out.

#include <cstring>

#include "documentMemory.h"
#include "floor.h"
#include "stockFile.h"

namespace {

bool hasOption(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool's own memory policy: the second document takes the memory the first
    // one gave back, as in the tool. A floor must not pay for what a run need not do.
    reuseDocumentMemory();
    if (!hasOption(argc, argv, "--one-load")) {
        pugi::xml_document doc;
        doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto);
    }
    pugi::xml_document doc;
    if (!doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto)) {
        return 1;
    }
    if (hasOption(argc, argv, "--no-save")) {
        return 0;
    }
    return saveStockFile(doc) ? 0 : 1;
}
