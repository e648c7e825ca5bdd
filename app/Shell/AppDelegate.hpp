#pragma once

#include "app/Shell/RootScreen.hpp"
#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Conductor;
class UIApplication;

// The standalone program's application delegate: it answers the launch, rebuilds the tempo
// session whenever the program becomes active without background audio, empties the process's
// temporary folder at the end, and routes URLs of the scheme "zidurovodo" to the root screen.
// Main thread.
class AppDelegate {
public:
    static constexpr std::string_view kScheme = "zidurovodo";

    // `makersPage` is the web page "moreapps" opens (a build setting).
    AppDelegate(std::shared_ptr<URLOpener> opener, std::string makersPage);
    ~AppDelegate();

    // The window's root screen; none until the start-up made it.
    std::shared_ptr<RootScreen> rootScreen;

    // Rebuilds the engine owner's tempo session; by default the owner's own set-up.
    std::function<void(Conductor&)> setUpTempoSession;

    // The launch: true. The launch options are not used.
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application);
    void applicationWillResignActive(UIApplication& application);
    // The root screen's engine owner, when there is one without background audio, rebuilds its
    // tempo session.
    void applicationDidBecomeActive(UIApplication& application);
    // Empties the process's temporary folder; a failure is printed.
    void applicationWillTerminate(UIApplication& application);
    // A URL handed to the program: printed (escaped), split strictly, and acted on by host on
    // the main queue. True when it was taken (the scheme matched), false otherwise.
    bool applicationOpen(UIApplication& application, std::string_view url);

    // Hears the application's became-active notifications from now on.
    void observeApplication(UIApplication& application);

private:
    std::shared_ptr<URLOpener> opener_;
    std::string makersPage_;
    NotificationCenter::ObserverToken becameActive_{};
    bool observing_ = false;
};
