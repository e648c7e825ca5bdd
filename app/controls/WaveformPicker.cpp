#include "app/controls/WaveformPicker.hpp"

#include "app/controls/LFOPickerStyleKit.hpp"
#include "app/controls/OscPickerStyleKit.hpp"

namespace {

// The band of `x` among `bands` equal parts of `width`; a location left of the view or
// past its last band takes the last band.
int band(CGFloat x, CGFloat width, int bands) {
    for (int i = 0; i < bands - 1; ++i)
        if (x >= width * (static_cast<double>(i) / bands) && x < width * (static_cast<double>(i + 1) / bands))
            return i;
    return bands - 1;
}

} // namespace

void WaveformPicker::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) {
        value_ = optionAt(touch->location(this).x) / totalOptions_;
        setNeedsDisplay();
        callback_(value_);
    }
}

int OscWavePicker::optionAt(CGFloat x) const { return band(x, bounds().size.width, 5); }

void OscWavePicker::draw(const CGRect&) {
    OscPickerStyleKit::drawOscWaveformPicker(CGRect(0, 0, bounds().size.width, bounds().size.height), value());
}

int LFOWavePicker::optionAt(CGFloat x) const { return band(x, bounds().size.width, 4); }

void LFOWavePicker::draw(const CGRect&) {
    LFOPickerStyleKit::drawLFOWaveformPicker(CGRect(0, 0, bounds().size.width, bounds().size.height), value());
}
