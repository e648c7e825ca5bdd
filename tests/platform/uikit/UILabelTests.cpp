/*
 * Tests how a label fits, aligns, clips and wraps its text. Some tests ask the label for its
 * fitted font or size and compare that with the text item in its layer's display list. Others draw
 * it in a headless window and scan the snapshot's pixels for ink. Expected sizes come from
 * measuring the same text in the same font, so the fonts must be pinned before anything is
 * measured or drawn.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

const std::string kText = "Layer 1 & 2 routing";

// Gives a label of fixed height, text and 20 point font, so that a test varies only the width and
// the two shrinking settings.
std::shared_ptr<UILabel> label(CGFloat width, bool adjusts, CGFloat minimumScale) {
    (void)uikit_test::fixturesDirectory();  // pins the fonts
    auto l = UIView::create<UILabel>(CGRect(0, 0, width, 30));
    l->setText(kText);
    l->setFont(UIFont::systemFont(20));
    l->setAdjustsFontSizeToFitWidth(adjusts);
    l->setMinimumScaleFactor(minimumScale);
    return l;
}

} // namespace

TEST(UILabel, AOneLineTextShrinksToFitTheWidthDownToTheMinimumScale) {
    // Measured instead of written down, so the case widths follow the font: half the natural width
    // asks for half the size, 20 * 0.5 = 10.
    const CGFloat natural = NSStringDrawing::size(kText, NSTextAttributes{UIFont::systemFont(20)}).width;
    // In the last case a quarter of the width would need 5 points, but the minimum scale of 0.5
    // stops the shrinking at 20 * 0.5 = 10.
    struct Case {
        const char* name;
        CGFloat width;
        bool adjusts;
        CGFloat minimumScale;
        CGFloat size;
    } cases[] = {
        {"fits already", natural + 10, true, 0, 20},
        {"does not adjust", natural / 2, false, 0, 20},
        {"shrinks to the width", natural / 2, true, 0, 10},
        {"stops at the minimum scale", natural / 4, true, 0.5, 10},
    };
    for (const Case& c : cases) {
        auto l = label(c.width, c.adjusts, c.minimumScale);
        EXPECT_NEAR(l->fittedFont().pointSize(), c.size, 0.05) << c.name;
        // Fills the layer's display list without a window. The font recorded there must agree with
        // fittedFont, so that measuring and drawing use one size.
        l->layer().display();
        const auto texts = l->layer().contents().itemsOfKind(CGDisplayItem::Kind::text);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_NEAR(texts[0]->text.attributes.font.pointSize(), c.size, 0.05) << c.name;
    }
}

TEST(UILabel, AMinimumScaleThatIsNotFiniteIsRefused) {
    auto l = label(100, true, 0.5);
    // Created after the label is set up, so the single entry expected below can only come from the
    // refused NaN.
    platform::CapturedLog log;
    l->setMinimumScaleFactor(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(l->minimumScaleFactor(), 0.5);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST(UILabel, TheFittingFontSizeScalesOnlyATextWiderThanTheLabel) {
    const CGFloat natural = NSStringDrawing::size(kText, NSTextAttributes{UIFont::systemFont(20)}).width;
    // The two edge cases differ: an empty text keeps the full 20 points even in a narrow label,
    // while a label without width gives 0.
    struct Case {
        const char* name;
        CGFloat width;
        std::string text;
        CGFloat size;
    } cases[] = {
        {"wider than the label", natural / 2, kText, 10},
        {"exactly as wide", natural, kText, 20},
        {"narrower than the label", natural * 2, kText, 20},
        {"no text", 10, "", 20},
        {"a label without width", 0, kText, 0},
    };
    for (const Case& c : cases) {
        // Shrinking is switched off here, so fontSizeToFitWidth has to work out its answer
        // whatever the label's own adjusting setting is.
        auto l = label(c.width, false, 0);
        l->setText(c.text);
        EXPECT_NEAR(l->fontSizeToFitWidth(), c.size, 0.05) << c.name;
    }
}

namespace {

// A label drawn white on black in a window of its own, and the picture of it.
struct DrawnLabel {
    explicit DrawnLabel(const CGRect& frame) {
        (void)uikit_test::fixturesDirectory(); // pins the fonts
        // The window is declared further down, but its initializer runs before this constructor
        // body, so it can be used here. White text on black lets the scans below look at the red
        // channel alone.
        window->setBackgroundColor(UIColor::black());
        label = UIView::create<UILabel>(frame);
        label->setTextColor(UIColor::whiteColor());
        window->addSubview(label);
    }
    // The columns and rows of the window holding text, as [first, last] (-1, -1 when none).
    std::pair<int, int> inkColumns() {
        // Takes a new picture at each call, so changes made to the label since the last call are
        // seen.
        picture = window->snapshot();
        int first = -1, last = -1;
        for (int x = 0; x < picture->pixelWidth(); ++x)
            for (int y = 0; y < picture->pixelHeight(); ++y)
                if (picture->pixel(x, y).red > 0.4) {
                    // Set once, at the leftmost lit column, while last moves on with each further
                    // one. One lit pixel settles a column, hence the break.
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
    // How many separate bands of rows hold text: the lines drawn.
    int inkBands() {
        picture = window->snapshot();
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < picture->pixelHeight(); ++y) {
            bool ink = false;
            for (int x = 0; x < picture->pixelWidth() && !ink; ++x) ink = picture->pixel(x, y).red > 0.4;
            // Counts a band only where an inked row follows an empty one: rows empty, ink, ink,
            // empty, ink give 2.
            bands += ink && !inBand;
            inBand = ink;
        }
        return bands;
    }
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 300, 200));
    std::shared_ptr<UILabel> label;
    std::shared_ptr<const UIImage> picture;
};

} // namespace

TEST(UILabel, AClippedLineStandsWhereItsAlignmentPutsIt) {
    // A bar-button title: one line, clipped, in a box narrower or wider than the text.
    struct Case {
        // The first case overflows its box, which tests clipping, and the others leave room to
        // spare, which tests alignment.
        const char* name;
        std::string text;
        CGFloat width;
        NSTextAlignment alignment;
    } cases[] = {
        {"centred, narrower than the text", "WHEELS WHEELS", 80, NSTextAlignment::center},
        {"centred, wider than the text", "MAIN", 200, NSTextAlignment::center},
        {"aligned right", "MORE", 200, NSTextAlignment::right},
        {"aligned left", "MORE", 200, NSTextAlignment::left},
    };
    for (const Case& c : cases) {
        DrawnLabel drawn(CGRect(50, 50, c.width, 40));
        drawn.label->setText(c.text);
        drawn.label->setFont(UIFont::boldSystemFont(20));
        drawn.label->setLineBreakMode(NSLineBreakMode::byClipping);
        drawn.label->setTextAlignment(c.alignment);
        const auto [first, last] = drawn.inkColumns();
        // Stops here when nothing was drawn, since the margins worked out from -1 would mean
        // nothing.
        ASSERT_GE(first, 0) << c.name;
        EXPECT_GE(first, 50) << c.name << ": nothing is drawn outside the box";
        EXPECT_LE(last, 50 + c.width - 1) << c.name;
        // Counts the empty columns on each side of the ink, with one pixel to a point. A box 200
        // wide covers columns 50 to 249, so ink from 52 to 247 leaves 2 and 2.
        const double left = first - 50, right = 50 + c.width - 1 - last;
        switch (c.alignment) {
        // Also holds for the text wider than its box: it is cut at both edges, so both margins are
        // close to 0.
        case NSTextAlignment::center: EXPECT_NEAR(left, right, 3) << c.name; break;
        case NSTextAlignment::right: EXPECT_LE(right, 3) << c.name; break;
        default: EXPECT_LE(left, 3) << c.name; break;
        }
        // The text frame is in the label's own coordinates, so the label's x is added before
        // comparing with window columns. An overflowing centred text may start left of the box,
        // hence the limit of 50.
        const CGRect frame = drawn.label->textFrame();
        // The text frame tells where the ink starts, cut at the label's edge.
        EXPECT_NEAR(std::max(50.0, frame.minX() + drawn.label->frame().minX()), first, 3) << c.name;
        // The value 100 only separates the box of 80, too narrow for its text, from those of 200.
        EXPECT_EQ(drawn.label->textFits(), c.width > 100) << c.name;
    }
}

TEST(UILabel, AWrappingLabelDrawsEveryLineItsBoxHasRoomFor) {
    const std::string text = "Play the keys at the bottom, or any MIDI keyboard. The pads on the left bend the pitch "
                             "and move the modulation wheel.";
    DrawnLabel drawn(CGRect(10, 10, 280, 180));
    drawn.label->setText(text);
    drawn.label->setFont(UIFont::systemFont(15));
    drawn.label->setNumberOfLines(0); // the line-break mode stays the default, truncating the tail
    EXPECT_TRUE(drawn.label->textFits());
    // Works out the expected line count from the height of the text wrapped at the label's width,
    // divided by the line height. Rounding absorbs small floating-point differences, and the
    // height of 0 passed in sets no limit on the result.
    const int lines = static_cast<int>(std::lround(
        NSStringDrawing::boundingRect(text, CGSize{280, 0},
                                      NSTextAttributes{UIFont::systemFont(15), UIColor::black(), NSTextAlignment::left,
                                                       NSLineBreakMode::byWordWrapping})
            .height() /
        UIFont::systemFont(15).lineHeight()));
    // With only one line the comparison below could pass without any wrapping.
    ASSERT_GE(lines, 3);
    // Relies on an empty row between neighbouring lines, as two lines whose ink touched would
    // count as one band.
    EXPECT_EQ(drawn.inkBands(), lines);
}

TEST(UILabel, TellsWhetherItsWholeTextFitsItsBox) {
    const std::string text = "Do you want to change it?";
    const CGFloat natural = NSStringDrawing::size(text, NSTextAttributes{UIFont::systemFont(17)}).width;
    const CGFloat line = UIFont::systemFont(17).lineHeight();
    // Boxes are multiples of the measured width and line height, with a few points of slack where
    // the text should fit. At a third of the width the text needs more than two lines, so the last
    // case fails on its line limit although the box is six lines high.
    struct Case {
        const char* name;
        CGSize box;
        int lines;
        bool adjusts;
        bool fits;
    } cases[] = {
        {"one line with room", {natural + 4, line + 2}, 1, false, true},
        {"one line too narrow", {natural / 2, line + 2}, 1, false, false},
        {"one line too narrow, shrinking", {natural / 2, line + 2}, 1, true, true},
        {"one line too low", {natural + 4, line / 2}, 1, false, false},
        {"wrapping with room for the lines", {natural / 2 + 8, 3 * line}, 0, false, true},
        {"wrapping without room for the lines", {natural / 2 + 8, line + 2}, 0, false, false},
        {"more lines than the limit", {natural / 3, 6 * line}, 2, false, false},
    };
    for (const Case& c : cases) {
        auto l = UIView::create<UILabel>(CGRect(CGPoint{}, c.box));
        l->setText(text);
        l->setFont(UIFont::systemFont(17));
        l->setNumberOfLines(c.lines);
        l->setAdjustsFontSizeToFitWidth(c.adjusts);
        EXPECT_EQ(l->textFits(), c.fits) << c.name;
    }
}
