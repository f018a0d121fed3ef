// The tool's fixed paths and the shape of its temporary file name.

#pragma once

// The names the tool works with on disk: its two files, at fixed paths, and the
// shape of the temporary file that a rewrite makes beside the file it replaces. The
// end-to-end tests read the definitions below from this file, so that each is
// written once.

// The folder of both files. On Linux this is a relative path: a folder named "C:"
// in the working directory.
#define STOCK_TRIM_FOLDER "C:/Users/Administrator/Desktop/xml"
#define STOCK_TRIM_STOCK_NAME "stany_quelso.xml"
#define STOCK_TRIM_LIST_NAME "symbole.txt"

// A temporary name is the name of the file it replaces, this marker, and this many
// random lower-case hexadecimal digits.
#define STOCK_TRIM_TEMPORARY_MARKER ".tmp-"
#define STOCK_TRIM_TEMPORARY_DIGITS 12

// The stock file, and the list of the symbols to keep.
inline constexpr char stockFilePath[] = STOCK_TRIM_FOLDER "/" STOCK_TRIM_STOCK_NAME;
inline constexpr char symbolListPath[] = STOCK_TRIM_FOLDER "/" STOCK_TRIM_LIST_NAME;
