#include "fileRead.h"

std::FILE* openForReading(const char* path) {
    return std::fopen(path, "rb");
}
