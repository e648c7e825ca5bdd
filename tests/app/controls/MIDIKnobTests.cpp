/*
 * Drives knobs in a headless window with injected touches and checks what they report and how
 * their overlay looks. The scene collects learn callbacks and notifications in one list, so the
 * tests can compare their order as well as their number. In learn mode a touch switches the knob
 * between active and inactive, while a drag still changes its value and reports it. Outside learn
 * mode the value callback alone is heard.
 */
#include "app/controls/MIDIKnob.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Knobs in a window; what reaches the learn callbacks and the application's centre, in order.
struct LearnScene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 400, 200));
    std::vector<std::shared_ptr<MIDIKnob>> knobs;
    // Declared after the window because members are initialized in order and this one is built
    // from it.
    UITestInjector input{window};
    std::vector<std::string> heard;
    NotificationCenter::ObserverToken token;

    explicit LearnScene(int count = 2) {
        for (int i = 0; i < count; ++i) {
            auto knob = UIView::create<MIDIKnob>(CGRect(10 + 110 * i, 10, 100, 100));
            // The callbacks hold the address of this scene, so a scene must not be copied or
            // moved. The index is captured by value because the loop variable is gone when the
            // callback runs.
            knob->setMidiLearnCallback([this, i] { heard.push_back("learn " + std::to_string(i)); });
            window->addSubview(knob);
            knobs.push_back(knob);
        }
        token = LocalNotificationCenter::shared().center()->addObserver("MIDIKnobTouched", [this](const Notification& n) {
            heard.push_back(n.object.has_value() ? "touched with an object" : "touched");
        });
    }
    // The shared centre outlives the scene, and an observer left behind would write into a
    // destroyed list.
    ~LearnScene() { LocalNotificationCenter::shared().center()->removeObserver(token); }

    // Knob i starts at x = 10 + 110 * i and is 100 wide, so its middle is at 60 for the first and
    // 170 for the second.
    CGPoint centre(int i) const { return {60.0 + 110 * i, 60}; }
};

UIColor::RGBA rgba(const std::optional<UIColor>& color) {
    // A missing colour gives default components, so an empty optional is not read.
    return color ? color->clamped() : UIColor::RGBA{};
}

} // namespace

TEST(MIDIKnob, InLearnModeATouchMakesTheKnobActiveOnceAndASecondTouchQuietlyInactive) {
    LearnScene scene;
    auto& knob = *scene.knobs[0];
    knob.setMidiLearnMode(true);
    knob.addHotspot();
    scene.input.tap(scene.centre(0));
    EXPECT_TRUE(knob.isActive());
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"touched", "learn 0"}));
    EXPECT_EQ(knob.hotspotView()->layer().borderWidth(), 3);
    EXPECT_NEAR(rgba(knob.hotspotView()->layer().borderColor()).red, 0.4549, 1e-4);
    scene.input.tap(scene.centre(0));
    EXPECT_FALSE(knob.isActive());
    // Still the two entries of the first touch: becoming inactive posts nothing and calls nothing.
    EXPECT_EQ(scene.heard.size(), 2u);
    EXPECT_EQ(knob.hotspotView()->layer().borderWidth(), 2);
    EXPECT_NEAR(rgba(knob.hotspotView()->layer().borderColor()).blue, 0.2627, 1e-4);
}

TEST(MIDIKnob, OutsideLearnModeATouchOnlyTurnsTheKnob) {
    LearnScene scene;
    auto& knob = *scene.knobs[0];
    std::vector<double> reported;
    knob.setCallback([&](double v) { reported.push_back(v); });
    scene.input.drag(scene.centre(0), {60, 40}, 1);
    EXPECT_FALSE(knob.isActive());
    EXPECT_TRUE(scene.heard.empty());
    EXPECT_EQ(reported.size(), 1u);
}

TEST(MIDIKnob, SeveralKnobsStayActiveTogetherAndADragInLearnModeStillReports) {
    LearnScene scene;
    std::vector<double> reported;
    for (auto& k : scene.knobs) k->setMidiLearnMode(true);
    scene.knobs[1]->setCallback([&](double v) { reported.push_back(v); });
    scene.input.tap(scene.centre(0));
    // The two steps of the drag give two value reports, but the touch gives one notification and
    // one learn call.
    scene.input.drag(scene.centre(1), {170, 40}, 2);
    EXPECT_TRUE(scene.knobs[0]->isActive());
    EXPECT_TRUE(scene.knobs[1]->isActive());
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"touched", "learn 0", "touched", "learn 1"}));
    EXPECT_EQ(reported.size(), 2u);
    // Without an overlay the border changes land on the unseen empty view.
    EXPECT_FALSE(scene.knobs[0]->hasHotSpot());
    EXPECT_EQ(scene.knobs[0]->hotspotView()->superview(), nullptr);
    EXPECT_EQ(scene.knobs[0]->hotspotView()->layer().borderWidth(), 3);
}

TEST(MIDIKnob, TheOverlayIsFaintWithoutAControllerAndKeepsItsFirstFrame) {
    struct Case { const char* name; std::uint8_t cc; double alpha; };
    const Case cases[] = {{"no controller", 255, 0.1977}, {"controller 0", 0, 0.5}, {"controller 74", 74, 0.5}};
    for (const auto& c : cases) {
        LearnScene scene(1);
        auto& knob = *scene.knobs[0];
        // Controller 0 is a real number and must not be taken for a missing one; 255 is what gives
        // the faint overlay.
        knob.setMidiCC(c.cc);
        knob.addHotspot();
        ASSERT_TRUE(knob.hasHotSpot()) << c.name;
        EXPECT_EQ(knob.subviews().back(), knob.hotspotView()) << c.name;
        EXPECT_NEAR(rgba(knob.hotspotView()->backgroundColor()).alpha, c.alpha, 1e-4) << c.name;
        EXPECT_EQ(knob.hotspotView()->layer().cornerRadius(), 10) << c.name;
        EXPECT_EQ(knob.hotspotView()->layer().borderWidth(), 2) << c.name;
        // The overlay is never resized with the knob: it keeps the bounds it was made with.
        knob.setFrame(CGRect(10, 10, 60, 60));
        scene.window->layoutIfNeeded();
        EXPECT_EQ(knob.hotspotView()->frame(), CGRect(0, 0, 100, 100)) << c.name;
    }
}

TEST(MIDIKnob, AnUnboundKnobStillReportsThroughItsCallback) {
    LearnScene scene(1);
    // Using the knob through its two base classes shows that code knowing just those interfaces
    // can work with it.
    ParameterController& bound = *scene.knobs[0];
    EXPECT_EQ(bound.parameter(), nullptr);
    std::vector<double> reported;
    bound.setCallback([&](double v) { reported.push_back(v); });
    scene.input.drag(scene.centre(0), {60, 50}, 1);
    EXPECT_EQ(reported.size(), 1u);
    MIDILearnable& learnable = *scene.knobs[0];
    EXPECT_EQ(learnable.midiCC(), MIDILearnable::kNoController);
    EXPECT_FALSE(learnable.midiLearnMode());
}
