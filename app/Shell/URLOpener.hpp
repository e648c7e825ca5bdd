#pragma once

#include <functional>
#include <string>
#include <string_view>

// Opens a web page in the desktop's browser for the application delegate's links.
class URLOpener {
public:
    virtual ~URLOpener() = default;
    // Opens `page` when it is an openable web page (see isOpenableWebPage) or an application
    // link (see isApplicationLink); anything else is refused with a diagnostic line. No result
    // is reported. Main thread.
    virtual void open(const std::string& page) = 0;
    // Opens `page` as `open` does and tells `completion` on the main queue whether it was opened.
    // An opener that cannot know reports that it handed the page on. Main thread.
    virtual void openReporting(const std::string& page, std::function<void(bool opened)> completion) {
        open(page);
        if (completion) completion(true);
    }
};

// True for a URL that splits cleanly, has the scheme "https" and a host. Pure.
bool isOpenableWebPage(std::string_view page);

// True for a link of the scheme "zidurovodo" that the plug-in hands the standalone program:
// the host "moreapps" or "aboutme" with nothing after it, or "item" with the query "id=" and
// a store identifier of digits. Pure.
bool isApplicationLink(std::string_view link);

// Runs `xdg-open` (xdg-utils) with the page as its only argument, straight from the program
// without a shell, and reaps it in the background; the page was opened when `xdg-open` ended
// with status 0 (it fails, for example, for a link of a scheme no desktop entry handles).
class XdgURLOpener : public URLOpener {
public:
    void open(const std::string& page) override;
    void openReporting(const std::string& page, std::function<void(bool opened)> completion) override;
};
