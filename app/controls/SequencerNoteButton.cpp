/*
 * Makes a label work as an on/off button whose value and colour change together on touch. A value
 * given to `setValue` leaves the colour as it was until the next touch.
 */
#include "app/controls/SequencerNoteButton.hpp"

bool SequencerNoteButton::initWithCoder(const NSCoder& coder) {
    if (!UILabel::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(2);
    layer().setBorderWidth(1);
    layer().setBorderColor(UIColor(0.094118, 0.094118, 0.094118, 1));
    return true;
}

void SequencerNoteButton::setValue(double value) {
    if (controlvalue::accepts(value, "SequencerNoteButton", "value")) value_ = value;
}

void SequencerNoteButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Anything above 0 counts as on, so a stored 0.5 goes to 0, while 0 or a negative value
        // goes to 1.
        if (value_ > 0) {
            value_ = 0;
            setBackgroundColor(UIColor(0.215686, 0.215686, 0.235294, 1));
        } else {
            value_ = 1;
            setBackgroundColor(UIColor(0.372549, 0.372549, 0.392157, 1));
        }
        setNeedsDisplay();
        callback_(value_);
    }
}
