// The standalone program in its window on the X server of $DISPLAY, playing through the JACK
// server: what a new user sees and does, clicked with xdotool where the scene, laid out here
// without a window of the server's, puts its controls.

#include "../Audio/GeneratedAssets.hpp"
#include "ProgramProcess.hpp"
#include "support/X11DisplayLock.hpp"
#include "ProgramTestKit.hpp"

#include "app/Shell/ParentController.hpp"
#include "app/Shell/Storyboards.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/TopNavButton.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/CommandOutput.hpp"
#include "support/ExampleWindowPeer.hpp"
#include "support/JackAvailability.hpp"
#include "support/ServerPixels.hpp"
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Where the scene puts what the test clicks, and how its navigation bar looks once the effects
// button is chosen: the "Parent" scene laid out at the design size in a window of its own.
struct HeadlessLayout {
    CGRect effectsButton;
    CGPoint key;
    CGRect bar;
    // The display in the middle of the bar shows the restored preset's name, which depends on
    // what the program's and this process's folders hold; the bar is compared around it.
    CGRect display;
    // The scene before the tap and after it.
    std::shared_ptr<const UIImage> firstBar, chosenBar;
};

HeadlessLayout layOutHeadlessly() {
    HeadlessLayout layout;
    registerStoryboards();
    auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    auto screen = UIStoryboard::named("Parent")->instantiateInitialViewController<ParentController>();
    if (!screen) return layout;
    screen->view()->setFrame(window->bounds());
    window->addSubview(screen->view());
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    // The first run's introduction, closed: the program below starts as a later run.
    RunLoop::main().runPending();
    if (screen->presentedViewController()) screen->dismiss(false);
    window->displayIfNeeded();
    const auto fx = screen->fxButton.lock();
    const auto keyboard = screen->keyboardView();
    if (!fx || !keyboard) return layout;
    layout.effectsButton = fx->frameInWindow();
    const CGRect keys = keyboard->frameInWindow();
    // Low on the first white key: below the black keys.
    layout.key = {keys.minX() + keys.width() / 40, keys.maxY() - keys.height() / 6};
    layout.bar = CGRect::null();
    for (const auto& button : screen->topNavButtons) layout.bar = layout.bar.unionWith(button->frameInWindow());
    layout.bar = layout.bar.integral();
    if (auto display = screen->displayLabel.lock()) layout.display = display->frameInWindow().integral();
    // The preset arrows the program shows once its restored preset has loaded.
    screen->setArrowImages("left-arrow", "right-arrow");
    window->displayIfNeeded();
    layout.firstBar = window->snapshot();
    UITestInjector inject{window};
    inject.tap({layout.effectsButton.midX(), layout.effectsButton.midY()});
    RunLoop::main().runPending();
    window->displayIfNeeded();
    layout.chosenBar = window->snapshot();
    return layout;
}

std::string programWindows() {
    return testkit::commandOutput("xdotool search --class '^Primara_Pixtorn$' 2>/dev/null");
}

} // namespace

TEST(PrimaraPixtornX11StandaloneJack, OneDesignSizeWindowWhoseEffectsButtonAndKeysPlayThroughJackAndSIGINTEndsIt) {
    if (const auto why = testkit::exampleDisplayUnavailable(); !why.empty()) {
        if (std::getenv("VELORA_REQUIRE_X11")) FAIL() << why;
        GTEST_SKIP() << why;
    }
    if (const auto why = toolMissing({"jackd", "jack_capture"}); !why.empty()) {
        if (testkit::jackRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    // One X11 test at a time per display.
    const testkit::X11DisplayLock display;
    // The window of a test that ended just before may still be going.
    ASSERT_TRUE(testkit::waitUntil([] { return programWindows().empty(); })) << "another program window is open";

    testkit::pinTestFonts();
    ::setenv("VELORA_AUDIO_DEVICE", "null", 1);
    // The sounds and presets the program finds beside itself, so that the scene laid out here
    // restores the same first preset and its display shows the same name.
    GeneratedAssets assets;
    const HeadlessLayout layout = layOutHeadlessly();
    ASSERT_TRUE(layout.chosenBar) << "the Parent scene has no effects button or keyboard";

    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // A JACK server of the test's own: the only program on it is this test's, whatever other
    // tests play meanwhile.
    OwnJackServer server("pxwindow" + std::to_string(::getpid()), 48000, folder.path + "/jackd.log");
    ASSERT_TRUE(server.up()) << "the JACK server did not start";
    auto environment = folder.home();
    environment["JACK_DEFAULT_SERVER"] = server.name();
    environment["VELORA_AUDIO_DEVICE"] = "";
    // As ./run starts it: the program finds its pictures and sounds itself.
    environment["VELORA_RESOURCE_DIR"] = "";
    environment["FONTCONFIG_FILE"] = std::getenv("FONTCONFIG_FILE");
    // A later run: no introduction covers the screen.
    std::filesystem::create_directories(folder.path + "/data/group.pixtorn");
    std::ofstream(folder.path + "/data/group.pixtorn/settings.json") << R"({"firstRun": false, "launches": 1})";
    ProgramProcess program(ProgramProcess::builtProgram(), {}, environment, folder.path);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(testkit::waitUntil([&] {
        return program.output().find("Primara_Pixtorn: audio to ") != std::string::npos && !programWindows().empty();
    })) << program.output() << program.errors();
    EXPECT_EQ(program.output().find("No display"), std::string::npos);
    EXPECT_NE(program.output().find("audio to jack"), std::string::npos) << program.output() << program.errors();
    EXPECT_EQ(program.errors().find("not found"), std::string::npos) << program.errors();

    // One window, of the design size.
    const std::string windows = programWindows();
    ASSERT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
    const auto window = static_cast<std::uint32_t>(std::stoul(windows));
    xcb_connection_t* peer = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer));
    auto* geometry = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, window), nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->width, 1024);
    EXPECT_EQ(geometry->height, 768);
    std::free(geometry);

    const auto at = [&](CGPoint p) {
        return "mousemove --window " + std::to_string(window) + " " + std::to_string(static_cast<int>(p.x)) + " " +
               std::to_string(static_cast<int>(p.y));
    };
    // The window drawn as the scene laid out here is before the tap, its restored preset loaded:
    // its loop runs and takes the click. Then the effects button, clicked: the window's navigation bar shows what the
    // scene laid out here shows after the same tap.
    ASSERT_EQ(testkit::compareServerPixels(peer, window, *layout.firstBar, layout.bar, layout.display, "program-first-bar"),
              "")
        << "the window never showed the scene's bar";
    ASSERT_TRUE(testkit::runXdotool(at({layout.effectsButton.midX(), layout.effectsButton.midY()}) + " click 1"));
    EXPECT_EQ(testkit::compareServerPixels(peer, window, *layout.chosenBar, layout.bar, layout.display, "program-bar"), "")
        << "the window's bar differs from the headless one";

    // A key held down sounds; jack_capture records the program's ports.
    const std::string client = programJackClient();
    ASSERT_FALSE(client.empty()) << "the program's JACK client has no ports";
    // Each take presses the key anew: a held note of a decaying sound fades before a slow take.
    std::string lastTake;
    bool pressed = false;
    const bool heard = heardThroughJack(client, folder.path, lastTake, [&] {
        if (pressed) testkit::runXdotool("mouseup 1");
        pressed = testkit::runXdotool(at(layout.key) + " mousedown 1");
    });
    EXPECT_TRUE(pressed) << "xdotool could not press the key";
    // The window as it stands with the key held, for a failure.
    const std::string shown = heard ? "" : testkit::writeServerPixels(peer, window, CGRect(0, 0, 1024, 768), "program-silent");
    testkit::runXdotool("mouseup 1");
    EXPECT_TRUE(heard) << lastTake << "\nthe window: " << shown << "\nthe program's output:\n" << program.output()
                       << "the program's errors:\n" << program.errors() << (heard ? "" : server.report());

    program.signal(SIGINT);
    const auto status = program.waitForExit(testkit::kHungTestSeconds);
    ASSERT_TRUE(status) << "still running after SIGINT";
    EXPECT_EQ(*status, 0) << program.errors();
    xcb_disconnect(peer);
}
