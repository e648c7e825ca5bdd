#include "app/controls/SynthKeyboard.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// The faults the check finds in a dark window showing one light label of `text` in `frame`.
std::vector<std::string> faultsOfOneLabel(const std::string& text, CGRect frame) {
    testkit::pinTestFonts();
    auto window = UIWindow::headless(CGRect(0, 0, 300, 120));
    window->setBackgroundColor(UIColor::black());
    auto label = UIView::create<UILabel>(frame);
    label->setText(text);
    label->setFont(UIFont::systemFont(15));
    label->setTextColor(UIColor::white(0.9));
    window->addSubview(label);
    window->layoutIfNeeded();
    return testkit::textFaults(*window, *window->snapshot());
}

bool mentions(const std::vector<std::string>& faults, const std::string& what) {
    return std::any_of(faults.begin(), faults.end(), [&](const auto& f) { return f.find(what) != std::string::npos; });
}

} // namespace

TEST(ScreenTexts, FindsMissingGlyphsAndLabelsSqueezedToNothing) {
    struct Case {
        const char* name;
        std::string text;
        CGRect frame;
        const char* fault; // nullptr: none
    } cases[] = {
        {"letters and signs the font set draws", "0 \u25B8 1: Caf\u00E9 \u266A", CGRect(10, 10, 280, 44), nullptr},
        {"a cuneiform sign no face draws", "Bank \U00012000", CGRect(10, 10, 280, 44), "1 character(s) no face"},
        {"two of them", "\U00012000\U00012001 A", CGRect(10, 10, 280, 44), "2 character(s) no face"},
        {"a label squeezed to no width", "0: Bank A", CGRect(10, 10, 0, 44), "the text has no room"},
        {"the same label with room", "0: Bank A", CGRect(10, 10, 120, 44), nullptr},
    };
    for (const Case& c : cases) {
        const auto faults = faultsOfOneLabel(c.text, c.frame);
        if (c.fault) EXPECT_TRUE(mentions(faults, c.fault)) << c.name << testkit::faultList(faults);
        else EXPECT_TRUE(faults.empty()) << c.name << testkit::faultList(faults);
    }
}

// The colour emoji face has bitmaps of one size; in a title of 15 points an emoji is a glyph
// as high as the letters, and the title fits the box its letters fit.
TEST(ScreenTexts, AColourEmojiTakesTheSizeOfTheLettersBesideIt) {
    testkit::pinTestFonts();
    const NSTextAttributes attributes{UIFont::systemFont(15)};
    const CGSize emoji = NSStringDrawing::size("\U0001F389", attributes);
    const CGSize letters = NSStringDrawing::size("Congratulations!", attributes);
    EXPECT_LE(emoji.height, letters.height * 1.2) << emoji.width << " x " << emoji.height << " points";
    EXPECT_LE(emoji.width, 2 * 15) << emoji.width << " x " << emoji.height << " points";
    EXPECT_EQ(NSStringDrawing::missingGlyphCount("\U0001F389", attributes), 0) << "a glyph, not a box";
    const auto faults = faultsOfOneLabel("Congratulations! \U0001F389", CGRect(10, 10, 280, 24));
    EXPECT_TRUE(faults.empty()) << testkit::faultList(faults);
}

namespace {

// A tempo field showing `placeholder` (or the typed `text`) in `colour`.
std::shared_ptr<UIView> field(const std::string& placeholder, const std::string& text, const UIColor& colour) {
    auto f = UIView::create<UITextField>(CGRect(10, 10, 150, 44));
    f->setPlaceholder(placeholder);
    f->setPlaceholderColor(colour);
    f->setText(text);
    f->setTextColor(colour);
    return f;
}

// The two sound packs, `selected` chosen, its segment filled with `tint`.
std::shared_ptr<UIView> packs(int selected, const UIColor& tint, const UIColor& selectedTitle, const UIColor& title) {
    auto segments = UISegmentedControl::withItems({"A - M", "N - Z"}, CGRect(10, 10, 220, 30));
    segments->setSelectedSegmentTintColor(tint);
    segments->setTitleTextAttributes(NSTextAttributes{UIFont::systemFont(13), selectedTitle}, UIControlStateSelected);
    segments->setTitleTextAttributes(NSTextAttributes{UIFont::systemFont(13), title}, UIControlStateNormal);
    segments->setSelectedSegmentIndex(selected);
    return segments;
}

} // namespace

// The texts a text field and a segmented control draw themselves are measured as a label's are.
TEST(ScreenTexts, MeasuresTheTextsThatTextFieldsAndSegmentedControlsDrawThemselves) {
    testkit::pinTestFonts();
    const UIColor ground = UIColor::white(0.133);
    const UIColor white = UIColor::whiteColor();
    struct Case {
        const char* name;
        std::shared_ptr<UIView> view;
        const char* fault; // nullptr: none
    } cases[] = {
        {"a grey placeholder on the dark ground", field("120", "", UIColor::gray()), "\"120\""},
        {"a light placeholder on the dark ground", field("120", "", UIColor::white(0.8)), nullptr},
        {"a grey value typed on the dark ground", field("120", "95.5", UIColor::white(0.3)), "\"95.5\""},
        {"a white title on a light selected segment",
         packs(0, UIColor(0.437272, 0.53877, 0.630194), white, UIColor::white(0.866667)), "\"A - M\""},
        {"a dark unselected title", packs(0, UIColor::white(0.2), white, UIColor::white(0.3)), "\"N - Z\""},
        {"titles readable in both states", packs(1, UIColor::white(0.375), white, UIColor::white(0.8)), nullptr},
    };
    for (const Case& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 300, 120));
        window->setBackgroundColor(ground);
        window->addSubview(c.view);
        window->layoutIfNeeded();
        const auto faults = testkit::textFaults(*window, *window->snapshot());
        if (c.fault) {
            EXPECT_TRUE(mentions(faults, c.fault) && mentions(faults, "contrast")) << c.name << testkit::faultList(faults);
            EXPECT_EQ(faults.size(), 1u) << c.name << testkit::faultList(faults);
        } else {
            EXPECT_TRUE(faults.empty()) << c.name << testkit::faultList(faults);
        }
    }
}

namespace {

// A control that draws its name itself, as a style kit does: in `rect`, under `clip` when given.
class KitDrawnName : public UIView {
public:
    std::string name;
    CGRect rect;
    std::optional<CGRect> clip;
    NSLineBreakMode breaking = NSLineBreakMode::byClipping;

    void draw(const CGRect&) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        context->saveGState();
        if (clip) context->clip(*clip);
        NSTextAttributes attributes{UIFont::systemFont(13)};
        attributes.color = UIColor::white(0.9);
        attributes.alignment = NSTextAlignment::center;
        attributes.lineBreakMode = breaking;
        NSStringDrawing::draw(name, rect, attributes);
        context->restoreGState();
    }
};

} // namespace

// A text a kit-drawn control draws is measured whole: cut by the rectangle it is laid out in,
// by a clip of the drawing or by the control's own edge, or shortened by an ellipsis.
TEST(ScreenTexts, FindsTheTextsKitDrawnControlsCut) {
    testkit::pinTestFonts();
    struct Case {
        const char* name;
        CGRect rect;
        std::optional<CGRect> clip;
        NSLineBreakMode breaking;
        const char* fault; // nullptr: none
    } cases[] = {
        {"a key name with room", CGRect(0, 20, 40, 20), std::nullopt, NSLineBreakMode::byClipping, nullptr},
        {"a name wider than its rectangle", CGRect(10, 20, 12, 20), std::nullopt, NSLineBreakMode::byClipping,
         "cut by the edge"},
        {"a name under a clip lower than its top", CGRect(0, 20, 40, 20), CGRect(0, 26, 40, 30),
         NSLineBreakMode::byClipping, "cut by the edge"},
        {"a name past the control's bottom", CGRect(0, 34, 40, 20), std::nullopt, NSLineBreakMode::byClipping,
         "cut by the edge"},
        {"a name truncated to its rectangle", CGRect(0, 20, 40, 20), std::nullopt,
         NSLineBreakMode::byTruncatingTail, "shortened"},
    };
    for (const Case& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 300, 120));
        window->setBackgroundColor(UIColor::black());
        auto control = UIView::create<KitDrawnName>(CGRect(20, 20, 40, 44));
        control->name = c.breaking == NSLineBreakMode::byTruncatingTail ? "C2 and more" : "C2";
        control->rect = c.rect;
        control->clip = c.clip;
        control->breaking = c.breaking;
        window->addSubview(control);
        window->layoutIfNeeded();
        const auto faults = testkit::textFaults(*window, *window->snapshot());
        if (c.fault)
            EXPECT_TRUE(mentions(faults, c.fault) && mentions(faults, "\"C2")) << c.name << testkit::faultList(faults);
        else EXPECT_TRUE(faults.empty()) << c.name << testkit::faultList(faults);
    }
}

// The keyboard draws its key names itself, each clipped to its key: on keys narrower than a
// name the name is cut.
TEST(ScreenTexts, FindsTheKeyboardsKeyNamesCutOnKeysNarrowerThanThem) {
    testkit::pinTestFonts();
    for (const auto& [width, cut] : {std::pair{700, false}, std::pair{180, true}}) {
        auto window = UIWindow::headless(CGRect(0, 0, 720, 120));
        window->setBackgroundColor(UIColor::black());
        auto keyboard = SynthKeyboard::create(width, 100, 2, 2, true);
        keyboard->setLabelMode(1);
        window->addSubview(keyboard);
        window->layoutIfNeeded();
        const auto faults = testkit::textFaults(*window, *window->snapshot());
        if (cut)
            EXPECT_TRUE(mentions(faults, "\"C2\"") && mentions(faults, "cut by the edge"))
                << width << testkit::faultList(faults);
        else EXPECT_TRUE(faults.empty()) << width << testkit::faultList(faults);
    }
}
