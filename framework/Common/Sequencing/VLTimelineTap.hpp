#pragma once

#include "framework/Common/Sequencing/VLTimeline.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Called on the render thread for each stretch of the tap's timeline: (timeline, timeline time
// stamp of the stretch's first frame, offset of that frame in the render buffer, frames in the
// stretch, buffer list, always null). Must not allocate, lock or wait.
using VLTimelineBlock = std::function<void(VLTimeline* timeline, const AudioTimeStamp* timeStamp, std::uint32_t offset,
                                           std::uint32_t frames, AudioBufferList* ioData)>;

// Runs a timeline from the render notifications of an Audio Unit: on each notification of the
// chosen kind (post-render unless `setPreRender(true)`) it renders its timeline, which calls
// the block for the stretches in which it runs. The render observer lives as long as the tap.
class VLTimelineTap {
public:
    // A tap on the unit of `node`; null (with a log line) when the node has no Audio Unit or its
    // output format cannot be read. Control thread.
    static std::shared_ptr<VLTimelineTap> initWithNode(const std::shared_ptr<AVAudioNode>& node, VLTimelineBlock block);

    // A tap on `unit`; null (with a log line) when its output format cannot be read. Control thread.
    static std::shared_ptr<VLTimelineTap> initWithAudioUnit(const std::shared_ptr<AUAudioUnit>& unit,
                                                            VLTimelineBlock block);

    ~VLTimelineTap();
    VLTimelineTap(const VLTimelineTap&) = delete;
    VLTimelineTap& operator=(const VLTimelineTap&) = delete;

    // The tap's own timeline, valid as long as the tap. Control thread.
    VLTimeline* timeline() const noexcept;

    // True when the timeline renders on the pre-render notification (before the unit renders).
    // Any thread.
    bool preRender() const noexcept;
    void setPreRender(bool preRender) noexcept;

private:
    struct State;
    explicit VLTimelineTap(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Shared with the render observer, so a notification already under way finishes on live state.
    std::shared_ptr<State> state_;
};
