#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Resource bundles found by identifier: the bundle is a folder named by its identifier,
// looked for first in the program's first resource folder (platform::resourceDirectory(); a
// folder that tests name with VELORA_RESOURCE_DIR is then the only place looked at), then in the folder "assets" beside the program's own folder (where the
// build writes what it generates) and in "share/pixtorn" beside it (an installed program),
// then in "assets" beside the shared object that holds this code (a plug-in's bundle), then
// in "pixtorn/" of each installed data folder ($XDG_DATA_DIRS, else /usr/local/share and
// /usr/share). Any thread except the render thread.

// The identifier of the bundle that holds the sound content and factory banks.
inline constexpr const char* kAssetsBundleIdentifier = "Kestro_Assets";

// The folder of the bundle with `identifier`, or none when no such bundle exists or the
// identifier is not a plain folder name.
std::optional<std::filesystem::path> bundleFolder(const std::string& identifier);

// The file or folder at `resourcePath` ("/" between folders) inside the bundle with
// `identifier`, or none when the bundle or the resource is missing or the path leads out of
// the bundle.
std::optional<std::filesystem::path> bundleResource(const std::string& identifier, const std::string& resourcePath);
