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
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cairo.h>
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
    std::shared_ptr<const UIImage> chosenBar;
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
    UITestInjector inject{window};
    inject.tap({layout.effectsButton.midX(), layout.effectsButton.midY()});
    RunLoop::main().runPending();
    window->displayIfNeeded();
    layout.chosenBar = window->snapshot();
    return layout;
}

// The window's pixels in a rectangle, read back from the server (24-bit visuals as Xvfb has).
std::vector<std::uint32_t> serverPixels(xcb_connection_t* c, std::uint32_t window, const CGRect& r) {
    std::vector<std::uint32_t> pixels;
    auto* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(r.minX()),
                      static_cast<std::int16_t>(r.minY()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), ~0u),
        nullptr);
    if (!reply) return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
    std::free(reply);
    return pixels;
}

// The share of the bar's pixels that differ from the reference by more than an anti-aliasing margin.
double differingShare(const std::vector<std::uint32_t>& shown, const UIImage& reference, const CGRect& r,
                      const CGRect& skipped = CGRect()) {
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    if (shown.size() < static_cast<std::size_t>(w * h)) return 1;
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (skipped.contains(CGPoint(r.minX() + x + 0.5, r.minY() + y + 0.5))) continue;
            const std::uint32_t p = shown[static_cast<std::size_t>(y * w + x)];
            const auto expected = reference.pixel(static_cast<int>(r.minX()) + x, static_cast<int>(r.minY()) + y);
            const double channels[3][2] = {{((p >> 16) & 0xFF) / 255.0, expected.red},
                                           {((p >> 8) & 0xFF) / 255.0, expected.green},
                                           {(p & 0xFF) / 255.0, expected.blue}};
            for (const auto& [got, want] : channels) {
                if (std::abs(got - want) > 24 / 255.0) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return double(differing) / double(w * h);
}

// The server's pixels of a rectangle as an image, for the failure's output.
std::shared_ptr<const UIImage> imageOf(const std::vector<std::uint32_t>& pixels, const CGRect& r) {
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    if (pixels.size() < static_cast<std::size_t>(w * h)) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(data + y * stride, pixels.data() + static_cast<std::size_t>(y * w), static_cast<std::size_t>(w) * 4);
    cairo_surface_mark_dirty(surface);
    return UIImage::fromSurface(surface);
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
    if (const auto why = testkit::jackUnavailableReason("jack_capture"); !why.empty()) {
        if (testkit::jackRequired()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    // One X11 test at a time per display.
    const testkit::X11DisplayLock display;
    ASSERT_TRUE(programWindows().empty()) << "another program window is open already";

    testkit::pinTestFonts();
    ::setenv("VELORA_AUDIO_DEVICE", "null", 1);
    // The sounds and presets the program finds beside itself, so that the scene laid out here
    // restores the same first preset and its display shows the same name.
    GeneratedAssets assets;
    const HeadlessLayout layout = layOutHeadlessly();
    ASSERT_TRUE(layout.chosenBar) << "the Parent scene has no effects button or keyboard";

    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    auto environment = folder.home();
    environment["VELORA_AUDIO_DEVICE"] = "";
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
    EXPECT_NE(program.output().find("audio to jack"), std::string::npos) << program.output();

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
    // The effects button, clicked: the window's navigation bar shows what the scene laid out
    // here shows after the same tap.
    ASSERT_TRUE(testkit::runXdotool(at({layout.effectsButton.midX(), layout.effectsButton.midY()}) + " click 1"));
    double share = 1;
    std::vector<std::uint32_t> shown;
    testkit::waitUntil([&] {
        shown = serverPixels(peer, window, layout.bar);
        share = differingShare(shown, *layout.chosenBar, layout.bar, layout.display);
        return share < 0.005;
    });
    EXPECT_LT(share, 0.005) << "the window's bar differs from the headless one";
    if (share >= 0.005) {
        const auto out = testkit::snapshotOutputDirectory();
        std::filesystem::create_directories(out);
        if (const auto image = imageOf(shown, layout.bar)) image->writePNG(out / "program-bar.actual.png");
        layout.chosenBar->writePNG(out / "program-bar.expected.png");
    }

    // A key held down sounds; jack_capture records the program's ports.
    std::string client;
    ASSERT_TRUE(testkit::waitUntil([&] {
        const std::string ports = testkit::commandOutput("jack_lsp 2>/dev/null | grep -E '^Primara_Pixtorn[^:]*:'");
        client = ports.substr(0, ports.find(':'));
        return !ports.empty();
    }));
    ASSERT_TRUE(testkit::runXdotool(at(layout.key) + " mousedown 1"));
    double level = 0;
    const bool heard = heardThroughJack(client, folder.path, level);
    testkit::runXdotool("mouseup 1");
    EXPECT_TRUE(heard) << "mean square of the last take " << level;

    program.signal(SIGINT);
    const auto status = program.waitForExit(testkit::kHungTestSeconds);
    ASSERT_TRUE(status) << "still running after SIGINT";
    EXPECT_EQ(*status, 0);
    xcb_disconnect(peer);
}
