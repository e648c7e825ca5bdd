#include "app/Shell/URLOpener.hpp"

#include "app/Shell/ProgramLauncher.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/URLComponents.hpp"

bool isOpenableWebPage(std::string_view page) {
    const auto url = URLComponents::fromString(page);
    return url && url->scheme == "https" && url->host && !url->user;
}

bool isApplicationLink(std::string_view link) {
    const auto url = URLComponents::fromString(link);
    if (!url || url->scheme != "zidurovodo" || !url->host || url->user || url->port || !url->path.empty() ||
        url->fragment)
        return false;
    if (*url->host == "moreapps" || *url->host == "aboutme") return !url->queryItems;
    if (*url->host != "item" || !url->queryItems || url->queryItems->size() != 1) return false;
    const auto& item = url->queryItems->front();
    return item.name == "id" && item.value && !item.value->empty() &&
           item.value->find_first_not_of("0123456789") == std::string::npos;
}

void XdgURLOpener::open(const std::string& page) {
    if (!isOpenableWebPage(page) && !isApplicationLink(page)) {
        platform::print("deboog: not opening", "\"" + printableURLText(page) + "\":",
                        "it is no https page and no application link");
        return;
    }
    launchProgram({"xdg-open", page});
}
