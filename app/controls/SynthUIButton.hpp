#pragma once

#include "app/controls/ValueToggleButton.hpp"

// The application's flat two-state button: every touch flips `value` and reports it
// through the callback rather than through control events. The background is light
// grey for `value` 1 and dark grey otherwise, set whenever the selected state is: owners
// set both, and a button selected while its value is 0 stays dark on purpose. Made from
// an interface file. Main thread.
class SynthUIButton : public ValueToggleButton {
public:
    SynthUIButton() : SynthUIButton("SynthUIButton", kColors) {}

protected:
    SynthUIButton(const char* owner, Colors colors) : ValueToggleButton(owner, std::move(colors)) {}
    bool initWithCoder(const NSCoder& coder) override;

    static inline const Colors kColors{UIColor(56 / 255.0, 56 / 255.0, 56 / 255.0, 1),
                                       UIColor(34 / 255.0, 34 / 255.0, 34 / 255.0, 1)};
};
