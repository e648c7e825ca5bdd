#pragma once

#include "app/presets/PresetBank.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The storage of presets: one file per bank below "PresetBanks/" in the application group's
// shared container (with a second copy in the program's own data folder), the factory banks
// of the assets bundle, and share files below "temp/" in the program's cache folder. Names
// become file names unchanged except that "/" and NUL are escaped ("%2F", "%00"), a "%"
// that would read as an escape becomes "%25", and a name too long for a file name is cut
// and given a digest of the whole name. Main thread.

// The places other parts need; each absent when its folder is missing.
struct FileConstants {
    // "Sounds/Sampler Instruments" of the assets bundle.
    static std::optional<std::string> samplerInstrumentsPath();
    // The application group's shared container.
    static std::optional<std::string> sharedContainerPath();
    // The program's own data folder (the second copy of every bank written) and its cache
    // folder (the share files).
    static std::optional<std::filesystem::path> copyDirectoryPath();
    static std::optional<std::filesystem::path> shareDirectoryPath();
};

// The file name of `name` with `suffix` (for example ".pixtorn.bank.json"), mended as above.
std::string fileNameFor(const std::string& name, const std::string& suffix);

// "PresetBanks/" and the bank file name of a bank named `bankName`.
std::string bankFileRelativePath(const std::string& bankName);

// Writes the bank's file in the shared container, then its copy (whose failure is ignored);
// false, with the line "error saving preset <name>: <error>", when the first write fails.
// A file there that failed to decode at the last listing is moved aside first.
bool saveBank(const PresetBank& bank);

// Removes the file at `relativePath` in the shared container; false with the line "error
// removing all presets at <path> : <error>" when it cannot, false without a line when there
// is no container.
bool removeBankFile(const std::string& relativePath);

// Removes the temporary files that saves killed mid-write left in `folder`, with a line
// naming the folder when there were any.
void removeStaleStagedFiles(const std::filesystem::path& folder);

// Every bank file below "PresetBanks" that decodes (subfolders included, symbolic links not
// followed), in listing order; none when there is no container or nothing decodes. Files
// that do not decode are skipped with a line and remembered, so a later save under their
// name moves them aside instead of overwriting them. First removes what saves killed
// mid-write left in "PresetBanks" and in the copy's folder.
std::optional<std::vector<PresetBank>> loadSavedBanks();

// The factory banks of the assets bundle ("PresetBanks/*.pixtorn.bank.json", read
// leniently), in bank-number order (a missing number counting as 0, equal numbers in file
// name order); none without the assets bundle.
std::optional<std::vector<PresetBank>> loadFactoryBanks();

// Moves `file` into the folder "Undecodable" beside the shared container's content under a
// name not used yet, with a logged line; false (logged) when it cannot.
bool moveUndecodableFileAside(const std::filesystem::path& file);

// Share files for the share sheet.
class DiskManager {
public:
    // "temp/<name>.pixtorn.preset.json" in the share folder, replacing an older one; none with
    // the line "Save temporary preset failed - no file found at <path>" when not written.
    std::optional<std::filesystem::path> temporaryPresetFile(const InstrumentPreset& preset);
    // "temp/<name>.pixtorn.bank.json", likewise ("Save temporary bank failed - ...").
    std::optional<std::filesystem::path> temporaryBankFile(const PresetBank& bank);
};
