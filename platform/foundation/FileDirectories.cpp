#include "platform/foundation/FileDirectories.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string programName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string name = ec ? std::string("velora") : exe.filename().string();
    return name.empty() ? std::string("velora") : name;
}

std::mutex& resourceMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& resourceOverride() {
    static std::optional<std::filesystem::path> p;
    return p;
}

std::optional<std::string> home() {
    const char* h = std::getenv("HOME");
    if (!h || !*h) return std::nullopt;
    return std::string(h);
}

}  // namespace

std::string temporaryDirectory() {
    static const std::string directory = [] {
        const char* env = std::getenv("TMPDIR");
        std::filesystem::path base = env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
        const auto own = base / (programName() + "-" + std::to_string(getpid()));
        ::mkdir(own.c_str(), 0700);
        return own.string() + "/";
    }();
    return directory;
}

std::optional<std::filesystem::path> documentDirectory() {
    if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env) return std::filesystem::path(env);
    const auto h = home();
    std::filesystem::path config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c)
        config = c;
    else if (h)
        config = std::filesystem::path(*h) / ".config";
    if (!config.empty()) {
        std::ifstream dirs(config / "user-dirs.dirs");
        std::string line;
        const std::string key = "XDG_DOCUMENTS_DIR=";
        while (std::getline(dirs, line)) {
            if (line.rfind(key, 0) != 0) continue;
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.rfind("$HOME", 0) == 0) {
                if (!h) break;
                value = *h + value.substr(5);
            }
            if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
        }
    }
    if (!h) return std::nullopt;
    return std::filesystem::path(*h) / "Documents";
}

std::filesystem::path resourceDirectory() {
    std::lock_guard lock(resourceMutex());
    if (resourceOverride()) return *resourceOverride();
    if (const char* env = std::getenv("VELORA_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : exe.parent_path()) / "Resources";
}

void setResourceDirectory(std::filesystem::path directory) {
    std::lock_guard lock(resourceMutex());
    resourceOverride() = std::move(directory);
}

std::optional<std::filesystem::path> resourcePath(const std::string& name) {
    if (!isPlainFileName(name)) return std::nullopt;
    const auto folder = resourceDirectory();
    const auto path = folder / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || !liesInside(path, folder)) return std::nullopt;
    return path;
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return false;
    const auto f = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec) return false;
    auto [fe, pe] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    // A trailing separator of the folder leaves one empty element.
    if (fe != f.end() && !(std::next(fe) == f.end() && fe->empty())) return false;
    return pe != p.end();
}

}  // namespace platform
