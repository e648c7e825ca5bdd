/*
 * Exercises shadows, blend modes, transparency layers, gradients and tangent arcs of the drawing
 * context in two ways. Some tests record the drawing into a display list and check the order and
 * values of its items; others render to an image and read pixels. The last test joins both paths
 * by replaying a recording and comparing it with the same scene drawn directly. Coordinates in
 * recorded paths are in device units, after the transform, while shadow offset and blur are never
 * scaled.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/CGGradient.hpp"
#include "platform/uikit/UIImage.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Kind = CGDisplayItem::Kind;

std::vector<Kind> kinds(const CGDisplayList& list) {
    std::vector<Kind> out;
    for (const CGDisplayItem& item : list.items()) out.push_back(item.kind);
    return out;
}

// The callback runs to its end before the list is taken, so it may capture locals by reference and
// hold its own expectations on the context's state.
CGDisplayList record(const std::function<void(CGContext&)>& draw) {
    CGRecordingCanvas canvas;
    CGContext context(canvas);
    draw(context);
    return canvas.takeDisplayList();
}

// A scene that uses every context effect: a shadowed fill under a scale, a layer with
// a shadow and a gradient, and a source-out fill.
void effectsScene(CGContext& c) {
    c.saveGState();
    c.scaleBy(2, 2);
    c.setShadow(CGSize{0, 4}, 6, UIColor(0, 0, 0, 0.5));
    c.setFillColor(UIColor(0.9, 0.2, 0.1));
    c.fillEllipse(CGRect(4, 4, 20, 20));
    const UIColor colors[] = {UIColor(0.1, 0.1, 0.2), UIColor(0.3, 0.8, 0.3), UIColor(1, 1, 1)};
    const CGFloat locations[] = {0, 0.4, 1};
    // The shadow set above belongs to the finished layer, so it follows the clipped gradient as
    // one shape. The clip is set inside the layer and ends with it.
    c.beginTransparencyLayer();
    c.addRect(CGRect(30, 4, 24, 20));
    c.clip();
    c.drawLinearGradient(CGGradient::create(colors, locations), {42, 24}, {42, 4});
    c.endTransparencyLayer();
    // Drops the scale and the shadow, so the fills below are plain and measured in unscaled units.
    c.restoreGState();
    c.setFillColor(UIColor(0, 0, 1));
    c.fill(CGRect(10, 70, 40, 20));
    // The green fill overlaps the blue one in x 30 to 50 and y 75 to 90. That part is cleared, and
    // green shows in the rest of its rectangle.
    c.setBlendMode(CGBlendMode::sourceOut);
    c.setFillColor(UIColor(0, 1, 0));
    c.fill(CGRect(30, 75, 40, 20));
}

} // namespace

TEST(CGContextEffects, AShadowFallsUnderLaterFillsInDeviceUnitsWhateverTheTransform) {
    const CGDisplayList list = record([](CGContext& c) {
        c.setAlpha(0.5);
        c.scaleBy(2, 2);
        c.setShadow(CGSize{1, 3}, 4, UIColor(0, 0, 0, 0.8));
        c.setFillColor(UIColor(1, 0, 0, 0.5));
        c.fill(CGRect(1, 1, 5, 5));
        // The shadow is still set here, yet the stroke adds no shadow item to the list.
        c.setLineWidth(1);
        c.stroke(CGRect(1, 1, 5, 5));
        // A missing colour turns the shadow off, so the last fill is recorded without one.
        c.setShadow(CGSize{1, 3}, 4, std::nullopt);
        c.fill(CGRect(1, 1, 5, 5));
    });
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::shadow, Kind::fill, Kind::stroke, Kind::fill}));
    const CGDisplayItem& shadow = list.items()[0];
    // The path is scaled by 2, from (1, 1, 5, 5) to (2, 2, 10, 10), while offset and blur keep the
    // numbers they were given.
    EXPECT_EQ(shadow.path.boundingBox(), CGRect(2, 2, 10, 10));
    EXPECT_EQ(shadow.shadowOffset, (CGSize{1, 3}));
    EXPECT_EQ(shadow.value, 4);
    // The shadow fades with the fill's alpha and the context's alpha.
    EXPECT_NEAR(shadow.color.alphaComponent(), 0.8 * 0.25, 1e-12);
}

TEST(CGContextEffects, ShadowsAndBlendModesAreRestoredWithTheGraphicsState) {
    const CGDisplayList list = record([](CGContext& c) {
        c.saveGState();
        c.setShadow(CGSize{0, 2}, 0, UIColor::black());
        c.setBlendMode(CGBlendMode::sourceOut);
        EXPECT_EQ(c.blendMode(), CGBlendMode::sourceOut);
        c.restoreGState();
        EXPECT_EQ(c.blendMode(), CGBlendMode::normal);
        c.fill(CGRect(0, 0, 4, 4));
    });
    // Setting a shadow records nothing by itself; it would show up as an item before the fill. The
    // restore item also brings back the blend mode, with no second blendMode item.
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::save, Kind::blendMode, Kind::restore, Kind::fill}));
}

TEST(CGContextEffects, ALayerStartsWithoutAlphaShadowOrBlendAndIsLaidDownWithThem) {
    const CGDisplayList list = record([](CGContext& c) {
        c.setAlpha(0.5);
        c.setShadow(CGSize{0, 2}, 3, UIColor::black());
        c.setBlendMode(CGBlendMode::sourceOut);
        c.beginTransparencyLayer(0.8);
        EXPECT_EQ(c.alpha(), 1);
        EXPECT_EQ(c.blendMode(), CGBlendMode::normal);
        c.setFillColor(UIColor::red());
        c.fill(CGRect(0, 0, 4, 4));
        c.saveGState();  // left open: closes with the layer
        c.endTransparencyLayer();
        EXPECT_EQ(c.alpha(), 0.5);
        EXPECT_EQ(c.blendMode(), CGBlendMode::sourceOut);
        // Turning the shadow off inside this layer does not affect how the layer itself is laid
        // down: the list still ends it with endShadowedLayer, using the state from before it
        // began.
        c.beginTransparencyLayer();
        c.setShadow(CGSize{}, 0, std::nullopt);
        c.endTransparencyLayer();
    });
    // Each layer is wrapped in its own save and restore, and a blendMode item right after
    // beginLayer resets the mode for the content. The first restore closes the state left open
    // inside the layer, so saves and restores stay paired.
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::blendMode, Kind::save, Kind::beginLayer, Kind::blendMode,
                                              Kind::fill, Kind::save, Kind::restore, Kind::endShadowedLayer,
                                              Kind::restore, Kind::save, Kind::beginLayer, Kind::blendMode,
                                              Kind::endShadowedLayer, Kind::restore}));
    // The context's alpha and the layer's own multiply: 0.5 * 0.8 = 0.4. The fill inside keeps its
    // full red, so the alpha is applied once, to the layer as a whole.
    EXPECT_NEAR(list.items()[2].value, 0.4, 1e-12);
    EXPECT_EQ(list.items()[4].color, UIColor::red());
    EXPECT_EQ(list.items()[7].shadowOffset, (CGSize{0, 2}));
    EXPECT_EQ(list.items()[7].value, 3);
}

TEST(CGContextEffects, BadShadowsAndLayerEndsAreDroppedAndLogged) {
    platform::CapturedLog log;
    const CGDisplayList list = record([](CGContext& c) {
        c.setShadow(CGSize{std::numeric_limits<double>::quiet_NaN(), 0}, 2, UIColor::black());
        c.setShadow(CGSize{0, 0}, -1, UIColor::black());
        c.endTransparencyLayer();
        c.fill(CGRect(0, 0, 2, 2));
    });
    EXPECT_EQ(kinds(list), (std::vector<Kind>{Kind::fill}));
    // One entry for each refused call: the offset that is not a number, the negative blur and the
    // layer end without a beginning.
    EXPECT_EQ(log.entries().size(), 3u);
}

TEST(CGContextEffects, TheShadowIsAGaussianOfHalfTheBlurFallingDownTheScreen) {
    // A half-plane's blurred edge reads 0.841 one sigma inside and 0.159 one sigma outside.
    const double blur = 20, sigma = blur / 2;
    auto image = UIGraphicsImageRenderer(CGSize{300, 200}).image([&](CGContext& c) {
        c.scaleBy(0.5, 0.5);  // the offset and blur do not scale
        c.setShadow(CGSize{0, 100}, blur, UIColor::black());
        c.setFillColor(UIColor::red());
        // Halving gives a shape 300 wide and 50 high. Column 150 is 15 sigma from either side
        // edge, so only the horizontal edges matter there and the half-plane figures apply.
        c.fill(CGRect(0, 0, 600, 100));
    });
    ASSERT_NE(image, nullptr);
    // The shape covers rows 0 to 50; its shadow rows 100 to 150.
    EXPECT_NEAR(image->pixel(150, 75).alpha, 0, 0.01);
    EXPECT_NEAR(image->pixel(150, 125).alpha, 1, 0.01);
    // The shadow's lower edge is at row 150, so this reads row 140, one sigma inside, and the next
    // line row 160, one sigma outside.
    EXPECT_NEAR(image->pixel(150, static_cast<int>(150 - sigma)).alpha, 0.841, 0.04);
    EXPECT_NEAR(image->pixel(150, static_cast<int>(150 + sigma)).alpha, 0.159, 0.04);
    // The falloff is steepest at the edge, about 0.04 a row for a sigma of 10, so half a row of
    // sampling offset already shows; hence the wider tolerance.
    EXPECT_NEAR(image->pixel(150, 150).alpha, 0.5, 0.06);
}

TEST(CGContextEffects, SourceOutShowsTheSourceOnlyWhereTheDestinationIsClearAndOnlyWithinTheShape) {
    auto image = UIGraphicsImageRenderer(CGSize{60, 20}).image([](CGContext& c) {
        c.setFillColor(UIColor::red());
        c.fill(CGRect(0, 0, 30, 20));
        c.setBlendMode(CGBlendMode::sourceOut);
        c.setFillColor(UIColor::blue());
        // Red covers x 0 to 30 and blue x 20 to 50. The source is weighted by one minus the
        // destination's alpha, so x 20 to 30 ends up empty and x 30 to 50 turns blue.
        c.fill(CGRect(20, 0, 30, 20));
    });
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->pixel(25, 10).alpha, 0, 0.01);   // both: cleared
    EXPECT_NEAR(image->pixel(40, 10).blue, 1, 0.01);    // source alone
    EXPECT_NEAR(image->pixel(40, 10).alpha, 1, 0.01);
    EXPECT_NEAR(image->pixel(10, 10).red, 1, 0.01);     // destination alone: kept, outside the shape
    EXPECT_NEAR(image->pixel(55, 10).alpha, 0, 0.01);
}

TEST(CGContextEffects, AnInnerShadowLightsOnlyTheShapeOnTheSideAwayFromTheOffset) {
    // The steps the drawing kits take: a layer at the shadow's alpha, then a source-out
    // layer whose shadow falls inside the shape where the shape itself is not.
    auto image = UIGraphicsImageRenderer(CGSize{60, 60}).image([](CGContext& c) {
        const CGRect shape(10, 10, 40, 40);
        c.saveGState();
        // Cuts off the part of the shadow that sticks out below the shape, rows 50 to 60.
        c.clip(shape);
        // Must come before the outer layer begins, which takes this alpha and starts its content
        // at 1. The inner layer is therefore not faded a second time, and the band reads 0.5, not
        // 0.25.
        c.setAlpha(0.5);
        c.beginTransparencyLayer();
        c.setShadow(CGSize{0, 10}, 0, UIColor::black());
        c.setBlendMode(CGBlendMode::sourceOut);
        c.beginTransparencyLayer();
        c.setFillColor(UIColor::black());
        // The shape covers rows 10 to 50 and its shadow rows 20 to 60. Source-out clears the rows
        // where both fall, 20 to 50, and leaves the shape's top band, rows 10 to 20, as the
        // visible inner shadow.
        c.fill(shape);
        c.endTransparencyLayer();
        c.endTransparencyLayer();
        c.restoreGState();
    });
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->pixel(30, 14).alpha, 0.5, 0.02);  // the top band the shadow leaves
    EXPECT_NEAR(image->pixel(30, 30).alpha, 0, 0.01);
    EXPECT_NEAR(image->pixel(30, 55).alpha, 0, 0.01);    // nothing outside the shape
}

TEST(CGGradient, DrawsLinearlyBetweenItsEndsAndNothingBeyond) {
    const UIColor colors[] = {UIColor::black(), UIColor::whiteColor()};
    auto gradient = CGGradient::create(colors);
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->stops().size(), 2u);
    // Without locations the two colours are spread over the whole range, so the second stop sits
    // at 1.
    EXPECT_EQ(gradient->stops()[1].location, 1);
    auto image = UIGraphicsImageRenderer(CGSize{200, 10}).image([&](CGContext& c) {
        // Moves the gradient to x 10 to 110 in the image. Pixel 60 is then halfway, while pixels 5
        // and 150 lie before and after the ends and stay clear.
        c.translateBy(10, 0);
        c.drawLinearGradient(gradient, {0, 0}, {100, 0});
    });
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->pixel(60, 5).red, 0.5, 0.02);
    EXPECT_NEAR(image->pixel(12, 5).red, 0.02, 0.02);
    EXPECT_NEAR(image->pixel(60, 5).alpha, 1, 0.01);
    EXPECT_NEAR(image->pixel(5, 5).alpha, 0, 0.01);
    EXPECT_NEAR(image->pixel(150, 5).alpha, 0, 0.01);
}

TEST(CGGradient, RefusesWhatItCannotDraw) {
    const UIColor six[] = {UIColor::red(), UIColor::red(), UIColor::red(), UIColor::red(), UIColor::red(),
                           UIColor::red()};
    const CGFloat two[] = {0, 1};
    const CGFloat nan[] = {0, std::numeric_limits<double>::quiet_NaN()};
    struct Case {
        const char* name;
        std::span<const UIColor> colors;
        std::span<const CGFloat> locations;
    } cases[] = {
        {"no colours", {}, {}},
        {"six colours", six, {}},
        {"three colours at two locations", std::span(six, 3), two},
        {"a location that is not a number", std::span(six, 2), nan},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the count at one; a shared one would add up over the
        // loop.
        platform::CapturedLog log;
        EXPECT_EQ(CGGradient::create(c.colors, c.locations), nullptr) << c.name;
        EXPECT_EQ(log.entries().size(), 1u) << c.name;
    }
    // Five colours are accepted and six refused, which fixes the limit from both sides.
    EXPECT_NE(CGGradient::create(std::span(six, 5)), nullptr);
}

TEST(CGContextEffects, TangentArcsRoundACornerOrFallBackToALine) {
    // The factor s is the cosine of 45 degrees. For the right-angle corner the circle's centre is
    // (80, 20), so the middle of the arc is at about (94.14, 5.86), the point of the arc nearest
    // the corner.
    const double r = 20, s = std::sqrt(0.5);
    struct Case {
        const char* name;
        bool fromCurrent;
        CGPoint t1, t2;
        CGFloat radius;
        CGPoint last;
        std::optional<CGPoint> through;  // a point on the arc
    } cases[] = {
        {"a right-angle corner", true, {100, 0}, {100, 100}, r, {100, 20}, CGPoint{80 + r * s, 20 - r * s}},
        {"a left-turning corner", true, {100, 0}, {100, -100}, r, {100, -20}, CGPoint{80 + r * s, -20 + r * s}},
        {"collinear points", true, {50, 0}, {100, 0}, r, {50, 0}, std::nullopt},
        {"a zero radius", true, {100, 0}, {100, 100}, 0, {100, 0}, std::nullopt},
        {"no current point", false, {100, 0}, {100, 100}, r, {100, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CGDisplayList list = record([&](CGContext& ctx) {
            ctx.scaleBy(2, 2);
            // Without this move the path has no current point, and the arc call just leaves the
            // path at the first tangent argument.
            if (c.fromCurrent) ctx.move({0, 0});
            ctx.addArc(c.t1, c.t2, c.radius);
            ctx.strokePath();
        });
        const auto strokes = list.itemsOfKind(Kind::stroke);
        ASSERT_EQ(strokes.size(), 1u) << c.name;
        const CGPath& path = strokes[0]->path;
        // Expected points are in user space and are doubled because the recorded path has already
        // been through the scale.
        EXPECT_NEAR(path.currentPoint().x, 2 * c.last.x, 1e-9) << c.name;
        EXPECT_NEAR(path.currentPoint().y, 2 * c.last.y, 1e-9) << c.name;
        // The fallback cases have no arc to examine, so they end with the check of the final
        // point.
        if (!c.through) continue;
        // Flattening turns the curve into points, and the closest one must come within 0.05 device
        // units of the arc's middle. A straight cut from (80, 0) to (100, 20) would miss by far
        // more.
        double nearest = 1e9;
        for (const auto& line : path.flattened(64))
            for (CGPoint p : line) nearest = std::min(nearest, std::hypot(p.x - 2 * c.through->x, p.y - 2 * c.through->y));
        EXPECT_LT(nearest, 0.05) << c.name;
        // The arc starts with a line to the first tangent point.
        EXPECT_EQ(path.elements()[1].kind, CGPathElement::Kind::lineTo) << c.name;
        // The tangent point is one radius before the corner: 100 - 20 = 80 in user space, 160 in
        // the recording.
        EXPECT_NEAR(path.elements()[1].points[0].x, 2 * (100 - r), 1e-9) << c.name;
    }
}

TEST(CGContextEffects, ARecordingReplaysEveryEffectAsDrawnDirectly) {
    const CGSize size{160, 100};
    auto direct = UIGraphicsImageRenderer(size).image(effectsScene);
    CGDisplayList list = record(effectsScene);
    // Makes sure the scene really records these effects; otherwise the two images could agree
    // without testing them.
    for (Kind kind : {Kind::shadow, Kind::endShadowedLayer, Kind::gradient, Kind::blendMode})
        EXPECT_FALSE(list.itemsOfKind(kind).empty()) << static_cast<int>(kind);
    // Replays straight into the canvas beneath the context, since the recorded items already carry
    // device coordinates and resolved alphas.
    auto replayed = UIGraphicsImageRenderer(size).image([&](CGContext& c) { list.replay(c.canvas()); });
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(replayed, nullptr);
    double worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            const UIColor::RGBA a = direct->pixel(x, y), b = replayed->pixel(x, y);
            // Keeps the largest difference over all four channels and every pixel, so a single
            // wrong pixel is enough to fail.
            worst = std::max({worst, std::fabs(a.red - b.red), std::fabs(a.green - b.green),
                              std::fabs(a.blue - b.blue), std::fabs(a.alpha - b.alpha)});
        }
    EXPECT_LT(worst, 1e-9);
    // The disc spans y 8 to 48 on the device and its shadow, moved by 4, reaches 52 before
    // blurring. Row 50 is thus shadow alone, which shows that the matching images are not both
    // missing it.
    EXPECT_GT(direct->pixel(28, 50).alpha, 0.05);  // the shadow below the disc
}
