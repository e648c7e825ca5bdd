/*
 * Checks a piano keyboard view from its drawing, through the mapping of points to notes, to the
 * note events sent to its delegate. KeyboardStage places a keyboard in a window and attaches a
 * Recorder, so injected touches come back as strings such as "on 72". Cases compare that list,
 * whose order matters, with the set of keys that are down. Monophonic mode, the default here,
 * keeps one touched key sounding; polyphonic mode follows each finger. Keys lit from code are held
 * in a second set that outlasts their release by touches or mode changes.
 */
#include "framework/UserInterface/VLKeyboardView.hpp"

#include "KitViewSnapshots.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Notes are turned into decimal text, since a uint8_t put into a string directly would be taken as
// a character.
struct Recorder : VLKeyboardDelegate {
    void noteOn(std::uint8_t note) override { events.push_back("on " + std::to_string(note)); }
    void noteOff(std::uint8_t note) override { events.push_back("off " + std::to_string(note)); }
    std::vector<std::string> events;
};

// A 1024 by 84 keyboard of two octaves from note 72: octave width 476, white keys on a
// 68-point pitch, the black-key band 46.2 points high.
struct KeyboardStage {
    explicit KeyboardStage(bool polyphonic = false)
        : keyboard(VLKeyboardView::create(1024, 84, 4, 2, polyphonic)), stage(keyboard, CGRect(0, 0, 1024, 84)) {
        keyboard->setDelegate(recorder);
    }
    // The lower band's centre of white key `k` (0...6) of octave `o`.
    static CGPoint white(int o, int k) { return {1 + o * 476 + (k + 0.5) * 68, 70}; }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VLKeyboardView> keyboard;
    ui_test::Stage stage;
};

using Events = std::vector<std::string>;

CGPoint shifted(CGPoint p, double dx) { return {p.x + dx, p.y}; }

} // namespace

TEST(VLKeyboardView, TwoOctavesDrawFifteenWhiteKeysWithBlackKeysOverThem) {
    KeyboardStage s;
    const auto fills = ui_test::fills(ui_test::drawn(*s.keyboard));
    EXPECT_EQ(s.keyboard->oneOctaveSize(), (CGSize{476, 84}));
    // Each octave fills 1 background, 7 white keys and 28 upper slots, 36 in all; the closing key
    // adds 2, so two octaves give 74. This order also makes 1 + 7 + n the index of slot n in the
    // first octave.
    ASSERT_EQ(fills.size(), 2u * (1 + 7 + 28) + 2);
    EXPECT_TRUE(ui_test::near(fills[0]->path.boundingBox(), CGRect(0, 0, 476, 84)));
    EXPECT_TRUE(ui_test::near(fills[2]->path.boundingBox(), CGRect(69, 1, 67, 82))) << "the second white key";
    const CGRect sharp = fills[1 + 7 + 3]->path.boundingBox();
    // The 28 slots share the octave's 476 points, 17 each and four to a white key. Slot 3 starts
    // at 1 + 51 = 52.
    EXPECT_TRUE(ui_test::near(sharp, CGRect(1 + 3 * 17, 1, 17, 46.2))) << "C sharp's first slot";
    EXPECT_EQ(fills[1 + 7 + 3]->color, UIColor::black());
    EXPECT_EQ(fills[1 + 7 + 0]->color, UIColor::white(1, 0)) << "a slot over a white key is clear";
    // Two octaves end at 952, so this key starts at 953 and runs to 1092, beyond the view's width
    // of 1024.
    EXPECT_TRUE(ui_test::near(fills[fills.size() - 1]->path.boundingBox(), CGRect(953, 1, 139, 82)))
        << "the closing key reaches past the edge";

    std::vector<int> whiteNotes;
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 7; ++k) whiteNotes.push_back(*s.keyboard->noteFromTouchLocation(KeyboardStage::white(o, k)));
    // The fifteenth note comes from the closing key, which lies outside both octaves and so is
    // asked for by its own point.
    whiteNotes.push_back(*s.keyboard->noteFromTouchLocation({960, 70}));
    EXPECT_EQ(whiteNotes, (std::vector<int>{72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93, 95, 96}));
}

TEST(VLKeyboardView, APointGivesTheNoteOfItsBandAndSlot) {
    struct Case {
        const char* name;
        CGPoint point;
        std::optional<int> note;
    };
    // The closing strip is read as the start of a third octave at note 96. At x = 1022, 1022 - 1 -
    // 952 = 69 is past the first 68-point key and gives 98; at 1020 in the upper band, 67 / 17
    // falls in slot 3 and gives 97.
    const Case cases[] = {
        {"C sharp's slot", {1 + 3.5 * 17, 20}, 73},
        {"a slot between black keys gives the white key", {1 + 5.5 * 17, 20}, 74},
        {"the band's lower edge is read in the upper band", {1 + 3.5 * 17, 84 * 0.55}, 73},
        {"just below the edge is the lower band", {1 + 3.5 * 17, 84 * 0.55 + 0.01}, 72},
        {"the closing strip's last points give D", {1022, 70}, 98},
        {"the closing strip's right upper part gives C sharp", {1020, 20}, 97},
        {"left of the inset is the first C", {0.5, 70}, 72},
        {"outside the bounds", {1030, 40}, std::nullopt},
        {"above the bounds", {100, -1}, std::nullopt},
    };
    KeyboardStage s;
    for (const Case& c : cases) {
        const auto note = s.keyboard->noteFromTouchLocation(c.point);
        // Widened to int to match the table's type; an empty result stays empty.
        EXPECT_EQ(note ? std::optional<int>(*note) : std::nullopt, c.note) << c.name;
    }
}

TEST(VLKeyboardView, OctavesWhoseNotesLeaveTheMIDIRangeAndAnUndrawnViewPressNothing) {
    struct Case {
        const char* name;
        int firstOctave;
        CGPoint point;
    };
    // Octave 9 starts at 132; octave -3 at -12.
    const Case cases[] = {{"above 127", 9, {30, 70}}, {"below 0", -3, {30, 70}}};
    for (const Case& c : cases) {
        KeyboardStage s;
        s.keyboard->setFirstOctave(c.firstOctave);
        s.stage.inject.tap(c.point);
        EXPECT_TRUE(s.recorder->events.empty()) << c.name;
        EXPECT_TRUE(s.keyboard->onKeys().empty()) << c.name;
    }

    // Created with a frame alone, the view has no octave size until its first draw, so a touch
    // cannot be mapped to a key.
    auto undrawn = UIView::create<VLKeyboardView>(CGRect(0, 0, 1024, 84));
    EXPECT_TRUE(undrawn->isMultipleTouchEnabled());
    EXPECT_EQ(undrawn->oneOctaveSize(), (CGSize{0, 0}));
    auto recorder = std::make_shared<Recorder>();
    undrawn->setDelegate(recorder);
    ui_test::Stage stage(undrawn, CGRect(0, 0, 1024, 84));
    stage.inject.tap({30, 70});
    EXPECT_TRUE(recorder->events.empty()) << "a touch before the first draw";
    ui_test::drawn(*undrawn);
    stage.inject.tap({30, 70});
    EXPECT_EQ(recorder->events, (Events{"on 72", "off 72"}));
}

TEST(VLKeyboardView, AnOctaveCountBelowOneDrawsAndReadsAsOne) {
    for (int count : {0, -2}) {
        auto keyboard = VLKeyboardView::create(700, 84, 4, count, true);
        // With a count of 0 or -2 the view lays out one octave of 600 points. It then draws 36
        // fills plus 2 for the closing key, and x = 650 falls on that key: 72 + 12 = 84.
        EXPECT_EQ(keyboard->oneOctaveSize(), (CGSize{600, 84})) << count;
        const auto fills = ui_test::fills(ui_test::drawn(*keyboard));
        EXPECT_EQ(fills.size(), 1u + 7 + 28 + 2) << count;
        EXPECT_EQ(keyboard->noteFromTouchLocation({650, 70}), 84) << count;
    }
}

TEST(VLKeyboardView, MonophonicPlaySoundsTheHighestHeldKeyAfterARelease) {
    KeyboardStage s;
    auto& in = s.stage.inject;
    const int c = in.touchDown(KeyboardStage::white(0, 0));
    const int e = in.touchDown(KeyboardStage::white(0, 2));
    // The second finger takes over: the old key goes off before the new one goes on, though the
    // first finger is still down.
    EXPECT_EQ(s.recorder->events, (Events{"on 72", "off 72", "on 76"}));
    in.touchUp(e, KeyboardStage::white(0, 2));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{72}));
    in.touchUp(c, KeyboardStage::white(0, 0));
    // Lifting E hands the sound back to the C that is still held, so 72 goes on a second time
    // without a new touch.
    EXPECT_EQ(s.recorder->events, (Events{"on 72", "off 72", "on 76", "off 76", "on 72", "off 72"}));
    EXPECT_TRUE(s.keyboard->onKeys().empty());

    s.recorder->events.clear();
    const int c2 = in.touchDown(KeyboardStage::white(0, 0));
    const int e2 = in.touchDown(KeyboardStage::white(0, 2));
    const int g2 = in.touchDown(KeyboardStage::white(0, 4));
    // Clearing again leaves just the events of the coming release. C and E are both still held
    // then, so the choice between them shows.
    s.recorder->events.clear();
    in.touchUp(g2, KeyboardStage::white(0, 4));
    EXPECT_EQ(s.recorder->events, (Events{"off 79", "on 76"})) << "E, the highest left, sounds";
    in.touchUp(e2, KeyboardStage::white(0, 2));
    in.touchUp(c2, KeyboardStage::white(0, 0));
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

TEST(VLKeyboardView, TwoFingersOnOneKeyReleaseItWithTheSecond) {
    KeyboardStage s(true);
    auto& in = s.stage.inject;
    const int first = in.touchDown(KeyboardStage::white(1, 3));
    // Five points to the right is still the same white key, 84 + 5 = 89.
    const int second = in.touchDown(shifted(KeyboardStage::white(1, 3), 5));
    EXPECT_EQ(s.recorder->events, (Events{"on 89"})) << "a key already down is not reported again";
    in.touchUp(first, KeyboardStage::white(1, 3));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{89}));
    in.touchUp(second, KeyboardStage::white(1, 3));
    EXPECT_EQ(s.recorder->events, (Events{"on 89", "off 89"}));
}

TEST(VLKeyboardView, SlidingAFingerPressesTheNewKeyAndReleasesTheOld) {
    KeyboardStage s(true);
    auto& in = s.stage.inject;
    const int id = in.touchDown(KeyboardStage::white(0, 0));
    // A move within the key, from x = 35 to 45, adds no event.
    in.touchMove(id, shifted(KeyboardStage::white(0, 0), 10));
    in.touchMove(id, KeyboardStage::white(0, 1));
    // When sliding, the new key goes on before the old one goes off, the reverse of the order for
    // a second finger in monophonic mode.
    EXPECT_EQ(s.recorder->events, (Events{"on 72", "on 74", "off 72"}));
    in.touchCancel(id);
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{74})) << "the cancelled touch is still among all touches";
    const int next = in.touchDown(KeyboardStage::white(1, 0));
    // A cancel alone can leave a key down. Keys are checked against the current touches at the
    // next touch, which drops 74 and leaves 84.
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{84})) << "the next touch verifies the stale key away";
    in.touchUp(next, KeyboardStage::white(1, 0));
}

TEST(VLKeyboardView, KeysLitFromCodeStayThroughPolyphonicTouchesButAMonophonicPressReleasesThem) {
    KeyboardStage s(true);
    s.keyboard->programmaticNoteOn(80);
    s.stage.inject.tap(KeyboardStage::white(0, 0));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{80}));
    // Lighting 80 from code sent the delegate no "on", yet its release below does send "off 80". A
    // delegate must cope with an off that had no on before it.
    EXPECT_EQ(s.recorder->events, (Events{"on 72", "off 72"}));

    s.keyboard->setPolyphonicMode(false);
    EXPECT_EQ(s.recorder->events.back(), "off 80") << "a change of mode releases every key";
    s.keyboard->programmaticNoteOn(80);
    s.recorder->events.clear();
    const int id = s.stage.inject.touchDown(KeyboardStage::white(0, 0));
    EXPECT_EQ(s.recorder->events, (Events{"off 80", "on 72"}));
    // The press turned the key off, but the record of keys lit from code still holds 80. Just
    // programmaticNoteOff takes a note out of that record here, as the last check shows for 90.
    EXPECT_EQ(s.keyboard->programmaticOnKeys(), (std::set<std::uint8_t>{80}));
    s.stage.inject.touchUp(id, KeyboardStage::white(0, 0));

    s.keyboard->programmaticNoteOn(90);
    s.recorder->events.clear();
    s.keyboard->setPolyphonicMode(false);
    EXPECT_EQ(s.recorder->events, (Events{"off 90"})) << "assigning the current mode still releases";
    EXPECT_TRUE(s.keyboard->onKeys().empty());
    s.keyboard->programmaticNoteOff(90);
    EXPECT_EQ(s.keyboard->programmaticOnKeys(), (std::set<std::uint8_t>{80}));
}

TEST(VLKeyboardView, WithoutADelegateKeysStillGoDownAndUp) {
    KeyboardStage s(true);
    // An empty pointer detaches the recorder, so the key state has to change without anyone to
    // notify.
    s.keyboard->setDelegate({});
    const int id = s.stage.inject.touchDown(KeyboardStage::white(0, 0));
    EXPECT_EQ(s.keyboard->onKeys(), (std::set<std::uint8_t>{72}));
    s.stage.inject.touchUp(id, KeyboardStage::white(0, 0));
    EXPECT_TRUE(s.keyboard->onKeys().empty());
}

TEST(VLKeyboardView, KeysDownMatchTheReference) {
    KeyboardStage s(true);
    s.keyboard->programmaticNoteOn(95);
    s.stage.inject.touchDown(KeyboardStage::white(0, 0));
    // The x is 1 + 476 + 119 = 596, where slot 7 of the second octave starts. The picture thus
    // holds a key lit from code, a touched white key and a touch in the upper band.
    s.stage.inject.touchDown({1 + 476 + 3.5 * 17 * 2, 20});
    const std::string failure = ui_test::compareKitSnapshot(s.stage.window->snapshot(), "keyboard_keys_down");
    EXPECT_TRUE(failure.empty()) << failure;
}
