#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
