/*
 * Taps points on a telephone keypad and checks the reported key states and the history of pressed
 * keys. PhoneStage records each callback as one string, such as "1 down", and draws the view once,
 * because touches find no key before the first draw. Keys enter the history, while the call and
 * busy buttons only report.
 */
#include "framework/UserInterface/VLTelephoneView.hpp"

#include "KitViewSnapshots.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PhoneStage {
    PhoneStage()
        : phone(VLTelephoneView::create(CGRect(0, 0, 440, 782),
                                        [this](const std::string& key, const std::string& state) {
                                            events.push_back(key + " " + state);
                                        })),
          stage(phone, CGRect(0, 0, 440, 782)) {
        // Without this draw the taps in the tests would report nothing.
        ui_test::drawn(*phone);
    }
    std::string history() const {
        std::string h;
        for (const auto& p : phone->last10Presses()) h += p;
        return h;
    }
    std::vector<std::string> events;
    std::shared_ptr<VLTelephoneView> phone;
    ui_test::Stage stage;
};

using Events = std::vector<std::string>;

} // namespace

TEST(VLTelephoneView, KeysAndButtonsReportDownAndUpAndOnlyKeysJoinTheHistory) {
    struct Case {
        const char* name;
        CGPoint point;
        Events events;
        std::string history;
    };
    const Case cases[] = {
        {"key 1", {100, 240}, {"1 down", "1 up"}, "1"},
        {"key #", {329, 535}, {"# down", "# up"}, "#"},
        {"call", {220, 642}, {"CALL down", "CALL up"}, ""},
        {"busy", {112, 642}, {"BUSY down", "BUSY up"}, ""},
        {"between keys", {165, 240}, {}, ""},
    };
    for (const Case& c : cases) {
        PhoneStage s;
        s.stage.inject.tap(c.point);
        EXPECT_EQ(s.events, c.events) << c.name;
        EXPECT_EQ(s.history(), c.history) << c.name;
        // The current key is set back to empty once the finger is lifted.
        EXPECT_TRUE(s.phone->currentKey().empty()) << c.name;
    }
}

TEST(VLTelephoneView, TheHistoryKeepsTheLastTenKeysOldestFirst) {
    PhoneStage s;
    const std::vector<std::pair<CGPoint, char>> keys{{{100, 240}, '1'}, {{220, 240}, '2'}, {{329, 240}, '3'}};
    std::string expected;
    for (int i = 0; i < 12; ++i) {
        s.stage.inject.tap(keys[i % 3].first);
        expected += keys[i % 3].second;
    }
    // Twelve taps give 123123123123; dropping the two oldest leaves 3123123123, ten keys.
    EXPECT_EQ(s.history(), expected.substr(2));
}

TEST(VLTelephoneView, ATouchBeforeTheFirstDrawReportsNothing) {
    std::vector<std::string> events;
    // Built without PhoneStage, whose constructor would draw the view.
    auto phone = VLTelephoneView::create(CGRect(0, 0, 440, 782),
                                         [&](const std::string& k, const std::string& st) { events.push_back(k + st); });
    ui_test::Stage stage(phone, CGRect(0, 0, 440, 782));
    stage.inject.tap({100, 240});
    EXPECT_TRUE(events.empty());
}

TEST(VLTelephoneView, AHeldKeyMatchesTheReference) {
    PhoneStage s;
    s.stage.inject.tap({220, 240});
    // The earlier tap puts a key in the history, and this touch stays down, so the picture shows
    // both.
    s.stage.inject.touchDown({220, 430});
    const std::string failure = ui_test::compareKitSnapshot(s.stage.window->snapshot(), "telephone_key_held");
    EXPECT_TRUE(failure.empty()) << failure;
}
