#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Where a program keeps its files.
//
// - The temporary directory is the process's own folder inside the system's temporary
//   folder ($TMPDIR, else /tmp): made on first use by mkdtemp (a unique name, mode 0700,
//   so nobody can have made it first) and removed with its content when the process
//   exits. Its text ends with "/". Its name is the program's name, "-", the process id,
//   "-" and six random characters, and the process holds it locked (flock) for its life,
//   so the folder of a process that was killed is told apart and removed when the next
//   process of the program makes its own.
// - The document directory follows the XDG conventions: $XDG_DOCUMENTS_DIR, else the
//   XDG_DOCUMENTS_DIR entry of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default),
//   else ~/Documents. The music directory follows them the same way with XDG_MUSIC_DIR,
//   else ~/Music.
// - The main bundle's resources are files looked for in a list of folders: the one a program
//   sets (then alone), else $VELORA_RESOURCE_DIR when it names one, then the program's own:
//   "Resources" next to the executable (the build tree), then "share/pixtorn/Resources" beside
//   the executable's folder (an installed program, e.g. /usr/local/bin and
//   /usr/local/share/pixtorn/Resources). So a folder of sounds named by the environment does
//   not hide the program's pictures.
// Any thread except the render thread.

namespace platform {

// The process's own temporary folder, with a trailing separator.
std::string temporaryDirectory();

// True when `folder` is a real folder (not a link) of this user with mode 0700.
bool isOwnTemporaryFolder(const std::filesystem::path& folder);

// Removes, with their content, the temporary folders in `base` that processes of this
// program left behind when killed: folders of this user with mode 0700, named as above,
// whose process no longer runs and which nobody holds locked. Returns how many went.
std::size_t removeStaleTemporaryFolders(const std::filesystem::path& base);

// True when a process with this id runs (possibly another user's).
bool processRuns(pid_t pid);

// The user's document folder, or none when no home is known.
std::optional<std::filesystem::path> documentDirectory();
// The user's music folder, or none when no home is known.
std::optional<std::filesystem::path> musicDirectory();

// The folders of the main bundle's resources, in the order they are looked in (never empty).
std::vector<std::filesystem::path> resourceDirectories();
// The first of them.
std::filesystem::path resourceDirectory();
void setResourceDirectory(std::filesystem::path directory);

// The path of the resource file named exactly `name` (no folders) in the first resource folder
// that holds it, or none.
std::optional<std::filesystem::path> resourcePath(const std::string& name);

// True when `name` is one plain file name: not empty, not "." or "..", and without a
// separator or NUL character.
bool isPlainFileName(const std::string& name);

// True when `path` lies inside `folder` once both are made absolute and normal.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace platform
