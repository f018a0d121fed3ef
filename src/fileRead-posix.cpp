// Opening a file to read it, with the C library.

#include "fileRead.h"

std::FILE* openForReading(const char* path) {
    return std::fopen(path, "rb");
}
