/*
 * Checks buttons whose value, selection and background colour change together on a touch, first
 * alone and then as a row of tabs. A lone button toggles between 1 and 0 and reports both. With
 * alternates set, a touch gives the touched button 1 and the others 0, and the touched one alone
 * reports. Alternates are held as weak pointers, so a list may name buttons that no longer exist.
 */
#include "KitTestSupport.hpp"

#include "app/controls/NavButton.hpp"
#include "app/controls/TopNavButton.hpp"

#include "platform/uikit/NSCoder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

const NSCoder kArchive{{"frame", CGRect(0, 0, 80, 30)}};

bool showsSelected(const UIView& b) {
    return kit_test::sameColor(b.backgroundColor(), 0.337255, 0.337255, 0.360784);
}

bool showsUnselected(const UIView& b) {
    return kit_test::sameColor(b.backgroundColor(), 0.258824, 0.258824, 0.282353);
}

// The root screen's six tabs, each listing all six, the main one selected.
struct Tabs {
    // The container must be declared before the stage, which is built from it.
    Tabs() : container(UIView::create(CGRect(0, 0, 480, 30))), stage(container, CGRect(0, 0, 480, 30)) {
        std::vector<std::weak_ptr<NavButton>> all;
        for (int i = 0; i < 6; ++i) {
            auto b = UIView::fromArchive<TopNavButton>(NSCoder{{"frame", CGRect(80.0 * i, 0, 80, 30)}});
            b->setCallback([this, i](double v) { reports.push_back({i, v}); });
            container->addSubview(b);
            buttons.push_back(b);
            all.push_back(b);
        }
        // A second pass is needed because the list must hold all six buttons before it is handed
        // out. It names the receiving button too, and weak pointers keep that from becoming an
        // ownership cycle.
        for (auto& b : buttons) b->setAlternateButtons(all);
        // The selected colour needs a value of 1 as well as the selection, so both are set.
        // Neither call reports, so the reports start empty.
        buttons[0]->setValue(1);
        buttons[0]->setSelected(true);
    }
    std::shared_ptr<UIView> container;
    kit_test::Stage stage;
    std::vector<std::shared_ptr<TopNavButton>> buttons;
    std::vector<std::pair<int, double>> reports;
};

} // namespace

TEST(NavButton, AnArchivedButtonHasItsBorderAndAFittedOneLineTitle) {
    auto button = UIView::fromArchive<NavButton>(kArchive);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_EQ(button->layer().cornerRadius(), 2);
    EXPECT_EQ(button->layer().borderWidth(), 1);
    EXPECT_EQ(button->titleLabel()->numberOfLines(), 1);
    EXPECT_TRUE(button->titleLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(button->titleLabel()->lineBreakMode(), NSLineBreakMode::byClipping);
}

TEST(NavButton, ATouchTogglesRecoloursAndReports) {
    auto button = UIView::fromArchive<NavButton>(kArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    std::vector<double> reported;
    button->setCallback([&](double v) { reported.push_back(v); });
    stage.inject.tap({40, 15});
    EXPECT_TRUE(button->isSelected());
    EXPECT_TRUE(showsSelected(*button));
    stage.inject.tap({40, 15});
    EXPECT_FALSE(button->isSelected());
    EXPECT_TRUE(showsUnselected(*button));
    EXPECT_EQ(reported, (std::vector<double>{1, 0}));
    // Selecting without a value of 1 shows the unselected colour.
    button->setSelected(true);
    EXPECT_TRUE(showsUnselected(*button));
}

TEST(TopNavButton, WithoutAlternatesItBehavesAsANavButton) {
    auto button = UIView::fromArchive<TopNavButton>(kArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    std::vector<double> reported;
    button->setCallback([&](double v) { reported.push_back(v); });
    stage.inject.tap({40, 15});
    stage.inject.tap({40, 15});
    EXPECT_EQ(reported, (std::vector<double>{1, 0}));
}

TEST(TopNavButton, TabsLeaveExactlyTheTouchedButtonSelectedAndOnlyItReports) {
    Tabs tabs;
    // Tab i covers x from 80 * i to 80 * i + 80, so 250 falls in index 3 (240 to 320).
    tabs.stage.inject.tap({250, 15});  // the fourth
    tabs.stage.inject.tap({250, 15});  // again: stays selected
    tabs.stage.inject.tap({10, 15});   // back to the first
    // The second entry is {3, 1} again, not {3, 0}: touching the selected tab does not toggle it.
    // Tabs that are switched off add no entry.
    EXPECT_EQ(tabs.reports, (std::vector<std::pair<int, double>>{{3, 1}, {3, 1}, {0, 1}}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tabs.buttons[static_cast<std::size_t>(i)]->value(), i == 0 ? 1 : 0) << i;
        EXPECT_EQ(tabs.buttons[static_cast<std::size_t>(i)]->isSelected(), i == 0) << i;
        EXPECT_TRUE(i == 0 ? showsSelected(*tabs.buttons[0]) : showsUnselected(*tabs.buttons[static_cast<std::size_t>(i)]))
            << i;
    }
}

TEST(TopNavButton, AlternatesThatAreGoneAreSkipped) {
    auto button = UIView::fromArchive<TopNavButton>(kArchive);
    kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
    {
        // The list does not keep this button alive, so it dies with the block and its entry has
        // expired when the touch comes.
        auto gone = UIView::fromArchive<NavButton>(kArchive);
        button->setAlternateButtons(std::vector<std::weak_ptr<NavButton>>{gone});
    }
    stage.inject.tap({40, 15});
    EXPECT_EQ(button->value(), 1);
}
