#pragma once

#include "app/controls/StepLabel.hpp"

// The main screen's tempo label: a drag over it changes the tempo within 10...240 like
// an invisible knob, and a touch that moves the tempo by at most 1 reports a tap. It
// never writes its own text. Made from interface archives. Main thread.
class TempoLabel : public StepLabel {
public:
    static constexpr ClosedRange<double> kTempoRange{10, 240};

    TempoLabel();
    // The tempo range is fixed.
    void setValueRange(ClosedRange<double>) = delete;

protected:
    bool initWithCoder(const NSCoder& coder) override;
};
