/*
 * Saves, reads, looks up and removes files in per-user folders, and reports failed file operations
 * as error values. A save checks the relative path, makes the missing folders, checks again now
 * that they exist, then writes a staged file beside the target, flushes it and renames it into
 * place. The staged name carries the writer's process id, which the sweep of leftovers reads back,
 * so both depend on one name format. Nothing is kept in memory between calls: processes coordinate
 * through file names and locks alone.
 */
#include "platform/foundation/FilePersistence.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

Error fileError(int code, const std::string& what) {
    return Error::withDescription(kFilePersistenceErrorDomain, code, what);
}

// Takes the number as an argument because cleanup calls made before the error is built can
// overwrite errno.
Error errnoError(const std::string& what, int number) {
    return fileError(number, what + ": " + std::strerror(number));
}

std::optional<fs::path> xdgFolder(const char* variable, const char* belowHome) {
    // A relative value is ignored as if the variable were unset, so the result does not depend on
    // the current folder.
    if (const char* value = std::getenv(variable); value && *value && value[0] == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    return fs::path(home) / belowHome;
}

// Makes `folder` and its missing parents with mode 0700.
bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    // A folder that already exists is accepted with whatever mode it has.
    if (fs::is_directory(folder, ec)) return true;
    // Parents are made first, by recursion. The comparison with the parent ends it at the root,
    // whose parent is itself.
    if (folder.has_parent_path() && folder.parent_path() != folder && !makeFolder(folder.parent_path())) return false;
    // EEXIST is let through because another thread or process may have just made the folder. The
    // last check then tells a folder from a file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return fs::is_directory(folder, ec);
}

std::optional<fs::path> ownFolder(const std::optional<fs::path>& base, const std::string& name) {
    // A plain file name keeps the result directly below the base, because it can hold neither a
    // separator nor "..".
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
    // Compares whole parts, so "a..b" is allowed, while "a/../b" is refused although it would end
    // up inside.
    for (const auto& part : relative) climbs = climbs || part == "..";
    if (relativePath.empty() || relative.is_absolute() || climbs || relativePath.find('\0') != std::string_view::npos)
        return std::unexpected(fileError(EINVAL, "the path \"" + std::string(relativePath) + "\" leaves its folder"));
    // Joining an absolute path would replace `directory` altogether, which is why that case is
    // refused before this step.
    auto path = directory / relative;
    // The text checks above cannot see links. This one resolves those that exist and refuses a
    // path they lead elsewhere.
    if (!liesInside(path, directory))
        return std::unexpected(fileError(EINVAL, "the path \"" + path.string() + "\" leads out of " + directory.string()));
    return path;
}

namespace {

constexpr std::string_view kStagedPrefix = ".staged-";
// How old a staged file without a process id must be before it counts as left behind.
constexpr auto kUnnamedStagedAge = std::chrono::hours(1);

// The process id a staged file's name gives, or none in the older form without one.
std::optional<pid_t> stagedWriter(std::string_view name) {
    if (!name.starts_with(kStagedPrefix)) return std::nullopt;
    name.remove_prefix(kStagedPrefix.size());
    // ".staged-4242-Ab12Cd" leaves "4242-Ab12Cd" and gives 4242. The older ".staged-Ab12Cd" has no
    // dash left and gives none.
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return std::nullopt;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        // The limit is tested before the multiplication: from 100,000,000 the next digit gives at
        // most 1,000,000,009, which still fits a 32-bit pid_t.
        if (c < '0' || c > '9' || pid > 100'000'000) return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

}  // namespace

std::expected<void, Error> writeFileAtomically(const fs::path& path, std::string_view bytes) {
    // A short staged name, so a file name at the length limit can still be staged; it tells
    // which process writes it, and the writer holds it locked, so a later start can tell one
    // left behind by a killed writer from one being written.
    std::string staged = (path.parent_path() / (std::string(kStagedPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkostemp fills in the X characters within the string, so `staged` holds the real name
    // afterwards. It creates the file or fails, and never opens an existing one.
    const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(errnoError("cannot write beside " + path.string(), errno));
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const auto fail = [&](const std::string& what) {
        // Saved first, because close and unlink may change errno before the message is made.
        const int number = errno;
        ::close(fd);
        ::unlink(staged.c_str());
        return std::unexpected(errnoError(what + " " + path.string(), number));
    };
    std::size_t written = 0;
    // write may take only part of the bytes, so each round continues after those already written.
    // A call interrupted by a signal is repeated. Empty input skips the loop and produces an empty
    // file.
    while (written < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename. Otherwise a crash could leave the final
    // name on an incomplete file.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) return fail("cannot flush");
    // Handled apart from `fail`, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int number = errno;
        ::unlink(staged.c_str());
        return std::unexpected(errnoError("cannot flush " + path.string(), number));
    }
    std::error_code ec;
    // The link itself is examined, so a link to a folder does not count as one, and the rename
    // replaces the link.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        ::unlink(staged.c_str());
        return std::unexpected(fileError(EISDIR, "a folder stands where the file " + path.string() + " belongs"));
    }
    // Both names are in one folder, hence on one file system, where rename swaps the file in a
    // single step: readers see the old content or the new.
    if (::rename(staged.c_str(), path.c_str()) != 0) {
        const int number = errno;
        ::unlink(staged.c_str());
        return std::unexpected(errnoError("cannot replace " + path.string(), number));
    }
    // Flushing the folder makes the rename itself last through a crash. A failure here is not
    // reported, since the new file is already in place.
    if (const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

std::size_t removeStaleStagedFiles(const fs::path& folder) {
    std::error_code ec;
    // Names are gathered before anything is unlinked, so the iteration does not run over a
    // changing folder.
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(kStagedPrefix)) candidates.push_back(it->path());
    std::size_t removed = 0;
    for (const fs::path& file : candidates) {
        const auto writer = stagedWriter(file.filename().string());
        // A running process with that id keeps the file, even if the id has since been reused. A
        // later sweep can take it.
        if (writer && processRuns(*writer)) continue;
        // O_NOFOLLOW refuses links, and O_NONBLOCK keeps the open from waiting on a named pipe
        // that has no writer.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info{};
        // Type and owner are read from the open descriptor, so they describe the same file that is
        // locked below.
        const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
        const bool old = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime) >
                         kUnnamedStagedAge;
        // Nobody writes it: its writer holds it locked until it is renamed.
        const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // With no process 4242, ".staged-4242-Ab12Cd" goes at any age. ".staged-Ab12Cd" stays if
        // it was modified ten minutes ago and goes after two hours, provided nobody holds it
        // locked.
        if (ours && unheld && (writer || old) && ::unlink(file.c_str()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

std::expected<void, Error> saveFile(std::string_view bytes, const fs::path& directory, std::string_view relativePath) {
    // Checked before any folder is made, so a refused path leaves nothing behind on disk.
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
    // Folders, pipes and devices are refused here with the same ENOENT as a missing file. A link
    // to a regular file is followed.
    if (!fs::is_regular_file(path, ec)) return std::unexpected(fileError(ENOENT, "no file at " + path.string()));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(errnoError("cannot open " + path.string(), errno));
    // The extra parentheses keep this from being parsed as a function declaration.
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
    // A refused path counts as not existing. A link whose target is missing still counts as
    // existing.
    return path && fs::exists(fs::symlink_status(*path, ec));
}

std::expected<void, Error> removeFile(const fs::path& path) {
    std::error_code ec;
    // Looks at the link rather than its target, so a link to a folder can be removed and the
    // folder stays. A status that cannot be read is reported as ENOENT too.
    const auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return std::unexpected(fileError(ENOENT, "no file at " + path.string()));
    if (fs::is_directory(status)) return std::unexpected(fileError(EISDIR, path.string() + " is a folder"));
    if (::unlink(path.c_str()) != 0) return std::unexpected(errnoError("cannot remove " + path.string(), errno));
    return {};
}

}  // namespace platform
