// The plug-in's editor in a real host with a window: jalv.gtk3 embeds it under Xvfb, plays
// jack_midiseq's notes, and the editor's controls, driven by xdotool, edit the instrument.

#include "Envelope.hpp"
#include "JalvPeers.hpp"

#include "EditorLayout.hpp"
#include "support/X11DisplayLock.hpp"
#include "support/LV2EditorHost.hpp"
#include "support/ServerPixels.hpp"
#include "support/SnapshotComparison.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using namespace jalvpeers;

std::string xdotool(const std::string& arguments) {
    return testkit::commandOutput("xdotool " + arguments + " 2>/dev/null");
}

std::string at(CGPoint point, double dy = 0) {
    return std::to_string(static_cast<int>(point.x)) + " " + std::to_string(static_cast<int>(point.y + dy));
}

} // namespace

TEST(LV2Jack, JalvX11ShowsTheEditorInItsWindowPlaysAndEditsTheInstrumentFromItAndEndsWithoutAnXError) {
    SKIP_WITHOUT_JACK("jalv.gtk3");
    SKIP_WITHOUT_JACK("jack_midiseq");
    SKIP_WITHOUT_JACK("jack_capture");
#ifdef VELORA_SANITIZER_RUNTIME
    // Seen with the address and the thread runtime alike, jalv.gtk3 --help included: GTK's
    // start waits forever on glibc's translation lock in bindtextdomain. The editor's own X11
    // tests run it under the sanitizers through the suil harness instead.
    GTEST_SKIP() << "jalv.gtk3 cannot start with a sanitizer runtime preloaded";
#endif
    const testkit::X11DisplayLock display;
    testkit::ParentWindow probe;
    if (!probe.isOpen()) {
        const char* require = std::getenv("VELORA_REQUIRE_X11");
        if (require && std::string(require) == "1") FAIL() << "no X server answers, and VELORA_REQUIRE_X11=1";
        GTEST_SKIP() << "no X server answers at DISPLAY";
    }
    if (testkit::commandOutput("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is missing";
    // jalv draws the editor with the fonts the headless references use.
    testkit::pinTestFonts();
    const EditorPoints points = EditorPoints::laidOut();
    const EditorBar reference = EditorBar::laidOut();
    ASSERT_TRUE(reference.chosen);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    Scratch scratch;
    Jalv jalv(scratch.folder, {}, "jalv.gtk3");
    ASSERT_TRUE(jalv.started());
    ASSERT_TRUE(jalv.waitForPorts()) << jalv.output();

    // The editor: a child of jalv's window at the design size.
    std::uint32_t editor = 0;
    ASSERT_TRUE(testkit::waitUntil([&] {
        editor = static_cast<std::uint32_t>(std::strtoul(xdotool("search --class Kestro_AU").c_str(), nullptr, 10));
        return editor != 0 && probe.sizeOf(editor).has_value();
    })) << jalv.output();
    EXPECT_EQ(probe.sizeOf(editor), (std::pair<int, int>{1024, 768}));
    bool insideJalv = false;
    for (auto window = probe.parentOf(editor); window && *window != 0 && !insideJalv; window = probe.parentOf(*window))
        insideJalv = probe.classOf(*window) == "Jalv.gtk3";
    EXPECT_TRUE(insideJalv);

    const auto sequencer = startSequencer("pixtornseq" + std::to_string(::getpid()), jalv.client() + ":events");
    // The sequencer's loop starts where it stood when connected, so the first note may come
    // at any point of the first take: takes go on until one holds sound.
    double rate = 0;
    std::vector<float> playing;
    ASSERT_TRUE(testkit::waitUntil([&] {
        playing = record(jalv, scratch.folder, 2, rate);
        return playing.size() > 24000u && envelope::peak(playing) > 0.01f;
    })) << "peak " << (playing.empty() ? -1.0f : envelope::peak(playing)) << "\n" << jalv.output();

    // The main panel's volume knob dragged down to its minimum silences the instrument.
    const std::string window = " --window " + std::to_string(editor) + " ";
    xdotool("mousemove" + window + at(points.volumeKnob) + " mousedown 1 mousemove" + window +
            at(points.volumeKnob, 200) + " mousemove" + window + at(points.volumeKnob, 600) + " mouseup 1");
    std::vector<float> quiet;
    EXPECT_TRUE(testkit::waitUntil([&] {
        quiet = record(jalv, scratch.folder, 1, rate);
        return !quiet.empty() && envelope::peak(quiet) < 1e-4f;
    })) << "peak " << (quiet.empty() ? -1.0f : envelope::peak(quiet)) << "\n" << jalv.output();

    // A click on the effects button shows the effects panel, and the navigation buttons
    // inside jalv's window look as the headless screen draws them after the same tap.
    const std::uint64_t mainShown = probe.pixelDigest(editor);
    xdotool("mousemove" + window + at(points.effectsButton) + " click 1");
    EXPECT_TRUE(testkit::waitUntil([&] {
        const auto digest = probe.pixelDigest(editor);
        return digest != 0 && digest != mainShown;
    }));
    xcb_connection_t* peer = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer));
    // The editor draws into its own window as the headless screen draws: no pixel may differ
    // beyond the comparison's anti-aliasing margin.
    EXPECT_EQ(testkit::compareServerPixels(peer, editor, *reference.chosen, reference.bar, reference.display,
                                           "jalv-editor-bar", 0.0),
              "")
        << "the editor's navigation bar in jalv's window differs from the headless one";
    xcb_disconnect(peer);

    jalv.stop();
    const std::string output = jalv.output();
    for (const char* error : {"X Error", "BadWindow", "BadDrawable", "Gdk-ERROR"})
        EXPECT_EQ(output.find(error), std::string::npos) << output;
}
