// The lines the tool writes on the console.

#pragma once

// Each message is written here once, and only here: the code writes these
// constants, and the end-to-end tests read them from this file, as they read the
// paths from fixedNames.h. Every message ends with a line end and a flush, except
// the key prompt, which is ended only once the key is in.

// Standard output: the number of products to remove follows.
inline constexpr char toRemoveMessage[] = "Object to remove: ";
// Standard output: the run is over.
inline constexpr char endMessage[] = "END";
// Standard output: a read of the stock file failed, its rewrite was refused, or
// memory ran out before the rewrite began.
inline constexpr char readFailedMessage[] = "Cannot read xml file";
// Standard output: the new stock file could not be made or put in place.
inline constexpr char writeFailedMessage[] = "Cannot write xml file";
// Standard error: the path of the symbol list follows.
inline constexpr char listFailedMessage[] = "Cannot open the File : ";
// Standard output: the wait for a key where no command interpreter prints its own.
inline constexpr char keyPromptMessage[] = "Press any key to continue . . . ";
