#include "platform/foundation/FilePersistence.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

Error fileError(int code, const std::string& what) {
    return Error::withDescription(kFilePersistenceErrorDomain, code, what);
}

Error errnoError(const std::string& what, int number) {
    return fileError(number, what + ": " + std::strerror(number));
}

std::optional<fs::path> xdgFolder(const char* variable, const char* belowHome) {
    if (const char* value = std::getenv(variable); value && *value && value[0] == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return fs::path(home) / belowHome;
}

// Makes `folder` and its missing parents with mode 0700.
bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !makeFolder(folder.parent_path())) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return fs::is_directory(folder, ec);
}

std::optional<fs::path> ownFolder(const std::optional<fs::path>& base, const std::string& name) {
    if (!base || !isPlainFileName(name)) return std::nullopt;
    const auto folder = *base / name;
    if (!makeFolder(folder)) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<fs::path> xdgDataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> xdgCacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::optional<fs::path> xdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string runningProgramName() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string name = ec ? std::string() : exe.filename().string();
    return name.empty() ? std::string("velora") : name;
}

std::optional<fs::path> sharedContainerFolder(const std::string& groupIdentifier) {
    return ownFolder(xdgDataHome(), groupIdentifier);
}

std::optional<fs::path> applicationDataFolder() { return ownFolder(xdgDataHome(), runningProgramName()); }

std::optional<fs::path> applicationCacheFolder() { return ownFolder(xdgCacheHome(), runningProgramName()); }

std::expected<fs::path, Error> pathInside(const fs::path& directory, std::string_view relativePath) {
    const fs::path relative{std::string(relativePath)};
    bool climbs = false;
    for (const auto& part : relative) climbs = climbs || part == "..";
    if (relativePath.empty() || relative.is_absolute() || climbs || relativePath.find('\0') != std::string_view::npos)
        return std::unexpected(fileError(EINVAL, "the path \"" + std::string(relativePath) + "\" leaves its folder"));
    auto path = directory / relative;
    if (!liesInside(path, directory))
        return std::unexpected(fileError(EINVAL, "the path \"" + path.string() + "\" leads out of " + directory.string()));
    return path;
}

std::expected<void, Error> writeFileAtomically(const fs::path& path, std::string_view bytes) {
    // A short staged name, so a file name at the length limit can still be staged.
    std::string staged = (path.parent_path() / ".staged-XXXXXX").string();
    const int fd = ::mkstemp(staged.data());
    if (fd < 0) return std::unexpected(errnoError("cannot write beside " + path.string(), errno));
    const auto fail = [&](const std::string& what) {
        const int number = errno;
        ::close(fd);
        ::unlink(staged.c_str());
        return std::unexpected(errnoError(what + " " + path.string(), number));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) return fail("cannot flush");
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(staged.c_str());
        return std::unexpected(errnoError("cannot flush " + path.string(), number));
    }
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        ::unlink(staged.c_str());
        return std::unexpected(fileError(EISDIR, "a folder stands where the file " + path.string() + " belongs"));
    }
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        const int number = errno;
        ::unlink(staged.c_str());
        return std::unexpected(errnoError("cannot replace " + path.string(), number));
    }
    if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

std::expected<void, Error> saveFile(std::string_view bytes, const fs::path& directory, std::string_view relativePath) {
    auto path = pathInside(directory, relativePath);
    if (!path) return std::unexpected(path.error());
    if (!makeFolder(path->parent_path()))
        return std::unexpected(errnoError("cannot make the folder " + path->parent_path().string(), errno));
    // The folders just made may not lead elsewhere either.
    if (!liesInside(*path, directory))
        return std::unexpected(fileError(EINVAL, "the path \"" + path->string() + "\" leads out of " + directory.string()));
    return writeFileAtomically(*path, bytes);
}

std::expected<std::string, Error> readWholeFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::unexpected(fileError(ENOENT, "no file at " + path.string()));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(errnoError("cannot open " + path.string(), errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(errnoError("cannot read " + path.string(), errno));
    return bytes;
}

std::expected<std::string, Error> retrieveFile(const fs::path& directory, std::string_view relativePath) {
    auto path = pathInside(directory, relativePath);
    if (!path) return std::unexpected(path.error());
    return readWholeFile(*path);
}

bool fileExists(const fs::path& directory, std::string_view relativePath) {
    auto path = pathInside(directory, relativePath);
    std::error_code ec;
    return path && fs::exists(fs::symlink_status(*path, ec));
}

std::expected<void, Error> removeFile(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return std::unexpected(fileError(ENOENT, "no file at " + path.string()));
    if (fs::is_directory(status)) return std::unexpected(fileError(EISDIR, path.string() + " is a folder"));
    if (::unlink(path.c_str()) != 0) return std::unexpected(errnoError("cannot remove " + path.string(), errno));
    return {};
}

}  // namespace platform
