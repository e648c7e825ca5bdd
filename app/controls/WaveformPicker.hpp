#pragma once

#include "app/controls/ParameterController.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>

class InstrumentParameter;

// A row of waveform icons bound to one instrument parameter: a touch chooses the icon
// under it and reports its option as the fraction option / `totalOptions`; the fraction
// handed back in `value` is what is drawn. Moves and lifts change nothing. Main thread.
class WaveformPicker : public UIView, public ParameterController {
public:
    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    const Callback& callback() const override { return callback_; }
    void setCallback(Callback callback) override { callback_ = std::move(callback); }

    // The selection as a fraction from 0 to 1; a plain store, the owner redraws.
    double value() const noexcept { return value_; }
    void setValue(double value) noexcept { value_ = value; }
    // The highest option number.
    double totalOptions() const noexcept { return totalOptions_; }
    void setTotalOptions(double total) noexcept { totalOptions_ = total; }

    // The option under a horizontal location of the view.
    virtual int optionAt(CGFloat x) const = 0;

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    explicit WaveformPicker(double totalOptions) : totalOptions_(totalOptions) {}

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    Callback callback_ = [](double) {};
    double value_ = 0;
    double totalOptions_;
};

// The oscillator layer's picker: sine, triangle, square, saw and pulse, one per fifth
// of the width, drawn by `OscPickerStyleKit`.
class OscWavePicker : public WaveformPicker {
public:
    OscWavePicker() : WaveformPicker(4) {}
    int optionAt(CGFloat x) const override;
    void draw(const CGRect& rect) override;
};

// The LFO's picker: sine, square, rising and falling saw, one per quarter of the width,
// drawn by `LFOPickerStyleKit`.
class LFOWavePicker : public WaveformPicker {
public:
    LFOWavePicker() : WaveformPicker(3) {}
    int optionAt(CGFloat x) const override;
    void draw(const CGRect& rect) override;
};
