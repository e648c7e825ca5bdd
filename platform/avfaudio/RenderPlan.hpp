#pragma once

#include "platform/avfaudio/AVAudioIONode.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"

#include <memory>
#include <vector>

class AUAudioUnit;

namespace platform {

// An immutable schedule of one engine graph: the nodes the output reaches, in
// an order where every node comes after the nodes feeding it, with the buffers
// each renders into and the buffers each reads. Built on the control thread;
// rendered on the render thread; freed on the control thread.
class RenderPlan {
public:
    static constexpr std::uint32_t kNoGroup = ~std::uint32_t{0};

    // What every cycle reads of a step fills its first cache line, which a step left out is
    // served from alone.
    struct alignas(64) Step {
        AVAudioNode* node = nullptr; // null: the node refused its resources and renders silence
        // The unit a unit node hosts, asked and skipped directly while its inputs are silent
        // (what the node's own calls would pass on to it).
        AUAudioUnit* unit = nullptr;
        std::uint32_t inputOffset = 0;
        std::uint32_t inputCount = 0;
        bool onDemand = false; // rendered by its consumer's pull, not in order
        bool mixer = false;    // the node is a mixer, which tells when it rendered silence
        // Render-thread state of the cycles so far (see "Silence" in AVAudioNode.hpp).
        mutable bool silent = false;                  // the output is all zeros this cycle
        mutable bool groupResting = false;            // on a group's first step: left out as one
        // The node had neither a tap nor a hold for a caller's render when the plan last looked
        // (see `nodeFlagsChanged`): while no such flag changes, its cycles leave both unread.
        mutable bool plain = false;
        // Left out last cycle on its unit's answer, the unit counting its changes (see
        // AUAudioUnit::changeCount): while its inputs stay silent and `unitChanges` stays the
        // unit's count, it is left out again without asking.
        mutable bool unitSettled = false;
        // Settled, and its last skip left it where the next would (see
        // AUAudioUnit::skipMovesNothing): it is left out without its skip while settled.
        mutable bool unitStill = false;
        mutable AVAudioFrameCount clearedFrames = 0;  // zeros the output holds since it was left out
        // The frame length the output's buffers were given and hold since (`kLengthUnknown`
        // at first and after a render, which may set them itself).
        static constexpr AVAudioFrameCount kLengthUnknown = ~AVAudioFrameCount{0};
        mutable AVAudioFrameCount lengthSet = kLengthUnknown;
        // Frames of quiet tail with silent inputs, counted up to the longest tail there can be.
        mutable AVAudioFrameCount quietFrames = 0;
        // A resting group (see "Resting groups" in AVAudioNode.hpp): the steps [first, root]
        // in order, the root's step last. The first step holds the group's wake and one past its
        // root; the root step holds the first.
        std::uint32_t groupEnd = 0;                 // on a group's first step: its root's index + 1
        std::uint32_t groupBegin = kNoGroup;        // on a group's root step: its first step's index
        mutable std::uint32_t unitChanges = 0;      // the unit's change count when it was last asked
        platform::NodeWake* wake = nullptr;         // on a group's first step
        AudioBufferList output;
    };
    // Makes resting groups of the plan's steps: each node marked as a group's root with the
    // nodes that feed only it, when they are scheduled together right before it and none is
    // served on demand. Their nodes join the group's wake; every other node joins none.
    // `sources[i]` lists the steps feeding step i, `consumers[i]` the steps step i feeds (the
    // output node as `steps.size()`). Control thread, before the plan is published.
    void formRestingGroups(const std::vector<std::vector<std::uint32_t>>& sources,
                           const std::vector<std::vector<std::uint32_t>>& consumers);
    // Resting groups the plan visits as one (tests). Any thread.
    std::size_t restingGroupCount() const noexcept;

    // Steps left out as silent, over every plan of the process since it started (a resting
    // group counts each of its steps). Any thread.
    static std::uint64_t leftOutSteps() noexcept;
    // Cycles a resting group was left out as one, over every plan of the process. Any thread.
    static std::uint64_t restingGroupCycles() noexcept;

    // Tells every plan that a node's tap or hold for a caller's render changed: each looks at
    // its nodes' flags again in its next cycle (and only then). Called after the change, before
    // the caller waits for a cycle boundary. Any thread.
    static void nodeFlagsChanged() noexcept;

    // Makes room for the render thread's record of a quiet cycle (see "Quiet cycles" in
    // RenderPlan.cpp). Control thread, before the plan is published.
    void prepareQuietCycles();

    // Renders one cycle of at most `maximumFrames` frames into `output`. Render thread.
    void render(AVAudioFrameCount frames, AVAudioFramePosition sampleTime, std::uint64_t hostTime,
                const AudioBufferList& output) const noexcept;

    std::vector<Step> steps;
    std::vector<const AudioBufferList*> inputs;
    std::vector<const AVAudioNode::DemandSource*> demandInputs; // parallel to `inputs`
    std::vector<const bool*> inputSilent;                       // parallel to `inputs`: the source's flag
    std::vector<AVAudioNode::DemandSource> demandSources;      // one per step
    const AudioBufferList* finalSource = nullptr;
    AVAudioInputNode* inputNode = nullptr; // when the input node is part of the plan
    std::vector<float> samples;
    std::vector<float> silence;
    std::vector<std::shared_ptr<AVAudioNode>> nodes; // keeps every planned node alive
    AVAudioFrameCount maximumFrames = 0;
    void (*preRenderStep)(void* context, AVAudioFrameCount frames) noexcept = nullptr;
    void* preRenderContext = nullptr;
    double sampleRate = 0;
    // A plan a caller renders on its own thread (the upstream of one node): it renders
    // held nodes and leaves the nodes' last render times alone.
    bool callerRendered = false;
    // Whether nodes that cannot be heard are left out (off under full node rendering).
    bool skipsSilence = true;
    // The engine's record of each cycle's times, which the plan's nodes read as their last
    // render time (null in a caller-rendered plan), and the plan's number in that record.
    platform::RenderTimeRecord* timeRecord = nullptr;
    std::uint64_t serial = 0;
    // The count of `nodeFlagsChanged` calls the steps' `plain` flags were taken at (none yet),
    // and whether every step was plain then.
    mutable std::uint64_t flagsSeen = ~std::uint64_t{0};
    mutable bool allPlain = false;

    // The last cycle, when no step of it rendered (see "Quiet cycles" in RenderPlan.cpp): the
    // steps a quiet cycle visits, in order, each with what the cycle had counted before it.
    struct MovingStep {
        std::uint32_t step = 0;
        bool group = false; // a resting group looked at as one, else the step on its own
        std::uint32_t groupCyclesBefore = 0;
        std::uint64_t leftOutBefore = 0;
    };
    mutable std::vector<MovingStep> movingSteps; // one room per step, from `prepareQuietCycles`
    mutable std::uint32_t movingCount = 0;
    mutable bool quiet = false;
    mutable AVAudioFrameCount quietFrames = 0;
    mutable std::uint32_t quietRaises = 0;      // `wakeRaises` as the cycle found it
    mutable std::uint64_t quietLeftOut = 0;
    mutable std::uint32_t quietGroupCycles = 0;
};

} // namespace platform
