#pragma once

#include <filesystem>
#include <vector>

// What one SFZ load did: whether the instrument file could be read, the sample files loaded and those that
// could not be, in file order. A load that read no file or loaded no sample left the sampler as it was.
struct VLSFZLoadResult {
    bool fileRead = false;
    std::vector<std::filesystem::path> loaded;
    std::vector<std::filesystem::path> failed;

    // The file was read, its samples took over and every sample it named loaded.
    bool succeeded() const noexcept { return fileRead && !loaded.empty() && failed.empty(); }
};
