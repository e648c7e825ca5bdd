#pragma once

#include "app/Shell/RootScreen.hpp"
#include "app/Shell/URLOpener.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Conductor;
class ProgramWindow;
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

    // The program's window; none without a display.
    std::shared_ptr<ProgramWindow> window;

    // The window's root screen; none until the launch or the start-up made it.
    std::shared_ptr<RootScreen> rootScreen;

    // Rebuilds the engine owner's tempo session; by default the owner's own set-up.
    std::function<void(Conductor&)> setUpTempoSession;

    // The launch: keeps the idle timer on and, unless the device is a phone, makes the initial
    // controller of the storyboard "Parent" (registered by the program before) the window's root
    // view controller and, when it is the root screen, the router's root screen. True; the launch
    // options are not used.
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application);
    void applicationWillResignActive(UIApplication& application);
    // The engine owner of the window's root view controller (with a window) or of the root
    // screen (without), when there is one without background audio, rebuilds its tempo session.
    void applicationDidBecomeActive(UIApplication& application);
    // Keeps the root screen's take that was neither saved nor discarded (saying where), then
    // empties the process's temporary folder; a failure is printed.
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
