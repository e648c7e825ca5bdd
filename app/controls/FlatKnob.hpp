#pragma once

#include "app/controls/Knob.hpp"

// The vector-drawn knob: a dark disc with a pale pointer, fitted into its bounds by its
// drawing kit. It behaves as any knob. Main thread.
class FlatKnob : public Knob {
public:
    void draw(const CGRect& rect) override;
};
