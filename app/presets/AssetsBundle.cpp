#include "app/presets/AssetsBundle.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> programFolder() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::optional<fs::path> bundleFolder(const std::string& identifier) {
    if (!platform::isPlainFileName(identifier)) return std::nullopt;
    if (auto inResources = platform::resourceDirectory() / identifier; isFolder(inResources)) return inResources;
    if (const auto program = programFolder()) {
        if (auto beside = program->parent_path() / "assets" / identifier; isFolder(beside)) return beside;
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
