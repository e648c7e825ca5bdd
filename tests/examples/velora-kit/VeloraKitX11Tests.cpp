/*
 * Plays the example program as a user would, sending real pointer steps to its window on the X
 * server and judging each step by the text the program prints. The fixture starts a fresh program
 * for the test and ends it afterwards; at() turns window positions into pointer steps. Without an
 * X server the test is skipped, unless VELORA_REQUIRE_X11 is 1, which makes it fail.
 */
#include "support/ExampleWindowPeer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The example program in a window on the X server, its printed lines read back.
class VeloraKitX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // Both FAIL and GTEST_SKIP return from SetUp here, so the program is never started and
        // example_ stays null for TearDown.
        if (const std::string why = testkit::exampleDisplayUnavailable(); !why.empty()) {
            const char* require = std::getenv("VELORA_REQUIRE_X11");
            if (require && std::string(require) == "1") FAIL() << "no X server, and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << "no X server answers";
        }
        example_ = std::make_unique<testkit::ExampleWindowPeer>("velora-kit", "Velora kit");
        ASSERT_TRUE(example_->ready());
    }
    void TearDown() override { example_.reset(); }
    bool printed(const std::string& text) { return example_->printed(text); }
    bool pointer(const std::string& steps) { return testkit::runXdotool(steps); }
    std::string at(int x, int y) { return example_->at(x, y); }

    std::unique_ptr<testkit::ExampleWindowPeer> example_;
};

} // namespace

TEST_F(VeloraKitX11, ANewUserPlaysTheKeysTurnsTheKnobDragsTheEnvelopeAndOpensThePairingPopOver) {
    ASSERT_TRUE(pointer(at(40, 720) + " click 1"));
    EXPECT_TRUE(printed("note on 72"));
    EXPECT_TRUE(printed("note off 72"));

    ASSERT_TRUE(pointer(at(140, 165) + " mousedown 1 " + at(170, 140) + " " + at(200, 120) + " mouseup 1"));
    EXPECT_TRUE(printed("knob "));

    ASSERT_TRUE(pointer(at(130, 395) + " mousedown 1 " + at(150, 380) + " " + at(170, 370) + " mouseup 1"));
    EXPECT_TRUE(printed("envelope "));

    ASSERT_TRUE(pointer(at(700, 625) + " click 1"));
    ASSERT_TRUE(printed("pairing shown, Done at "));
    const std::string text = example_->text();
    int x = 0, y = 0;
    // "Done at " is 8 characters long, so the scan starts at the first number: "Done at 512 300"
    // gives x 512 and y 300.
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("Done at ") + 8, "%d %d", &x, &y), 2);
    ASSERT_TRUE(pointer(at(x, y) + " click 1"));
    EXPECT_TRUE(printed("pairing closed"));
}
