/*
 * Ties the application's life cycle and incoming URLs to the root screen. The launch puts the
 * storyboard's initial controller into the window and, if it is a ParentController, into
 * rootScreen, which URL handling and termination use later. Becoming active looks for a conductor
 * through the window first and rebuilds its tempo session. URL work on the screen is posted to the
 * main queue, so applicationOpen returns before a panel shows.
 */
#include "app/Shell/AppDelegate.hpp"

#include "app/Audio/ClearTmpDirectory.hpp"
#include "app/Audio/Conductor.hpp"
#include "app/Shell/ParentController.hpp"
#include "app/PopUpControllers/SleepSwitch.hpp"
#include "app/Shell/ProgramWindow.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStoryboard.hpp"

AppDelegate::AppDelegate(std::shared_ptr<URLOpener> opener, std::string makersPage)
    : setUpTempoSession([](Conductor& conductor) { conductor.setUpTempoSession(); }), opener_(std::move(opener)), makersPage_(std::move(makersPage)) {}

AppDelegate::~AppDelegate() {
    // The handler captures a bare this, so it must be gone before the object is.
    if (observing_) NotificationCenter::defaultCenter()->removeObserver(becameActive_);
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication&) {
    sleepswitch::setIdleTimerDisabled(false);
    if (UIDevice::current().userInterfaceIdiom() != UIUserInterfaceIdiom::phone && window &&
        UIStoryboard::isRegistered("Parent")) {
        const auto initial = UIStoryboard::named("Parent")->instantiateInitialViewController();
        if (initial) {
            window->setRootViewController(initial);
            // After a resize the root view is laid out again for the window's new scale.
            std::weak_ptr<UIView> view = initial->view();
            // The window keeps this closure, so a weak reference stops it from holding on to a
            // view that has since been replaced.
            window->resized = [view] {
                if (auto shown = view.lock()) shown->setNeedsLayout();
            };
            if (auto screen = std::dynamic_pointer_cast<ParentController>(initial)) rootScreen = screen;
        }
    }
    return true;
}

void AppDelegate::applicationWillResignActive(UIApplication&) {}

void AppDelegate::applicationDidBecomeActive(UIApplication&) {
    // The window's root screen; without one (no window, or a window the launch left empty) the
    // start-up that stands in for it.
    std::shared_ptr<RootScreen> screen = rootScreen;
    // A root view controller in the window overrides rootScreen even when the cast fails; the
    // screen is then null and nothing is rebuilt.
    if (window && window->rootViewController())
        screen = std::dynamic_pointer_cast<ParentController>(window->rootViewController());
    const auto conductor = screen ? screen->conductor() : nullptr;
    if (!conductor || conductor->backgroundAudioEnabled) return;
    // Assigning an empty function switches the rebuild off.
    if (setUpTempoSession) setUpTempoSession(*conductor);
}

void AppDelegate::applicationWillTerminate(UIApplication&) {
    // A take neither saved nor discarded outlives the temporary folder.
    if (rootScreen) {
        // Must come before clearTmpDirectory, which empties the folder.
        if (const auto kept = rootScreen->keepUnsavedRecording())
            platform::print("The recording that was not saved is kept as", kept->string());
    }
    if (auto cleared = clearTmpDirectory(); !cleared)
        platform::print("deboog: the temporary folder was not emptied:", cleared.error().description());
}

void AppDelegate::observeApplication(UIApplication& application) {
    // A second registration would run the handler twice per activation and overwrite the first
    // token, leaving that observer impossible to remove.
    if (observing_) return;
    observing_ = true;
    // The handler keeps this address, so the application object has to outlive the registration.
    UIApplication* app = &application;
    becameActive_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationDidBecomeActiveNotification, [this, app](const Notification&) { applicationDidBecomeActive(*app); });
}

bool AppDelegate::applicationOpen(UIApplication&, std::string_view text) {
    platform::print(printableURLText(text));
    const auto url = URLComponents::fromString(text);
    if (!url) return false;
    if (url->scheme != kScheme) return false;
    // The scheme matched, so a URL without a host counts as taken though nothing happens; the same
    // holds below when there is no root screen.
    if (!url->host) return true;
    const std::shared_ptr<RootScreen> screen = rootScreen;
    if (!screen) return true;

    const std::string& host = *url->host;
    if (host == "item") {
        const URLQueryItem* id = url->firstQueryItem("id");
        // The id has to be a decimal integer for the panel to open, but its value selects nothing;
        // the URL counts as taken either way.
        if (id && id->value && platform::decimalInteger(*id->value))
            DispatchQueue::main()->async([screen] { screen->showChildPanel(ChildView::aboutView); });
        return true;
    }
    if (host == "moreapps") {
        // Captures copies of the opener and page instead of this, so the block doesn't depend on
        // the delegate still existing when it runs.
        DispatchQueue::main()->async([screen, opener = opener_, page = makersPage_] {
            if (opener && isOpenableWebPage(page)) opener->open(page);
            else platform::print("deboog: no maker's page to open");
            screen->showChildPanel(ChildView::aboutView);
        });
        return true;
    }
    if (host == "aboutme") {
        DispatchQueue::main()->async([screen] {
            screen->showChildPanel(ChildView::aboutView);
            screen->showAboutMePage();
        });
        return true;
    }
    return false;
}
