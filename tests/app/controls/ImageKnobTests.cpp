/*
 * Drives the image-strip knobs with artwork the fixture writes for each test, then reads back
 * which numbered frame a view shows. Most tests follow one path: write strips, build a knob from
 * an archive, put it in a headless window, set a value, run the display pass and read the frame
 * number. The strips must be written before the knob is made, since the knob loads its frames from
 * them. The rest cover view order and layout, refused numbers, the paired-strip knob and how
 * little is redrawn during a drag.
 */
#include "StripFixture.hpp"

#include "app/controls/DualImageKnob.hpp"
#include "app/controls/ImageKnob.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The numbers go in as doubles, and the image name is the prefix the tests pass to `writeStrip`. A
// frame number is appended to that prefix, so the two must stay the same or the knob finds no
// artwork.
std::shared_ptr<ImageKnob> archivedKnob(const CGRect& frame, double totalFrames, double addBackground = 0) {
    return UIView::fromArchive<ImageKnob>(NSCoder{{"frame", frame}, {"totalFrames", totalFrames},
                                                  {"imageName", std::string("knob_")},
                                                  {"addBackground", addBackground}});
}

// Comparing numbers rather than image pointers shows which artwork is on screen, even when missing
// frames have shifted the list.
int shownFrame(const std::shared_ptr<UIImageView>& view) {
    return StripFixture::frameNumber(view->image());
}

} // namespace

TEST(ImageKnob, ThePositionPicksTheFrameByTruncatingAndOutsideTheStripNothingChanges) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 100);
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    auto knob = archivedKnob(CGRect(50, 50, 60, 60), 101);
    ASSERT_NE(knob, nullptr);
    window->addSubview(knob);
    ASSERT_EQ(knob->imageArray().size(), 101u);
    struct Case { const char* name; double position; int frame; };
    // The index is the position times the frame count less one, truncated: 0.995 x 100 = 99.5
    // shows frame 99, and -0.001 gives -0.1, which truncates to 0. The order of the cases matters.
    // Position 1.5 gives index 150 and must keep the 100 shown by the case before it, just as -0.5
    // keeps the 0 before it.
    const Case cases[] = {
        {"start", 0, 0}, {"middle", 0.5, 50}, {"just below the end", 0.995, 99}, {"end", 1, 100},
        {"past the end keeps the last shown", 1.5, 100}, {"a hair below 0 truncates to 0", -0.001, 0},
        {"below the strip keeps the last shown", -0.5, 0},
    };
    for (const auto& c : cases) {
        knob->setKnobValue(c.position);
        window->displayIfNeeded();
        EXPECT_EQ(shownFrame(knob->imageView()), c.frame) << c.name;
    }
}

TEST(ImageKnob, AMissingFrameShortensTheStripAndItsRingAndReloadingNeverDuplicates) {
    StripFixture strips;
    // Numbers 0 to 10 without 7 leave ten frames. The ring strip is complete, yet its list must
    // also have ten entries, because a ring image is kept only along with its knob frame.
    strips.writeStrip("knob_", 0, 10, {7});
    strips.writeStrip("knob_medium_scale_linear_", 1, 11);
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    auto knob = archivedKnob(CGRect(50, 50, 60, 60), 11);
    window->addSubview(knob);
    EXPECT_EQ(knob->imageArray().size(), 10u);
    EXPECT_EQ(knob->indicatorArray().size(), 10u);
    // The multiplier stays at the declared count less one, so 0.9 x 10 gives index 9, the last of
    // the ten kept frames.
    knob->setKnobValue(0.9);
    window->displayIfNeeded();
    EXPECT_EQ(shownFrame(knob->imageView()), 10); // index 9 holds frame 10 once 7 is gone
    knob->setKnobValue(1);
    window->displayIfNeeded();
    EXPECT_EQ(shownFrame(knob->imageView()), 10); // index 10 lies beyond the list
    // Assigning the same name twice loads the strip again each time. The lists must be rebuilt
    // rather than appended to, or they would grow to 20 and 30.
    knob->setImageName("knob_");
    knob->setImageName("knob_");
    EXPECT_EQ(knob->imageArray().size(), 10u);
    EXPECT_EQ(knob->indicatorArray().size(), 10u);
}

TEST(ImageKnob, WithoutFramesNothingLoadsOrShows) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 10);
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    // The strip exists on disk, so the empty list comes from the frame count of 0 and not from
    // missing artwork.
    auto knob = archivedKnob(CGRect(50, 50, 60, 60), 0);
    window->addSubview(knob);
    knob->setKnobValue(0.5);
    window->displayIfNeeded();
    EXPECT_TRUE(knob->imageArray().empty());
    EXPECT_EQ(knob->imageView()->image(), nullptr);
}

TEST(ImageKnob, TheRingFollowsTheLFOValueOnlyWhileAnLFOIsOn) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 10);
    strips.writeStrip("knob_medium_scale_linear_", 1, 11);
    auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
    auto knob = archivedKnob(CGRect(50, 50, 60, 60), 11);
    window->addSubview(knob);
    knob->setLfoValue(0.5);
    // Asking for a redraw explicitly makes the display pass run, so a null ring image means the
    // knob chose not to set one.
    knob->setNeedsDisplay();
    window->displayIfNeeded();
    EXPECT_EQ(knob->indicatorView()->image(), nullptr);
    knob->setIsLFO(true);
    struct Case { const char* name; double lfo; int ringFrame; };
    // Ring files count from 1, so index 5 (0.5 x 10) is ring frame 6. Below 0 the ring goes to its
    // first frame, unlike the knob position, which keeps the last one shown. Above the strip both
    // keep the last, so the 1.5 case relies on the case before it.
    const Case cases[] = {{"middle", 0.5, 6}, {"below 0 shows the first", -0.3, 1}, {"end", 1, 11},
                          {"beyond the strip keeps the last", 1.5, 11}};
    for (const auto& c : cases) {
        knob->setLfoValue(c.lfo);
        knob->setNeedsDisplay();
        window->displayIfNeeded();
        EXPECT_EQ(shownFrame(knob->indicatorView()), c.ringFrame) << c.name;
    }
}

TEST(ImageKnob, AnArchivedKnobStacksItsViewsAndPlacesTheRingAndTheTag) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 10);
    strips.writeImage("knobBackground", 0.9);
    struct Case { const char* name; double width; CGFloat ringY; CGFloat gap; };
    // The knobs are square, so the width also serves as the height in the sums below. For width 45
    // the ring is 52.5 by 42.5 at (-3.5, -5.5), and the tag is 15.75 wide, centred on 22.5, with
    // its top at 45 + 10 = 55.
    const Case cases[] = {{"small", 45, -5.5, 10}, {"medium", 55, -6.5, 12}, {"wider", 62, -6.5, 13},
                          {"large", 80, -9.5, 16}};
    for (const auto& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 300, 300));
        auto knob = archivedKnob(CGRect(100, 100, c.width, c.width), 11, 1);
        ASSERT_NE(knob, nullptr) << c.name;
        window->addSubview(knob);
        window->layoutIfNeeded();
        // Later subviews draw over earlier ones, so this order puts the knob image on top and the
        // tag at the back.
        const auto& subs = knob->subviews();
        ASSERT_EQ(subs.size(), 4u) << c.name;
        EXPECT_EQ(subs[0], knob->lfoLabel()) << c.name;
        EXPECT_EQ(subs[1], knob->indicatorView()) << c.name;
        EXPECT_EQ(subs[2], knob->backgroundImageView()) << c.name;
        EXPECT_EQ(subs[3], knob->imageView()) << c.name;
        // The background was written with brightness 0.9, and 0.9 x 255 = 229.5 reads back as 230.
        EXPECT_EQ(StripFixture::frameNumber(knob->backgroundImageView()->image()), 230) << c.name;
        EXPECT_TRUE(knob->indicatorView()->isHidden()) << c.name;
        EXPECT_NEAR(knob->indicatorView()->alpha(), 0.7, 1e-6) << c.name;
        EXPECT_EQ(knob->indicatorView()->frame(), CGRect(-3.5, c.ringY, c.width + 7.5, c.width - 2.5)) << c.name;
        const CGRect tag = knob->lfoLabel()->frame();
        EXPECT_NEAR(tag.size.width, 0.35 * c.width, 1e-9) << c.name;
        EXPECT_NEAR(tag.midX(), c.width / 2, 1e-9) << c.name;
        EXPECT_NEAR(tag.minY(), c.width + c.gap, 1e-9) << c.name;
        EXPECT_EQ(knob->lfoLabel()->text(), "LFO") << c.name;
        EXPECT_TRUE(knob->lfoLabel()->isHidden()) << c.name;
    }
}

TEST(ImageKnob, AKnobMadeInCodeHasNoTagOrRingUntilItsBackgroundIsAssigned) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 10);
    auto knob = UIView::create<ImageKnob>(CGRect(0, 0, 60, 60));
    knob->setTotalFrames(11);
    EXPECT_TRUE(knob->subviews().empty());
    // Assigning the background flag is what builds the views, even when the flag is 0. Setting it
    // to 1 afterwards must slip the background in below the image view, which therefore stays
    // last.
    knob->setAddBackground(0);
    ASSERT_EQ(knob->subviews().size(), 1u);
    EXPECT_EQ(knob->subviews()[0], knob->imageView());
    knob->setAddBackground(1);
    ASSERT_EQ(knob->subviews().size(), 2u);
    EXPECT_EQ(knob->subviews()[1], knob->imageView());
}

TEST(ImageKnob, ArchivedNumbersThatAreNotFiniteAreRefusedAndTheKnobStillMade) {
    platform::CapturedLog log;
    // A non-finite number is refused and the property keeps its 0, so the knob is still made. A
    // value of the wrong type, such as the number given as the image name below, makes the whole
    // decoding return null.
    auto knob = archivedKnob(CGRect(0, 0, 60, 60), std::nan(""));
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->totalFrames(), 0);
    knob->setLfoValue(INFINITY);
    EXPECT_EQ(knob->lfoValue(), 0);
    EXPECT_EQ(UIView::fromArchive<ImageKnob>(NSCoder{{"imageName", 3.0}}), nullptr);
}

TEST(DualImageKnob, KeepsOnlyFramesBothStripsHaveAndShowsThemTogether) {
    StripFixture strips;
    // Each strip lacks a different number, 4 in one and 9 in the other, so 11 - 2 = 9 pairs
    // remain. Dropping a number from just one list would pair frames that don't belong together.
    strips.writeStrip("knob02_", 1, 11, {4});
    strips.writeStrip("knob_medium_scale_linear_", 1, 11, {9});
    for (bool archived : {false, true}) {
        auto window = UIWindow::headless(CGRect(0, 0, 200, 200));
        auto knob = archived ? UIView::fromArchive<DualImageKnob>(NSCoder{{"frame", CGRect(20, 20, 80, 80)},
                                                                          {"totalFrames", 11.0}})
                             : UIView::create<DualImageKnob>(CGRect(20, 20, 80, 80));
        ASSERT_NE(knob, nullptr);
        if (!archived) knob->setTotalFrames(11);
        window->addSubview(knob);
        EXPECT_EQ(knob->imageArray().size(), 9u);
        EXPECT_EQ(knob->indicatorArray().size(), 9u);
        // The kept numbers run 1, 2, 3, 5, 6, 7, so index 5 is frame 7. The index comes from the
        // 11 declared frames; counting from the 9 kept ones would give index 4 and frame 6.
        knob->setKnobValue(0.5); // index 5: the sixth kept pair is frame 7
        window->displayIfNeeded();
        EXPECT_EQ(shownFrame(knob->imageView()), 7);
        EXPECT_EQ(shownFrame(knob->indicatorView()), 7);
        EXPECT_EQ(knob->imageView()->frame(), CGRect(8, 17, 64, 64));
        EXPECT_EQ(knob->indicatorView()->frame(), CGRect(0, 0, 80, 80));
        ASSERT_EQ(knob->subviews().size(), 2u);
        EXPECT_EQ(knob->subviews()[1], knob->indicatorView());
    }
}

TEST(ImageKnob, TurningOneKnobAmongManyRedrawsOnlyThatKnobOncePerDragStep) {
    StripFixture strips;
    strips.writeStrip("knob_", 0, 100);
    auto window = UIWindow::headless(CGRect(0, 0, 600, 300));
    std::vector<std::shared_ptr<ImageKnob>> knobs;
    for (int i = 0; i < 10; ++i) {
        // A step of 58 for knobs 50 wide leaves gaps of 8, so the 2-point margin allowed around
        // the turned knob can't reach a neighbour.
        auto knob = archivedKnob(CGRect(10 + 58 * i, 100, 50, 50), 101);
        window->addSubview(knob);
        knobs.push_back(knob);
    }
    window->displayIfNeeded();
    UITestInjector input(window);
    const auto& turned = knobs[4];
    const CGRect area = turned->frame().insetBy(-2, -2);
    const int finger = input.touchDown(turned->center());
    // Flushes whatever the touch-down made dirty, so that it isn't counted in the first step.
    window->displayIfNeeded();
    for (int step = 1; step <= 5; ++step) {
        const std::size_t before = window->compositeCount();
        // Four points are 0.02 of the travel, two frames of 101, so each step has a new picture to
        // show. Five steps make 20 points, or 0.1, which is frame 10.
        input.touchMove(finger, {turned->center().x, turned->center().y - 4.0 * step});
        window->displayIfNeeded();
        // The second pass must composite nothing. It would raise the count if drawing the knob
        // marked it dirty again.
        window->displayIfNeeded();
        EXPECT_EQ(window->compositeCount(), before + 1) << step;
        for (const CGRect& r : window->lastRedrawnRects()) EXPECT_TRUE(area.contains(r)) << step;
    }
    input.touchUp(finger, turned->center());
    EXPECT_EQ(shownFrame(turned->imageView()), 10);
}
