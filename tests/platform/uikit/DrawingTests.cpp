/*
 * Checks drawing at three depths: a layer's display() runs a view's draw and leaves a display list
 * to inspect, UIGraphicsImageRenderer runs a block and returns an image with readable pixels, and
 * a headless window's snapshot composes a whole view tree. Paths and strings take no context
 * argument when they draw; they use the current one, which exists just while a pass or block runs.
 * The small views at the top supply known drawings or log what they are given. The other tests
 * cover path geometry, PNG data, text measurement, fonts and number formatting, with bad input
 * expected to be refused or dropped, not to stop the drawing.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CAShapeLayer.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/NSStringFormat.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A control-like view that draws a filled rounded track, a stroked line and a caption.
class Swatch : public UIView {
public:
    // Set inside draw so a test can check it after the pass has ended; it also stays false if draw
    // was never called.
    bool hadContext = false;
    void draw(const CGRect&) override {
        hadContext = UIGraphicsGetCurrentContext() != nullptr;
        CGContext& c = *UIGraphicsGetCurrentContext();
        // The colour is set on the context, yet fill() below is called on a path without naming a
        // context. It picks the colour up because c is the current context.
        c.setFillColor(UIColor(0.2, 0.4, 0.8));
        UIBezierPath::roundedRect(CGRect(4, 4, 92, 20), 6).fill();
        c.setStrokeColor(UIColor::red());
        UIBezierPath line;
        line.move({4, 34});
        line.addLine({96, 34});
        // The line width belongs to the path while the stroke colour belongs to the context, so a
        // recorded stroke gathers its style from both.
        line.lineWidth = 3;
        line.stroke();
        NSTextAttributes caption;
        caption.font = UIFont::boldSystemFont(12);
        caption.color = UIColor::whiteColor();
        caption.alignment = NSTextAlignment::center;
        NSStringDrawing::draw("Cutoff", CGRect(0, 40, 100, 20), caption);
    }
};

// Keeps the rectangles its draw passes are given.
class RectLog : public UIView {
public:
    std::vector<CGRect> rects;
    void draw(const CGRect& rect) override { rects.push_back(rect); }
};

// Clears its whole bounds, then fills its left half.
class ClearingView : public UIView {
public:
    void draw(const CGRect& rect) override {
        CGContext& c = *UIGraphicsGetCurrentContext();
        // The clear must come before the fill, or it would erase the red half as well.
        c.clear(rect);
        c.setFillColor(UIColor::red());
        c.fill(CGRect(0, 0, rect.size.width / 2, rect.size.height));
    }
};

} // namespace

// Without a current context, drawing reports false and must not crash. The last check shows that
// the renderer takes its context away again once its block has returned.
TEST(CGContext, ThereIsNoCurrentContextOutsideADrawPassOrImageRender) {
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_FALSE(UIBezierPath::rect(CGRect(0, 0, 1, 1)).fill());
    EXPECT_FALSE(NSStringDrawing::draw("x", CGRect(0, 0, 10, 10), NSTextAttributes{}));
    bool inside = false;
    // Compares addresses, so the context handed to the block must be the current one itself, not
    // an equal copy.
    UIGraphicsImageRenderer(CGSize{4, 4}).image([&](CGContext& c) { inside = UIGraphicsGetCurrentContext() == &c; });
    EXPECT_TRUE(inside);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(CGContext, ADrawPassRecordsFillsStrokesAndTextsWithGeometryAndColour) {
    auto view = UIView::create<Swatch>(CGRect(0, 0, 100, 60));
    // Runs the draw pass at once, with no window or run loop, and leaves the result in the layer's
    // contents.
    view->layer().display();
    EXPECT_TRUE(view->hadContext);
    const CGDisplayList& list = view->layer().contents();
    const auto fills = list.itemsOfKind(CGDisplayItem::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    // Rounding cuts corners off but never reaches past the rectangle, so the bounding box is still
    // the one given to roundedRect.
    EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(4, 4, 92, 20));
    EXPECT_EQ(fills[0]->color, UIColor(0.2, 0.4, 0.8));
    const auto strokes = list.itemsOfKind(CGDisplayItem::Kind::stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->style.lineWidth, 3);
    EXPECT_EQ(strokes[0]->color, UIColor::red());
    // Asserted, not just expected, because texts[0] is read below and would be out of range if no
    // text had been recorded.
    ASSERT_EQ(list.texts(), (std::vector<std::string>{"Cutoff"}));
    const auto texts = list.itemsOfKind(CGDisplayItem::Kind::text);
    EXPECT_EQ(texts[0]->text.rect, CGRect(0, 40, 100, 20));
    EXPECT_EQ(texts[0]->text.attributes.font, UIFont::boldSystemFont(12));
    EXPECT_EQ(texts[0]->text.attributes.alignment, NSTextAlignment::center);
}

// Bad values are dropped one call at a time, so the good calls around them still count. Were the
// zero scale or the NaN translation kept, nothing drawn later could land on the centre pixel.
TEST(CGContext, NonFiniteStepsAndSingularTransformsAreDroppedAndTheFrameStillDraws) {
    platform::CapturedLog log;
    auto image = UIGraphicsImageRenderer(CGSize{20, 20}).image([](CGContext& c) {
        c.scaleBy(0, 1);              // singular: dropped
        c.translateBy(kNaN, 0);       // not finite: dropped
        c.setFillColor(UIColor::red());
        c.fill(CGRect(kNaN, 0, 5, 5));  // dropped
        c.beginPath();
        c.move({0, 0});
        // Without this step the path is (0,0), (20,0), (20,20), (0,20), which is the full square,
        // so pixel (10,10) must come out solid red.
        c.addLine({INFINITY, 4});     // dropped step; the rest of the path stays
        c.addLine({20, 0});
        c.addLine({20, 20});
        c.addLine({0, 20});
        c.fillPath();
        // A path outside any drawing has to refuse the same input: a NaN point, then a transform
        // that would flatten it to nothing.
        UIBezierPath p;
        p.addLine({kNaN, 1});
        p.apply(CGAffineTransform::scale(0, 0));
    });
    ASSERT_NE(image, nullptr);
    const UIColor::RGBA centre = image->pixel(10, 10);
    EXPECT_NEAR(centre.red, 1, 0.01);
    EXPECT_NEAR(centre.alpha, 1, 0.01);
    // One entry for each refused call: scale, translation, rectangle fill, infinite line, NaN line
    // and zero scale make 6. It is a lower bound, so extra entries do no harm.
    EXPECT_GE(log.entries().size(), 6u);
}

TEST(UIBezierPath, ShapesContainPointsByTheirFillRule) {
    struct Case {
        const char* name;
        UIBezierPath path;
        CGPoint point;
        bool inside;
    };
    // Both ovals are centred on (50,50) and wind the same way, so that point has winding number 2.
    // Non-zero counts it as inside, while even-odd sees an even number and leaves a hole.
    UIBezierPath ring = UIBezierPath::ovalIn(CGRect(0, 0, 100, 100));
    ring.append(UIBezierPath::ovalIn(CGRect(25, 25, 50, 50)));
    UIBezierPath evenOddRing = ring;
    evenOddRing.usesEvenOddFillRule = true;
    // Halfway along, the curve is at y = 0.5 * 100 = 50, half the height of its control point. So
    // (50,30) is inside and (50,70) is outside, though it lies within the control triangle.
    UIBezierPath curve;
    curve.move({0, 0});
    curve.addQuadCurve({100, 0}, {50, 100});
    // With radius 30 the corner circle is centred on (30,30), and (3,3) is about 38 away, so it is
    // cut off. (97,3) mirrors it at the top right and stays inside because just the top left
    // corner is rounded there.
    const Case cases[] = {
        {"oval centre", UIBezierPath::ovalIn(CGRect(0, 0, 100, 50)), {50, 25}, true},
        {"oval corner", UIBezierPath::ovalIn(CGRect(0, 0, 100, 50)), {2, 2}, false},
        {"rounded corner cut", UIBezierPath::roundedRect(CGRect(0, 0, 100, 100), 30), {3, 3}, false},
        {"unrounded corner kept",
         UIBezierPath::roundedRect(CGRect(0, 0, 100, 100), UIRectCornerTopLeft, CGSize{30, 30}), {97, 3}, true},
        {"non-zero fills the hole of a ring", ring, {50, 50}, true},
        {"even-odd leaves the hole", evenOddRing, {50, 50}, false},
        {"quadratic curve belly", curve, {50, 30}, true},
        {"beyond the curve", curve, {50, 70}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path.contains(c.point), c.inside) << c.name;

    UIBezierPath moved = UIBezierPath::rect(CGRect(0, 0, 10, 10));
    moved.apply(CGAffineTransform::translation(5, 5));
    EXPECT_EQ(moved.bounds(), CGRect(5, 5, 10, 10));
}

TEST(UIImage, RoundTripsThroughPNGAndRefusesUndecodableData) {
    // Fills the left 4 of 8 columns at half alpha, so pixel (1,1) is painted and pixel (6,1) stays
    // fully clear.
    auto image = UIGraphicsImageRenderer(CGSize{8, 4}).image([](CGContext& c) {
        c.setFillColor(UIColor(0, 1, 0, 0.5));
        c.fill(CGRect(0, 0, 4, 4));
    });
    ASSERT_NE(image, nullptr);
    const auto png = image->pngData();
    auto back = UIImage::fromPNGData(png);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size(), (CGSize{8, 4}));
    // Green near 1 with alpha near 0.5 means pixel() gives colour that is not multiplied by alpha;
    // otherwise green would read about 0.5.
    EXPECT_NEAR(back->pixel(1, 1).green, 1, 0.02);
    EXPECT_NEAR(back->pixel(1, 1).alpha, 0.5, 0.02);
    EXPECT_EQ(back->pixel(6, 1).alpha, 0);

    // Created after the good round trip, so the entries checked below come from the failed loads.
    platform::CapturedLog log;
    // Begins like a PNG signature and then breaks off, so a check of the first four bytes alone
    // would not be enough to refuse it.
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_EQ(UIImage::fromPNGData(junk), nullptr);
    EXPECT_EQ(UIImage::fromPNGFile("/nonexistent/none.png"), nullptr);
    EXPECT_FALSE(log.entries().empty());
    EXPECT_EQ(UIGraphicsImageRenderer(CGSize{kNaN, 3}).image([](CGContext&) {}), nullptr);
}

TEST(NSStringDrawing, MeasuresHeightForAWidthAndWidthOnOneLine) {
    uikit_test::fixturesDirectory();
    NSTextAttributes a;
    a.font = UIFont::systemFont(17);
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const CGSize oneLine = NSStringDrawing::size(text, a);
    // A height of 0 sets no limit here: the result is expected to be at least three lines tall.
    const CGRect narrow = NSStringDrawing::boundingRect(text, CGSize{100, 0}, a);
    EXPECT_GT(oneLine.width, 250);
    EXPECT_NEAR(oneLine.height, a.font.lineHeight(), 0.5);
    EXPECT_LE(narrow.size.width, 100);
    // The line is over 250 wide, so at a width of 100 it needs more than 2.5 lines, hence at least
    // 3.
    EXPECT_GE(narrow.size.height, 3 * oneLine.height);
    // Twice the point size should give about twice the width; 1.8 leaves room for glyph widths
    // that do not scale exactly.
    EXPECT_GT(NSStringDrawing::size(text, NSTextAttributes{UIFont::systemFont(34)}).width, 1.8 * oneLine.width);
    EXPECT_EQ(NSStringDrawing::size("", a).width, 0);
    // The byte 0xff never occurs in valid UTF-8, yet the rest of the string must still be
    // measured. The space after it also ends the hex escape, which would otherwise take in any hex
    // digit that followed.
    EXPECT_GT(NSStringDrawing::size(std::string("bad \xff utf8"), a).width, 0);
}

TEST(UIFont, SystemBoldAndNamedFonts) {
    uikit_test::fixturesDirectory();
    EXPECT_EQ(UIFont::boldSystemFont(24).weight(), UIFont::Weight::bold);
    EXPECT_EQ(UIFont::systemFont(UIFont::labelFontSize()).pointSize(), 17);
    EXPECT_TRUE(UIFont::named("DejaVu Sans", 12).has_value());
    // The weight is not passed in, so it has to come from the font that the name finds.
    const auto bold = UIFont::named("DejaVu Sans Bold", 12);
    ASSERT_TRUE(bold.has_value());
    EXPECT_EQ(bold->weight(), UIFont::Weight::bold);
    EXPECT_FALSE(UIFont::named("No Such Font Family", 12).has_value());
}

TEST(NSStringFormat, PrintsTextWithOneNumberAndAnythingElseLiterally) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // A format is used just when it holds one conversion that suits a double. Two numbers, a width
    // taken from an argument, a huge width, other conversion types and a lone percent sign come
    // back unchanged. In "%5.1f%%" the 0.5 is padded to five characters, giving two leading
    // spaces, and the doubled percent sign prints as one.
    const Case cases[] = {
        {"%.2f", "0.50"},  {"%0.3f Hz", "0.500 Hz"}, {"%5.1f%%", "  0.5%"}, {"%g", "0.5"},
        {"no number", "no number"}, {"%s", "%s"},     {"%d", "%d"},          {"%n", "%n"},
        {"%f %f", "%f %f"}, {"%*.2f", "%*.2f"},       {"%9999999f", "%9999999f"}, {"%", "%"},
    };
    // Must exist before the table runs, since the table's own "%s" is the use expected to be
    // logged.
    platform::CapturedLog log;
    for (const Case& c : cases) EXPECT_EQ(stringWithFormat(c.format, 0.5), c.expected) << c.format;
    // A second use of the same bad format, with another value, which must add no further message.
    stringWithFormat("%s", 1);
    std::size_t mentionsOfS = 0;
    for (const auto& m : log.messages()) mentionsOfS += m.find("\"%s\"") != std::string::npos;
    EXPECT_EQ(mentionsOfS, 1u) << "each bad format is logged once";
}

TEST(Snapshot, AComposedViewMatchesItsReference) {
    uikit_test::fixturesDirectory();
    auto window = UIWindow::headless(CGRect(0, 0, 160, 120));
    window->setBackgroundColor(UIColor::white(0.102));
    // Leaves 20 points free at each side, 14 above and 16 below, so the shadow, with radius 6 and
    // offset 3, has room to show inside the window.
    auto card = UIView::create(CGRect(20, 14, 120, 90));
    card->setBackgroundColor(UIColor(0.9, 0.9, 0.95));
    card->layer().setCornerRadius(12);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(UIColor::systemBlue());
    card->layer().setShadowOpacity(0.6f);
    card->layer().setShadowRadius(6);
    card->layer().setShadowOffset({0, 3});
    window->addSubview(card);
    auto swatch = UIView::create<Swatch>(CGRect(10, 10, 100, 60));
    card->addSubview(swatch);
    auto shape = CALayer::create<CAShapeLayer>();
    CGPath triangle;
    // The triangle spans x 10 to 50 and y 70 to 85: it starts where the swatch ends at y = 70 and
    // stops short of the label at x = 60, so the parts do not hide one another.
    triangle.moveTo({10, 85});
    triangle.lineTo({30, 70});
    triangle.lineTo({50, 85});
    triangle.close();
    shape->setPath(triangle);
    shape->setFillColor(UIColor::systemGreen());
    shape->setStrokeColor(UIColor::black());
    card->layer().addSublayer(shape);
    auto label = UIView::create<UILabel>(CGRect(60, 70, 55, 18));
    label->setText("Resonance");
    label->setFont(UIFont::systemFont(10));
    label->setTextAlignment(NSTextAlignment::right);
    card->addSubview(label);
    const std::string failure = uikit_test::compareSnapshot(window->snapshot(), "composed_view");
    EXPECT_TRUE(failure.empty()) << failure;
}

TEST(Snapshot, ADifferingImageFailsAndLeavesActualAndDifferenceImages) {
    // The magenta image below goes by the name of the real reference, so a run that rewrites
    // references must stop here or it could store magenta in its place.
    if (const char* update = std::getenv("VELORA_UPDATE_SNAPSHOTS"); update && std::string(update) == "1")
        GTEST_SKIP() << "references are being rewritten";
    // Has the same 160 by 120 size as the composed window, so the mismatch lies in the pixels and
    // a difference image can be made.
    auto blank = UIGraphicsImageRenderer(CGSize{160, 120}).image([](CGContext& c) {
        c.setFillColor(UIColor::magenta());
        c.fill(CGRect(0, 0, 160, 120));
    });
    const std::string failure = uikit_test::compareSnapshot(blank, "composed_view");
    EXPECT_NE(failure.find("differ"), std::string::npos) << failure;
    const std::filesystem::path dir = uikit_test::snapshotOutputDirectory();
    EXPECT_TRUE(std::filesystem::exists(dir / "composed_view.actual.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "composed_view.diff.png"));
}

TEST(CALayer, AClearInADrawPassErasesOnlyTheLayersOwnDrawing) {
    auto window = UIWindow::headless(CGRect(0, 0, 40, 20));
    window->setBackgroundColor(UIColor::blue());
    auto view = UIView::create<ClearingView>(CGRect(0, 0, 40, 20));
    // The cleared half is meant to let the window's blue through, so the view must not claim to
    // cover what is behind it.
    view->setOpaque(false);
    window->addSubview(view);
    auto image = window->snapshot();
    ASSERT_NE(image, nullptr);
    // The fill covers x 0 to 20 of 40, so x = 10 is red and x = 30 lies in the half that was only
    // cleared.
    EXPECT_NEAR(image->pixel(10, 10).red, 1, 0.01) << "the view's own fill";
    EXPECT_NEAR(image->pixel(30, 10).blue, 1, 0.01) << "the window shows through the cleared half";
}

TEST(UIView, TheDrawnRectangleNeverExceedsTheBoundsAfterTheyShrink) {
    auto view = UIView::create<RectLog>(CGRect(0, 0, 150, 40));
    // The frame shrinks before the first display, so any area still marked for drawing at width
    // 150 must be cut to 75, and one pass must cover it.
    view->setFrame(CGRect(0, 0, 75, 40));
    view->layer().display();
    ASSERT_EQ(view->rects.size(), 1u);
    EXPECT_EQ(view->rects[0], CGRect(0, 0, 75, 40));
}
