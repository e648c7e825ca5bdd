/*
 * Checks what the application delegate does with incoming URLs and with the application's life
 * cycle. The routing tests pass a URL to applicationOpen, run the main queue and compare the
 * answer and the calls noted by a recording root screen and a recording opener. The life-cycle
 * tests count how often the tempo session is set up as the application comes and goes, and look at
 * the temporary folder after the end. Work for the panels is queued, so a test sees it only once
 * the queue has run.
 */
#include "app/Shell/AppDelegate.hpp"

#include "RecordingRootScreen.hpp"

#include "app/Audio/Conductor.hpp"
#include "platform/foundation/FileDirectories.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Given to the delegate at construction and expected again in the opener's list for the "moreapps"
// host.
constexpr const char* kMakersPage = "https://makers.example/apps";

// Needs no engine and so builds on the plain GoogleTest fixture, unlike AppDelegateLifeCycle,
// which creates a Conductor.
class AppDelegateRouting : public ::testing::Test {
protected:
    void SetUp() override {
        opener = std::make_shared<RecordingOpener>();
        screen = std::make_shared<RecordingRootScreen>();
        delegate = std::make_unique<AppDelegate>(opener, kMakersPage);
        delegate->rootScreen = screen;
    }
    // Opens the URL and runs the main queue's work it left.
    bool open(std::string_view url) {
        // The answer is taken before the queue runs, since applicationOpen returns first and
        // leaves the panel work for later.
        const bool taken = delegate->applicationOpen(UIApplication::shared(), url);
        RunLoop::main().runPending();
        return taken;
    }

    std::shared_ptr<RecordingOpener> opener;
    std::shared_ptr<RecordingRootScreen> screen;
    std::unique_ptr<AppDelegate> delegate;
};

// A case with taken true and no actions is a URL that the delegate accepts but that changes
// nothing on screen.
struct RouteCase {
    const char* name;
    // A std::string and not a char pointer, so that a case can hold a NUL in its text.
    std::string url;
    bool taken;
    std::vector<std::string> actions;
    std::vector<std::string> pages;
};

// An item needs a whole number that fits in 64 signed bits: 9223372036854775807 opens the panel,
// one more does not, yet both are taken. The first id decides, so "id=z&id=7" does nothing while
// "x=z&id=7&id=z" opens it, and "%31%32" is read as 12. A missing host is taken without effect,
// but an unknown one is refused, as is a host or scheme in upper case.
TEST_F(AppDelegateRouting, URLsOfTheSchemeReachTheRootScreenByHost) {
    using Actions = std::vector<std::string>;
    const Actions about{"about panel"};
    // The NUL case gives its length because the text has 20 characters before the NUL; without the
    // 21 the string would end there and equal the accepted URL. The long case has 25 characters
    // plus 2048, 2073 in all, and a valid id, so its length alone gets it refused.
    const RouteCase cases[] = {
        {"about me", "zidurovodo://aboutme", true, {"about panel", "about me"}, {}},
        {"more apps", "zidurovodo://moreapps", true, about, {kMakersPage}},
        {"item with a number", "zidurovodo://item?id=1234567", true, about, {}},
        {"item with a negative number", "zidurovodo://item?id=-42", true, about, {}},
        {"item with a plus sign", "zidurovodo://item?id=+42", true, about, {}},
        {"item at the low end", "zidurovodo://item?id=-9223372036854775808", true, about, {}},
        {"item at the high end", "zidurovodo://item?id=9223372036854775807", true, about, {}},
        {"item past the high end", "zidurovodo://item?id=9223372036854775808", true, {}, {}},
        {"item past the low end", "zidurovodo://item?id=-9223372036854775809", true, {}, {}},
        {"item with text", "zidurovodo://item?id=abc", true, {}, {}},
        {"item with a fraction", "zidurovodo://item?id=1.5", true, {}, {}},
        {"item with an empty id", "zidurovodo://item?id=", true, {}, {}},
        {"item with an id and no value", "zidurovodo://item?id", true, {}, {}},
        {"item without a query", "zidurovodo://item", true, {}, {}},
        {"item whose first id is text", "zidurovodo://item?id=z&id=7", true, {}, {}},
        {"item whose first id is a number", "zidurovodo://item?x=z&id=7&id=z", true, about, {}},
        {"item with an escaped number", "zidurovodo://item?id=%31%32", true, about, {}},
        {"no host", "zidurovodo:aboutme", true, {}, {}},
        {"empty host", "zidurovodo://", true, {}, {}},
        {"unknown host", "zidurovodo://settings", false, {}, {}},
        {"host in upper case", "zidurovodo://ABOUTME", false, {}, {}},
        {"scheme in upper case", "ZIDUROVODO://aboutme", false, {}, {}},
        {"other scheme", "https://aboutme", false, {}, {}},
        {"blank in the URL", "zidurovodo://about me", false, {}, {}},
        {"control character", "zidurovodo://aboutme\x07", false, {}, {}},
        {"NUL", std::string("zidurovodo://aboutme\0", 21), false, {}, {}},
        {"longer than the bound", "zidurovodo://item?id=1&x=" + std::string(2048, 'a'), false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders are shared by all cases, so what the case before left in them has to go
        // first.
        screen->actions.clear();
        opener->pages.clear();
        EXPECT_EQ(open(c.url), c.taken);
        EXPECT_EQ(screen->actions, c.actions);
        EXPECT_EQ(opener->pages, c.pages);
    }
}

TEST_F(AppDelegateRouting, ThePanelWorkRunsOnTheMainQueueAfterTheAnswer) {
    // Calls the delegate directly, because the fixture's open would run the queue and hide the
    // moment between the answer and the work.
    EXPECT_TRUE(delegate->applicationOpen(UIApplication::shared(), "zidurovodo://aboutme"));
    EXPECT_TRUE(screen->actions.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(screen->actions, (std::vector<std::string>{"about panel", "about me"}));
}

TEST_F(AppDelegateRouting, WithoutARootScreenURLsOfTheSchemeAreAcceptedWithoutEffect) {
    // Lets go of the delegate's root screen only; the fixture's opener is still connected, so the
    // check below proves that "moreapps" opens no page either.
    delegate->rootScreen.reset();
    for (const char* url : {"zidurovodo://aboutme", "zidurovodo://moreapps", "zidurovodo://item?id=1"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(open(url));
    }
    // The root screen is looked for before the host, so even an unknown host is taken.
    EXPECT_TRUE(open("zidurovodo://elsewhere"));
    EXPECT_TRUE(opener->pages.empty());
    // The scheme is still checked without a root screen, so a foreign one is refused.
    EXPECT_FALSE(open("https://elsewhere"));
}

// Opening depends on the configured page, not on the URL, which is the same in all cases. Plain
// http, a file, a blank, a user name before the host, the application's own scheme and an empty
// page are all turned down.
TEST(AppDelegateMoreApps, OnlyAConfiguredHttpsPageIsOpened) {
    const struct {
        const char* page;
        bool opened;
    } cases[] = {
        {"https://makers.example/apps", true},
        {"", false},
        {"http://makers.example/apps", false},
        {"file:///etc/passwd", false},
        {"https://makers.example/a;$(reboot)", true}, // one argument of xdg-open, never a shell's
        {"https://makers.example/a b", false},
        {"https://user@makers.example/", false},
        {"zidurovodo://moreapps", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        auto opener = std::make_shared<RecordingOpener>();
        auto screen = std::make_shared<RecordingRootScreen>();
        // The page is fixed at construction, so every case builds its own delegate and recorders
        // and the shared fixture is not used.
        AppDelegate delegate(opener, c.page);
        delegate.rootScreen = screen;
        // The URL is accepted and the panel opens whatever the page is; only the opener's list
        // differs.
        EXPECT_TRUE(delegate.applicationOpen(UIApplication::shared(), "zidurovodo://moreapps"));
        RunLoop::main().runPending();
        EXPECT_EQ(opener->pages.size(), c.opened ? 1u : 0u);
        EXPECT_EQ(screen->actions, std::vector<std::string>{"about panel"});
    }
}

TEST_F(AppDelegateRouting, TheURLIsPrintedWithControlCharactersEscaped) {
    // Only this one call is captured, so the comparison covers the whole output: ESC becomes the
    // four characters \x1B and BEL \x07, with capital hex digits, other characters stay as they
    // are, and one newline ends the line.
    testing::internal::CaptureStdout();
    open("zidurovodo://aboutme\x1b]0;owned\x07");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "zidurovodo://aboutme\\x1B]0;owned\\x07\n");
}

class AppDelegateLifeCycle : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        screen = std::make_shared<RecordingRootScreen>();
        delegate = std::make_unique<AppDelegate>(std::make_shared<RecordingOpener>(), kMakersPage);
        // Counts instead of building a session. The lambda holds a pointer to the fixture, so the
        // delegate must not outlive it.
        delegate->setUpTempoSession = [this](Conductor&) { ++setUps; };
    }
    // The delegate and the screen go before the base class cleans up, as the screen may still hold
    // an engine owner.
    void TearDown() override {
        delegate.reset();
        screen.reset();
        NodeGraph::TearDown();
    }
    std::shared_ptr<RecordingRootScreen> screen;
    std::unique_ptr<AppDelegate> delegate;
    int setUps = 0;
};

// The count rises only if there is a root screen, the screen has an engine owner and that owner
// has background audio off; the first three cases each lack one of these.
TEST_F(AppDelegateLifeCycle, BecomingActiveRebuildsTheTempoSessionOnlyForAnOwnerWithoutBackgroundAudio) {
    auto conductor = Conductor::create(Deliverable::standalone);
    const struct {
        const char* name;
        bool withScreen;
        bool withConductor;
        bool backgroundAudio;
        int setUps;
    } cases[] = {
        {"no root screen", false, false, false, 0},
        {"root screen without an engine owner", true, false, false, 0},
        {"background audio on", true, true, true, 0},
        {"background audio off", true, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from zero so that c.setUps is the count for this case alone.
        setUps = 0;
        delegate->rootScreen = c.withScreen ? screen : nullptr;
        screen->engineOwner = c.withConductor ? conductor : nullptr;
        conductor->backgroundAudioEnabled = c.backgroundAudio;
        delegate->applicationDidBecomeActive(UIApplication::shared());
        EXPECT_EQ(setUps, c.setUps);
    }
}

TEST_F(AppDelegateLifeCycle, EachReturnOfTheApplicationRebuildsTheTempoSession) {
    // A new owner is used as it comes: the counts below rise only because its background audio is
    // off, as the test above shows.
    screen->engineOwner = Conductor::create(Deliverable::standalone);
    delegate->rootScreen = screen;
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(UIApplication::shared()));
    // From here on the delegate hears of state changes by itself, and the test only changes the
    // application's state.
    delegate->observeApplication(UIApplication::shared());
    auto& application = UIApplication::shared();
    // Going to the background must not add to the count and coming back adds one: 0 then 1 in the
    // first round, 1 then 2 in the second. The 0 also shows that launching sets up nothing.
    for (int round = 1; round <= 2; ++round) {
        application.setApplicationState(UIApplication::State::background);
        EXPECT_EQ(setUps, round - 1);
        application.setApplicationState(UIApplication::State::active);
        EXPECT_EQ(setUps, round);
    }
    // Destroying the delegate has to end its observation, so another trip to the background and
    // back leaves the count at 2.
    delegate.reset();
    application.setApplicationState(UIApplication::State::background);
    application.setApplicationState(UIApplication::State::active);
    EXPECT_EQ(setUps, 2);
}

TEST_F(AppDelegateLifeCycle, TheEndEmptiesTheProcesssTemporaryFolder) {
    // For a path that ends in a slash, parent_path drops only the slash: "/tmp/a/" gives "/tmp/a".
    const std::filesystem::path folder = std::filesystem::path(platform::temporaryDirectory()).parent_path();
    // One file lies at the top and one in a subfolder, so emptying has to go down into folders
    // too. Both streams are temporaries and close at the end of their statements, before the
    // delegate is called.
    std::filesystem::create_directories(folder / "inner");
    std::ofstream(folder / "take.wav") << "x";
    std::ofstream(folder / "inner" / "part") << "y";
    delegate->applicationWillTerminate(UIApplication::shared());
    // The folder itself has to stay; only its contents go.
    EXPECT_TRUE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

} // namespace
