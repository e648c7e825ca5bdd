/*
 * Supplies clips that need no audio file, so that merge rules can be tested on numbers alone.
 */
#pragma once

#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClip.hpp"
#include "../PlayerGraph.hpp"

#include <memory>

namespace cliptest {

// A clip of plain values, for the merger's rules.
struct ValueClip : VLClip {
    ValueClip(double t, double o, double d) : t_(t), o_(o), d_(d) {}
    double time() const override { return t_; }
    double offset() const override { return o_; }
    double duration() const override { return d_; }
    double t_, o_, d_;
};

// Takes duration before offset, the reverse of ValueClip's constructor, so the two are swapped
// here.
inline std::shared_ptr<VLClip> clip(double time, double duration, double offset = 0) {
    return std::make_shared<ValueClip>(time, offset, duration);
}

} // namespace cliptest
