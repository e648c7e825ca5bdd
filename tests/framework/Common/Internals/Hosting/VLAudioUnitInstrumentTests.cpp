/*
 * Verifies that an instrument node turns its calls into the right MIDI bytes, and that an
 * installed instrument sounds at the right pitch. A recording unit takes the place of a
 * synthesiser: the node's calls queue events, a render cycle delivers them, and the recorder
 * returns them for comparison. Nothing is seen until a cycle is rendered, so tests act first and
 * then call received. The last test goes the whole way through a rendered WAV file and measures
 * its frequency.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitInstrument.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "support/LV2Subjects.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// An instrument unit that keeps the MIDI events of each cycle it renders.
class MIDIRecordingUnit : public AUAudioUnit {
public:
    // Builds the unit, gives it a stereo output bus, allocates its render resources and only then
    // wraps it, so the node comes back ready to render. It uses new because the private
    // constructor is out of reach of make_shared.
    static std::shared_ptr<AVAudioUnitMIDIInstrument> node() {
        AudioComponentDescription d{platform::fourCharCode("aumu"), platform::fourCharCode("mrec"),
                                    platform::fourCharCode("Test"), 0, 0};
        std::shared_ptr<MIDIRecordingUnit> unit(new MIDIRecordingUnit(d));
        auto out = AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 2));
        unit->outputs_ = std::make_shared<AUAudioUnitBusArray>(unit->allocationFlag(), AUAudioUnitBusType::output,
                                                               std::vector{*out});
        EXPECT_TRUE(unit->allocateRenderResources());
        return std::make_shared<AVAudioUnitMIDIInstrument>(unit);
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }
    std::string audioUnitName() const override { return "Recorder"; }

    // Renders one cycle and returns the messages it received.
    static std::vector<std::array<std::uint8_t, 3>> received(const std::shared_ptr<AVAudioUnitMIDIInstrument>& node) {
        // The cast is unchecked, so only nodes made by node() may be passed in.
        auto& unit = static_cast<MIDIRecordingUnit&>(*node->auAudioUnit());
        // Emptying the list first limits the result to events delivered in this cycle.
        unit.events_.clear();
        std::array<float, 64> left{}, right{};
        AudioBufferList list;
        list.mNumberBuffers = 2;
        // Each channel has its own buffer of one channel with 64 floats, which is 256 bytes.
        list.mBuffers[0] = {1, sizeof(left), left.data()};
        list.mBuffers[1] = {1, sizeof(right), right.data()};
        AudioTimeStamp stamp{};
        stamp.mSampleTime = static_cast<double>(unit.time_);
        // The sample time moves on by the cycle's length, so successive renders look like one
        // continuous stream: 0, 64, 128.
        unit.time_ += 64;
        unit.render(nullptr, &stamp, 64, 0, &list, {});
        return unit.events_;
    }

protected:
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount, std::int64_t,
                            AudioBufferList*, const AURenderEvent* events, AURenderPullInputBlock) noexcept override {
        // Events arrive as a linked list, and those that aren't MIDI are skipped. Three bytes are
        // copied whatever the message length, so the third means nothing for a two-byte message.
        // The output buffers are left alone.
        for (const AURenderEvent* e = events; e; e = e->head.next)
            if (e->head.eventType == AURenderEventType::MIDI)
                events_.push_back({e->MIDI.data[0], e->MIDI.data[1], e->MIDI.data[2]});
        return noErr;
    }

private:
    explicit MIDIRecordingUnit(const AudioComponentDescription& d) : AUAudioUnit(d, 0) {}
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::vector<std::array<std::uint8_t, 3>> events_;
    std::int64_t time_ = 0;
};

using Messages = std::vector<std::array<std::uint8_t, 3>>;

class VLAudioUnitInstrumentTest : public testkit::NodeGraph {};

TEST_F(VLAudioUnitInstrumentTest, NotesAndMessagesReachTheUnitUnchanged) {
    auto unit = MIDIRecordingUnit::node();
    auto node = VLAudioUnitInstrument::create(unit);
    EXPECT_EQ(node->name(), "Recorder");
    EXPECT_EQ(node->avAudioUnit(), unit);
    // Creating the node is enough to attach its unit to the engine, with no connection made yet.
    EXPECT_EQ(unit->engine(), engine);

    struct Case {
        const char* name;
        std::function<void()> call;
        Messages expected;
    };
    // The order matters, because the node remembers started notes. The first case starts note 60
    // on channel 3, so the stop after it, which names no channel, goes out as 0x83. Note 61 was
    // never started and falls back to channel 0. The low four bits of the first byte are the
    // channel. The pitch value 16383 splits into two 7-bit halves, 127 * 128 + 127, so both data
    // bytes are 0x7F.
    const Case cases[] = {
        {"play ignores the adjustment", [&] { node->play(60, 100, 3, 0.75); }, {{0x93, 60, 100}}},
        {"stop stops the note on the channel it started on", [&] { node->stop(60); }, {{0x83, 60, 0}}},
        {"a note never started stops on channel 0", [&] { node->stop(61); }, {{0x80, 61, 0}}},
        {"a note on with velocity 0 is a stop only", [&] { node->receivedMIDINoteOn(62, 0, 2, 99); }, {{0x82, 62, 0}}},
        {"controller", [&] { node->receivedMIDIController(7, 90, 1, std::nullopt, 5); }, {{0xB1, 7, 90}}},
        {"key pressure", [&] { node->receivedMIDIAftertouch(64, 30, 4, std::nullopt, 5); }, {{0xA4, 64, 30}}},
        {"channel pressure", [&] { node->receivedMIDIAftertouch(33, 5, std::nullopt, 5); }, {{0xD5, 33, 0}}},
        {"pitch wheel unscaled", [&] { node->receivedMIDIPitchWheel(16383, 3, std::nullopt, 5); }, {{0xE3, 0x7F, 0x7F}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        auto got = MIDIRecordingUnit::received(unit);
        if (c.expected[0][0] == 0xD5) got[0][2] = 0; // a two-byte message
        EXPECT_EQ(got, c.expected);
    }

    // A note started on two channels stops on both.
    node->play(70, 90, std::uint8_t{0}, 0.0);
    node->play(70, 90, std::uint8_t{9}, 0.0);
    // Drains the two note-on messages, so that the next cycle holds only what stop sends.
    MIDIRecordingUnit::received(unit);
    node->stop(70);
    EXPECT_EQ(MIDIRecordingUnit::received(unit), (Messages{{0x80, 70, 0}, {0x89, 70, 0}}));
}

TEST_F(VLAudioUnitInstrumentTest, WithoutAnInstrumentACallLogsAndSendsNothing) {
    auto unit = MIDIRecordingUnit::node();
    auto node = VLAudioUnitInstrument::create(unit);
    // The recorder itself stays alive in unit, so it can still be rendered to show that nothing
    // arrived.
    node->setMidiInstrument(nullptr);
    platform::CapturedLog log;
    node->receivedMIDIController(1, 2, 0, std::nullopt, 0);
    node->play(60, 100, std::uint8_t{0}, 0.0);
    EXPECT_TRUE(logged(log, "no midiInstrument exists"));
    EXPECT_TRUE(MIDIRecordingUnit::received(unit).empty());
}

// The strongest period of a stretch of signal, by autocorrelation over 40 to 1000 samples.
double measuredFrequency(const float* samples, std::size_t count, double sampleRate) {
    std::size_t bestLag = 0;
    double best = 0;
    std::vector<double> scores(1001, 0.0);
    // At 44100 Hz these lags cover about 1102 Hz down to 44 Hz. A tone of 220 Hz repeats every
    // 200.45 samples, so lag 200 scores high and gives 220.5 Hz.
    for (std::size_t lag = 40; lag <= 1000; ++lag) {
        double sum = 0;
        // A larger lag sums fewer products, which slightly favours short periods over their
        // multiples.
        for (std::size_t i = 0; i + lag < count; ++i) sum += samples[i] * samples[i + lag];
        scores[lag] = sum;
        if (sum > best) best = sum, bestLag = lag;
    }
    // The first lag near the best is the fundamental's period, not a multiple of it.
    for (std::size_t lag = 40; lag <= bestLag; ++lag)
        if (scores[lag] > 0.9 * best && scores[lag] >= scores[lag - 1] && scores[lag] >= scores[lag + 1]) {
            // Lags such as 400 or 600 also line up with a 200-sample period and may score almost
            // as well, so the first local peak above 90 percent of the best wins.
            bestLag = lag;
            break;
        }
    return sampleRate / static_cast<double>(bestLag);
}

TEST_F(VLAudioUnitInstrumentTest, TheInstalledElectricPianoPlaysANoteAtItsPitchIntoAWAVFile) {
    auto piano = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(testkit::instantiateInstalled(testkit::kLV2EPianoURI));
    ASSERT_TRUE(piano);
    auto node = VLAudioUnitInstrument::create(piano);
    EXPECT_EQ(node->name(), "MDA ePiano");
    play(node->avAudioUnitOrNode());
    node->play(57, 110, std::uint8_t{0}, 0.0); // A3, 220 Hz

    // The process id keeps test processes running at the same time from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("epiano-" + std::to_string(::getpid()) + ".wav");
    {
        // The writer lives only inside this block, so it is destroyed and its file finished before
        // the file is opened for reading.
        auto file = AVAudioFile::forWriting(path, {{AVSampleRateKey, 44100.0}, {AVNumberOfChannelsKey, 2}});
        ASSERT_TRUE(file) << file.error().description();
        // Eleven blocks of 4096 make 45056 frames, a little more than the 44100 the read buffer
        // can hold.
        for (int i = 0; i < 11; ++i) ASSERT_TRUE((*file)->writeFromBuffer(*render(4096)));
    }
    auto file = AVAudioFile::forReading(path);
    ASSERT_TRUE(file);
    auto buffer = AVAudioPCMBuffer::create((*file)->processingFormat(), 44100);
    ASSERT_TRUE((*file)->readIntoBuffer(*buffer));
    std::filesystem::remove(path);
    // The measurement needs 4410 + 8192 = 12602 frames, so this minimum keeps it inside the data
    // that was read.
    ASSERT_GE(buffer->frameLength(), 20000u);
    const float* left = buffer->floatChannelData()[0] + 4410; // past the attack
    // One percent is 2.2 Hz. Whole-sample lags near this pitch are about 1.1 Hz apart, so the
    // margin absorbs that rounding.
    EXPECT_NEAR(measuredFrequency(left, 8192, 44100), 220.0, 220.0 * 0.01);
}

} // namespace
