#include "app/presets/AssetsBundle.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> programFolder() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

// The file of the program or shared object that holds this code.
std::optional<fs::path> codeFile() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&bundleFolder), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::nullopt;
    std::error_code ec;
    auto path = fs::canonical(info.dli_fname, ec);
    if (ec) return std::nullopt;
    return path;
}

// $XDG_DATA_DIRS, else /usr/local/share and /usr/share.
std::vector<fs::path> installedDataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(value && *value ? value : "/usr/local/share:/usr/share");
    std::vector<fs::path> folders;
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    }
    return folders;
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::optional<fs::path> bundleFolder(const std::string& identifier) {
    if (!platform::isPlainFileName(identifier)) return std::nullopt;
    if (auto inResources = platform::resourceDirectory() / identifier; isFolder(inResources)) return inResources;
    // A folder named by the environment is the only place looked at.
    if (const char* chosen = std::getenv("VELORA_RESOURCE_DIR"); chosen && *chosen) return std::nullopt;
    if (const auto program = programFolder()) {
        // The build tree writes the bundle into "assets" beside "bin"; an install puts it into
        // "share/pixtorn" beside it.
        for (const auto& beside : {program->parent_path() / "assets" / identifier,
                                   program->parent_path() / "share" / "pixtorn" / identifier})
            if (isFolder(beside)) return beside;
    }
    // A plug-in's shared object carries the bundle in "assets" beside it.
    if (const auto code = codeFile()) {
        if (auto beside = code->parent_path() / "assets" / identifier; isFolder(beside)) return beside;
    }
    for (const auto& data : installedDataFolders()) {
        if (auto installed = data / "pixtorn" / identifier; isFolder(installed)) return installed;
    }
    return std::nullopt;
}

std::optional<fs::path> bundleResource(const std::string& identifier, const std::string& resourcePath) {
    const auto folder = bundleFolder(identifier);
    if (!folder || resourcePath.empty() || fs::path(resourcePath).is_absolute()) return std::nullopt;
    const auto path = *folder / resourcePath;
    std::error_code ec;
    if (!fs::exists(path, ec) || !platform::liesInside(path, *folder)) return std::nullopt;
    return path;
}
