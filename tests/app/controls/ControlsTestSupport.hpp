#pragma once

#include "framework/UserInterface/UserInterfaceTestSupport.hpp"

#include <filesystem>
#include <memory>
#include <string>

// Helpers of the controls' tests: snapshots against the references of
// tests/fixtures/controls, and a view that counts its draw passes.
namespace controls_test {

inline std::string compareControlSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    return testkit::compareSnapshot(image, ui_test::fixturesDirectory().parent_path() / "controls", name);
}

// A control of type `T` that counts the draw passes its window runs.
template <class T>
class Counted : public T {
public:
    void draw(const CGRect& rect) override {
        ++draws;
        T::draw(rect);
    }
    int draws = 0;
};

// A plain view beside the control under test, counting its draw passes.
class Neighbour : public UIView {
public:
    void draw(const CGRect&) override { ++draws; }
    int draws = 0;
};

} // namespace controls_test
