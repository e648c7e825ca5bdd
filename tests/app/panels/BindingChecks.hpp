#pragma once

#include "PanelFixture.hpp"

#include "app/controls/ImageKnob.hpp"
#include "app/controls/ParameterTextButton.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/ValueToggleButton.hpp"
#include "app/controls/WaveformPicker.hpp"

#include <cmath>
#include <functional>
#include <vector>

// One bound control of a panel and the parameter it edits.
template <class Panel>
struct Binding {
    const char* name;
    std::function<std::shared_ptr<UIView>(Panel&)> control;
    BaseParameter parameter;
};

// What a control shows, on the scale it reports: a knob's position, a switch's 0 or 1, a
// label's or picker's normalized value, a text button's value.
inline double shownValue(UIView& control) {
    if (auto* knob = dynamic_cast<Knob*>(&control)) return knob->knobValue();
    if (auto* toggle = dynamic_cast<ValueToggleButton*>(&control)) return toggle->value();
    if (auto* label = dynamic_cast<StepParamLabel*>(&control)) return label->value();
    if (auto* picker = dynamic_cast<WaveformPicker*>(&control)) return picker->value();
    if (auto* button = dynamic_cast<ParameterTextButton*>(&control)) return button->value();
    return std::nan("");
}

// Works the control as a player does: drags a knob or label up and right, taps a switch,
// taps a picker three quarters across. False for a control that has no gesture here.
inline bool play(UITestInjector& inject, UIView& control) {
    const CGRect frame = control.frameInWindow();
    const CGPoint middle{frame.midX(), frame.midY()};
    if (dynamic_cast<Knob*>(&control) || dynamic_cast<StepParamLabel*>(&control)) {
        inject.drag(middle, {middle.x + 12, middle.y - 12}, 4);
    } else if (dynamic_cast<ValueToggleButton*>(&control)) {
        inject.tap(middle);
    } else if (dynamic_cast<WaveformPicker*>(&control)) {
        inject.tap({frame.minX() + frame.width() * 0.75, middle.y});
    } else {
        return false;
    }
    return true;
}

// Every binding both ways: the gesture reaches the "pixtorn" parameter with the value the
// control reported, and a value set through the tree comes back onto the control.
template <class Panel>
void checkBindingsBothWays(PanelFixture& f, Panel& panel, const std::vector<Binding<Panel>>& bindings) {
    for (const auto& b : bindings) {
        auto control = b.control(panel);
        ASSERT_TRUE(control) << b.name;
        auto* bound = dynamic_cast<ParameterController*>(control.get());
        ASSERT_TRUE(bound && bound->parameter()) << b.name << " has no parameter";
        EXPECT_EQ(bound->parameter()->identifier(), "pixtorn" + std::string(identifier(b.parameter))) << b.name;
        if (!play(*f.inject, *control)) continue;
        f.drain();
        const double reported = shownValue(*control);
        EXPECT_NEAR(f.param(b.parameter)->value(), reported, 1e-6) << b.name << ": the tree holds what the control reported";
    }
    for (const float value : {0.25f, 1.0f, 0.0f}) {
        for (const auto& b : bindings) {
            const auto control = b.control(panel);
            if (dynamic_cast<ParameterTextButton*>(control.get())) continue;
            f.setThroughTree(b.parameter, value);
            double expected = value;
            if (dynamic_cast<ValueToggleButton*>(control.get())) expected = value > 0 ? 1 : 0;
            // A parameter whose engine keeps whole steps comes back at its nearest step.
            const float held = f.param(b.parameter)->value();
            if (!dynamic_cast<ValueToggleButton*>(control.get())) expected = held;
            EXPECT_NEAR(shownValue(*control), expected, 1e-6) << b.name << " after the tree set " << value;
        }
    }
}
