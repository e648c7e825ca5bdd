/*
 * Makes its clicks with a Sporth program that reads its settings from parameter slots and sends
 * its trigger through a custom generator, which also calls the user's callback. Setters store a
 * member copy, then rewrite the parameter list with one slot changed. The callback sits in a slot
 * object shared with that generator, so it can be replaced without rebuilding the program.
 */
#include "framework/Common/Nodes/VLMetronome.hpp"

#include <cmath>

namespace {

// The count is copied to slot 2 on its way to the comparison with 0, which chooses between the
// frequencies in slots 3 and 4. The last `dup` leaves the signal on the stack twice.
constexpr const char* kProgram =
    "(0 p) bpm2rate metro (_triggerFunction fe) dup 0.001 0.01 0.001 tenvx swap (1 p) 0 count dup 2 pset 0 eq "
    "(4 p) (3 p) branch 0.4 sine * dup";

using Clicks = std::shared_ptr<RenderCallbackSlot<void()>>;

} // namespace

std::shared_ptr<VLMetronome> VLMetronome::create() {
    std::shared_ptr<VLMetronome> node(new VLMetronome());
    // One unit generator per metronome: a click calls this metronome's callback and passes
    // the trigger on to the envelope.
    node->callbackUgen_ = VLCustomUgen::create(
        "triggerFunction", "f", node->clicks_, [](VLCustomUgen&, VLSporthStack& stack, std::any& userData) {
            const float trigger = stack.popFloat();
            if (trigger != 0.0f)
                if (const auto* clicks = std::any_cast<Clicks>(&userData)) (*clicks)->call();
            // The popped trigger goes back because the envelope and the counter both still need
            // it.
            stack.pushFloat(trigger);
        });
    // The block form tests every frame, so two clicks within one block make two calls.
    node->callbackUgen_->setBlockComputeFunction(
        1, [](VLCustomUgen&, const VLCustomUgenBlock& block, std::any& userData) {
            const auto* clicks = std::any_cast<Clicks>(&userData);
            for (std::uint32_t f = 0; f < block.frames(); ++f) {
                const float trigger = block.input(0, f);
                if (trigger != 0.0f && clicks) (*clicks)->call();
                block.output(0, f) = trigger;
            }
        });
    construct(node, kProgram, {node->callbackUgen_});
    // Values stand in slot order, with the beat counter at the same -1 that `reset()` writes.
    node->setParameters({node->tempo_, static_cast<double>(node->subdivision_), -1, node->frequency1_,
                         node->frequency2_});
    return node;
}

void VLMetronome::setSlot(std::size_t slot, double value) {
    auto values = parameters();
    // A list too short for the slot is left alone, though the calling setter has already stored
    // its member.
    if (slot >= values.size()) return;
    values[slot] = value;
    setParameters(values);
}

void VLMetronome::setTempo(double bpm) {
    tempo_ = bpm;
    setSlot(0, bpm);
}

void VLMetronome::setSubdivision(std::int64_t beats) {
    subdivision_ = beats;
    setSlot(1, static_cast<double>(beats));
}

void VLMetronome::setFrequency1(double hz) {
    frequency1_ = hz;
    setSlot(3, hz);
}

void VLMetronome::setFrequency2(double hz) {
    frequency2_ = hz;
    setSlot(4, hz);
}

std::int64_t VLMetronome::currentBeat() const {
    const auto values = parameters();
    if (values.size() < 3) return 0;
    // With a divisor of 0, `fmod` would return NaN, which has no defined conversion to an integer.
    const double beats = subdivision_ != 0 ? static_cast<double>(subdivision_) : 1.0;
    return static_cast<std::int64_t>(std::fmod(values[2] + 1.0, beats)) + 1;
}

void VLMetronome::setCurrentBeat(std::int64_t beat) { setSlot(2, static_cast<double>(beat)); }

void VLMetronome::setCallback(Callback callback) {
    // An empty function is swapped for one that does nothing, as calling an empty one would throw.
    callback_ = callback ? std::move(callback) : Callback([] {});
    clicks_->set(callback_);
}
