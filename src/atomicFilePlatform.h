// The steps of the safe replace that both platforms share.

#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

// Pieces of the safe replace that the platforms share. Each platform file
// (atomicFile-posix.cpp, atomicFile-win32.cpp) defines replaceFileAtomically its own
// way from them; the benchmarks' durable floor borrows the flush.

// A name for a new file in the same folder as `target`, so that the final rename
// stays on one file system; the random part makes a clash with a file left by a
// killed run unlikely. The creation must still refuse a name that is taken. The
// name's shape is defined in fixedNames.h.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target);

// Whether the file name of `candidate` has the shape that temporaryNameBeside gives
// beside `target`: the target's file name, the marker and the random digits. Only
// the file names are compared, not the folders.
bool isTemporaryNameFor(const std::filesystem::path& candidate,
                        const std::filesystem::path& target);

// Tries `create` with new names beside `target` while the one it got is taken
// (errno EEXIST); returns its last result, with `name` the name it was given.
int createWithFreshName(const std::filesystem::path& target, std::filesystem::path& name,
                        const std::function<int(const std::filesystem::path&)>& create);

// Has `writeContent` write to `stream` and flushes the stream and the file to the
// disk; false if any byte may not have reached the disk. The stream stays open.
bool writeAndFlush(std::FILE* stream, const std::function<void(std::FILE*)>& writeContent);

// Flushes the stream's buffer and then the file's content to the disk.
bool flushToDisk(std::FILE* stream);
