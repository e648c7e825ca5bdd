/*
 * Checks what the knobs and their drawing kits paint, mostly by comparing window snapshots with
 * stored references. The flat knob's pointer is also measured from pixels, by finding the
 * direction of the bright ones around the centre. Each test sets its values before taking the
 * snapshot, because the snapshot is what gets compared.
 */
#include "ControlSnapshots.hpp"
#include "StripFixture.hpp"

#include "app/controls/FlatKnob.hpp"
#include "app/controls/FlatKnobStyleKit.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/KnobStyleKit2.hpp"
#include "app/controls/MIDIKnob.hpp"

#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// A view that draws one kit call.
class KitView : public UIView {
public:
    // Must be set before the view is drawn, since calling an empty `std::function` throws.
    std::function<void(const CGRect&)> paint;
    void draw(const CGRect&) override { paint(bounds()); }
};

// The window reaches from the origin to the view's far corner, so nothing is cut off. Its 0.8 grey
// backdrop is part of the references and is also the value the blank-drawing check looks for.
std::shared_ptr<const UIImage> drawn(const std::shared_ptr<UIView>& view) {
    auto window = UIWindow::headless(CGRect(0, 0, view->frame().maxX(), view->frame().maxY()));
    window->setBackgroundColor(UIColor::white(0.8));
    window->addSubview(view);
    return window->snapshot();
}

// The direction, clockwise from straight up in degrees, of the bright pixels' centroid
// around the centre of `image`.
double brightDirection(const std::shared_ptr<const UIImage>& image) {
    double sx = 0, sy = 0, n = 0;
    const double cx = image->pixelWidth() / 2.0, cy = image->pixelHeight() / 2.0;
    for (int y = 0; y < image->pixelHeight(); ++y)
        for (int x = 0; x < image->pixelWidth(); ++x) {
            const auto p = image->pixel(x, y);
            // Adding 0.5 measures from pixel centres, so a symmetric picture has no bias.
            if (p.red > 0.75 && p.green > 0.75 && p.alpha > 0.9) sx += x + 0.5 - cx, sy += y + 0.5 - cy, n += 1;
        }
    // With no bright pixel the result is NaN, which fails the caller's less-than check instead of
    // passing as some angle.
    if (n == 0) return std::nan("");
    // Image y grows downwards, so negating it makes up 0 degrees and right 90 degrees.
    const double degrees = std::atan2(sx / n, -sy / n) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

TEST(FlatKnob, ThePointerTurnsFromEightOClockThroughTheTopToFourOClock) {
    struct Case { double position; double degrees; };
    // The angle is 240 + 240 x position, taken modulo 360: 0.5 gives 360, which is 0, and 1 gives
    // 480, which is 120. Position 1.25 gives 540, which is 180, showing that the drawing doesn't
    // clamp.
    const Case cases[] = {{0, 240}, {0.5, 0}, {1, 120}, {0.25, 300}, {1.25, 180}};
    for (const auto& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 132, 132));
        window->setBackgroundColor(UIColor::black());
        auto knob = UIView::create<FlatKnob>(CGRect(0, 0, 132, 132));
        window->addSubview(knob);
        knob->setKnobValue(c.position);
        const double seen = brightDirection(window->snapshot());
        // The remainder brings the difference into -180 to 180, so 359 seen against 0 expected
        // counts as 1 degree off.
        const double off = std::fabs(std::remainder(seen - c.degrees, 360.0));
        EXPECT_LT(off, 4.0) << c.position << " showed " << seen;
        EXPECT_EQ(FlatKnobStyleKit::pointerDegrees(c.position), 240 + 240 * c.position);
    }
}

TEST(FlatKnob, MatchesItsReferencesAtRestHalfwayAndFullSquareAndWide) {
    struct Case { const char* name; CGSize size; double position; };
    const Case cases[] = {
        {"flat_knob_square_0", {80, 80}, 0},   {"flat_knob_square_05", {80, 80}, 0.5},
        {"flat_knob_square_1", {80, 80}, 1},   {"flat_knob_wide_0", {140, 70}, 0},
        {"flat_knob_wide_05", {140, 70}, 0.5}, {"flat_knob_wide_1", {140, 70}, 1},
    };
    for (const auto& c : cases) {
        auto knob = UIView::create<FlatKnob>(CGRect(0, 0, c.size.width, c.size.height));
        knob->setKnobValue(c.position);
        EXPECT_EQ(controls_test::compareSnapshot(drawn(knob), c.name), "") << c.name;
    }
}

TEST(KnobStyleKit2, MatchesItsReferencesAndDrawsNothingForABadRawBehaviour) {
    for (double position : {0.0, 0.5, 1.0}) {
        auto view = UIView::create<KitView>(CGRect(0, 0, 90, 90));
        view->paint = [position](const CGRect& b) { KnobStyleKit2::drawFMKnob(b, 0, position); };
        // The three positions give the names fm_knob_0, fm_knob_5 and fm_knob_10.
        const std::string name = "fm_knob_" + std::to_string(static_cast<int>(position * 10));
        EXPECT_EQ(controls_test::compareSnapshot(drawn(view), name), "") << name;
    }
    auto view = UIView::create<KitView>(CGRect(0, 0, 40, 40));
    // The raw value 7 names no resizing behaviour, so the centre pixel must still show the
    // backdrop.
    view->paint = [](const CGRect& b) { KnobStyleKit2::drawFMKnob(b, 7, 0.5); };
    const auto blank = drawn(view);
    EXPECT_NEAR(blank->pixel(20, 20).red, 0.8, 0.01);
    // Outside a draw pass a kit draws nothing and does not fail.
    FlatKnobStyleKit::drawFlatKnob(CGRect(0, 0, 10, 10), ResizingBehavior::aspectFit, 0.5);
    KnobStyleKit2::drawFMKnob(CGRect(0, 0, 10, 10), ResizingBehavior::aspectFit, 0.5);
}

TEST(ImageKnob, WithItsRingAndTagMatchesItsReference) {
    StripFixture strips;
    // Plain artwork: a disc per frame and a ring per frame, brighter with the frame.
    for (int n = 0; n <= 10; ++n) strips.writeImage("knob_" + std::to_string(n), n / 10.0);
    strips.writeStrip("knob_medium_scale_linear_", 1, 11);
    auto window = UIWindow::headless(CGRect(0, 0, 120, 120));
    window->setBackgroundColor(UIColor::white(0.8));
    auto knob = UIView::fromArchive<ImageKnob>(NSCoder{{"frame", CGRect(30, 20, 60, 60)}, {"totalFrames", 11.0}});
    ASSERT_NE(knob, nullptr);
    window->addSubview(knob);
    knob->setKnobValue(0.5);
    knob->setIsLFO(true);
    // Position 0.5 picks knob frame 5, while 0.8 picks index 8 of the ring, which is ring frame 9
    // as its files count from 1.
    knob->setLfoValue(0.8);
    // The archive leaves the ring and the tag hidden, so the test reveals both itself.
    knob->indicatorView()->setHidden(false);
    knob->lfoLabel()->setHidden(false);
    knob->setNeedsDisplay();
    EXPECT_EQ(controls_test::compareSnapshot(window->snapshot(), "image_knob_ring_tag"), "");
}

TEST(MIDIKnob, TheLearnOverlayIdleAndActiveMatchItsReferences) {
    auto window = UIWindow::headless(CGRect(0, 0, 100, 100));
    window->setBackgroundColor(UIColor::white(0.3));
    auto knob = UIView::create<MIDIKnob>(CGRect(10, 10, 80, 80));
    window->addSubview(knob);
    knob->setMidiLearnMode(true);
    knob->addHotspot();
    EXPECT_EQ(controls_test::compareSnapshot(window->snapshot(), "learn_overlay_idle"), "");
    // The point is the centre of the knob, which spans 10 to 90. The idle picture has to be taken
    // before this tap, and the check after it separates a tap that didn't register from a wrong
    // drawing.
    UITestInjector(window).tap({50, 50});
    ASSERT_TRUE(knob->isActive());
    EXPECT_EQ(controls_test::compareSnapshot(window->snapshot(), "learn_overlay_active"), "");
}
