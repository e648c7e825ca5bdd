#pragma once

#include "platform/foundation/Error.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Per-user folders after the XDG base-directory conventions, and files kept in them.
//
// - The shared container of an application group is $XDG_DATA_HOME/<group identifier>/
//   (~/.local/share by default): one folder for every program of the group.
// - A program's own data folder is $XDG_DATA_HOME/<program name>/, its cache folder
//   $XDG_CACHE_HOME/<program name>/ (~/.cache by default).
// Folders are made on first use with mode 0700. Files are written atomically: a temporary
// file in the same folder, flushed, then renamed over the old one. Relative paths use "/"
// and may not leave their folder ("..", an absolute path, or a symbolic link that points
// out are refused). Any thread except the render thread.

namespace platform {

// $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_CONFIG_HOME with their defaults below $HOME;
// none when neither the variable nor a home is known.
std::optional<std::filesystem::path> xdgDataHome();
std::optional<std::filesystem::path> xdgCacheHome();
std::optional<std::filesystem::path> xdgConfigHome();

// The folders above, made (mode 0700) when missing; none when there is no such place or it
// cannot be made, or the identifier is not a plain file name.
std::optional<std::filesystem::path> sharedContainerFolder(const std::string& groupIdentifier);
std::optional<std::filesystem::path> applicationDataFolder();
std::optional<std::filesystem::path> applicationCacheFolder();

// The name of the running program, as the folders above use it.
std::string runningProgramName();

// The error domain of the file operations below.
inline constexpr const char* kFilePersistenceErrorDomain = "FilePersistence";

// The path of `relativePath` inside `directory`; an error when it would lie outside.
std::expected<std::filesystem::path, Error> pathInside(const std::filesystem::path& directory,
                                                       std::string_view relativePath);

// Writes `bytes` as the whole file at `relativePath` in `directory`, creating missing folders
// (mode 0700); the file is replaced atomically and has mode 0600.
std::expected<void, Error> saveFile(std::string_view bytes, const std::filesystem::path& directory,
                                    std::string_view relativePath);

// Writes `bytes` as the whole file `path` atomically (its folder must exist). The temporary
// file is named ".staged-" + the writer's process id + "-" + six random characters and is
// locked (flock) by its writer while it exists.
std::expected<void, Error> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary files a writer killed mid-write left in `folder` (not below it):
// regular files of this user named as `writeFileAtomically` names them whose process no
// longer runs and which nobody holds locked. A name without a process id (an older writer's)
// counts as left behind once nobody holds it and it is older than an hour. Returns how many
// went.
std::size_t removeStaleStagedFiles(const std::filesystem::path& folder);

// The whole content of the regular file at `relativePath` in `directory`.
std::expected<std::string, Error> retrieveFile(const std::filesystem::path& directory, std::string_view relativePath);

// The whole content of the regular file `path`.
std::expected<std::string, Error> readWholeFile(const std::filesystem::path& path);

// True when something exists at `relativePath` in `directory` (a symbolic link counts as
// what it is, not what it names).
bool fileExists(const std::filesystem::path& directory, std::string_view relativePath);

// Removes the file `path` (not a folder).
std::expected<void, Error> removeFile(const std::filesystem::path& path);

}  // namespace platform
