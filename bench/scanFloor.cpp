// The byte scan alone: the tool's read of the stock file and its one pass over the
// bytes. `--no-scan` only reads the file, so that the scan's own count is the
// difference of the two.

#include <cstring>
#include <string_view>

#include "byteScan.h"
#include "codeUnits.h"
#include "documentMemory.h"
#include "stockBytes.h"

int main(int argc, char** argv) {
    // The tool's allocator, so that the buffer is placed as in the tool.
    reuseDocumentMemory();
    LibraryBuffer bytes(nullptr, pugi::get_memory_deallocation_function());
    std::size_t size = 0;
    if (readStockFile(bytes, size) != pugi::status_ok) {
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--no-scan") == 0) {
        return 0;
    }
    const std::string_view view(bytes.get(), size);
    // The exit status says what the scan found, so that it cannot be left out.
    return scanStockBytes(view, codeUnitEncoding(view)).hidesContentAfterNul ? 3 : 0;
}
