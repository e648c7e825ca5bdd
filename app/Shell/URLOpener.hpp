#pragma once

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
};

// True for a URL that splits cleanly, has the scheme "https" and a host. Pure.
bool isOpenableWebPage(std::string_view page);

// True for a link of the scheme "zidurovodo" that the plug-in hands the standalone program:
// the host "moreapps" or "aboutme" with nothing after it, or "item" with the query "id=" and
// a store identifier of digits. Pure.
bool isApplicationLink(std::string_view link);

// Runs `xdg-open` (xdg-utils) with the page as its only argument, straight from the program
// without a shell, and reaps it in the background.
class XdgURLOpener : public URLOpener {
public:
    void open(const std::string& page) override;
};
