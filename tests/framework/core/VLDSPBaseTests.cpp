/*
 * Checks how the base kernel's event loop cuts a render cycle into process calls and event
 * handlers. RecordingKernel writes each call into a text log, link turns short case rows into the
 * linked list that the loop walks, and the table compares the whole log and the final time for
 * each case. A second test runs a kernel that overrides nothing but process, to pin down the
 * defaults of the base class.
 */
#include "framework/core/VLDSPBase.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call the render loop makes, in order.
class RecordingKernel final : public VLDSPBase {
public:
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        // The part after @ is what now holds while the frames render, which is the time of the
        // stretch's first frame. In a cycle starting at 0, process(412,100)@100 begins at frame
        // 100.
        log.push_back("process(" + std::to_string(frames) + "," + std::to_string(offset) + ")@" +
                      std::to_string(now));
    }
    void startRamp(AUParameterAddress address, float value, std::uint32_t duration) noexcept override {
        log.push_back("ramp(" + std::to_string(address) + "," + std::to_string(static_cast<int>(value)) + "," +
                      std::to_string(duration) + ")");
    }
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override {
        log.push_back("midi(" + std::to_string(event.data[0]) + ")");
    }
    std::vector<std::string> log;
};

// A short form of one render event. The value becomes the first MIDI byte or the parameter value,
// depending on the type.
struct EventCase {
    std::int64_t time;
    AURenderEventType type;
    int value;
};

// Builds a linked event list in `storage`.
const AURenderEvent* link(std::vector<AURenderEvent>& storage, const std::vector<EventCase>& cases) {
    // Sized once before any address is taken, since growing the vector later could move the events
    // and leave the next pointers dangling. The caller keeps the storage alive for as long as the
    // list is used.
    storage.resize(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        AURenderEvent& e = storage[i];
        if (cases[i].type == AURenderEventType::MIDI || cases[i].type == AURenderEventType::MIDISysEx) {
            e.MIDI = AUMIDIEvent{};
            e.MIDI.data[0] = static_cast<std::uint8_t>(cases[i].value);
            e.MIDI.length = 1;
        } else {
            e.parameter = AUParameterEvent{};
            // The address and the ramp length are the same for each parameter event, which is why
            // the expected log entries read ramp(7,x,16).
            e.parameter.parameterAddress = 7;
            e.parameter.value = static_cast<float>(cases[i].value);
            e.parameter.rampDurationSampleFrames = 16;
        }
        // The header is filled last. In AudioToolbox an AURenderEvent is a union whose members
        // begin with the same header fields, so assigning a whole member afterwards would wipe
        // them.
        e.head.eventType = cases[i].type;
        e.head.eventSampleTime = cases[i].time;
        e.head.next = i + 1 < cases.size() ? &storage[i + 1] : nullptr;
    }
    return cases.empty() ? nullptr : &storage[0];
}

TEST(VLDSPBase, RenderLoopCutsEachCycleAtItsEventTimes) {
    using T = AURenderEventType;
    struct Case {
        const char* name;
        std::int64_t cycleStart;
        std::uint32_t frames;
        std::vector<EventCase> events;
        std::vector<std::string> expected;
        // The loop leaves now at the last event time it reached and does not add the frames
        // rendered after it: an event at 100 in a 512-frame cycle leaves 100. With no events it
        // stays at the cycle start, and an event past the end leaves it at the cycle end.
        std::int64_t expectedNow;
    };
    // Two rows are easy to misread. With zero frames, even an event due at the cycle start is left
    // unhandled. In the last row the ignored events still cut the cycle at 4 and 8, because a cut
    // depends on an event's time and not on its type.
    const std::vector<Case> cases = {
        {"no events renders in one call", 1000, 512, {}, {"process(512,0)@1000"}, 1000},
        {"zero frames render nothing", 1000, 0, {{1000, T::Parameter, 1}}, {}, 1000},
        {"an event at frame 100 splits the cycle", 0, 512, {{100, T::Parameter, 1}},
         {"process(100,0)@0", "ramp(7,1,16)", "process(412,100)@100"}, 100},
        {"late and first-frame events come before any frame", 500, 64,
         {{400, T::Parameter, 1}, {500, T::ParameterRamp, 2}},
         {"ramp(7,1,16)", "ramp(7,2,16)", "process(64,0)@500"}, 500},
        {"events of one time are handled in list order", 0, 32,
         {{10, T::Parameter, 1}, {10, T::MIDI, 60}, {10, T::Parameter, 3}},
         {"process(10,0)@0", "ramp(7,1,16)", "midi(60)", "ramp(7,3,16)", "process(22,10)@10"}, 10},
        {"an event at the last frame's end is still handled", 0, 64, {{64, T::Parameter, 1}},
         {"process(64,0)@0", "ramp(7,1,16)"}, 64},
        {"an event past the cycle never renders past the frame count", 0, 64,
         {{30, T::Parameter, 1}, {200, T::Parameter, 2}},
         {"process(30,0)@0", "ramp(7,1,16)", "process(34,30)@30"}, 64},
        {"system-exclusive and unknown types are ignored", 0, 16,
         {{4, T::MIDISysEx, 1}, {8, static_cast<T>(42), 1}},
         {"process(4,0)@0", "process(4,4)@4", "process(8,8)@8"}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingKernel kernel;
        std::vector<AURenderEvent> storage;
        AudioTimeStamp ts;
        ts.mSampleTime = static_cast<double>(c.cycleStart);
        kernel.processWithEvents(&ts, c.frames, link(storage, c.events));
        EXPECT_EQ(kernel.log, c.expected);
        EXPECT_EQ(kernel.now, c.expectedNow);
    }
}

TEST(VLDSPBase, BaseStartRampIgnoresParameterEvents) {
    struct PassKernel final : VLDSPBase {
        void process(std::uint32_t, std::uint32_t) noexcept override {}
    } kernel;
    std::vector<AURenderEvent> storage;
    AudioTimeStamp ts;
    // PassKernel overrides neither startRamp nor getParameter, so the value 5 is stored nowhere
    // and address 7 still reads 0.
    kernel.processWithEvents(&ts, 32, link(storage, {{0, AURenderEventType::Parameter, 5}}));
    EXPECT_EQ(kernel.getParameter(7), 0.0f);
    // A new kernel already counts as playing and set up, with no call to start or to any
    // initializer.
    EXPECT_TRUE(kernel.isPlaying());
    EXPECT_TRUE(kernel.isSetUp());
    kernel.stop();
    EXPECT_FALSE(kernel.isPlaying());
}

} // namespace
