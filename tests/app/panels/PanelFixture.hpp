#pragma once

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/panels/ControlPanel.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// An offline engine, the virtual clock, a Conductor of the deliverable under test and a
// headless window of the panel's size that shows one panel as the root screen shows it.
class PanelFixture : public testkit::NodeGraph, public ::testing::WithParamInterface<Deliverable> {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        conductor = Conductor::create(GetParam());
        drain();
    }
    void TearDown() override {
        // `hide` takes the panel off the list: hide a copy's panels.
        for (const auto& panel : std::vector(shown_)) hide(*panel);
        window.reset();
        inject.reset();
        drain();
        conductor.reset();
        clock.reset();
        NodeGraph::TearDown();
    }

public:
    // Makes a panel of `T` with the fixture's conductor, in a window `width` by `height`, and shows it.
    template <class T>
    std::shared_ptr<T> show(CGFloat width = 1024, CGFloat height = 400) {
        auto panel = UIViewController::create<T>();
        panel->conductor = conductor;
        if (!window) {
            window = UIWindow::headless(CGRect(0, 0, width, height));
            inject.emplace(window);
        }
        panel->view()->setFrame(window->bounds());
        window->addSubview(panel->view());
        appear(*panel);
        return panel;
    }
    void appear(ControlPanel& panel) {
        panel.viewWillAppear(false);
        panel.viewDidAppear(false);
        shown_.push_back(std::static_pointer_cast<ControlPanel>(panel.shared_from_this()));
        drain();
    }
    void hide(ControlPanel& panel) {
        panel.viewWillDisappear(false);
        panel.viewDidDisappear(false);
        std::erase_if(shown_, [&](const auto& p) { return p.get() == &panel; });
    }

    // Runs the main queue's work due within `seconds` of virtual time (and what it schedules).
    void drain(double seconds = 0.01) { clock->advance(seconds); }

    std::shared_ptr<AUParameter> param(BaseParameter parameter) const { return conductor->parameter(parameter)->param; }
    // Sets a parameter through the tree, as a host or a preset does, and lets the engine's
    // notification reach the panels.
    void setThroughTree(BaseParameter parameter, float value) {
        param(parameter)->setValue(value);
        drain();
    }

    CGPoint middleOf(const UIView& view) const {
        const CGRect frame = view.frameInWindow();
        return {frame.midX(), frame.midY()};
    }
    // Posts a notification on the private centre as the engine does, with this (or another) instrument's uid.
    void post(const std::string& name, std::any object, NotificationUserInfo userInfo = {}) {
        LocalNotificationCenter::shared().center()->post(name, std::move(object), std::move(userInfo));
    }
    std::string uid() const { return conductor->instrument->uid; }

    std::optional<VirtualClock> clock;
    std::shared_ptr<Conductor> conductor;
    std::shared_ptr<UIWindow> window;
    std::optional<UITestInjector> inject;

private:
    std::vector<std::shared_ptr<ControlPanel>> shown_;
};

inline std::string deliverableName(const ::testing::TestParamInfo<Deliverable>& info) {
    return info.param == Deliverable::plugIn ? "PlugIn" : "Standalone";
}
