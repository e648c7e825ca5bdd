/*
 * Builds the product settings in layers: the struct's built-in values, then the text entries of a
 * JSON file, then one environment variable for the mailing-list key. `load` does this work afresh
 * on each call, while `current` calls it once and keeps the result for the process. Faults in the
 * file are reported on the console and do not stop the load.
 */
#include "platform/foundation/BuildSettings.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/JSONValues.hpp"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void complain(const std::string& text) { platform::writeToConsole("build settings: " + text + "\n"); }

// True when only the owner, who is this user, may read or write the file.
bool isOwnerOnly(const std::filesystem::path& file) {
    struct stat status {};
    // A file whose status cannot be read counts as open to others, so its key is refused.
    if (::stat(file.c_str(), &status) != 0) return false;
    // 077 masks the group and other bits: mode 0600 leaves 0 and passes, 0640 leaves 040 and
    // fails.
    return status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

}  // namespace

std::optional<std::filesystem::path> BuildSettings::defaultConfigFile() {
    const auto config = platform::xdgConfigHome();
    if (!config) return std::nullopt;
    return *config / "pixtorn" / "build-settings.json";
}

BuildSettings BuildSettings::load(const std::optional<std::filesystem::path>& configFile) {
    BuildSettings settings;
    const auto file = configFile ? configFile : defaultConfigFile();
    std::error_code ec;
    // With `ec` the check does not throw; an error while looking reads as a missing file.
    if (file && std::filesystem::exists(*file, ec)) {
        const auto bytes = platform::readWholeFile(*file);
        const auto parsed = bytes ? platform::parseJSON(*bytes) : std::nullopt;
        if (!parsed || !parsed->is_object()) {
            complain("ignoring " + file->string() + ": it is not a JSON object");
        } else {
            // Writes `field` only when the key is present and holds text, so a missing key
            // silently keeps the built-in value. An empty text still overrides.
            const auto take = [&](const char* key, std::string& field) {
                const auto found = parsed->find(key);
                if (found == parsed->end()) return;
                if (found->is_string())
                    field = found->get<std::string>();
                else
                    complain(std::string("ignoring \"") + key + "\" in " + file->string() + ": it is not text");
            };
            take("groupIdentifier", settings.groupIdentifier);
            take("assetsBundleIdentifier", settings.assetsBundleIdentifier);
            take("storeIdentifier", settings.storeIdentifier);
            take("makersPage", settings.makersPage);
            take("mailingListServiceAddress", settings.mailingListServiceAddress);
            take("mailingListIdentifier", settings.mailingListIdentifier);
            take("makersWebSite", settings.makersWebSite);
            take("productPage", settings.productPage);
            take("productVideoPage", settings.productVideoPage);
            take("artistPage", settings.artistPage);
            take("artistYouTubePage", settings.artistYouTubePage);
            take("artistInstagramPage", settings.artistInstagramPage);
            take("artistTwitterPage", settings.artistTwitterPage);
            take("artistTikTokPage", settings.artistTikTokPage);
            take("supportEmail", settings.supportEmail);
            // Handled apart from `take` because the key also depends on the file's permissions;
            // the other entries are accepted whatever the mode.
            if (const auto key = parsed->find("mailingListKey"); key != parsed->end()) {
                if (!isOwnerOnly(*file))
                    complain("ignoring the mailing-list key in " + file->string() +
                             ": the file is open to others than its owner (chmod 600 it)");
                else if (!key->is_string())
                    complain("ignoring the mailing-list key in " + file->string() + ": it is not text");
                else
                    settings.mailingListKey = key->get<std::string>();
            }
        }
    }
    // Runs last, and even without a usable file, so the variable replaces a key from the file. An
    // empty variable counts as unset.
    if (const char* key = std::getenv("PIXTORN_MAILING_LIST_KEY"); key && *key) settings.mailingListKey = key;
    return settings;
}

const BuildSettings& BuildSettings::current() {
    // Initialised once, even when several threads arrive together; later changes to the file or
    // environment are not seen.
    static const BuildSettings settings = load();
    return settings;
}
