#pragma once

#include "framework/core/Operations/VLOperationGenerator.hpp"
#include "framework/core/RenderCallbackSlot.hpp"

#include <cstdint>
#include <functional>
#include <memory>

// An audible click metronome: `subdivision` beats per bar at `tempo` beats per minute, the
// first beat clicking at `frequency1` and the others at `frequency2`, with a callback at every
// click (on the render thread, inside the frame that clicks; it must return quickly). Its
// settings live in the generator's slots 0 (tempo), 1 (subdivision), 2 (the beat counter),
// 3 and 4 (the frequencies). Starts stopped. Control thread.
class VLMetronome : public VLOperationGenerator {
public:
    using Callback = std::function<void()>;

    static std::shared_ptr<VLMetronome> create();

    double tempo() const noexcept { return tempo_; }
    void setTempo(double bpm);
    std::int64_t subdivision() const noexcept { return subdivision_; }
    void setSubdivision(std::int64_t beats);
    double frequency1() const noexcept { return frequency1_; }
    void setFrequency1(double hz);
    double frequency2() const noexcept { return frequency2_; }
    void setFrequency2(double hz);

    // The beat of the bar, 1 to `subdivision` (a subdivision of 0 counts as 1); 0 without a unit.
    std::int64_t currentBeat() const;
    void setCurrentBeat(std::int64_t beat);
    // Sets the beat counter's slot to -1 (the program's own counter runs on).
    void reset() { setCurrentBeat(-1); }

    const Callback& callback() const noexcept { return callback_; }
    // Takes effect at once, also in the running program.
    void setCallback(Callback callback);

private:
    VLMetronome() = default;
    void setSlot(std::size_t slot, double value);

    double tempo_ = 60;
    std::int64_t subdivision_ = 4;
    double frequency1_ = 2000;
    double frequency2_ = 1000;
    Callback callback_ = [] {};
    // The callback the render thread calls, shared with this metronome's unit generator.
    std::shared_ptr<RenderCallbackSlot<void()>> clicks_ = std::make_shared<RenderCallbackSlot<void()>>();
    std::shared_ptr<VLCustomUgen> callbackUgen_;
};
