#pragma once

#include <memory>
#include <string>

struct BuildSettings;
class URLOpener;

// The pages and the contact address behind the about screens' buttons, from the build
// settings. An empty page opens nothing. Main thread.
struct AboutLinks {
    std::string storeIdentifier;
    std::string makersWebSite;
    std::string makersAppsPage;
    std::string productPage;
    std::string productVideoPage;
    std::string artistPage;
    std::string artistYouTubePage;
    std::string artistInstagramPage;
    std::string artistTwitterPage;
    std::string artistTikTokPage;
    std::string supportEmail;

    static AboutLinks fromBuildSettings(const BuildSettings& settings);
    // The links in use: the process's build settings until replaced.
    static const AboutLinks& current();
    static void setCurrent(AboutLinks links);

    // "zidurovodo://item?id=" and the store identifier: the product's link in the plug-in.
    std::string storeLink() const;
};

// The link the plug-in hands the standalone program for the artist screen, and for the
// maker's other applications.
inline constexpr const char* kAboutMeLink = "zidurovodo://aboutme";
inline constexpr const char* kMoreAppsLink = "zidurovodo://moreapps";

// The one opener every screen hands its pages and application links to: the desktop's
// `xdg-open` until replaced. Main thread.
std::shared_ptr<URLOpener> linkOpener();
void setLinkOpener(std::shared_ptr<URLOpener> opener);
