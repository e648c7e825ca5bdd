#pragma once

#include "platform/foundation/BuildSettings.hpp"

#include <memory>
#include <string>

class URLOpener;

// The pages and the contact address behind the about screens' buttons: the build settings
// (`makersPage` is the maker's page of applications). An empty page opens nothing. Main thread.
struct AboutLinks {
    // The settings in use: the process's build settings until replaced.
    static const BuildSettings& current();
    static void setCurrent(BuildSettings settings);

    // "zidurovodo://item?id=" and the store identifier: the product's link in the plug-in.
    static std::string storeLink();
};

// The link the plug-in hands the standalone program for the artist screen, and for the
// maker's other applications.
inline constexpr const char* kAboutMeLink = "zidurovodo://aboutme";
inline constexpr const char* kMoreAppsLink = "zidurovodo://moreapps";

// The one opener every screen hands its pages and application links to: the desktop's
// `xdg-open` until replaced. Main thread.
std::shared_ptr<URLOpener> linkOpener();
void setLinkOpener(std::shared_ptr<URLOpener> opener);
