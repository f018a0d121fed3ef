#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The steps of a safe file replace that each platform does its own way. Used by
// atomicFile.cpp only; atomicFile-posix.cpp and atomicFile-win32.cpp define them.

// Sets `target` to the full path of the file that `path` names, with every link
// followed, in a form the other steps take; false if there is no such file.
bool resolveTarget(const std::string& path, std::filesystem::path& target);

// Whether the user running the tool may write the file at `target`.
bool userMayWrite(const std::filesystem::path& target);

// Opens a file that did not exist before, for writing in binary mode, never through
// a link, with the owner and permissions of `target` as far as they can be kept;
// -1 on failure, with errno EEXIST when the name is taken.
int createExclusive(const std::filesystem::path& name, const std::filesystem::path& target);

// A binary output stream over the open descriptor `fd`; null on failure.
std::FILE* openStream(int fd);

// Flushes the stream's buffer and then the file's content to the disk.
bool flushToDisk(std::FILE* stream);

// Gives the written file `temporary` what else of `target` the platform keeps apart
// from its content and from what createExclusive gave it; best effort.
void copyAttributes(const std::filesystem::path& target, const std::filesystem::path& temporary);

// Renames `from` over the existing file `to` in one step.
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Closes a descriptor that never got a stream.
void closeDescriptor(int fd);

// Removes the file `name`, if it can.
void removeFile(const std::filesystem::path& name);

// Makes a rename inside `folder` durable, where the platform needs that done apart.
void syncFolder(const std::filesystem::path& folder);
