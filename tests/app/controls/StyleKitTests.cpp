/*
 * Records or renders the vector artwork behind the toggles and buttons and checks the geometry and
 * colours it produces. The first tests cover the shared parts: the mapping of a design rectangle
 * onto a target and the blending of colours. Later ones capture a kit's drawing calls as a display
 * list and pick items out by kind, relying on their order of painting. One table gives the kits a
 * common signature, so that the tests without a context and against reference pictures can loop
 * over them.
 */
#include "KitTestSupport.hpp"

#include "app/controls/ArpButtonStyleKit.hpp"
#include "app/controls/ArpDirectionStyleKit.hpp"
#include "app/controls/ButtonStyleKit.hpp"
#include "app/controls/FlatToggleStyleKit.hpp"
#include "app/controls/LedToggleStyleKit.hpp"
#include "app/controls/ResizingBehavior.hpp"
#include "app/controls/StyleKit.hpp"
#include "app/controls/ToggleSwitchStyleKit.hpp"
#include "app/controls/TopUIButtonStyleKit.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kind = CGDisplayItem::Kind;

const UIColor kOff(0.169, 0.169, 0.169, 1);

// Every kit, drawn on or off into a frame.
struct Artwork {
    const char* name;
    CGSize design;
    // Takes the target frame and the on state; whatever else a kit needs is fixed in the table.
    std::function<void(const CGRect&, bool)> draw;
};

// The 0 passed to each kit is the raw value of the aspect-fit behaviour. The direction kit takes a
// number instead of a flag, so on and off become 2 and 0 there.
std::vector<Artwork> artworks() {
    return {
        {"flat_toggle", FlatToggleStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { FlatToggleStyleKit::drawRoundButton(f, 0, on, kOff); }},
        {"led_toggle", LedToggleStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { LedToggleStyleKit::drawLedButton(f, 0, on, kOff); }},
        {"toggle_switch", ToggleSwitchStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { ToggleSwitchStyleKit::drawToggleSwitch(f, 0, on); }},
        {"top_button", TopUIButtonStyleKit::kDesignSize,
         [](const CGRect& f, bool on) {
             TopUIButtonStyleKit::drawUIButton(f, 0, on, "Main", 13, UIColor(0.341, 0.349, 0.345, 1));
         }},
        {"arp_button", ArpButtonStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { ArpButtonStyleKit::drawArpButton(f, 0, on); }},
        {"arp_direction", ArpDirectionStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { ArpDirectionStyleKit::drawArpDirectionButton(f, 0, on ? 2.0 : 0.0); }},
        {"round_button", ButtonStyleKit::kDesignSize,
         [](const CGRect& f, bool on) { ButtonStyleKit::drawRoundButton(f, 0, on); }},
    };
}

} // namespace

TEST(ResizingBehavior, RawValuesZeroToThreeGiveTheFourBehavioursAndOthersNone) {
    EXPECT_EQ(resizingBehavior(0), ResizingBehavior::aspectFit);
    EXPECT_EQ(resizingBehavior(1), ResizingBehavior::aspectFill);
    EXPECT_EQ(resizingBehavior(2), ResizingBehavior::stretch);
    EXPECT_EQ(resizingBehavior(3), ResizingBehavior::center);
    // Values outside 0...3 yield no behaviour instead of a default, which is what lets a kit
    // refuse to draw.
    for (int raw : {-1, 4, 100}) EXPECT_EQ(resizingBehavior(raw), std::nullopt) << raw;
}

// Fit uses the smaller of the two axis ratios and fill the larger, and the result is centred. For
// 60 by 31 in 120 by 31 the ratios are 2 and 1: fit keeps 60 by 31 at x = 30, while fill gives 120
// by 62 at y = (31 - 62) / 2 = -15.5. A zero target returns the design itself, and negative sizes
// are normalised first, so (70, 50, -70, -50) is treated as (0, 0, 70, 50).
TEST(ResizingBehavior, MapsTheDesignRectangleOntoTheTarget) {
    struct Case {
        const char* name;
        ResizingBehavior behavior;
        CGRect design, target, expected;
    } cases[] = {
        {"a target equal to the design", ResizingBehavior::aspectFill, {0, 0, 60, 31}, {0, 0, 60, 31}, {0, 0, 60, 31}},
        {"the zero target", ResizingBehavior::stretch, {0, 0, 60, 31}, {0, 0, 0, 0}, {0, 0, 60, 31}},
        {"fit into a wide target", ResizingBehavior::aspectFit, {0, 0, 60, 31}, {0, 0, 120, 31}, {30, 0, 60, 31}},
        {"fill a wide target", ResizingBehavior::aspectFill, {0, 0, 60, 31}, {0, 0, 120, 31}, {0, -15.5, 120, 62}},
        {"stretch", ResizingBehavior::stretch, {0, 0, 60, 31}, {0, 0, 120, 31}, {0, 0, 120, 31}},
        {"centre", ResizingBehavior::center, {0, 0, 60, 31}, {0, 0, 120, 31}, {30, 0, 60, 31}},
        {"fit a square design", ResizingBehavior::aspectFit, {0, 0, 35, 35}, {0, 0, 70, 50}, {10, 0, 50, 50}},
        {"a target with negative sizes", ResizingBehavior::aspectFit, {0, 0, 35, 35}, {70, 50, -70, -50},
         {10, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        const CGRect r = apply(c.behavior, c.design, c.target);
        EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-9) << c.name;
        EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-9) << c.name;
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-9) << c.name;
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-9) << c.name;
    }
}

// Alpha is blended like the colours: halfway between 1 and 0.5 is 0.75. Fractions 0 and 1 have to
// return the two inputs.
TEST(StyleKit, MixedBlendsEveryComponentByTheFraction) {
    const UIColor a(0.2, 0.4, 0.6, 1), b(0.6, 0.0, 1.0, 0.5);
    struct Case {
        double fraction;
        UIColor expected;
    } cases[] = {{0, a}, {1, b}, {0.5, UIColor(0.4, 0.2, 0.8, 0.75)}};
    for (const Case& c : cases) {
        CGFloat r = 0, g = 0, bl = 0, al = 0, er = 0, eg = 0, eb = 0, ea = 0;
        stylekit::mixed(a, b, c.fraction).getRed(r, g, bl, al);
        c.expected.getRed(er, eg, eb, ea);
        EXPECT_NEAR(r, er, 1e-12) << c.fraction;
        EXPECT_NEAR(g, eg, 1e-12) << c.fraction;
        EXPECT_NEAR(bl, eb, 1e-12) << c.fraction;
        EXPECT_NEAR(al, ea, 1e-12) << c.fraction;
    }
}

TEST(StyleKit, WithoutAContextOrWithABadRawBehaviourNothingIsDrawn) {
    for (const Artwork& a : artworks()) a.draw(CGRect(0, 0, 40, 40), true);  // no context: nothing happens
    // Log capture starts after the loop above, so the two entries counted below belong to the two
    // bad raw values, 4 and -1.
    platform::CapturedLog log;
    const CGDisplayList list = kit_test::record([] {
        FlatToggleStyleKit::drawRoundButton(CGRect(0, 0, 35, 35), 4, true, kOff);
        ToggleSwitchStyleKit::drawToggleSwitch(CGRect(0, 0, 60, 31), -1, true);
    });
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(log.entries().size(), 2u);
}

// The call with the enumerator shows that kits take the behaviour itself as well as its raw value.
TEST(StyleKit, ArtworkIsScaledIntoItsFrameWithShadowsScaledAlike) {
    // A fitted LED bar at twice its size: the bar doubles, and so do its glow's blur.
    const CGDisplayList list = kit_test::record(
        [] { LedToggleStyleKit::drawLedButton(CGRect(0, 0, 66, 48), ResizingBehavior::aspectFit, true, kOff); });
    const auto fills = list.itemsOfKind(Kind::fill);
    ASSERT_EQ(fills.size(), 2u);
    // In the design this bar is (8, 8, 15, 7), with a blur of 8.
    EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(16, 16, 30, 14));
    EXPECT_EQ(fills[0]->color, UIColor(1, 1, 1, 1));
    const auto shadows = list.itemsOfKind(Kind::shadow);
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0]->value, 16);
    EXPECT_EQ(shadows[0]->shadowOffset, (CGSize{0, 0}));

    // A flat disc fitted into 70 by 50: scale 50/35, centred.
    const CGDisplayList disc = kit_test::record(
        [] { FlatToggleStyleKit::drawRoundButton(CGRect(0, 0, 70, 50), 0, false, kOff); });
    const auto discFills = disc.itemsOfKind(Kind::fill);
    ASSERT_EQ(discFills.size(), 1u);
    const CGRect box = discFills[0]->path.boundingBox();
    // The smaller ratio, 50/35, makes the artwork 50 points wide in a 70-point frame, hence the 10
    // on the left. The disc's own inset of 2 is scaled too, which puts its edge near 12.86.
    EXPECT_NEAR(box.minX(), 10 + 2 * 50.0 / 35, 1e-9);
    EXPECT_NEAR(box.width(), 30 * 50.0 / 35, 1e-9);
    EXPECT_EQ(discFills[0]->color, kOff);
}

// The frame equals the design size, so the numbers below are unscaled design coordinates. Items
// are read by index, which makes a change in painting order fail here even if the shapes stay the
// same.
TEST(StyleKit, TheToggleSwitchPaintsTrackAndRimKnobInnerShadowAndOutlineInOrder) {
    for (bool on : {false, true}) {
        const CGDisplayList list = kit_test::record(
            [on] { ToggleSwitchStyleKit::drawToggleSwitch(CGRect(0, 0, 60, 31), 0, on); });
        const auto fills = list.itemsOfKind(Kind::fill);
        ASSERT_EQ(fills.size(), 3u) << on;  // track, knob, the inner shadow's shape
        EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(8, 6, 36, 17));
        // The knob is the part that moves, by 20 points between off and on; the track's box is the
        // same in both states.
        EXPECT_EQ(fills[1]->path.boundingBox(), CGRect(on ? 23 : 3, 2, 26, 26));
        EXPECT_EQ(fills[1]->color, UIColor(0.306, 0.306, 0.325, 1));
        const auto shadowed = list.itemsOfKind(Kind::endShadowedLayer);
        ASSERT_EQ(shadowed.size(), 1u);
        EXPECT_EQ(shadowed[0]->shadowOffset, (CGSize{0, -2}));
        EXPECT_EQ(shadowed[0]->value, 8);
        ASSERT_EQ(list.itemsOfKind(Kind::blendMode).size(), 2u);  // source-out, then normal inside its layer
        EXPECT_EQ(list.itemsOfKind(Kind::blendMode)[0]->blendMode, CGBlendMode::sourceOut);
        const auto strokes = list.itemsOfKind(Kind::stroke);
        ASSERT_EQ(strokes.size(), 2u);  // the track's rim, the knob's outline
        // The rim is the track's box inset by half a point on each side, so its one-point line
        // stays inside the fill.
        EXPECT_EQ(strokes[0]->path.boundingBox(), CGRect(8.5, 6.5, 35, 16));
        EXPECT_EQ(strokes[1]->style.lineWidth, 0.5);
        // Ending on a restore means that the drawing leaves no changed graphics state for whatever
        // is drawn next.
        EXPECT_EQ(list.items().back().kind, Kind::restore);
    }
}

TEST(StyleKit, TheArpButtonPlateIsAFiveStopGradientDarkAtTheBottom) {
    const CGDisplayList list = kit_test::record([] { ArpButtonStyleKit::drawArpButton(CGRect(0, 0, 35, 25), 0, false); });
    const auto gradients = list.itemsOfKind(Kind::gradient);
    ASSERT_EQ(gradients.size(), 1u);
    const auto stops = gradients[0]->gradient.gradient->stops();
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[1].location, 0.1);
    CGFloat r = 0, g = 0, b = 0, a = 0;
    stops[1].color.getRed(r, g, b, a);
    // The second stop is the even mix of the greys 0.173 and 0.282, which is 0.2275.
    EXPECT_NEAR(r, (0.173 + 0.282) / 2, 1e-12);
    // y grows downwards, so the gradient starts near the bottom edge at 22 and runs up to 1;
    // location 0.1 is therefore close to the bottom.
    EXPECT_EQ(gradients[0]->gradient.start, (CGPoint{17.5, 22}));
    EXPECT_EQ(gradients[0]->gradient.end, (CGPoint{17.5, 1}));
    const auto plateShadow = list.itemsOfKind(Kind::endShadowedLayer);
    ASSERT_EQ(plateShadow.size(), 1u);
    EXPECT_NEAR(plateShadow[0]->color.alphaComponent(), 0.31, 1e-12);
    EXPECT_EQ(plateShadow[0]->shadowOffset, (CGSize{0, 3}));
    EXPECT_TRUE(list.itemsOfKind(Kind::shadow).empty());  // the LED glows only when on
}

// The frame is twice the 70 by 34 design. The recorded rectangle and font size stay in design
// units, and the doubling appears in the run's transform instead.
TEST(StyleKit, TheTopButtonLabelIsCentredInItsBoxAndScalesWithTheArtwork) {
    const CGDisplayList list = kit_test::record([] {
        TopUIButtonStyleKit::drawUIButton(CGRect(0, 0, 140, 68), 0, false, "Sound", 13, UIColor::red());
    });
    const auto texts = list.itemsOfKind(Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    const CGTextRun& run = texts[0]->text;
    EXPECT_EQ(run.text, "Sound");
    EXPECT_EQ(run.attributes.alignment, NSTextAlignment::center);
    EXPECT_EQ(run.attributes.font.pointSize(), 13);
    EXPECT_NEAR(run.rect.minX(), 2, 1e-9);
    EXPECT_NEAR(run.rect.width(), 66, 1e-9);
    EXPECT_NEAR(run.rect.midY(), 17, 1e-9);  // centred in (2, 2, 66, 30)
    EXPECT_NEAR(run.transform.a, 2, 1e-9);   // drawn at twice the size
    const auto fills = list.itemsOfKind(Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    // The red passed in does not reach the fill while the button is off; the plate keeps its own
    // grey.
    EXPECT_EQ(fills[0]->color, UIColor(0.169, 0.169, 0.169, 1));
}

// Both sides of the design are doubled, so the pictures also cover the scaling without any
// centring margins. Seven kits in two states need fourteen references, named after the kit with
// _on or _off added.
TEST(StyleKit, EveryArtworkOnAndOffMatchesItsReference) {
    for (const Artwork& a : artworks())
        for (bool on : {false, true}) {
            const CGSize size{a.design.width * 2, a.design.height * 2};
            auto image = kit_test::render(size, [&] { a.draw(CGRect(0, 0, size.width, size.height), on); });
            const std::string name = std::string(a.name) + (on ? "_on" : "_off");
            // The comparison returns the reason for a mismatch, and an empty string for a match.
            const std::string failure = kit_test::compareSnapshot(image, name);
            EXPECT_TRUE(failure.empty()) << failure;
        }
}
