/*
 * Works out, from environment variables, the executable's link in /proc and the file system, where
 * the process puts temporary files and where it finds user and resource files. The first request
 * for the temporary folder runs one sequence: sweep the folders of dead processes, make and lock a
 * new one, record it, then register its removal at exit. The maker and the sweep depend on the
 * same name pattern, permission check and lock, so these must change together. A resource override
 * sits behind a mutex, and lookups work on a copied list of folders.
 */
#include "platform/foundation/FileDirectories.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Falls back to a fixed name when the link cannot be read or has no file name, so folder names
// built from it never start with a bare "-".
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

// Empty until a folder is set. Callers hold resourceMutex() for as long as they use the returned
// reference.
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

namespace {

// The process that made the temporary folder; only it removes the folder at exit, so a
// forked child that exits leaves its parent's folder alone.
pid_t& temporaryDirectoryOwner() {
    // Stays 0 until a folder is made. getpid() never returns 0, so the exit handler cannot match
    // before then.
    static pid_t pid = 0;
    return pid;
}

std::string& madeTemporaryDirectory() {
    static std::string path;
    return path;
}

// The error-code form of remove_all keeps a failed removal from throwing while the process exits.
void removeTemporaryDirectoryAtExit() {
    if (temporaryDirectoryOwner() != getpid() || madeTemporaryDirectory().empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(madeTemporaryDirectory(), ec);
}

// A fresh folder under `base` with a name nobody can have taken first, locked for the life of
// the process; empty on failure.
std::string makeOwnFolder(const std::filesystem::path& base) {
    // For process 4242 of a program "prog" under /tmp this gives /tmp/prog-4242-XXXXXX.
    // folderOwner() parses this same form.
    std::string pattern = (base / (programName() + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in NUL.
    std::vector<char> chars(pattern.begin(), pattern.end());
    chars.push_back('\0');
    if (!::mkdtemp(chars.data())) return {};
    const std::string made(chars.data());
    if (!isOwnTemporaryFolder(made)) return {};
    // Held open until the process ends; children started by exec do not inherit it.
    if (const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) (void)::flock(fd, LOCK_SH);
    return made;
}

// The process id in a temporary folder's name of this program, or none.
std::optional<pid_t> folderOwner(const std::string& name, const std::string& program) {
    // Example: with program "prog", "prog-4242-Ab12Cd" leaves "4242-Ab12Cd". The dash is at 4 and
    // 11 - 4 - 1 = 6 characters follow it, so the result is 4242.
    if (!name.starts_with(program + "-")) return std::nullopt;
    const std::string rest = name.substr(program.size() + 1);
    const auto dash = rest.find('-');
    // At most nine digits are accepted, so the largest value, 999999999, fits a 32-bit pid_t and
    // the loop below cannot overflow.
    if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 6 || dash > 9) return std::nullopt;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

}  // namespace

bool isOwnTemporaryFolder(const std::filesystem::path& folder) {
    struct stat info{};
    // lstat looks at the link itself, so a link to a suitable folder is refused.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    // The mask keeps the set-id and sticky bits too, so a folder with one of them set does not
    // match 0700.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Signal 0 only tests whether the process can be signalled. EPERM means that it exists but belongs
// to someone else. The test for pid > 0 matters because kill treats 0 and negative numbers as
// process groups.
bool processRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::size_t removeStaleTemporaryFolders(const std::filesystem::path& base) {
    const std::string program = programName();
    std::error_code ec;
    // Matches are collected first and removed afterwards, so the folder is not changed while it is
    // being iterated.
    std::vector<std::filesystem::path> candidates;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const auto owner = folderOwner(it->path().filename().string(), program);
        if (owner && *owner != ::getpid() && !processRuns(*owner)) candidates.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& folder : candidates) {
        if (!isOwnTemporaryFolder(folder)) continue;
        // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the check
        // above.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A live owner (in a process namespace of its own, say) still holds it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The exclusive lock is kept during the removal and ends with the close below. A
            // folder that is only partly removed is not counted.
            std::filesystem::remove_all(folder, ec);
            if (!ec) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

std::string temporaryDirectory() {
    // The static initialiser runs once, with other threads waiting for it, so the whole process
    // shares one folder. A failed attempt is remembered too and not retried.
    static const std::string directory = [] {
        const char* env = std::getenv("TMPDIR");
        const std::filesystem::path base = env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
        (void)removeStaleTemporaryFolders(base);
        std::string made = makeOwnFolder(base);
        if (made.empty() && base != "/tmp") made = makeOwnFolder("/tmp");
        if (made.empty()) {
            // No folder could be made: a path that does not exist, so writes there fail
            // plainly and nothing else is ever touched in its place.
            return (base / (programName() + "-" + std::to_string(getpid()) + "-unavailable")).string() + "/";
        }
        // Recorded before atexit is called: the string behind this reference then exists before
        // the handler is registered, and so is destroyed only after the handler has run.
        madeTemporaryDirectory() = made;
        temporaryDirectoryOwner() = getpid();
        std::atexit(removeTemporaryDirectoryAtExit);
        return made + "/";
    }();
    return directory;
}

namespace {

// An XDG user folder: the environment variable `key`, else its entry in
// $XDG_CONFIG_HOME/user-dirs.dirs, else `fallback` inside the home.
std::optional<std::filesystem::path> xdgUserDirectory(const std::string& key, const char* fallback) {
    if (const char* env = std::getenv(key.c_str()); env && *env) return std::filesystem::path(env);
    const auto h = home();
    std::filesystem::path config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c)
        config = c;
    else if (h)
        config = std::filesystem::path(*h) / ".config";
    if (!config.empty()) {
        std::ifstream dirs(config / "user-dirs.dirs");
        std::string line;
        const std::string entry = key + "=";
        while (std::getline(dirs, line)) {
            // The match must begin at the first character, so commented or indented lines are
            // passed over.
            if (line.rfind(entry, 0) != 0) continue;
            std::string value = line.substr(entry.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // With the home /home/u, "$HOME/Docs" becomes "/home/u" + "/Docs". Without a home the
            // search stops, and the function returns none.
            if (value.rfind("$HOME", 0) == 0) {
                if (!h) break;
                value = *h + value.substr(5);
            }
            // Empty or relative values are skipped and reading goes on, so the first usable entry
            // wins.
            if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
        }
    }
    if (!h) return std::nullopt;
    return std::filesystem::path(*h) / fallback;
}

} // namespace

std::optional<std::filesystem::path> documentDirectory() {
    return xdgUserDirectory("XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::filesystem::path> musicDirectory() {
    return xdgUserDirectory("XDG_MUSIC_DIR", "Music");
}

std::vector<std::filesystem::path> resourceDirectories() {
    std::lock_guard lock(resourceMutex());
    // The list is returned by value, so callers such as resourcePath() touch the disk after the
    // lock is released.
    if (resourceOverride()) return {*resourceOverride()};
    std::vector<std::filesystem::path> folders;
    if (const char* env = std::getenv("VELORA_RESOURCE_DIR"); env && *env) folders.emplace_back(env);
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The current folder stands in when the executable's link cannot be read. Folders are listed
    // without checking that they exist.
    const auto programFolder = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    folders.push_back(programFolder / "Resources");
    folders.push_back(programFolder.parent_path() / "share" / "pixtorn" / "Resources");
    return folders;
}

std::filesystem::path resourceDirectory() { return resourceDirectories().front(); }

void setResourceDirectory(std::filesystem::path directory) {
    std::lock_guard lock(resourceMutex());
    // Even an empty path counts as set, because the optional then holds a value. Later lookups see
    // the new folder, while lists already returned do not change.
    resourceOverride() = std::move(directory);
}

std::optional<std::filesystem::path> resourcePath(const std::string& name) {
    if (!isPlainFileName(name)) return std::nullopt;
    for (const auto& folder : resourceDirectories()) {
        const auto path = folder / name;
        std::error_code ec;
        // is_regular_file follows links, so liesInside() then refuses a link that leads out of the
        // folder, and the search moves on to the next one.
        if (std::filesystem::is_regular_file(path, ec) && liesInside(path, folder)) return path;
    }
    return std::nullopt;
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A NUL would cut the name short when the path reaches a system call.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and only tidies the rest, so a file
    // that is yet to be created can be tested.
    const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return false;
    const auto f = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    if (ec) return false;
    // Compares whole path elements, not characters: for the folder /a/b, the path /a/b/c passes,
    // while /a/bc differs at the element "b" and is refused.
    auto [fe, pe] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    // A trailing separator of the folder leaves one empty element.
    if (fe != f.end() && !(std::next(fe) == f.end() && fe->empty())) return false;
    // The path must have an element beyond the folder, so a folder does not lie inside itself.
    return pe != p.end();
}

}  // namespace platform
