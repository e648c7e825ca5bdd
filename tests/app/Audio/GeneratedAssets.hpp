#pragma once

#include <cstdlib>
#include <filesystem>

// Points the bundle look-up at the sounds the build generated (the "assets" folder of
// VELORA_BINARY_DIR, else of the working folder) for the life of the object; a fixture
// member, so it holds from before SetUp to after TearDown.
struct GeneratedAssets {
    GeneratedAssets() {
        const char* binary = std::getenv("VELORA_BINARY_DIR");
        setenv("VELORA_RESOURCE_DIR", (std::filesystem::absolute(binary ? binary : ".") / "assets").c_str(), 1);
    }
    ~GeneratedAssets() { unsetenv("VELORA_RESOURCE_DIR"); }
    GeneratedAssets(const GeneratedAssets&) = delete;
    GeneratedAssets& operator=(const GeneratedAssets&) = delete;
};
