#include "support/ExampleWindowPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The numbers printed after "<name> " on lines of their own, in order.
std::vector<double> reported(const std::string& text, const std::string& name) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0) values.push_back(std::atof(line.c_str() + name.size() + 1));
    return values;
}

// The controls example in a window on the X server.
class PixtornControlsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = testkit::exampleDisplayUnavailable(); !why.empty()) {
            const char* require = std::getenv("VELORA_REQUIRE_X11");
            if (require && std::string(require) == "1") FAIL() << why << ", and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << why;
        }
        example_ = std::make_unique<testkit::ExampleWindowPeer>("pixtorn-controls", "Pixtorn controls");
        ASSERT_TRUE(example_->ready());
    }
    void TearDown() override { example_.reset(); }

    // Drags upwards from (x, y) in three steps of 10 points.
    bool dragUp(int x, int y) {
        const auto& e = *example_;
        return testkit::runXdotool(e.at(x, y) + " mousedown 1 " + e.at(x, y - 10) + " " + e.at(x, y - 20) + " " +
                                   e.at(x, y - 30) + " mouseup 1");
    }
    bool click(int x, int y) { return testkit::runXdotool(example_->at(x, y) + " click 1"); }
    bool reportedAtLeast(const std::string& name, std::size_t count) {
        return testkit::waitUntil([&] { return reported(example_->text(), name).size() >= count; });
    }

    std::unique_ptr<testkit::ExampleWindowPeer> example_;
};

} // namespace

TEST_F(PixtornControlsX11, ANewUserTurnsTheKnobsUpClicksAToggleAndTapsTheTipAway) {
    ASSERT_TRUE(dragUp(120, 150));
    ASSERT_TRUE(reportedAtLeast("flat knob", 3));
    const auto flat = reported(example_->text(), "flat knob");
    EXPECT_GT(flat.back(), flat.front());
    EXPECT_GT(flat.front(), 0.3);

    ASSERT_TRUE(dragUp(310, 140));
    ASSERT_TRUE(reportedAtLeast("image knob", 3));
    const auto image = reported(example_->text(), "image knob");
    EXPECT_GT(image.back(), image.front());

    ASSERT_TRUE(click(113, 324));
    EXPECT_TRUE(example_->printed("led 1.0000"));
    ASSERT_TRUE(click(113, 324));
    EXPECT_TRUE(example_->printed("led 0.0000"));

    const std::string text = example_->text();
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("tip shown at ") + 13, "%d %d", &x, &y), 2);
    ASSERT_TRUE(click(x, y));
    EXPECT_TRUE(example_->printed("tip tapped"));
    EXPECT_TRUE(example_->printed("tip dismissed"));
}
