#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace avfaudiotest {

// A folder of the test's own below the temporary directory ("<prefix>-<process id>"),
// made at once and removed with all it holds at the end of the test.
struct ScratchFolder {
    explicit ScratchFolder(std::string_view prefix)
        : path(std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `text` as the whole of the file `name` in the folder; returns its path.
    std::filesystem::path write(std::string_view name, std::string_view text) const {
        const std::filesystem::path file = path / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::filesystem::path path;
};

} // namespace avfaudiotest
