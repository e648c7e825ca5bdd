/*
 * Checks how an attributed string keeps its text divided into attribute runs, and how those runs
 * come through measuring, drawing and recording. Each test starts from a string with a single
 * style and restyles, or tries to restyle, part of it. The result is then read back from the runs
 * themselves, from sizes and pixels, or from a display list. Locations and lengths count UTF-8
 * bytes, so a range has to respect character boundaries.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/NSAttributedString.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIImage.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixtures call is made for its effect, not its result, and has to come before systemFont
// looks the font up.
NSTextAttributes styled(CGFloat size, const UIColor& color) {
    (void)uikit_test::fixturesDirectory();  // pins the fonts
    NSTextAttributes a;
    a.font = UIFont::systemFont(size);
    a.color = color;
    return a;
}

} // namespace

TEST(NSAttributedString, RangesSplitAndMergeTheRunsThatCoverTheString) {
    NSAttributedString s("Hello world", styled(12, UIColor::black()));
    ASSERT_TRUE(s.setAttributes(styled(20, UIColor::red()), 6, 5));
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[1], (NSAttributedString::Run{6, 5, styled(20, UIColor::red())}));
    // Bytes 2 to 7 take the style that bytes 6 to 10 already have, so the overlap is absorbed: the
    // runs become 0 to 1 and 2 to 10 instead of three pieces.
    ASSERT_TRUE(s.setAttributes(styled(20, UIColor::red()), 2, 6));
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[0].length, 2u);
    EXPECT_EQ(s.attributes(4).font.pointSize(), 20);
    s.append(NSAttributedString("!", styled(20, UIColor::red())));
    EXPECT_EQ(s.string(), "Hello world!");
    EXPECT_EQ(s.runs().size(), 2u);  // the appended run merges with the last
    EXPECT_EQ(s.runs()[1].length, 10u);
}

TEST(NSAttributedString, ARangePastTheEndOrInsideACharacterIsRefused) {
    NSAttributedString s("Tempo \xE2\x99\xA9", styled(12, UIColor::black()));  // ends with a three-byte note
    const NSAttributedString before = s;
    struct Case {
        const char* name;
        std::size_t location, length;
    } cases[] = {{"past the end", 5, 10}, {"starting past the end", 20, 0}, {"inside the note", 7, 2}};
    // The text is nine bytes long, with the note in bytes 6 to 8. The first range would end at 15.
    // The second is empty but still refused, because it starts at 20. The third ends correctly at
    // 9 but starts on the note's second byte. A new capture for each case keeps the expected log
    // count at one.
    for (const Case& c : cases) {
        platform::CapturedLog log;
        EXPECT_FALSE(s.setAttributes(styled(30, UIColor::red()), c.location, c.length)) << c.name;
        EXPECT_EQ(s, before) << c.name;
        EXPECT_EQ(log.entries().size(), 1u) << c.name;
    }
}

TEST(NSAttributedString, IsMeasuredAndDrawnRunByRun) {
    NSAttributedString s("small BIG", styled(10, UIColor::black()));
    s.setAttributes(styled(30, UIColor::red()), 6, 3);
    const CGSize mixed = NSStringDrawing::size(s);
    const CGSize plain = NSStringDrawing::size("small BIG", styled(10, UIColor::black()));
    EXPECT_GT(mixed.height, plain.height * 2);
    EXPECT_GT(mixed.width, plain.width);
    // The height of 0 does not limit the result; the width of 40 is what forces another line.
    EXPECT_GT(NSStringDrawing::boundingRect(s, CGSize{40, 0}).height(), mixed.height);  // wraps

    auto image = UIGraphicsImageRenderer(CGSize{200, 50}).image([&](CGContext&) {
        EXPECT_TRUE(NSStringDrawing::draw(s, CGRect(0, 0, 200, 50)));
    });
    ASSERT_NE(image, nullptr);
    // Red ink only right of the small run.
    int redLeft = 0, redRight = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            const UIColor::RGBA p = image->pixel(x, y);
            // Black ink fails the red test and faint edge pixels fail the alpha test. The divide
            // at x = 30 lies before the large run begins.
            if (p.alpha > 0.5 && p.red > 0.8 && p.green < 0.2) (x < 30 ? redLeft : redRight)++;
        }
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(redRight, 20);
}

TEST(NSAttributedString, ARecordingKeepsTheRunsFadedByTheContextsAlpha) {
    NSAttributedString s("ab", styled(12, UIColor::black()));
    s.setAttributes(styled(12, UIColor::red()), 1, 1);
    CGRecordingCanvas canvas;
    CGContext context(canvas);
    context.setAlpha(0.5);
    // The context's alpha is folded into the run's colour: opaque red under 0.5 is recorded as
    // 0.5. The string stays one text item holding two runs.
    context.drawText(s, CGRect(0, 0, 50, 20));
    const CGDisplayList list = canvas.takeDisplayList();
    EXPECT_EQ(list.texts(), (std::vector<std::string>{"ab"}));
    const auto texts = list.itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_NE(texts[0]->text.attributed, nullptr);
    ASSERT_EQ(texts[0]->text.attributed->runs().size(), 2u);
    EXPECT_EQ(texts[0]->text.attributed->runs()[1].attributes.color.alphaComponent(), 0.5);
    EXPECT_NE(s.description().find("b{font Sans 12"), std::string::npos);
}
