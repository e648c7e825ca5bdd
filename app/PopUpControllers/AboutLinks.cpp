/*
 * Keeps one copy of the link settings and one link opener for the whole process, and sends a
 * requested page to the opener or raises an alert when the page is not openable.
 */
#include "app/PopUpControllers/AboutLinks.hpp"

#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/Console.hpp"

#include <optional>

namespace {

std::optional<BuildSettings>& linksInUse() {
    static std::optional<BuildSettings> links;
    return links;
}

std::shared_ptr<URLOpener>& openerInUse() {
    static std::shared_ptr<URLOpener> opener = std::make_shared<XdgURLOpener>();
    return opener;
}

} // namespace

const BuildSettings& AboutLinks::current() {
    auto& links = linksInUse();
    // The build settings are copied here at the first call; later calls return that same object
    // until `setCurrent` overwrites it.
    if (!links) links = BuildSettings::current();
    return *links;
}

void AboutLinks::setCurrent(BuildSettings settings) { linksInUse() = std::move(settings); }

std::string AboutLinks::storeLink() { return "zidurovodo://item?id=" + current().storeIdentifier; }

std::shared_ptr<URLOpener> linkOpener() { return openerInUse(); }

void setLinkOpener(std::shared_ptr<URLOpener> opener) { openerInUse() = std::move(opener); }

void openPageOrSayMissing(UIViewController& screen, const std::string& page) {
    if (!isOpenableWebPage(page)) return showMissingAddress(screen, kNoLinkAddress);
    // With the opener set to null, a valid page opens nothing and raises no alert.
    if (const auto opener = linkOpener()) opener->open(page);
}

void showMissingAddress(UIViewController& screen, const std::string& message) {
    platform::print("deboog: a control opens nothing:", message);
    popupkit::presentAlert(screen, "Not Available", message, {{"OK", popupkit::AlertAction::Style::cancel, {}}});
}
