#pragma once

#include "framework/Common/Nodes/VLNode.hpp"

// A generator node that runs a handler at a fixed period while the graph pulls
// it; here it is a connectable node with its period, and renders silence.
// Control thread.
class VLPeriodicFunction : public VLNode {
public:
    // A node that fires `frequency` times a second (values at or below 0, or not
    // finite, become 1).
    explicit VLPeriodicFunction(double frequency = 1.0);

    double frequency() const { return frequency_; }

private:
    double frequency_;
};
