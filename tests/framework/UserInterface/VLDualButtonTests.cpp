/*
 * Checks that a VLDualButton adds nothing visible to a plain view, by building both from one
 * archive and comparing them.
 */
#include "framework/UserInterface/VLDualButton.hpp"

#include "UserInterfaceTestSupport.hpp"

#include <gtest/gtest.h>

TEST(VLDualButton, BehavesAsAPlainViewFromCodeAndFromAnArchive) {
    const NSCoder coder{{"frame", CGRect(5, 5, 40, 20)}, {"backgroundColor", UIColor::red()}};
    auto archived = UIView::fromArchive<VLDualButton>(coder);
    auto plain = UIView::fromArchive<UIView>(coder);
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->frame(), plain->frame());
    EXPECT_EQ(archived->backgroundColor(), plain->backgroundColor());
    EXPECT_TRUE(ui_test::drawn(*archived).isEmpty());
    // A coder that refuses to decode gives a null pointer, not a half-built view.
    EXPECT_EQ(UIView::fromArchive<VLDualButton>(NSCoder::refusing()), nullptr);

    auto made = UIView::create<VLDualButton>(CGRect(0, 0, 30, 30));
    ui_test::Stage stage(made, CGRect(0, 0, 30, 30));
    // A hit on the view itself shows that touches do not fall through.
    EXPECT_EQ(stage.window->hitTest({10, 10}, nullptr), made) << "it takes touches as a plain view does";
}
