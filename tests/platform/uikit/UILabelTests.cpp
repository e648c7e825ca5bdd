#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UILabel.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const std::string kText = "Layer 1 & 2 routing";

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
    const CGFloat natural = NSStringDrawing::size(kText, NSTextAttributes{UIFont::systemFont(20)}).width;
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
        l->layer().display();
        const auto texts = l->layer().contents().itemsOfKind(CGDisplayItem::Kind::text);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_NEAR(texts[0]->text.attributes.font.pointSize(), c.size, 0.05) << c.name;
    }
}

TEST(UILabel, AMinimumScaleThatIsNotFiniteIsRefused) {
    auto l = label(100, true, 0.5);
    platform::CapturedLog log;
    l->setMinimumScaleFactor(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(l->minimumScaleFactor(), 0.5);
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST(UILabel, TheFittingFontSizeScalesOnlyATextWiderThanTheLabel) {
    const CGFloat natural = NSStringDrawing::size(kText, NSTextAttributes{UIFont::systemFont(20)}).width;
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
        auto l = label(c.width, false, 0);
        l->setText(c.text);
        EXPECT_NEAR(l->fontSizeToFitWidth(), c.size, 0.05) << c.name;
    }
}
