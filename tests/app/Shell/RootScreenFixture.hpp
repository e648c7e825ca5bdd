#pragma once

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/SettingsStore.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"
#include "app/panels/PresetsController.hpp"
#include "app/panels/SeqController.hpp"
#include "app/PopUpControllers/AboutController.hpp"

#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/NodeGraph.hpp"

#include "../Audio/GeneratedAssets.hpp"
#include "RecordingRootScreen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace rootscreen_test {

// Panels whose storyboards are not registered get a plain scene of their class, so the root
// screen can be tested on its own.
inline void registerMissingPanels() {
    const auto add = [](const char* board, const char* identifier, auto make) {
        if (UIStoryboard::isRegistered(board)) return;
        make(*UIStoryboard::registerStoryboard(board), identifier);
    };
    add("MainPanel", "MainController", [](UIStoryboard& b, const char* id) { b.addScene<MainController>(id, {}); });
    add("MorePanel", "MoreController", [](UIStoryboard& b, const char* id) { b.addScene<MoreController>(id, {}); });
    add("FXPanel", "FXController", [](UIStoryboard& b, const char* id) { b.addScene<FXController>(id, {}); });
    add("SeqPanel", "SeqController", [](UIStoryboard& b, const char* id) { b.addScene<SeqController>(id, {}); });
    add("PresetsPanel", "PresetsController", [](UIStoryboard& b, const char* id) { b.addScene<PresetsController>(id, {}); });
    add("About", "AboutController", [](UIStoryboard& b, const char* id) { b.addScene<AboutController>(id, {}); });
}

// The centre of a view in window coordinates.
inline CGPoint centreOf(const std::shared_ptr<UIView>& view) {
    const CGRect r = view->convert(view->bounds(), nullptr);
    return {r.midX(), r.midY()};
}

// A root screen from the "Parent" storyboard in a headless window of the design size, over a
// real engine owner in offline rendering, the per-program XDG folders with "settings.json"
// removed before each test, and the virtual clock.
class RootScreenTest : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        registerStoryboards();
        registerMissingPanels();
        resetSettings();
    }
    void TearDown() override {
        if (screen && screen->presentedViewController()) screen->dismiss(false);
        if (screen && screen->conductor()) screen->conductor()->midi->removeListener(*screen);
        screen.reset();
        window.reset();
        clock->advance(0.01);
        clock.reset();
        resetSettings();
        NodeGraph::TearDown();
    }

    static std::filesystem::path settingsFile() {
        return std::filesystem::path(*FileConstants::sharedContainerPath()) / "settings.json";
    }
    static void resetSettings() {
        std::error_code ec;
        if (const auto home = FileConstants::sharedContainerPath()) std::filesystem::remove(settingsFile(), ec);
        *SettingsStore::shared().appSettings() = AppSetting();
    }

    // Makes the screen (its view loads); with `appear` it appears as the window shows it, and
    // the introduction of the first run is closed unless `keepIntroduction`. The restored
    // preset has loaded when it returns.
    std::shared_ptr<ParentController> open(Deliverable deliverable = Deliverable::standalone, bool appear = true,
                                           bool keepIntroduction = false) {
        screen = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
        screen->deliverable = deliverable;
        screen->delayedSetUp = nullptr;
        screen->urlOpener = opener;
        screen->view()->setFrame(window->bounds());
        window->addSubview(screen->view());
        window->layoutIfNeeded();
        if (appear) {
            screen->viewWillAppear(false);
            screen->viewDidAppear(false);
        }
        settle(1.0);
        if (!keepIntroduction && screen->presentedViewController()) screen->dismiss(false);
        settle();
        return screen;
    }

    // Runs the main queue's due work.
    void settle(double seconds = 0.01) { clock->advance(seconds); }

    void tap(const std::shared_ptr<UIView>& view) {
        inject.tap(centreOf(view));
        settle();
    }

    GeneratedAssets assets;
    std::optional<VirtualClock> clock;
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    UITestInjector inject{window};
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ParentController> screen;
};

} // namespace rootscreen_test
