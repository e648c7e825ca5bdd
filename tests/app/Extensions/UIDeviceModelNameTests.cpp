/*
 * Checks how UIDevice turns a machine identifier into a model name, with the identifier injected
 * by a scope object or, without one, taken from uname.
 */
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIDeviceMachineScope.hpp"

#include <gtest/gtest.h>

#include <sys/utsname.h>

TEST(UIDeviceModelName, NamesTheTablesIdentifiersAndReturnsOthersUnchanged) {
    struct Case {
        const char* identifier;
        const char* name;
    };
    // The last four entries have no name in the table and come back as they are. "iPhone10," is
    // the beginning of two listed identifiers, so a match by prefix would show here.
    const Case cases[] = {
        {"iPad3,5", "iPad 4"},
        {"iPhone10,3", "iPhone X"},
        {"iPhone10,6", "iPhone X"},
        {"iPod5,1", "iPod Touch 5"},
        {"iPad6,11", "iPad 5"},
        {"iPad8,8", "iPad Pro (12.9-inch) (3rd generation)"},
        {"AudioAccessory1,1", "HomePod"},
        {"iPad99,1", "iPad99,1"},
        {"x86_64", "x86_64"},
        {"iPhone10,", "iPhone10,"},
        {"", ""},
    };
    for (const auto& c : cases) {
        UIDeviceMachineScope scope(c.identifier);
        EXPECT_EQ(UIDevice::current().modelName(), c.name) << c.identifier;
    }
}

TEST(UIDeviceModelName, WithoutAnInjectedIdentifierTheMachineOfUnameComesBack) {
    struct utsname info {};
    ASSERT_EQ(::uname(&info), 0);
    EXPECT_EQ(UIDevice::current().modelName(), std::string(info.machine));
    {
        UIDeviceMachineScope outer("iPhone7,2");
        {
            // Scopes nest: the inner identifier wins while it lives, and its end brings back the
            // outer one, not the machine's own.
            UIDeviceMachineScope inner("iPhone7,1");
            EXPECT_EQ(UIDevice::current().modelName(), "iPhone 6 Plus");
        }
        EXPECT_EQ(UIDevice::current().modelName(), "iPhone 6");
    }
    EXPECT_EQ(UIDevice::current().modelName(), std::string(info.machine));
}
