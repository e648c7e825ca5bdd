/*
 * Makes the controls that are played: a keyboard that reports through a delegate object and two
 * pads that report through callbacks. Both routes end in the `say` function given to the entry's
 * lambda, which is copied because the controls outlive that call.
 */
#include "ControlFactories.hpp"

#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include <cstdio>

namespace {

// Prints each note the keyboard plays.
class NotePrinter : public pixtorn::VLKeyboardDelegate {
public:
    explicit NotePrinter(std::function<void(const std::string&)> say) : say_(std::move(say)) {}
    void noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t) override {
        say_("note on " + std::to_string(note) + " velocity " + std::to_string(velocity));
    }
    void noteOff(std::uint8_t note, std::uint8_t) override { say_("note off " + std::to_string(note)); }
    void allNotesOff() override { say_("all notes off"); }

private:
    std::function<void(const std::string&)> say_;
};

std::string formatted(const std::string& name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f", name.c_str(), value);
    return text;
}

ControlFactory pad(const std::string& name, CGRect frame, double startY) {
    // The lambda runs after `pad` has returned, so it captures its arguments by value.
    return {name, frame, [name, frame, startY](const auto& say) {
                auto pad = UIView::fromArchive<VLVerticalPad>(NSCoder{{"frame", frame}});
                pad->setBackgroundColor(UIColor::white(0.1));
                pad->setCallback([say, name](double v) { say(formatted(name, v)); });
                // The flag picks the wording: a value of 0.5 prints "pitch reset 0.5000" when it
                // is true and "pitch released 0.5000" when it is false.
                pad->setCompletionHandler([say, name](double v, bool, bool reset) {
                    say(formatted(name + (reset ? " reset" : " released"), v));
                });
                // The second coordinate differs between the pads: 0.5 for pitch, 0 for modulation.
                pad->resetToPosition(0.5, startY);
                return std::static_pointer_cast<UIView>(pad);
            }};
}

} // namespace

std::vector<ControlFactory> playingControlFactories() {
    return {
        {"keyboard", CGRect(0, 620, 1024, 84),
         [](const auto& say) {
             auto keyboard = UIView::create<SynthKeyboard>(CGRect(0, 620, 1024, 84));
             // The delegate is held weakly, so the keyboard's printer lives as long as the program.
             static std::shared_ptr<NotePrinter> printer;
             // Making another keyboard replaces this printer, and the earlier keyboard then has no
             // delegate left to call.
             printer = std::make_shared<NotePrinter>(say);
             keyboard->setDelegate(printer);
             keyboard->setPolyphonicMode(true);
             return std::static_pointer_cast<UIView>(keyboard);
         }},
        pad("pitch", CGRect(700, 380, 60, 200), 0.5),
        pad("modulation", CGRect(800, 380, 60, 200), 0),
    };
}
