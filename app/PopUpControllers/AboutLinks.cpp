#include "app/PopUpControllers/AboutLinks.hpp"

#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/BuildSettings.hpp"

#include <optional>

namespace {

std::optional<AboutLinks>& linksInUse() {
    static std::optional<AboutLinks> links;
    return links;
}

std::shared_ptr<URLOpener>& openerInUse() {
    static std::shared_ptr<URLOpener> opener = std::make_shared<XdgURLOpener>();
    return opener;
}

} // namespace

AboutLinks AboutLinks::fromBuildSettings(const BuildSettings& settings) {
    AboutLinks links;
    links.storeIdentifier = settings.storeIdentifier;
    links.makersWebSite = settings.makersWebSite;
    links.makersAppsPage = settings.makersPage;
    links.productPage = settings.productPage;
    links.productVideoPage = settings.productVideoPage;
    links.artistPage = settings.artistPage;
    links.artistYouTubePage = settings.artistYouTubePage;
    links.artistInstagramPage = settings.artistInstagramPage;
    links.artistTwitterPage = settings.artistTwitterPage;
    links.artistTikTokPage = settings.artistTikTokPage;
    links.supportEmail = settings.supportEmail;
    return links;
}

const AboutLinks& AboutLinks::current() {
    auto& links = linksInUse();
    if (!links) links = fromBuildSettings(BuildSettings::current());
    return *links;
}

void AboutLinks::setCurrent(AboutLinks links) { linksInUse() = std::move(links); }

std::string AboutLinks::storeLink() const { return "zidurovodo://item?id=" + storeIdentifier; }

std::shared_ptr<URLOpener> linkOpener() { return openerInUse(); }

void setLinkOpener(std::shared_ptr<URLOpener> opener) { openerInUse() = std::move(opener); }
