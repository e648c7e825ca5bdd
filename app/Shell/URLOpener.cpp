/*
 * Checks a link against two strict forms and hands it to the desktop through xdg-open.
 * openReporting does the work and open is the same call without a completion. A refused link or a
 * failed launch reports false through the main queue, so the completion does not run inside the
 * call; otherwise the exit status decides.
 */
#include "app/Shell/URLOpener.hpp"

#include "app/Shell/ProgramLauncher.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/URLComponents.hpp"

bool isOpenableWebPage(std::string_view page) {
    const auto url = URLComponents::fromString(page);
    return url && url->scheme == "https" && url->host && !url->user;
}

bool isApplicationLink(std::string_view link) {
    const auto url = URLComponents::fromString(link);
    // Everything the accepted forms do not use must be absent, the path included, so even a
    // trailing slash after the host is refused if it is kept as a path.
    if (!url || url->scheme != "zidurovodo" || !url->host || url->user || url->port || !url->path.empty() ||
        url->fragment)
        return false;
    if (*url->host == "moreapps" || *url->host == "aboutme") return !url->queryItems;
    if (*url->host != "item" || !url->queryItems || url->queryItems->size() != 1) return false;
    const auto& item = url->queryItems->front();
    return item.name == "id" && item.value && !item.value->empty() &&
           item.value->find_first_not_of("0123456789") == std::string::npos;
}

void XdgURLOpener::open(const std::string& page) { openReporting(page, {}); }

void XdgURLOpener::openReporting(const std::string& page, std::function<void(bool opened)> completion) {
    if (!isOpenableWebPage(page) && !isApplicationLink(page)) {
        platform::print("deboog: not opening", "\"" + printableURLText(page) + "\":",
                        "it is no https page and no application link");
        if (completion) DispatchQueue::main()->async([completion] { completion(false); });
        return;
    }
    // The printable form is made now and captured, since the callback may outlive the caller's
    // string.
    const std::string shown = printableURLText(page);
    const bool started = launchProgram({"xdg-open", page}, [completion, shown](int status) {
        if (status != 0)
            platform::print("deboog: xdg-open could not open", "\"" + shown + "\"",
                            "(status " + std::to_string(status) + ")");
        if (completion) completion(status == 0);
    });
    if (!started && completion) DispatchQueue::main()->async([completion] { completion(false); });
}
