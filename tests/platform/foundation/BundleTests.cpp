/*
 * Looks up resource files through the main bundle in a temporary folder named by an environment
 * variable. A table pairs each name and extension with whether a file should be found. Process ids
 * in the file names keep parallel runs apart, and the folder is removed at the end.
 */
#include "platform/foundation/Bundle.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace {

TEST(Bundle, TheMainBundleFindsPlainResourceFilesByNameAndExtensionAndNothingElse) {
    const auto folder = std::filesystem::temp_directory_path() / ("bundle-resources-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "tone.wav") << "x";
    std::ofstream(folder / "README") << "x";
    std::ofstream(folder / "sub" / "inner.wav") << "x";
    // This file really exists next to the folder, so an empty result for "../outside-..." shows
    // that the lookup stays inside rather than that the file is missing.
    std::ofstream(folder.parent_path() / ("outside-" + std::to_string(getpid()) + ".wav")) << "x";
    setenv("VELORA_RESOURCE_DIR", folder.c_str(), 1);

    struct Case {
        const char* name;
        std::string resource;
        std::optional<std::string> extension;
        bool found;
    } cases[] = {
        {"name and extension", "tone", "wav", true},
        {"another extension", "tone", "aif", false},
        {"no extension", "README", std::nullopt, true},
        {"an empty extension", "README", "", true},
        {"a missing name", "missing", "wav", false},
        {"a file in a subfolder", "sub/inner", "wav", false},
        {"a file outside the folder", "../outside-" + std::to_string(getpid()), "wav", false},
        {"an absolute path", (folder / "tone").string(), "wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = Bundle::main().url(c.resource, c.extension);
        EXPECT_EQ(url.has_value(), c.found);
        // Builds the expected file name: "tone" and "wav" give "tone.wav", while README with an
        // absent or empty extension gets no dot.
        const std::string file = c.resource + (c.extension && !c.extension->empty() ? "." + *c.extension : "");
        if (url && c.found) {
            // Compares the files themselves, so a different spelling of the path, such as through
            // a linked temporary folder, still passes.
            EXPECT_TRUE(std::filesystem::equivalent(*url, folder / file));
        }
    }
    Bundle other;
    EXPECT_FALSE(other.url("tone", "wav")) << "only the main bundle has resources";

    unsetenv("VELORA_RESOURCE_DIR");
    std::filesystem::remove(folder.parent_path() / ("outside-" + std::to_string(getpid()) + ".wav"));
    std::filesystem::remove_all(folder);
}

} // namespace
