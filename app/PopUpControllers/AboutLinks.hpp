#pragma once

#include "platform/foundation/BuildSettings.hpp"

#include <memory>
#include <string>

class URLOpener;
class UIViewController;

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

// Opens `page` with the link opener when it is an openable web page; otherwise the build
// holds no address for the control, and `screen` says so in an alert (nothing opens).
// Main thread.
void openPageOrSayMissing(UIViewController& screen, const std::string& page);
// The alert of a control whose address the build settings do not hold; `message` says which.
void showMissingAddress(UIViewController& screen, const std::string& message);
inline constexpr const char* kNoLinkAddress = "The build settings hold no web address for this link.";
inline constexpr const char* kNoContactAddress = "The build settings hold no address to write to.";
