/*
 * Checks two kinds of button that change their value on a touch: one clears its group and toggles
 * itself, the other steps through four routings and rewrites its title. A touch on the selected
 * radio button turns it off, so a group may end with none selected. The routing title changes
 * through the main queue, so those tests must run the main loop before they can see it.
 */
#include "KitTestSupport.hpp"

#include "app/controls/FilterToggleButton.hpp"
#include "app/controls/RadioButton.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three radio buttons side by side, each listing all three.
struct Group {
    Group() : container(UIView::create(CGRect(0, 0, 300, 40))), stage(container, CGRect(0, 0, 300, 40)) {
        std::vector<std::weak_ptr<RadioButton>> all;
        for (int i = 0; i < 3; ++i) {
            auto b = UIView::fromArchive<RadioButton>(NSCoder{{"frame", CGRect(100.0 * i, 0, 100, 40)}});
            b->setCallback([this, i](double v) { reports.push_back({i, v}); });
            container->addSubview(b);
            buttons.push_back(b);
            all.push_back(b);
        }
        // Done after the loop above, because the list is complete only then.
        for (auto& b : buttons) b->setAlternateButton(all);
    }
    std::shared_ptr<UIView> container;
    kit_test::Stage stage;
    std::vector<std::shared_ptr<RadioButton>> buttons;
    std::vector<std::pair<int, double>> reports;
};

bool showsSelected(const UIView& b) {
    return kit_test::sameColor(b.backgroundColor(), 0.305882, 0.305882, 0.325490);
}

} // namespace

TEST(RadioButton, ATouchClearsTheGroupAndTogglesTheTouchedButton) {
    Group g;
    EXPECT_EQ(g.buttons[0]->layer().cornerRadius(), 14);
    EXPECT_EQ(g.buttons[0]->layer().borderWidth(), 2);
    // Button i covers x from 100 * i to 100 * i + 100, so 50 hits the first and 150 the second.
    g.stage.inject.tap({50, 20});
    g.stage.inject.tap({150, 20});
    EXPECT_FALSE(g.buttons[0]->isSelected());
    EXPECT_EQ(g.buttons[0]->value(), 0);
    EXPECT_TRUE(g.buttons[1]->isSelected());
    EXPECT_TRUE(showsSelected(*g.buttons[1]));
    // Touching the selected button clears it, leaving none selected.
    g.stage.inject.tap({150, 20});
    EXPECT_FALSE(g.buttons[1]->isSelected());
    // No {0, 0} appears: the button cleared by its neighbour's touch stays silent.
    EXPECT_EQ(g.reports, (std::vector<std::pair<int, double>>{{0, 1}, {1, 1}, {1, 0}}));
}

TEST(RadioButton, TwoTouchesInOneEventToggleOnce) {
    Group g;
    // Button 2 starts at x = 200, so these points are in its own coordinates. Toggling once per
    // touch would leave it unselected.
    g.stage.beginTogether(*g.buttons[2], {{10, 10}, {60, 20}});
    EXPECT_TRUE(g.buttons[2]->isSelected());
    EXPECT_EQ(g.reports, (std::vector<std::pair<int, double>>{{2, 1}}));
}

TEST(RadioButton, ThePlatformsOwnHandlingStillSendsItsActions) {
    Group g;
    std::vector<std::string> actions;
    g.buttons[0]->addTarget(UIControlEventTouchUpInside, [&](UIControl&, const UIEvent*) { actions.push_back("up"); });
    // The button's own touch handling must not swallow the event, or the control's actions would
    // not fire.
    g.stage.inject.tap({50, 20});
    EXPECT_EQ(actions, (std::vector<std::string>{"up"}));
}

TEST(FilterToggleButton, TouchesCycleTheRoutingsAndTheTitleFollowsOnTheMainQueue) {
    auto button = UIView::fromArchive<FilterToggleButton>(
        NSCoder{{"frame", CGRect(0, 0, 150, 30)}, {"title", std::string("Filter: Bypass")}});
    ASSERT_NE(button, nullptr);
    kit_test::Stage stage(button, CGRect(0, 0, 200, 100));
    std::vector<double> reported;
    std::vector<std::string> titlesAtCallback;
    button->setCallback([&](double v) {
        reported.push_back(v);
        titlesAtCallback.push_back(button->currentTitle().value_or(""));
    });
    const char* titles[] = {"Filter: Layer 1 & 2", "Filter: Layer 1", "Filter: Layer 2", "Filter: Bypass"};
    for (const char* title : titles) {
        stage.inject.tap({50, 15});
        // Running the loop here lets the queued title land before the next touch.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return button->currentTitle() == title; }, 60)) << title;
    }
    EXPECT_EQ(reported, (std::vector<double>{1, 2, 3, 0}));
    // The callback runs before the queued title shows.
    EXPECT_EQ(titlesAtCallback.front(), "Filter: Bypass");
}

TEST(FilterToggleButton, AValueBetweenRoutingsIsReportedThenResetWithTheShortTitle) {
    struct Case {
        double start;
        double reported;
        double after;
        const char* title;
    } cases[] = {{2.5, 3.5, 0, "Bypass"}, {-3, 0, 0, "Filter: Bypass"}, {3, 0, 0, "Filter: Bypass"}};
    // From 2.5 a touch reports 2.5 + 1 = 3.5, which matches no routing, so the value goes to 0
    // with the short title. From 3 and from -3 the report is 0, with the long title.
    for (const Case& c : cases) {
        // No title is archived here, so the wait below cannot be met by one that was there from
        // the start.
        auto button = UIView::fromArchive<FilterToggleButton>(NSCoder{{"frame", CGRect(0, 0, 150, 30)}});
        kit_test::Stage stage(button, CGRect(0, 0, 200, 100));
        std::vector<double> reported;
        button->setCallback([&](double v) { reported.push_back(v); });
        button->setValue(c.start);
        stage.inject.tap({50, 15});
        EXPECT_EQ(reported, (std::vector<double>{c.reported})) << c.start;
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return button->currentTitle() == c.title; }, 60)) << c.start;
        EXPECT_EQ(button->value(), c.after) << c.start;
    }
}
