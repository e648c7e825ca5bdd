/*
 * Checks the pictures that the build draws for knobs, the two keyboards, the fox animations and
 * the about screen. The tests look at the files in three ways: whether they exist, whether they
 * load through the image class, and whether frames that should differ do so. One test also builds
 * a knob from archived values to see that it finds its frames by name. All paths start from the
 * same resource folder of the build tree.
 */
#include "app/controls/ImageKnob.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/uikit/UIImage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The strips the build drew for the tests.
fs::path buildStrips() {
    // Without the variable the current folder is taken as the build tree.
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    return fs::absolute(binary ? binary : ".") / "tests" / "Resources";
}

} // namespace

TEST(FilmStrips, TheBuildDrawsEveryFrameOfEveryStrip) {
    struct Strip { const char* prefix; int first; int last; };
    // Both ends are included, so each strip has 101 frames, although the first counts from 0 and
    // the others from 1.
    const Strip strips[] = {{"knob_", 0, 100}, {"knob_medium_scale_linear_", 1, 101}, {"knob02_", 1, 101}};
    for (const auto& s : strips)
        for (int n = s.first; n <= s.last; ++n) {
            // Frame numbers are not padded: frame 7 of the first strip is "knob_7.png".
            const auto path = buildStrips() / (s.prefix + std::to_string(n) + ".png");
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
        }
    const auto background = UIImage::fromPNGFile(buildStrips() / "knobBackground.png");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->size(), (CGSize{100, 100}));
}

TEST(FilmStrips, FramesFollowThePositionAndAKnobLoadsThemByName) {
    // The resource directory is a setting of the whole process, so the old value is kept to be put
    // back at the end.
    const auto saved = platform::resourceDirectory();
    platform::setResourceDirectory(buildStrips());
    const auto first = UIImage::named("knob_0");
    const auto last = UIImage::named("knob_100");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(first->pngData(), last->pngData());
    // The ring's lit arc grows with the position: its last frame has more lit pixels.
    auto lit = [](const std::shared_ptr<const UIImage>& ring) {
        // A pixel counts as lit when its blue exceeds its red by more than 0.2. Blue 0.9 with red
        // 0.3 counts, while white and grey do not, as their channels are equal.
        int count = 0;
        for (int y = 0; y < ring->pixelHeight(); ++y)
            for (int x = 0; x < ring->pixelWidth(); ++x) count += ring->pixel(x, y).blue > ring->pixel(x, y).red + 0.2;
        return count;
    };
    EXPECT_LT(lit(UIImage::named("knob_medium_scale_linear_2")), lit(UIImage::named("knob_medium_scale_linear_101")));
    // The knob is built from archive keys, as a stored screen would give them; totalFrames decides
    // how many images each of its two arrays must hold.
    auto knob = UIView::fromArchive<ImageKnob>(NSCoder{{"frame", CGRect(0, 0, 60, 60)}, {"totalFrames", 101.0}});
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->imageArray().size(), 101u);
    EXPECT_EQ(knob->indicatorArray().size(), 101u);
    platform::setResourceDirectory(saved);
}

TEST(FilmStrips, TheBuildDrawsThePopUpAndAboutPictures) {
    // The ranges include both ends, which makes 45 pictures in all.
    std::vector<std::string> names{"mockup_whitekeys", "mockup_blackkeys"};
    for (int n = 0; n <= 10; ++n) names.push_back("foxStop_" + std::to_string(n));
    for (int n = 0; n <= 11; ++n) names.push_back("foxWalk_" + std::to_string(n));
    for (int n = 0; n <= 7; ++n) names.push_back("foxRun_" + std::to_string(n));
    for (int n = 0; n <= 7; ++n) names.push_back("foxRoll_" + std::to_string(n));
    for (int n = 1; n <= 4; ++n) names.push_back("aboutMe" + std::to_string(n));
    for (const auto& name : names) {
        const auto image = UIImage::fromPNGFile(buildStrips() / (name + ".png"));
        ASSERT_NE(image, nullptr) << name;
        EXPECT_GT(image->size().width, 0) << name;
    }
    // The frames of the settling fox differ from one another, and the two keyboards differ.
    const auto bytes = [](const std::string& name) {
        // Compares the files as raw bytes. An unreadable file would give an empty string, but the
        // loop above has already loaded each of these pictures.
        std::ifstream in(buildStrips() / (name + ".png"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(bytes("foxStop_0"), bytes("foxStop_10"));
    EXPECT_NE(bytes("foxWalk_0"), bytes("foxWalk_3"));
    EXPECT_NE(bytes("foxRoll_0"), bytes("foxRoll_1"));
    EXPECT_NE(bytes("mockup_whitekeys"), bytes("mockup_blackkeys"));
}
