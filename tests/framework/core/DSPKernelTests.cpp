/*
 * Checks how a cycle is cut into pieces around its events. A recording kernel writes down each
 * process, ramp and MIDI call as a short text, and the order of those texts is compared with the
 * expected list. Frames before an event are rendered first, then the events due at that frame are
 * handled, then the rest is rendered.
 */
#include "framework/core/DSPKernel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder final : public DSPKernel {
public:
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        log.push_back("p" + std::to_string(frames) + "@" + std::to_string(offset));
    }
    void startRamp(AUParameterAddress, AUValue value, std::uint32_t) noexcept override {
        log.push_back("r" + std::to_string(int(value)));
    }
    void handleMIDIEvent(const AUMIDIEvent&) noexcept override { log.push_back("m"); }
    std::vector<std::string> log;
};

TEST(DSPKernel, FirstGenerationLoopSplitsAtEventsAndNeverRendersPastTheCycle) {
    struct Ev { std::int64_t time; AURenderEventType type; int value; };
    struct Case { const char* name; std::uint32_t frames; std::vector<Ev> events; std::vector<std::string> expected; };
    using T = AURenderEventType;
    // In the split case both events fall on frame 10: ten frames are rendered, the two events
    // follow in list order, and the remaining 64 - 10 = 54 frames start at offset 10.
    const std::vector<Case> cases = {
        {"no events", 64, {}, {"p64@0"}},
        {"zero frames", 0, {{0, T::Parameter, 1}}, {}},
        {"split at 10", 64, {{10, T::Parameter, 1}, {10, T::MIDI, 0}}, {"p10@0", "r1", "m", "p54@10"}},
        {"late events at once", 64, {{-5, T::Parameter, 1}, {-2, T::Parameter, 2}}, {"r1", "r2", "p64@0"}},
        {"system-exclusive ignored", 32, {{0, T::MIDISysEx, 1}}, {"p32@0"}},
        {"event past the cycle", 64, {{100, T::Parameter, 1}}, {"p64@0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AURenderEvent> events(c.events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            // The event is a union whose members share their head fields, so the parameter event
            // is cleared first; clearing it later would wipe the time and type.
            events[i].parameter = AUParameterEvent{};
            events[i].head.eventSampleTime = c.events[i].time;
            events[i].head.eventType = c.events[i].type;
            events[i].parameter.value = float(c.events[i].value);
            // The links point into the vector, which already has its final size, so the elements
            // do not move.
            events[i].head.next = i + 1 < events.size() ? &events[i + 1] : nullptr;
        }
        Recorder kernel;
        AudioTimeStamp ts;
        kernel.processWithEvents(&ts, c.frames, events.empty() ? nullptr : events.data());
        EXPECT_EQ(kernel.log, c.expected);
    }
}

} // namespace
