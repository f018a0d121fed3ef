// The bare floor's save: the library writes the file in place and nothing is
// flushed to disk.

#include "floor.h"
#include "stockFile.h"

bool saveFloorDocument(const pugi::xml_document& doc) {
    return doc.save_file(stockFilePath, "\t", pugi::format_default, pugi::encoding_auto);
}
