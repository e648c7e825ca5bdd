#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/Console.hpp"
#include "platform/foundation/URLComponents.hpp"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

bool isOpenableWebPage(std::string_view page) {
    const auto url = URLComponents::fromString(page);
    return url && url->scheme == "https" && url->host && !url->user;
}

void XdgURLOpener::open(const std::string& page) {
    if (!isOpenableWebPage(page)) {
        platform::print("deboog: not opening", "\"" + printableURLText(page) + "\":", "it is no https page");
        return;
    }
    std::string program = "xdg-open";
    std::string argument = page;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (const int failed = ::posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ); failed != 0) {
        platform::print("deboog: cannot run xdg-open:", std::strerror(failed));
        return;
    }
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
