#pragma once

#include "platform/avfaudio/AVAudioTime.hpp"

#include <memory>
#include <optional>
#include <vector>

// What players and recorders that start together or follow one another share: start at
// an audio time, stop, a position in seconds on the object's own timeline, and the
// conversion between positions and audio times. Control thread unless a member says
// otherwise.
class VLTiming {
public:
    virtual ~VLTiming() = default;

    // Starts at `time` from the position set before; none means at the next possible render.
    virtual void start(const std::optional<AVAudioTime>& time) = 0;
    // Stops; the position reached is held.
    virtual void stop() = 0;
    virtual bool isStarted() const = 0;
    // Sets the position (seconds) to start from.
    virtual void setPosition(double position) = 0;
    // The position in seconds at `time` (none: now).
    virtual double position(const std::optional<AVAudioTime>& time) const = 0;
    // The audio time at which `position` is (or is to be) reached.
    virtual std::optional<AVAudioTime> audioTime(double position) const = 0;
    // Called by `syncStart` before the start; nothing by default.
    virtual void prepare() {}

    // Stops, then, when `other` runs, aligns this timing's position with it at `time` (none:
    // the next render time plus one IO buffer) and starts there.
    void synchronizeWith(VLTiming& other, std::optional<AVAudioTime> time = std::nullopt);

    // Stops each timing, sets each to `position` and prepares it, then starts all at one
    // audio time, the engine output's last render time (or now) plus one IO buffer, which
    // it returns.
    static AVAudioTime syncStart(const std::vector<std::shared_ptr<VLTiming>>& timings, double position = 0.0);

    // The next time a start can take effect: the engine output's last render time (or
    // now) offset by the audio session's IO buffer duration.
    static AVAudioTime nextRenderTime();
};
