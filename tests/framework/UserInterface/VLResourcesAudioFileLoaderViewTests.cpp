/*
 * Checks a strip that loads audio files from the resource folder into a player and starts and
 * stops it. The fixture writes three files, points the global resource folder at them and puts the
 * strip on a stage; the tests then tap the controls. They compare the view's index with the file
 * the player really holds, since the two can part when a name has no file.
 */
#include "framework/UserInterface/VLResourcesAudioFileLoaderView.hpp"

#include "KitViewSnapshots.hpp"

#include "framework/Common/Nodes/Playback/Players/PlayerGraph.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <gtest/gtest.h>

namespace {

// A 500 by 60 strip: stop at x 3...68, play at 68...133, the arrows at x 450...485.
constexpr CGPoint kStop{30, 30}, kPlay{100, 30}, kUp{460, 10}, kDown{460, 50};

// Keeps player, view and stage together for each test. The resource folder is a process-wide
// setting, so the fixture saves the old one and puts it back afterwards.
class LoaderTest : public playertest::PlayerGraph {
protected:
    void SetUp() override {
        PlayerGraph::SetUp();
        savedResources_ = platform::resourceDirectory();
        // Set before the view exists, because the view is given bare file names and looks them up
        // in this folder.
        platform::setResourceDirectory(folder);
        for (const char* name : {"one.wav", "two.wav", "three.wav"}) files[name] = wav(name, 44100, 2, 4410, numbered);
        player = VLPlayer::create(files["one.wav"]);
        play(player->outputNode());
        view = VLResourcesAudioFileLoaderView::create(player, {"one.wav", "two.wav", "three.wav"}, CGRect(0, 0, 500, 60));
        stage = std::make_unique<ui_test::Stage>(view, CGRect(0, 0, 500, 60));
        // Settles the first display request, so that a later needsDisplay() tells whether a tap
        // asked for a redraw.
        ui_test::drawn(*view);
    }
    void TearDown() override {
        // Taken down from the outside in: the stage, the view, then the stopped player, and only
        // then the folder and the audio graph they used.
        stage.reset();
        view.reset();
        player->stop();
        player.reset();
        platform::setResourceDirectory(savedResources_);
        PlayerGraph::TearDown();
    }
    std::string loadedName() const { return player->audioFile()->url().filename().string(); }

    std::map<std::string, std::shared_ptr<VLAudioFile>> files;
    std::shared_ptr<VLPlayer> player;
    std::shared_ptr<VLResourcesAudioFileLoaderView> view;
    std::unique_ptr<ui_test::Stage> stage;

private:
    std::filesystem::path savedResources_;
};

} // namespace

TEST_F(LoaderTest, TheArrowsWrapThroughTheNamesAndLoadEachFile) {
    stage->inject.tap(kUp);
    EXPECT_EQ(view->currentIndex(), 2) << "up from the first shows the last";
    EXPECT_EQ(loadedName(), "three.wav");
    EXPECT_TRUE(view->needsDisplay());
    stage->inject.tap(kDown);
    EXPECT_EQ(view->currentIndex(), 0) << "down from the last shows the first";
    EXPECT_EQ(loadedName(), "one.wav");
    EXPECT_FALSE(player->isPlaying()) << "a stopped player stays stopped";
}

TEST_F(LoaderTest, PlayAndStopDriveThePlayerWithoutARedrawAndAPlayingPlayerKeepsPlaying) {
    stage->inject.tap(kPlay);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(view->needsDisplay());
    // Loading two.wav while playing must not stop the player, just as loading into a stopped one
    // does not start it.
    stage->inject.tap(kDown);
    EXPECT_EQ(loadedName(), "two.wav");
    EXPECT_TRUE(player->isPlaying());
    stage->inject.tap(kStop);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(view->currentIndex(), 1);
}

TEST_F(LoaderTest, ANameOfNoFileChangesTheNameButNotTheFileAndNoPlayerChangesNothing) {
    view->setTitles({"one.wav", "missing.wav"});
    // The index moves on to missing.wav although nothing can be loaded, so the player keeps
    // one.wav.
    stage->inject.tap(kDown);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(loadedName(), "one.wav");
    EXPECT_EQ(ui_test::drawn(*view).texts(), std::vector<std::string>{"missing.wav"});

    view->setPlayer(nullptr);
    stage->inject.tap(kDown);
    // With a player, down from the last of two names would have wrapped to 0; without one the
    // index stays.
    EXPECT_EQ(view->currentIndex(), 1);
}

TEST_F(LoaderTest, AnEmptyOrShortenedListShowsNoName) {
    stage->inject.tap(kDown);
    // The index stays at 1, one past the end of the shortened list, and drawing has to cope with
    // that.
    view->setTitles({"one.wav"});
    EXPECT_TRUE(ui_test::drawn(*view).texts() == std::vector<std::string>{""});
    view->setTitles({});
    // An empty list offers no index to wrap to, so the tap leaves the old one in place.
    stage->inject.tap(kDown);
    EXPECT_EQ(view->currentIndex(), 1);
}

TEST_F(LoaderTest, TheStripMatchesItsReference) {
    ui_test::ThemeScope theme(VLTheme::basic);
    // The view was already drawn during set-up, before this theme was chosen, so it has to be
    // asked to draw again.
    view->setNeedsDisplay();
    const std::string failure = ui_test::compareKitSnapshot(stage->window->snapshot(), "audio_file_loader");
    EXPECT_TRUE(failure.empty()) << failure;
}
