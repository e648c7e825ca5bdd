/*
 * Checks which touches a multitouch recognizer follows and what it reports to its delegate. A
 * stage puts the recognizer on a view in a headless window, and injected touches run through it
 * into a log of short strings. The tests give their touches different x positions, so the x in a
 * report says which touch it was. They then compare the whole log, which fixes the order of the
 * reports as well as their number.
 */
#include "framework/UserInterface/MultitouchGestureRecognizer.hpp"

#include "UserInterfaceTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each report as "<what> <x>", x the touch's location when it was reported.
class ReportLog : public MultitouchGestureRecognizerDelegate {
public:
    std::vector<std::string> reports;
    void multitouchGestureRecognizerTouchDidBegin(MultitouchGestureRecognizer& r, const UITouch& t) override {
        note("began", r, t);
    }
    void multitouchGestureRecognizerTouchDidMove(MultitouchGestureRecognizer& r, const UITouch& t) override {
        note("moved", r, t);
    }
    void multitouchGestureRecognizerTouchDidCancel(MultitouchGestureRecognizer& r, const UITouch& t) override {
        note("cancelled", r, t);
    }
    void multitouchGestureRecognizerTouchDidEnd(MultitouchGestureRecognizer& r, const UITouch& t) override {
        note("ended", r, t);
    }

private:
    void note(const char* what, MultitouchGestureRecognizer& r, const UITouch& t) {
        // The location is taken in the recognizer's view and cut to a whole number, so test
        // positions should differ by at least one point.
        reports.push_back(std::string(what) + " " + std::to_string(static_cast<int>(t.location(r.view()).x)));
    }
};

// Members are built in the order they are declared, not in that of the initializer list: view must
// stay above stage, whose constructor takes it.
struct RecognizerStage {
    RecognizerStage() : view(UIView::create(CGRect(0, 0, 200, 100))), stage(view, CGRect(0, 0, 200, 100)) {
        // A view takes one touch at a time unless told otherwise, and the tests with several
        // touches need this.
        view->setMultipleTouchEnabled(true);
        view->addGestureRecognizer(recognizer);
        recognizer->setDelegate(log);
    }
    std::shared_ptr<MultitouchGestureRecognizer> recognizer =
        UIGestureRecognizer::create<MultitouchGestureRecognizer>();
    std::shared_ptr<ReportLog> log = std::make_shared<ReportLog>();
    std::shared_ptr<UIView> view;
    ui_test::Stage stage;
};

using State = MultitouchGestureRecognizer::MultitouchState;
using Mode = MultitouchGestureRecognizer::Mode;
using Reports = std::vector<std::string>;

} // namespace

TEST(MultitouchGestureRecognizer, ALiftedTouchIsSustainedUntilTheNextOneLands) {
    RecognizerStage s;
    const int a = s.stage.inject.touchDown({10, 10});
    EXPECT_EQ(s.recognizer->multitouchState(), State::live);
    // Sustain is on by default, so lifting is reported as a move and the touch stays followed. It
    // ends when the next touch lands, before that one begins.
    s.stage.inject.touchUp(a, {10, 10});
    EXPECT_EQ(s.recognizer->multitouchState(), State::sustained);
    EXPECT_EQ(s.recognizer->touches().size(), 1u);
    s.stage.inject.touchDown({20, 10});
    EXPECT_EQ(s.log->reports, (Reports{"began 10", "moved 10", "ended 10", "began 20"}));
    EXPECT_EQ(s.recognizer->touches().size(), 1u);
}

TEST(MultitouchGestureRecognizer, WithoutSustainALiftedTouchEndsAtOnce) {
    RecognizerStage s;
    s.recognizer->setSustain(false);
    const int a = s.stage.inject.touchDown({10, 10});
    s.stage.inject.touchUp(a, {10, 10});
    // With sustain off there is no "moved 10" in between, and the recognizer is ready again
    // straight away.
    EXPECT_EQ(s.log->reports, (Reports{"began 10", "ended 10"}));
    EXPECT_EQ(s.recognizer->multitouchState(), State::ready);
}

TEST(MultitouchGestureRecognizer, TheLimitRefusesOrEndsTouchesByMode) {
    struct Case {
        const char* name;
        Mode mode;
        int count;
        Reports reports;
        std::size_t followed;
    };
    // With a limit of 2, stack mode keeps the first two touches and ignores the third without a
    // report, while queue mode ends the oldest to make room. No touch is lifted, so sustain plays
    // no part here.
    const Case cases[] = {
        {"stack refuses the third", Mode::stack, 2, {"began 10", "began 20"}, 2},
        {"queue ends the oldest", Mode::queue, 2, {"began 10", "began 20", "ended 10", "began 30"}, 2},
        {"a negative count is no limit", Mode::stack, -1, {"began 10", "began 20", "began 30"}, 3},
    };
    for (const Case& c : cases) {
        RecognizerStage s;
        s.recognizer->setMode(c.mode);
        s.recognizer->setCount(c.count);
        for (CGFloat x : {10.0, 20.0, 30.0}) s.stage.inject.touchDown({x, 10});
        EXPECT_EQ(s.log->reports, c.reports) << c.name;
        EXPECT_EQ(s.recognizer->touches().size(), c.followed) << c.name;
    }
}

TEST(MultitouchGestureRecognizer, LoweringTheCountEndsTheNewestOrTheOldest) {
    struct Case {
        const char* name;
        Mode mode;
        Reports ended;
    };
    // From three touches down to one, stack mode ends the newest first and keeps 10, whereas queue
    // mode ends the oldest first and keeps 30.
    const Case cases[] = {{"stack", Mode::stack, {"ended 30", "ended 20"}},
                          {"queue", Mode::queue, {"ended 10", "ended 20"}}};
    for (const Case& c : cases) {
        RecognizerStage s;
        s.recognizer->setMode(c.mode);
        for (CGFloat x : {10.0, 20.0, 30.0}) s.stage.inject.touchDown({x, 10});
        // Drops the three "began" reports, so that only what setCount causes is compared.
        s.log->reports.clear();
        s.recognizer->setCount(1);
        EXPECT_EQ(s.log->reports, c.ended) << c.name;
        EXPECT_EQ(s.recognizer->touches().size(), 1u) << c.name;
    }
}

TEST(MultitouchGestureRecognizer, TheCentroidIsTheMeanOfTheFollowedTouches) {
    RecognizerStage s;
    EXPECT_FALSE(s.recognizer->centroid().has_value());
    s.stage.inject.touchDown({0, 0});
    const int b = s.stage.inject.touchDown({100, 50});
    ASSERT_TRUE(s.recognizer->centroid().has_value());
    // The mean of (0, 0) and (100, 50) is (50, 25). Once the second touch moves to x 120, the mean
    // is 120 / 2 = 60, and the previous centroid still uses the place it came from.
    EXPECT_EQ(*s.recognizer->centroid(), (CGPoint{50, 25}));
    s.stage.inject.touchMove(b, {120, 50});
    EXPECT_EQ(*s.recognizer->centroid(), (CGPoint{60, 25}));
    EXPECT_EQ(*s.recognizer->previousCentroid(), (CGPoint{50, 25}));
    auto loose = UIGestureRecognizer::create<MultitouchGestureRecognizer>();
    EXPECT_FALSE(loose->centroid().has_value()) << "no view";
}

TEST(MultitouchGestureRecognizer, SwitchingSustainOffEndsTheLiftedTouchesAndCancelsAreReported) {
    RecognizerStage s;
    const int a = s.stage.inject.touchDown({10, 10});
    const int b = s.stage.inject.touchDown({20, 10});
    s.stage.inject.touchUp(a, {10, 10});
    // A cancelled touch is let go at once even with sustain on, so just the lifted one remains.
    // Switching sustain off then ends that one too, without waiting for a new touch.
    s.stage.inject.touchCancel(b);
    EXPECT_EQ(s.recognizer->touches().size(), 1u);
    s.recognizer->setSustain(false);
    EXPECT_EQ(s.log->reports, (Reports{"began 10", "began 20", "moved 10", "cancelled 20", "ended 10"}));
    EXPECT_EQ(s.recognizer->multitouchState(), State::ready);
}
