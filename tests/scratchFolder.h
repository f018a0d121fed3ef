#pragma once

#include <filesystem>
#include <random>
#include <string>

// A new, empty folder in the system's temporary folder, named `prefix` and a random
// number, so that two runs of the tests at once never share one.
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
    static std::mt19937_64 random(std::random_device{}());
    for (;;) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(folder)) {
            return folder;
        }
    }
}
