/*
 * Keeps one settings object in memory and mirrors it in settings.json in the shared container.
 * Construction calls the stale staged file removal first and then loads the file if it exists.
 * Loading and saving both start from the container path, and each builds its own error when there
 * is no container, so that case is logged like a failed read or write. A flag links the two: a
 * load that finds an unusable file sets it, and the next save moves that file aside before
 * writing.
 */
#include "app/presets/SettingsStore.hpp"

#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/JSONValues.hpp"

namespace {

constexpr const char* kSettingsFile = "settings.json";

// Empty when there is no container, or when the file name cannot be resolved to a path inside it.
std::optional<std::filesystem::path> settingsPath() {
    const auto home = FileConstants::sharedContainerPath();
    if (!home) return std::nullopt;
    auto path = platform::pathInside(*home, kSettingsFile);
    if (!path) return std::nullopt;
    return *path;
}

}  // namespace

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

SettingsStore::SettingsStore() {
    if (const auto home = FileConstants::sharedContainerPath()) removeStaleStagedFiles(*home);
    if (fileExists()) load();
}

bool SettingsStore::fileExists() const {
    const auto home = FileConstants::sharedContainerPath();
    return home && platform::fileExists(*home, kSettingsFile);
}

bool SettingsStore::load() {
    const auto path = settingsPath();
    const auto bytes = path ? platform::readWholeFile(*path)
                            : std::expected<std::string, Error>(std::unexpected(Error::withDescription(
                                  platform::kFilePersistenceErrorDomain, 0, "there is no shared container")));
    if (!bytes) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error, "*** error loading", bytes.error().localizedDescription());
        presetsDiagnostic("*** error loading settings.json: " + bytes.error().localizedDescription());
        // The error_code overload answers false instead of throwing, so a file that has vanished
        // clears the flag.
        std::error_code ec;
        // A file that exists but cannot be read is kept aside rather than overwritten.
        keepAside_ = path && std::filesystem::is_regular_file(*path, ec);
        return false;
    }
    const auto parsed = platform::parseJSON(*bytes);
    if (!parsed || !parsed->is_object()) {
        presetsDiagnostic(std::string("settings.json is ") + (parsed ? "not a JSON object" : "not JSON") +
                          "; keeping the settings in memory");
        keepAside_ = true;
        return true;
    }
    // The pointer is replaced, so a caller still holding the earlier shared_ptr keeps the old
    // settings.
    appSettings_ = AppSetting::fromJSONObject(*parsed);
    keepAside_ = false;
    return true;
}

bool SettingsStore::save() {
    const auto home = FileConstants::sharedContainerPath();
    // The move must come before saveFile, which would otherwise write over the contents being
    // kept.
    if (home && keepAside_) {
        if (const auto path = settingsPath()) moveUndecodableFileAside(*path);
        keepAside_ = false;
    }
    const auto saved = home ? platform::saveFile(appSettings_->jsonText(), *home, kSettingsFile)
                            : std::expected<void, Error>(std::unexpected(Error::withDescription(
                                  platform::kFilePersistenceErrorDomain, 0, "there is no shared container")));
    if (!saved) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error, "error saving", saved.error().localizedDescription());
        presetsDiagnostic("error saving settings.json: " + saved.error().localizedDescription());
        return false;
    }
    return true;
}
