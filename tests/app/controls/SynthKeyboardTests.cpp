/*
 * Checks the on-screen keyboard from its measurements to the notes it sends. Drawing comes first
 * in that chain: it fixes the octave width, from which a touch point is turned into a note and a
 * velocity, and the press or release then goes to a delegate that writes it down as text. The
 * tests compare those texts in order, because the order of note-on and note-off differs between
 * the single-note and polyphonic modes. Others look at the drawn shapes, at the sets of sounding
 * and touched notes, and at how much gets redrawn.
 */
#include "app/controls/SynthKeyboard.hpp"

#include "ControlsTestSupport.hpp"
#include "framework/UserInterface/VLKeyboardView.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Records what both keyboards report, in order: the instrument keyboard through the
// application's delegate and the kit keyboard through the framework's type of that name.
struct Recorder : pixtorn::VLKeyboardDelegate, ::VLKeyboardDelegate {
    void noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) override {
        events.push_back("on " + std::to_string(note) + " v" + std::to_string(velocity) + " c" +
                         std::to_string(channel));
    }
    void noteOff(std::uint8_t note, std::uint8_t channel) override {
        events.push_back("off " + std::to_string(note) + " c" + std::to_string(channel));
    }
    void allNotesOff() override { events.push_back("all off"); }
    // The two delegate types overload the same names and differ in their parameters, so the "kit"
    // prefix tells which keyboard called.
    void noteOn(std::uint8_t note) override { events.push_back("kit on " + std::to_string(note)); }
    void noteOff(std::uint8_t note) override { events.push_back("kit off " + std::to_string(note)); }
    std::vector<std::string> events;
};

// A 1024 by 84 keyboard of two octaves from C3 (note 60), drawn once: octave width 476,
// white keys on a 68-point pitch, top slots 17 points, the top band 44.52 points high.
struct KeyboardStage {
    // A touch gives no note until the octave size has been measured, so the stage draws once
    // before it is used. Switching to polyphonic mode sends an all-notes-off, which is why the
    // record is cleared last.
    explicit KeyboardStage(bool polyphonic = false, CGRect frame = CGRect(0, 0, 1024, 84))
        : keyboard(UIView::create<controls_test::Counted<SynthKeyboard>>(frame)),
          stage(keyboard, CGRect(0, 0, 1024, 200)) {
        keyboard->setDelegate(recorder);
        if (polyphonic) keyboard->setPolyphonicMode(true);
        stage.window->displayIfNeeded();
        recorder->events.clear();
    }
    // The lower band's centre of white key `k` (0...6) of octave index `o`.
    static CGPoint white(int o, int k) { return {1 + o * 476 + (k + 0.5) * 68, 70}; }
    // The middle of the top slots of a black key whose first slot is `slot`.
    static CGPoint black(int o, int slot) { return {1.0 + o * 476 + (slot + 1) * 17, 20}; }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<controls_test::Counted<SynthKeyboard>> keyboard;
    ui_test::Stage stage;
};

CGPoint shifted(CGPoint p, double dx) { return {p.x + dx, p.y}; }

// Drops the velocity and keeps an empty result for points that hit no key.
std::optional<int> noteAt(const SynthKeyboard& keyboard, CGPoint p) {
    const auto n = keyboard.noteFromTouchLocation(p);
    return n ? std::optional<int>(n->noteNumber) : std::nullopt;
}

} // namespace

// The two ways of making a keyboard differ: the plain one has no octave size until it draws, while
// the one made from a width and height is measured at once.
TEST(SynthKeyboard, StartsWithItsDocumentedStateAndTakesMultipleTouches) {
    auto keyboard = UIView::create<SynthKeyboard>(CGRect(0, 0, 1024, 84));
    EXPECT_TRUE(keyboard->isMultipleTouchEnabled());
    EXPECT_TRUE(keyboard->requiresConstraintBasedLayout());
    EXPECT_EQ(keyboard->intrinsicContentSize(), (CGSize{1024, 84}));
    EXPECT_EQ(keyboard->octaveCount(), 2);
    EXPECT_EQ(keyboard->firstOctave(), 3);
    EXPECT_EQ(keyboard->labelMode(), 2);
    EXPECT_EQ(keyboard->currentVelocity(), 70);
    EXPECT_EQ(keyboard->velocitySetting(), KeyboardVelocitySetting::fixed);
    EXPECT_FALSE(keyboard->polyphonicMode());
    EXPECT_FALSE(keyboard->holdMode());
    EXPECT_EQ(keyboard->oneOctaveSize(), (CGSize{0, 0})) << "nothing is measured before the first draw";

    auto made = SynthKeyboard::create(700, 84, 9, 3, true);
    EXPECT_EQ(made->firstOctave(), 9) << "the initialiser stores the octave unclamped";
    // An octave is width / n - width / (7 * n * n) in whole numbers: 233 - 11 = 222 for three
    // octaves of 700 points. The part subtracted leaves room for the closing C.
    EXPECT_EQ(made->oneOctaveSize(), (CGSize{700 / 3 - 700 / 63, 84}));
    EXPECT_TRUE(made->polyphonicMode());
    EXPECT_TRUE(made->isMultipleTouchEnabled());
}

// The setter and the archive both clamp, so 9 becomes 5 on either path; creating a keyboard with
// explicit arguments stores 9 as it is.
TEST(SynthKeyboard, FirstOctaveIsKeptWithinMinusOneToFive) {
    struct Case {
        int assigned, stored;
    };
    const Case cases[] = {{9, 5}, {-4, -1}, {5, 5}, {-1, -1}, {2, 2}};
    auto keyboard = UIView::create<SynthKeyboard>(CGRect(0, 0, 1024, 84));
    for (const Case& c : cases) {
        keyboard->setFirstOctave(c.assigned);
        EXPECT_EQ(keyboard->firstOctave(), c.stored) << c.assigned;
    }
    NSCoder coder({{"firstOctave", 9.0}, {"octaveCount", 3.0}, {"labelMode", 1.0}, {"darkMode", true}});
    auto archived = UIView::fromArchive<SynthKeyboard>(coder);
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->firstOctave(), 5);
    EXPECT_EQ(archived->octaveCount(), 3);
    EXPECT_EQ(archived->labelMode(), 1);
    EXPECT_TRUE(archived->darkMode());
    EXPECT_TRUE(archived->isMultipleTouchEnabled());
}

TEST(SynthKeyboard, DrawsTwoOctavesOfRoundedKeysAndTheClosingC) {
    KeyboardStage s;
    const auto fills = ui_test::fills(ui_test::drawn(*s.keyboard));
    EXPECT_EQ(s.keyboard->oneOctaveSize(), (CGSize{476, 84}));
    // Each octave fills one background, seven white keys and 28 top slots, and the closing C adds
    // its background and its key: 2 * 36 + 2 = 74. The indexes below count in that order, so slot
    // s of the first octave is fill 1 + 7 + s.
    ASSERT_EQ(fills.size(), 2u * (1 + 7 + 28) + 2);
    EXPECT_TRUE(ui_test::near(fills[0]->path.boundingBox(), CGRect(0, 0, 476, 84)));
    EXPECT_EQ(fills[0]->color, UIColor::black());
    EXPECT_TRUE(ui_test::near(fills[2]->path.boundingBox(), CGRect(69, 1, 67, 82))) << "the second white key";
    EXPECT_EQ(fills[1]->color, UIColor(0.8902, 0.8902, 0.9098));
    // Slot 3 would be 17 points wide at x = 52. Two more points on each side make it 21 wide from
    // x = 50.
    EXPECT_TRUE(ui_test::near(fills[1 + 7 + 3]->path.boundingBox(), CGRect(1 + 3 * 17 - 2, 1, 21, 84 * 0.53)))
        << "C sharp's first slot, widened on both sides";
    EXPECT_EQ(fills[1 + 7 + 3]->color, UIColor(0.0667, 0.0667, 0.0667));
    EXPECT_EQ(fills[1 + 7 + 0]->color, UIColor(1, 1, 1, 0)) << "a slot over a white key is clear";
    // This comes to 139, measured from thirteen white keys, so the last background runs from 952
    // past the view's right edge at 1024. The key itself takes half of it, 69.5 points.
    const double rest = 1024 - 68.0 * 13 - 1;
    EXPECT_TRUE(ui_test::near(fills[fills.size() - 2]->path.boundingBox(), CGRect(952, 0, rest, 84)));
    EXPECT_TRUE(ui_test::near(fills.back()->path.boundingBox(), CGRect(953, 1, rest / 2, 82))) << "the closing C";
}

// Mode 0 draws no names, 1 names the Cs and 2 names the white keys. The closing C counts as a key
// in both, which gives three and fifteen texts.
TEST(SynthKeyboard, LabelsFollowTheModeInTheirPaletteAndTheDeviceSize) {
    struct Case {
        int mode;
        Events texts;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"C3", "C4", "C5"}},
        {2, {"C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5"}},
    };
    KeyboardStage s;
    for (const Case& c : cases) {
        s.keyboard->setLabelMode(c.mode);
        EXPECT_EQ(ui_test::drawn(*s.keyboard).texts(), c.texts) << c.mode;
    }
    const auto textItems = ui_test::drawn(*s.keyboard).itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_FALSE(textItems.empty());
    EXPECT_EQ(textItems[0]->text.attributes.font.pointSize(), 14);
    EXPECT_EQ(textItems[0]->text.attributes.color, UIColor(0.5098, 0.5098, 0.5294));
    s.keyboard->setDarkMode(true);
    EXPECT_EQ(ui_test::drawn(*s.keyboard).itemsOfKind(CGDisplayItem::Kind::text)[0]->text.attributes.color,
              UIColor(0.3176, 0.3373, 0.3647));
    // The phone setting holds until the end of the test and takes effect at the next draw, where
    // the font drops from 14 to 11.
    UIDeviceIdiomScope phone(UIUserInterfaceIdiom::phone);
    EXPECT_EQ(ui_test::drawn(*s.keyboard).itemsOfKind(CGDisplayItem::Kind::text)[0]->text.attributes.font.pointSize(),
              11);
}

// Drawing writes the colours of the current mode into the keyboard's properties before using them,
// so a colour assigned by a caller is overwritten.
TEST(SynthKeyboard, EachDrawStoresThePaletteOfItsMode) {
    struct Case {
        bool dark;
        UIColor whiteOff, whiteOn, blackOff, blackOn;
    };
    const Case cases[] = {
        {false, UIColor(0.8902, 0.8902, 0.9098), UIColor(0.5686, 0.6314, 0.7294), UIColor(0.0667, 0.0667, 0.0667),
         UIColor(0.1759, 0.2412, 0.3362)},
        {true, UIColor(0.1333, 0.1333, 0.1333), UIColor(0.3137, 0.3137, 0.3255), UIColor(0.2353, 0.2353, 0.2471),
         UIColor(0.3048, 0.3714, 0.4334)},
    };
    for (const Case& c : cases) {
        KeyboardStage s(true);
        s.keyboard->setDarkMode(c.dark);
        // The keys are pressed directly, without a touch. The stage is polyphonic so that C and C
        // sharp can sound together.
        s.keyboard->pressAdded(60, 70, false);
        s.keyboard->pressAdded(61, 70, false);
        // Red is set just before the draw to show that it neither appears in the picture nor
        // survives in the property.
        s.keyboard->setWhiteKeyOff(UIColor::red());
        const auto fills = ui_test::fills(ui_test::drawn(*s.keyboard));
        EXPECT_EQ(fills[1]->color, c.whiteOn) << c.dark << ": C held";
        EXPECT_EQ(fills[2]->color, c.whiteOff) << c.dark << ": D released";
        EXPECT_EQ(fills[1 + 7 + 3]->color, c.blackOn) << c.dark << ": C sharp held";
        EXPECT_EQ(fills[1 + 7 + 7]->color, c.blackOff) << c.dark << ": D sharp released";
        EXPECT_EQ(s.keyboard->whiteKeyOff(), c.whiteOff) << c.dark << ": a colour set from outside lasts one draw";
        EXPECT_EQ(s.keyboard->blackKeyOff(), c.blackOff) << c.dark;
    }
}

// A point at or above 44.52 is read by 17-point slots, and one below it by 68-point white keys,
// both after taking off the inset of 1. At x = 60 the slot is 59 / 17, so 3, C sharp; the white
// key is 59 / 68, so 0, C. The closing octave has a C but no C sharp, so slots 3 and 4 there give
// 84. At x = 1021 the rest is 1020 - 952 = 68, exactly one key further, hence D.
TEST(SynthKeyboard, APointGivesTheNoteOfItsSlotFromTheLastDraw) {
    struct Case {
        const char* name;
        CGPoint point;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"the key labelled C3", {30, 80}, 60},
        {"top slot 2 lies over C", {35, 10}, 60},
        {"top slot 3 is C sharp", {60, 10}, 61},
        {"the top band's lower line is read in the band", {60, 84 * 0.53}, 61},
        {"just below it is the white key", {60, 84 * 0.53 + 0.01}, 60},
        {"the closing C", {1000, 80}, 84},
        {"the slot above the closing C gives that C", {1 + 952 + 3.5 * 17, 10}, 84},
        {"its second slot too", {1022, 10}, 84},
        {"the last points of the right edge give the D after it", {1021, 80}, 86},
        {"left of the inset is the first key", {0.5, 80}, 60},
        {"outside the bounds", {1030, 40}, std::nullopt},
        {"above the bounds", {100, -1}, std::nullopt},
    };
    KeyboardStage s;
    for (const Case& c : cases) EXPECT_EQ(noteAt(*s.keyboard, c.point), c.note) << c.name;
}

// A black key is measured over the top band and a white key over the full height, and the result
// is cut to a whole number. At y = 83 on a white key that is 83 / 84 * 127 = 125.49, so 125.
// Inverted at y = 45 it is 127 - 68.04 = 58.96, so 58.
TEST(SynthKeyboard, VelocityFollowsTheTouchHeightAsTheSettingReadsIt) {
    struct Case {
        const char* name;
        KeyboardVelocitySetting setting;
        CGPoint point;
        int velocity;
    };
    const double band = 84 * 0.53;
    const Case cases[] = {
        {"normal, top of a black key", KeyboardVelocitySetting::normal, {60, 0}, 0},
        {"normal, bottom of a black key", KeyboardVelocitySetting::normal, {60, band}, 127},
        {"inverted, top of a black key", KeyboardVelocitySetting::inverted, {60, 0}, 127},
        {"inverted, bottom of a black key", KeyboardVelocitySetting::inverted, {60, band}, 0},
        {"normal, bottom of a white key", KeyboardVelocitySetting::normal, {30, 83}, 125},
        {"inverted, just below the band on a white key", KeyboardVelocitySetting::inverted, {30, 45}, 58},
        {"fixed ignores the height", KeyboardVelocitySetting::fixed, {60, 0}, 70},
        {"fixed ignores the height on a white key", KeyboardVelocitySetting::fixed, {30, 83}, 70},
    };
    KeyboardStage s;
    for (const Case& c : cases) {
        s.keyboard->setVelocitySetting(c.setting);
        const auto n = s.keyboard->noteFromTouchLocation(c.point);
        // The result is used just below, so a missing note has to stop the test here.
        ASSERT_TRUE(n) << c.name;
        EXPECT_EQ(n->noteVelocity, c.velocity) << c.name;
    }
    s.keyboard->setVelocitySetting(KeyboardVelocitySetting::inverted);
    // The same reading has to reach the delegate through a real touch: the top of C sharp sends
    // 127 when inverted.
    s.stage.inject.tap({60, 0});
    EXPECT_EQ(s.recorder->events, (Events{"on 61 v127 c0", "off 61 c0"}));
}

TEST(SynthKeyboard, AnUndrawnOrEmptyKeyboardAndNotesOutsideMIDIPressNothing) {
    {
        auto undrawn = UIView::create<SynthKeyboard>(CGRect(0, 0, 1024, 84));
        auto recorder = std::make_shared<Recorder>();
        undrawn->setDelegate(recorder);
        ui_test::Stage stage(undrawn, CGRect(0, 0, 1024, 84));
        // The keyboard is in the window but has not been drawn, so its octave size is still zero
        // and the touch has nothing to divide by.
        stage.inject.tap({30, 70});
        EXPECT_TRUE(recorder->events.empty()) << "a touch before the first draw";
        stage.window->displayIfNeeded();
        stage.inject.tap({30, 70});
        EXPECT_EQ(recorder->events, (Events{"on 60 v70 c0", "off 60 c0"}));
    }
    struct Case {
        const char* name;
        int width, firstOctave, octaveCount;
        CGPoint point;
    };
    // The lowest note is 12 * (octave + 2), so octave 9 begins at 132, above the MIDI limit of
    // 127. With ten octaves from octave 5, x = 1000 falls into the tenth, which starts at 84 + 9 *
    // 12 = 192.
    const Case cases[] = {
        {"a width of 0", 0, 3, 2, {0, 40}},
        {"octave 9 starts at note 132", 1024, 9, 2, {30, 70}},
        {"octave 5 of ten octaves reaches past 127", 1024, 5, 10, {1000, 70}},
    };
    for (const Case& c : cases) {
        // This way of creating a keyboard is needed to get octave 9, which the setter would turn
        // into 5.
        auto keyboard = SynthKeyboard::create(c.width, 84, c.firstOctave, c.octaveCount, true);
        auto recorder = std::make_shared<Recorder>();
        keyboard->setDelegate(recorder);
        ui_test::Stage stage(keyboard, CGRect(0, 0, 1024, 84));
        stage.window->displayIfNeeded();
        stage.inject.tap(c.point);
        EXPECT_TRUE(recorder->events.empty()) << c.name;
        EXPECT_TRUE(keyboard->onKeys().empty()) << c.name;
    }
}

// A count of 0 would divide by zero in the measurement. Treated as one octave, 700 points give 700
// - 100 = 600, and the closing C starts one octave above 60, at 72.
TEST(SynthKeyboard, AnOctaveCountBelowOneDrawsAndReadsAsOne) {
    for (int count : {0, -2}) {
        auto keyboard = SynthKeyboard::create(700, 84, 3, count, true);
        EXPECT_EQ(keyboard->oneOctaveSize(), (CGSize{600, 84})) << count;
        EXPECT_EQ(ui_test::fills(ui_test::drawn(*keyboard)).size(), 1u + 7 + 28 + 2) << count;
        EXPECT_EQ(noteAt(*keyboard, {650, 70}), 72) << count << ": the closing C";
        // Slot 3 above the closing C again gives the C and not a C sharp; a slot is 600 / 28
        // points wide here.
        EXPECT_EQ(noteAt(*keyboard, {1 + 600 + 3.5 * (600 / 28.0), 10}), 72) << count << ": the slot above it";
    }
}

// One key sounds at a time, but fingers already down are remembered. Pressing E ends C before E
// starts, and lifting E sounds C again because its finger never left.
TEST(SynthKeyboard, MonoModeEndsTheOldKeyFirstAndSoundsTheLastHeldAgain) {
    KeyboardStage s;
    auto& in = s.stage.inject;
    const int c = in.touchDown(KeyboardStage::white(0, 0));
    const int e = in.touchDown(KeyboardStage::white(0, 2));
    EXPECT_EQ(s.recorder->events, (Events{"on 60 v70 c0", "off 60 c0", "on 64 v70 c0"}));
    in.touchUp(e, KeyboardStage::white(0, 2));
    EXPECT_EQ(s.recorder->events, (Events{"on 60 v70 c0", "off 60 c0", "on 64 v70 c0", "off 64 c0", "on 60 v70 c0"}));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{60}));
    in.touchUp(c, KeyboardStage::white(0, 0));
    EXPECT_EQ(s.recorder->events.back(), "off 60 c0");
    EXPECT_TRUE(s.keyboard->onKeys().empty());
    EXPECT_TRUE(s.keyboard->touchedNotes().empty());

    // Three fingers: lifting the last one re-sounds the key under the last remaining
    // touch in the order the touches began, not the highest.
    s.recorder->events.clear();
    const int g = in.touchDown(KeyboardStage::white(0, 4));
    const int d = in.touchDown(KeyboardStage::white(0, 1));
    const int a = in.touchDown(KeyboardStage::white(0, 5));
    // Clears what building up the three touches sent, so the next check sees the lift alone.
    s.recorder->events.clear();
    in.touchUp(a, KeyboardStage::white(0, 5));
    // The remaining fingers are on 67 and 62. D, note 62, was touched later, so it sounds although
    // G is higher.
    EXPECT_EQ(s.recorder->events, (Events{"off 69 c0", "on 62 v70 c0"}));
    in.touchUp(d, KeyboardStage::white(0, 1));
    in.touchUp(g, KeyboardStage::white(0, 4));
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

// A key is released when no finger covers it any more, so the first lift leaves 77 sounding and
// the second ends it.
TEST(SynthKeyboard, TwoFingersOnOneKeyEndItWithTheSecond) {
    KeyboardStage s(true);
    auto& in = s.stage.inject;
    const int first = in.touchDown(KeyboardStage::white(1, 3));
    const int second = in.touchDown(shifted(KeyboardStage::white(1, 3), 5));
    EXPECT_EQ(s.recorder->events, (Events{"on 77 v70 c0"})) << "a sounding key sends no second note-on";
    in.touchUp(first, KeyboardStage::white(1, 3));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{77}));
    in.touchUp(second, shifted(KeyboardStage::white(1, 3), 5));
    EXPECT_EQ(s.recorder->events, (Events{"on 77 v70 c0", "off 77 c0"}));
}

// In polyphonic mode the new key starts before the old one ends, so the notes overlap; in
// single-note mode the old one ends first.
TEST(SynthKeyboard, ASlideSoundsTheNewKeyAndEndsTheOldInEachModesOrder) {
    struct Case {
        bool polyphonic;
        Events events;
    };
    const Case cases[] = {
        {true, {"on 60 v70 c0", "on 62 v70 c0", "off 60 c0", "off 62 c0"}},
        {false, {"on 60 v70 c0", "off 60 c0", "on 62 v70 c0", "off 62 c0"}},
    };
    for (const Case& c : cases) {
        KeyboardStage s(c.polyphonic);
        auto& in = s.stage.inject;
        const int id = in.touchDown(KeyboardStage::white(0, 0));
        // Ten points stay inside the 68-point key, so this move must add nothing to the record.
        in.touchMove(id, shifted(KeyboardStage::white(0, 0), 10));
        in.touchMove(id, KeyboardStage::white(0, 1));
        in.touchUp(id, KeyboardStage::white(0, 1));
        EXPECT_EQ(s.recorder->events, c.events) << c.polyphonic;
        EXPECT_TRUE(s.keyboard->onKeys().empty()) << c.polyphonic;
        EXPECT_TRUE(s.keyboard->touchedNotes().empty()) << c.polyphonic;
    }
}

// In hold mode a lift keeps the key sounding, and a later press on that key ends it instead of
// starting it again.
TEST(SynthKeyboard, HoldModeLatchesKeysUntilASecondPressOrItsEnd) {
    KeyboardStage s(true);
    auto& in = s.stage.inject;
    s.keyboard->setHoldMode(true);
    in.tap(KeyboardStage::white(0, 0));
    in.tap(KeyboardStage::black(0, 7));
    EXPECT_EQ(s.recorder->events, (Events{"on 60 v70 c0", "on 63 v70 c0"})) << "lifting ends nothing";
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{60, 63}));
    in.tap(KeyboardStage::white(0, 0));
    EXPECT_EQ(s.recorder->events.back(), "off 60 c0") << "a second press ends the key";
    in.tap(KeyboardStage::white(0, 4));
    s.recorder->events.clear();
    // Assigning the same mode has to leave the latched keys alone; they are released on the change
    // from on to off.
    s.keyboard->setHoldMode(true);
    EXPECT_TRUE(s.recorder->events.empty()) << "staying in hold releases nothing";
    s.keyboard->setHoldMode(false);
    // The remaining keys end in ascending order, followed by one message for all notes.
    EXPECT_EQ(s.recorder->events, (Events{"off 63 c0", "off 67 c0", "all off"}));
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

// The finger starts on C and moves to D with hold switched on in between, which leaves C latched
// with no finger on it. The cancel then releases C, but D stays because the cancelled finger still
// counts as covering it.
TEST(SynthKeyboard, ACancelledSequenceReleasesTheTouchedNotesNoFingerCovers) {
    KeyboardStage s(true);
    auto& in = s.stage.inject;
    const int id = in.touchDown(KeyboardStage::white(0, 0));
    const int other = in.touchDown(KeyboardStage::white(0, 2));
    // E is lifted before hold mode begins, so it has ended normally and plays no part in the
    // cancel.
    in.touchUp(other, KeyboardStage::white(0, 2));
    s.recorder->events.clear();
    s.keyboard->setHoldMode(true);
    in.touchMove(id, KeyboardStage::white(0, 1));
    EXPECT_EQ(s.recorder->events, (Events{"on 62 v70 c0"})) << "hold mode keeps the key the finger left";
    s.stage.window->cancelAllTouches();
    EXPECT_EQ(s.recorder->events, (Events{"on 62 v70 c0", "off 60 c0"}))
        << "the cancel verifies against the fingers still on the view, also in hold mode";
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{62}));
}

TEST(SynthKeyboard, AllNotesOffAndEveryModeAssignmentEndEverySoundingKey) {
    KeyboardStage s(true);
    s.keyboard->setHoldMode(true);
    s.stage.inject.tap(KeyboardStage::white(0, 0));
    s.stage.inject.tap(KeyboardStage::white(1, 0));
    s.recorder->events.clear();
    // The mode is already polyphonic, so the assignment itself ends the sounding keys, not a
    // change of value.
    s.keyboard->setPolyphonicMode(true);
    EXPECT_EQ(s.recorder->events, (Events{"off 60 c0", "off 72 c0", "all off"}));
    EXPECT_EQ(s.keyboard->touchedNotes(), (std::set<std::uint8_t>{60, 72})) << "touch bookkeeping stays";
    s.recorder->events.clear();
    s.keyboard->allNotesOff();
    // No key is sounding any more, so no single note-off is sent, but the general message still
    // goes out.
    EXPECT_EQ(s.recorder->events, (Events{"all off"}));

    s.keyboard->setDelegate({});
    // Hold mode is still on, which is why this tap leaves its key sounding after the lift.
    s.stage.inject.tap(KeyboardStage::white(0, 3));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{65})) << "without a delegate keys are still kept";
    s.keyboard->allNotesOff();
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

// Incoming notes neither light a key nor ask for a redraw.
TEST(SynthKeyboard, IncomingMIDIChangesNothingAndTheKitKeyboardKeepsItsOwnDelegate) {
    KeyboardStage s(true);
    s.keyboard->receivedMIDINoteOn(60, 100, 0, std::nullopt, 0);
    s.keyboard->receivedMIDINoteOff(60, 0, 0, std::nullopt, 0);
    EXPECT_TRUE(s.keyboard->onKeys().empty());
    EXPECT_FALSE(s.keyboard->needsDisplay());

    auto kit = VLKeyboardView::create(1024, 84, 4, 2, true);
    // Both keyboards share one recorder. The kit keyboard starts an octave higher, so the same
    // point gives 72 there and 60 here, and each reaches its own set of delegate methods.
    kit->setDelegate(s.recorder);
    ui_test::Stage kitStage(kit, CGRect(0, 0, 1024, 84));
    kitStage.window->displayIfNeeded();
    kitStage.inject.tap({30, 70});
    s.stage.inject.tap({30, 70});
    EXPECT_EQ(s.recorder->events, (Events{"kit on 72", "kit off 72", "on 60 v70 c0", "off 60 c0"}));
}

// Redrawing is checked by counting: the keyboard and a view below it count their draw calls, and
// the window counts its composites. The neighbour lies at y = 100, clear of the keyboard's 84
// points, so no redrawn rectangle may touch it.
TEST(SynthKeyboard, APressRedrawsTheKeyboardOnlyAndAMoveWithinAKeyDrawsNothing) {
    KeyboardStage s(true);
    auto neighbour = UIView::create<controls_test::Neighbour>(CGRect(0, 100, 200, 50));
    s.stage.window->addSubview(neighbour);
    s.stage.window->displayIfNeeded();
    // Read after the neighbour's first display, so that the later counts contain nothing but the
    // effects of the touches.
    const int before = s.keyboard->draws;
    neighbour->draws = 0;

    const int id = s.stage.inject.touchDown(KeyboardStage::white(0, 0));
    s.stage.window->displayIfNeeded();
    EXPECT_EQ(s.keyboard->draws, before + 1) << "one draw pass for the press";
    EXPECT_EQ(neighbour->draws, 0);
    ASSERT_FALSE(s.stage.window->lastRedrawnRects().empty());
    for (const CGRect& r : s.stage.window->lastRedrawnRects()) EXPECT_FALSE(r.intersects(neighbour->frame()));

    const std::size_t composites = s.stage.window->compositeCount();
    s.stage.inject.touchMove(id, shifted(KeyboardStage::white(0, 0), 20));
    // Twenty points to the right is still the same key, so no state changes and the window must
    // not even composite again.
    EXPECT_FALSE(s.keyboard->needsDisplay());
    s.stage.window->displayIfNeeded();
    EXPECT_EQ(s.keyboard->draws, before + 1);
    EXPECT_EQ(s.stage.window->compositeCount(), composites);

    s.stage.inject.touchMove(id, KeyboardStage::white(0, 1));
    s.stage.window->displayIfNeeded();
    // The step releases one key and presses another, but both changes are covered by a single
    // draw.
    EXPECT_EQ(s.keyboard->draws, before + 2) << "one draw pass for the step onto the next key";
    EXPECT_EQ(neighbour->draws, 0);
    s.stage.inject.touchUp(id, KeyboardStage::white(0, 1));
}

// The held notes put white and black keys into both octaves: 60 and 76 are white, 66 and 82 black.
TEST(SynthKeyboard, SnapshotsShowThePalettesHeldKeysAndLabelModes) {
    struct Case {
        const char* name;
        bool dark;
        int labelMode;
        std::vector<std::uint8_t> held;
    };
    const Case cases[] = {
        {"synth_keyboard_default", false, 2, {}},
        {"synth_keyboard_held", false, 2, {60, 66, 76, 82}},
        {"synth_keyboard_dark", true, 2, {64, 73}},
        {"synth_keyboard_labels_c", false, 1, {}},
        {"synth_keyboard_labels_none", false, 0, {}},
    };
    for (const Case& c : cases) {
        auto keyboard = UIView::create<SynthKeyboard>(CGRect(0, 0, 1024, 84));
        // This must come before the presses, since assigning the mode ends sounding keys, and
        // without it the held notes could not sound together.
        keyboard->setPolyphonicMode(true);
        keyboard->setDarkMode(c.dark);
        keyboard->setLabelMode(c.labelMode);
        for (std::uint8_t note : c.held) keyboard->pressAdded(note, 70, false);
        ui_test::Stage stage(keyboard, CGRect(0, 0, 1024, 84));
        EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), c.name), "") << c.name;
    }
}
