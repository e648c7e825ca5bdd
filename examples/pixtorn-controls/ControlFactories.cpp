/*
 * Builds a table of controls without creating one: each entry pairs a name and a frame with a
 * lambda that makes the control when it is called. The interactive controls copy `say` into their
 * callbacks, so those keep working after the lambda has returned, and their values pass through
 * `formatted` on the way out. The two labels take the same argument and ignore it. Each frame is
 * written twice, in the entry and inside its lambda, and the two must be changed together.
 */
#include "ControlFactories.hpp"

#include "app/controls/DualImageKnob.hpp"
#include "app/controls/FlatKnob.hpp"
#include "app/controls/ImageKnob.hpp"
#include "app/controls/LedButton.hpp"
#include "app/controls/RotatableLabel.hpp"
#include "app/controls/ToggleSwitch.hpp"
#include "app/controls/VersionLabel.hpp"

#include <cstdio>

namespace {

// Gives four decimals, so "flat knob" and 0.3 become "flat knob 0.3000". Text beyond 95 characters
// is cut off, not written past the buffer.
std::string formatted(const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f", name, value);
    return text;
}

} // namespace

std::vector<ControlFactory> controlFactories() {
    return {
        {"flat knob", CGRect(60, 80, 120, 120),
         [](const auto& say) {
             auto knob = UIView::create<FlatKnob>(CGRect(60, 80, 120, 120));
             // The starting value is set while no callback is attached, so this step cannot print
             // a line.
             knob->setKnobValue(0.3);
             knob->setCallback([say](double v) { say(formatted("flat knob", v)); });
             return std::static_pointer_cast<UIView>(knob);
         }},
        {"image knob", CGRect(260, 80, 100, 100),
         [](const auto& say) {
             // This knob is built from archive keys, with its frame count and background switch
             // given as doubles, where the flat knob takes only a frame.
             auto knob = UIView::fromArchive<ImageKnob>(
                 NSCoder{{"frame", CGRect(260, 80, 100, 100)}, {"totalFrames", 101.0}, {"addBackground", 1.0}});
             knob->setKnobValue(0.3);
             knob->setIsLFO(true);
             knob->setLfoValue(0.6);
             knob->indicatorView()->setHidden(false);
             knob->lfoLabel()->setHidden(false);
             knob->setCallback([say](double v) { say(formatted("image knob", v)); });
             return std::static_pointer_cast<UIView>(knob);
         }},
        {"dual knob", CGRect(440, 80, 100, 100),
         [](const auto& say) {
             auto knob = UIView::create<DualImageKnob>(CGRect(440, 80, 100, 100));
             knob->setTotalFrames(101);
             knob->setKnobValue(0.5);
             knob->setCallback([say](double v) { say(formatted("dual knob", v)); });
             return std::static_pointer_cast<UIView>(knob);
         }},
        {"led", CGRect(80, 300, 66, 48),
         [](const auto& say) {
             auto led = UIView::create<LedButton>(CGRect(80, 300, 66, 48));
             led->setCallback([say](double v) { say(formatted("led", v)); });
             return std::static_pointer_cast<UIView>(led);
         }},
        {"switch", CGRect(260, 300, 120, 62),
         [](const auto& say) {
             auto toggle = UIView::create<ToggleSwitch>(CGRect(260, 300, 120, 62));
             toggle->setCallback([say](double v) { say(formatted("switch", v)); });
             return std::static_pointer_cast<UIView>(toggle);
         }},
        {"title", CGRect(620, 300, 160, 30),
         [](const auto&) {
             auto label = UIView::create<RotatableLabel>(CGRect(620, 300, 160, 30));
             label->setText("Rotated label");
             label->setTextColor(UIColor::whiteColor());
             label->setRotation(-10);
             return std::static_pointer_cast<UIView>(label);
         }},
        {"version", CGRect(724, 720, 280, 30),
         [](const auto&) {
             auto label = UIView::create<VersionLabel>(CGRect(724, 720, 280, 30));
             label->setFontColour(UIColor::whiteColor());
             label->setShowBuild(true);
             return std::static_pointer_cast<UIView>(label);
         }},
    };
}
