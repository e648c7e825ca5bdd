// The pictures and sounds of the screens as the build lays them out, found by the program's own
// look-up: no variable names a folder, as when a musician starts the program.

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/presets/AssetsBundle.hpp"
#include "app/presets/PresetsManager.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/ImageNamesNotFound.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

TEST(ProgramPictures, EveryPictureOfTheRootScreenAndItsPanelsIsFoundBesideTheBuiltProgramAndSoAreTheSounds) {
    ::unsetenv("VELORA_RESOURCE_DIR");
    ::setenv("VELORA_AUDIO_DEVICE", "null", 1);
    registerStoryboards();
    auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    auto screen = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
    ASSERT_TRUE(screen);
    screen->delayedSetUp = nullptr;
    screen->view()->setFrame(window->bounds());
    window->addSubview(screen->view());
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    RunLoop::main().runPending();
    if (screen->presentedViewController()) screen->dismiss(false);
    // Every panel in turn, and the about panel's own page, drawn.
    for (ChildView panel : {ChildView::presetsView, ChildView::moreView, ChildView::fxView, ChildView::seqView,
                            ChildView::aboutView, ChildView::mainView}) {
        screen->showChildPanel(panel);
        RunLoop::main().runPending();
        window->layoutIfNeeded();
        window->displayIfNeeded();
    }
    screen->showAboutMePage();
    window->displayIfNeeded();

    EXPECT_EQ(listed(platform::imageNamesNotFound()), "") << "looked in " << platform::resourceDirectory();
    EXPECT_TRUE(bundleFolder(kAssetsBundleIdentifier)) << "no sound content beside the program";
    EXPECT_FALSE(screen->presetsList->allPresets().empty()) << "no factory presets";
    if (screen->conductor()) screen->conductor()->midi->removeListener(*screen);
}
