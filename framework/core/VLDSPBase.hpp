#pragma once

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <atomic>
#include <cstdint>

// The base of every second-generation kernel: the shape a unit drives without
// knowing the concrete kernel, the state every kernel shares, and the render
// loop that cuts each cycle at the sample times of its render events.
//
// Per cycle the unit calls `setBuffers` and then `processWithEvents`, which calls
// `process(frameCount, bufferOffset)` for each stretch between events and
// `handleOneEvent` at each event. Buffers are non-interleaved 32-bit floats, one
// per channel. `now` is the sample time of the stretch's first frame. Kernels step
// their ramps at buffer offsets that are multiples of 8 and hand the ramps the
// sample time of that frame (`now` plus its distance into the stretch).
//
// A new kernel comes from its plain factory `create<Name>DSP(channelCount,
// sampleRate)`; the unit that called the factory owns it.
class VLDSPBase {
public:
    VLDSPBase() = default;
    VLDSPBase(const VLDSPBase&) = delete;
    VLDSPBase& operator=(const VLDSPBase&) = delete;
    virtual ~VLDSPBase() = default;

    // Renders `frameCount` frames starting at frame `bufferOffset` of the cycle's buffers. Render thread.
    virtual void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept = 0;

    // Sets a parameter by address; `immediate` skips the ramp (only while not rendering). Any thread.
    virtual void setParameter(AUParameterAddress address, float value, bool immediate) noexcept;
    // A parameter's value (the target of a ramped one). Any thread.
    virtual float getParameter(AUParameterAddress address) noexcept;

    // Clears the rendering state; the unit calls it after `init`. Control thread, not rendering.
    virtual void reset() noexcept {}
    // Generator and table commands; the defaults do nothing. Control thread.
    virtual void clear() noexcept {}
    virtual void initializeConstant(float value) noexcept;
    virtual void setupWaveform(std::uint32_t size) noexcept;
    virtual void setWaveformValue(std::uint32_t index, float value) noexcept;
    virtual void setupIndividualWaveform(std::uint32_t waveform, std::uint32_t size) noexcept;
    virtual void setIndividualWaveformValue(std::uint32_t waveform, std::uint32_t index, float value) noexcept;
    virtual void trigger() noexcept {}
    virtual void triggerFrequencyAmplitude(float frequency, float amplitude) noexcept;
    virtual void triggerTypeAmplitude(float type, float amplitude) noexcept;
    virtual void setUpTable(float* samples, std::uint32_t count) noexcept;
    virtual void setPartitionLength(std::int32_t length) noexcept;
    virtual void initConvolutionEngine() noexcept {}
    virtual bool isLooping() noexcept { return false; }
    virtual void toggleLooping() noexcept {}
    virtual void setTarget(AudioUnit target) noexcept;
    virtual void addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, double beat) noexcept;
    virtual double spareQuery() noexcept { return 0.0; }

    // Stores the cycle's buffer lists (the input may be null). Render thread.
    virtual void setBuffers(AudioBufferList* inBuffers, AudioBufferList* outBuffers) noexcept;
    // Stores the output list only. Render thread.
    virtual void setOutputBuffer(AudioBufferList* outBuffers) noexcept;

    // Sets channel count and sample rate; runs at every allocation. Control thread, not rendering.
    virtual void init(int channelCount, double sampleRate) noexcept;
    // Releases what `init` prepared. Control thread, not rendering.
    virtual void deinit() noexcept {}

    // Start and stop; a stopped kernel passes its input through. Any thread.
    virtual void start() noexcept { isStarted.store(true, std::memory_order_relaxed); }
    virtual void stop() noexcept { isStarted.store(false, std::memory_order_relaxed); }
    virtual bool isPlaying() noexcept { return isStarted.load(std::memory_order_relaxed); }
    virtual bool isSetUp() noexcept { return isInitialized; }

    // A parameter or parameter-ramp event; the default ignores it. Render thread.
    virtual void startRamp(AUParameterAddress address, float value, std::uint32_t durationInFrames) noexcept;
    // A MIDI event; the default ignores it. Render thread.
    virtual void handleMIDIEvent(const AUMIDIEvent& midiEvent) noexcept;

    // How the kernel behaves with silent input, for an engine that leaves out what cannot be
    // heard (see "Silence" in AVAudioNode.hpp): the frames of quiet output after which its
    // tail has rung out (0: none; the default, `kUnboundedTail`, has it rendered every cycle),
    // whether it may sound now without input, and the move of its clocks and ramps over
    // frames left out. Render thread.
    static constexpr std::uint32_t kUnboundedTail = ~std::uint32_t{0};
    virtual std::uint32_t silentInputTailFrames() const noexcept { return kUnboundedTail; }
    virtual bool soundsWithoutInput() const noexcept { return true; }
    virtual void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept {
        (void)sampleTime;
        (void)frames;
    }
    // Whether skipping the kernel changes nothing: rendering it from silent input now gives
    // silence and moves none of its state (no ramp gliding, no clock), and it stays so until
    // its unit is told otherwise (a parameter, a start or stop). The default says it may not.
    // Render thread.
    virtual bool rests() const noexcept { return false; }
    // Whether `skipFrames` moves nothing now, and goes on moving nothing until its unit is told
    // otherwise (see AUAudioUnit::skipMovesNothing). The default says it may move. Render thread.
    virtual bool skipMovesNothing() const noexcept { return false; }

    // Renders one cycle, cut at the events' sample times (see the class comment). Render thread.
    void processWithEvents(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                           const AURenderEvent* events) noexcept;

    // Hands one event to `startRamp` or `handleMIDIEvent` by its type. Render thread.
    void handleOneEvent(const AURenderEvent* event) noexcept;

    int channelCount = 0;
    double sampleRate = 0.0;
    AudioBufferList* inBufferListPtr = nullptr;
    AudioBufferList* outBufferListPtr = nullptr;
    bool isInitialized = true;
    std::atomic<bool> isStarted{true};
    std::int64_t now = 0;
};
