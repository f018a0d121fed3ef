// The safe replace of a file: its old content or its new one, whatever happens.

#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// Replaces the content of the file at `path` with what `writeContent` writes to the
// stream it is given, so that the file holds either its old or its new content at
// any moment, even if the process is killed. The content goes to a new temporary
// file beside the file, which is flushed to disk, closed and renamed over it; every
// step is checked. A symbolic link is followed: its target gets the new content. The
// file keeps its permission bits and access ACL and, as far as the user may keep it,
// its owner (on Windows its attributes, owner and access rules), where the file
// system stores them. A file that the user may not write is left alone. Temporary
// files of earlier runs beside the file that no run is writing (a power cut leaves
// them) are removed first.
// `writeContent` may be called a second time, to write the whole content again.
// Returns false, with the file unchanged and no temporary file left, on any failure.
bool replaceFileAtomically(const std::string& path,
                           const std::function<void(std::FILE*)>& writeContent);

// The bytes that the temporary files of earlier runs beside the file at `path` take
// and that replaceFileAtomically would remove first; 0 where it removes none. The room
// check counts them as free.
std::uintmax_t leftoverRoom(const std::string& path);
