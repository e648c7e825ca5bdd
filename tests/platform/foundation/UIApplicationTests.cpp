/*
 * Checks that application state changes are posted as notifications in a fixed order, and that a
 * bundle reports only the property list it was given. The application and the default notification
 * center are shared objects, so the first test removes its observers and leaves the state active,
 * as it found it. The bundle test works on a local object.
 */
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UIApplication.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(UIApplication, StartsActiveAndAnnouncesEachChangeOfState) {
    auto& app = UIApplication::shared();
    EXPECT_EQ(app.applicationState(), UIApplication::State::active);
    std::vector<std::string> seen;
    auto center = NotificationCenter::defaultCenter();
    // Only the address of this variable matters: it is the key under which the four observers are
    // registered and later removed together.
    int owner = 0;
    for (const char* name : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                             UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification}) {
        center->addObserver(&owner, name, [&](const Notification& n) { seen.push_back(n.name); });
    }
    app.setApplicationState(UIApplication::State::background);
    // Setting the state already held must post nothing. Four notifications are expected in all:
    // two on leaving active, two on returning.
    app.setApplicationState(UIApplication::State::background);
    app.setApplicationState(UIApplication::State::active);
    // The observers hold a reference to the local vector, so they must be gone before the test
    // returns.
    center->removeObserver(&owner);
    EXPECT_EQ(seen, (std::vector<std::string>{UIApplicationWillResignActiveNotification,
                                              UIApplicationDidEnterBackgroundNotification,
                                              UIApplicationWillEnterForegroundNotification,
                                              UIApplicationDidBecomeActiveNotification}));
    EXPECT_EQ(app.applicationState(), UIApplication::State::active);
}

TEST(Bundle, HoldsTheInformationDictionaryTheProgramGivesIt) {
    Bundle bundle;
    EXPECT_FALSE(bundle.infoDictionary().has_value());
    EXPECT_FALSE(bundle.bundleIdentifier().has_value());
    bundle.setInfoDictionary(PropertyListDictionary{{"CFBundleIdentifier", "org.example.app"},
                                                    {"UIBackgroundModes", PropertyListArray{"audio"}}});
    EXPECT_EQ(bundle.bundleIdentifier(), "org.example.app");
    const auto info = *bundle.infoDictionary();
    ASSERT_NE(info.at("UIBackgroundModes").array(), nullptr);
    EXPECT_EQ(*info.at("UIBackgroundModes").array()->front().string(), "audio");
    // Asking a value for a type it does not hold yields a null pointer, not a conversion.
    EXPECT_EQ(info.at("CFBundleIdentifier").integer(), nullptr);
}
