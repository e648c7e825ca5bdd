/*
 * Checks two small conversions: a raw number to a panel, and a notification's user info to a map
 * keyed by text. The second is tested through a real post on the local notification centre, with
 * the observer doing the conversion.
 */
#include "app/Audio/ChildView.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/UserInfoDictionary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(ChildView, RawValuesZeroToFiveGiveThePanelsAndOthersNone) {
    struct Case {
        int raw;
        std::optional<ChildView> expected;
    };
    const Case cases[] = {{0, ChildView::mainView}, {1, ChildView::presetsView}, {2, ChildView::moreView},
                          {3, ChildView::fxView},   {4, ChildView::seqView},     {5, ChildView::aboutView},
                          {6, std::nullopt},        {-1, std::nullopt},          {1000, std::nullopt}};
    // Numbers on both sides of the valid range, 6 and -1, must give no value rather than an
    // enumerator that does not exist. For valid ones the cast back must return the same number.
    for (const auto& c : cases) {
        EXPECT_EQ(childViewFromRawValue(c.raw), c.expected) << c.raw;
        if (c.expected) {
            EXPECT_EQ(static_cast<int>(*c.expected), c.raw);
        }
    }
}

TEST(UserInfoDictionary, APostedUserInfoConvertsToTheSameTextKeyedEntries) {
    const auto& center = LocalNotificationCenter::shared().center();
    std::optional<std::map<std::string, std::any>> converted;
    const auto token = center->addObserver("UserInfoProbe", [&](const Notification& n) {
        converted = userInfoDictionary(n.userInfo);
    });
    center->post("UserInfoProbe", {}, {{"key", std::uint8_t{60}}, {"displayText", std::string("RECORDING...")}});
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->size(), 2u);
    EXPECT_EQ(std::any_cast<std::uint8_t>(converted->at("key")), 60);
    EXPECT_EQ(std::any_cast<std::string>(converted->at("displayText")), "RECORDING...");
    // A post without user info must replace the earlier result with an empty map, not leave the
    // two old entries.
    center->post("UserInfoProbe", {});
    ASSERT_TRUE(converted.has_value());
    EXPECT_TRUE(converted->empty());
    center->removeObserver(token);
}
