// The least work a run of stock-trim can do: load the stock file twice, each time
// into a document of its own that is released before the next load, and save it
// once, with the library calls and options the tool uses. It selects and removes
// nothing, so the time and memory it takes are the floor the tool is measured
// against. It reads the same relative path as the tool and writes nothing else.
// How it saves is up to the program it is linked into: in place, or safely.
//
// For the ceilings of the benchmark, `--one-load` loads the file once and
// `--no-save` leaves the save out.
//
// For the floor of the run's own sequence, `--output FILE` saves another document:
// the one loaded from FILE, a file that holds a run's known output, after the
// stock file's loads. That floor is the count of such a program less the count of
// one that only loads FILE (`--no-stock --no-save --output FILE`): two loads of the
// stock file, and the save of the output that a run writes.
//
// For the walks floor, `--walks SET` makes the run's sequence with the least that its
// steps must do between the loads and the save (floorWalks.cpp), SET being the hash
// set of the list's lines: `unordered-set` (std::unordered_set) or `symbol-set` (the
// tool's own).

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

// The argument after `option`, or `fallback` where it is not given.
const char* optionValue(int argc, char** argv, const char* option, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0) {
            return argv[i + 1];
        }
    }
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool's own memory policy: the second document takes the memory the first
    // one gave back, as in the tool. A floor must not pay for what a run need not do.
    reuseDocumentMemory();
    const char* const walks = optionValue(argc, argv, "--walks", nullptr);
    if (walks != nullptr) {
        const bool symbolSet = std::strcmp(walks, "symbol-set") == 0;
        if (!symbolSet && std::strcmp(walks, "unordered-set") != 0) {
            return 2;  // no such set
        }
        return runWalkFloor(symbolSet ? FloorSet::symbolSet : FloorSet::unorderedSet) ? 0 : 1;
    }
    const char* const saved = optionValue(argc, argv, "--output", stockFilePath);
    const int stockLoads = hasOption(argc, argv, "--no-stock")   ? 0
                           : hasOption(argc, argv, "--one-load") ? 1
                                                                 : 2;
    // The stock file's loads before the last, each document released before the next.
    for (int load = saved == stockFilePath ? 1 : 0; load < stockLoads; ++load) {
        pugi::xml_document doc;
        if (!doc.load_file(stockFilePath, pugi::parse_default, pugi::encoding_auto)) {
            return 1;
        }
    }
    pugi::xml_document doc;
    if (!doc.load_file(saved, pugi::parse_default, pugi::encoding_auto)) {
        return 1;
    }
    if (hasOption(argc, argv, "--no-save")) {
        return 0;
    }
    return saveFloorDocument(doc, pugi::xml_node()) ? 0 : 1;
}
