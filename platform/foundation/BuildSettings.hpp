#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The values a build fixes for the whole product: the application group that both
// deliverables share, the assets bundle, and the addresses and keys of the services later
// features use. Each has a built-in value (none for the mailing-list key) that a JSON
// object in $XDG_CONFIG_HOME/pixtorn/build-settings.json overrides key by key. The
// mailing-list key is read only from that file when it is private to its owner (no
// access for group or others), or from the environment variable PIXTORN_MAILING_LIST_KEY,
// which wins; it is never written to any log. Any thread except the render thread.
struct BuildSettings {
    std::string groupIdentifier = "group.pixtorn";
    std::string assetsBundleIdentifier = "Kestro_Assets";
    std::string storeIdentifier;
    std::string makersPage;
    std::string mailingListServiceAddress;
    std::string mailingListIdentifier;
    std::optional<std::string> mailingListKey;
    // The about screens' links and contact address.
    std::string makersWebSite;
    std::string productPage;
    std::string productVideoPage;
    std::string artistPage;
    std::string artistYouTubePage;
    std::string artistInstagramPage;
    std::string artistTwitterPage;
    std::string artistTikTokPage;
    std::string supportEmail;

    // The settings of this process, read on first use.
    static const BuildSettings& current();

    // The built-in values overridden from `configFile` (none: the file named above) and the
    // environment. A missing file is no fault; a file that is not a JSON object, or a key of
    // the wrong type, is logged and leaves the built-in values.
    static BuildSettings load(const std::optional<std::filesystem::path>& configFile = std::nullopt);

    // The file named above, or none without a configuration folder.
    static std::optional<std::filesystem::path> defaultConfigFile();
};
