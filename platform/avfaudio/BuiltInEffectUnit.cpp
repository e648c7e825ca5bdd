/*
 * Runs a BuiltInEffectDSP as an audio unit. make builds the unit with its buses and parameter
 * store, allocateRenderResources sizes the buffers and prepares the processor, and internalRender
 * then pulls input, gathers the values and processes each cycle. setParameter clamps a value
 * before the base gets it, and rendering works on a stack copy in table order. A processor that
 * reads at its own pace goes through renderPulling, where PulledInput serves its requests.
 * Allocation has to come before rendering, and a cycle's frame count must stay within
 * maximumFramesToRender.
 */
#include "platform/avfaudio/BuiltInEffectUnit.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace platform {

// The three flags are read from dsp_, so dsp_ has to be declared before them in the class: members
// are initialised in declaration order, not in the order written here.
BuiltInEffectUnit::BuiltInEffectUnit(const AudioComponentDescription& description,
                                     AudioComponentInstantiationOptions options,
                                     std::vector<BuiltInParameter> parameters, std::unique_ptr<BuiltInEffectDSP> dsp)
    : AUAudioUnit(description, options), parameters_(std::move(parameters)), dsp_(std::move(dsp)),
      pullsItsInput_(dsp_->pullsItsInput()), tailReadsValues_(dsp_->tailReadsValues()),
      skipReadsValues_(dsp_->skipReadsValues()) {
    // Its tail reads the bypass, the values and what the processor was prepared with, each
    // changed through the base's calls; a skip moves clocks only.
    setCountsItsChanges(true);
}

std::expected<std::shared_ptr<AUAudioUnit>, Error> BuiltInEffectUnit::make(
    const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
    std::vector<BuiltInParameter> parameters, const MakeDSP& makeDSP) {
    // The render methods gather the values into arrays of kMaximumParameters, so a longer table is
    // turned down here.
    if (parameters.size() > kMaximumParameters || !makeDSP)
        return std::unexpected(Error::withStatus(AUStatus::failedInitialization));
    std::shared_ptr<BuiltInEffectUnit> unit(
        new BuiltInEffectUnit(description, options, std::move(parameters), makeDSP()));
    if (!unit->dsp_) return std::unexpected(Error::withStatus(AUStatus::failedInitialization));
    if (auto set = unit->initWithComponentDescription(); !set) return std::unexpected(set.error());
    return unit;
}

std::expected<void, Error> BuiltInEffectUnit::initWithComponentDescription() {
    const auto format = AVAudioFormat::standardFormat(44100, 2);
    auto in = AUAudioUnitBus::create(*format);
    auto out = AUAudioUnitBus::create(*format);
    if (!in) return std::unexpected(in.error());
    if (!out) return std::unexpected(out.error());
    inputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input, std::vector{*in});
    outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*out});
    std::vector<AUParameterValues::Parameter> values;
    values.reserve(parameters_.size());
    for (const auto& p : parameters_) values.push_back({p.id, p.initial});
    auto stored = std::make_unique<AUParameterValues>(values);
    values_ = stored.get();
    slots_.clear();
    // Keeps the store's index of each table row, so that values can be gathered in the table's
    // order, which is what the processor expects. Each id was put into the store just above, so
    // the lookup finds it.
    for (const auto& p : parameters_) slots_.push_back(*values_->indexOf(p.id));
    setParameterValues(std::move(stored));
    return {};
}

double BuiltInEffectUnit::sampleRate() const { return (*outputs_)[0]->format().sampleRate(); }

namespace {

const OSLog& effectLog() {
    static const OSLog log("org.velora.platform", "effect");
    return log;
}

// Takes the highest byte first, so 0x76617269 gives vari.
std::string fourCharacters(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

} // namespace

void BuiltInEffectUnit::setInputPacedByUnit(bool paced) {
    inputPaced_.store(paced, std::memory_order_relaxed);
    reportPaceRefusal();
}

// Checks the stored values against what the input can give and logs when the processor's pace has
// to be refused. On the render thread it returns at once, since logging may block.
void BuiltInEffectUnit::reportPaceRefusal() {
    if (platform::isRenderThread()) return;
    std::array<float, kMaximumParameters> values{};
    const std::size_t count = parameters_.size();
    for (std::size_t i = 0; i < count; ++i) values[i] = values_->value(slots_[i]);
    const bool refused = !inputPaced_.load(std::memory_order_relaxed) &&
                         dsp_->needsInputAtItsOwnPace(std::span<const float>(values.data(), count));
    // Logs only on entering the refused state. With an input that is not paced, going from rate 1
    // to 2 logs, 2 to 3 stays quiet, and a return to 1 clears the flag so that the next refusal
    // logs again.
    if (refused && !paceRefusalLogged_)
        os_log_with_type(effectLog(), OSLogType::error,
                         "The '%s' unit plays at rate 1: a rate of %g needs an input that renders on demand (a player, "
                         "or a mixer of players), and its input gives one cycle at a time",
                         fourCharacters(componentDescription().componentSubType).c_str(), double(values[0]));
    paceRefusalLogged_ = refused;
}

OSStatus BuiltInEffectUnit::setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                         AudioUnitParameterValue value, std::uint32_t bufferOffsetInFrames) {
    const auto row = std::find_if(parameters_.begin(), parameters_.end(),
                                  [id](const BuiltInParameter& p) { return p.id == id; });
    // The base answers for unknown ids and for other scopes and elements.
    if (row == parameters_.end() || scope != kAudioUnitScope_Global || element != 0)
        return AUAudioUnit::setParameter(id, scope, element, value, bufferOffsetInFrames);
    if (row->meter) return AUStatus::propertyNotWritable;
    // std::clamp lets NaN through, as its comparisons with NaN are false, so the value is dropped
    // here; the old one stays and the call still reports success.
    if (std::isnan(value)) return noErr;
    // The upper bound may depend on the rate: with a maximum of 0.45 of the rate, 30000 at 44100
    // Hz is passed on as 19845. At very low rates it can fall below the minimum, and std::clamp
    // needs its bounds in order, hence the std::max.
    const float clamped = std::clamp(value, row->minimum, std::max(row->minimum, row->upperBound(sampleRate())));
    const OSStatus status = AUAudioUnit::setParameter(id, scope, element, clamped, bufferOffsetInFrames);
    if (dsp_->pullsItsInput()) reportPaceRefusal();
    return status;
}

std::expected<void, Error> BuiltInEffectUnit::allocateRenderResources() {
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    inputChannels_ = (*inputs_)[0]->format().channelCount();
    outputChannels_ = (*outputs_)[0]->format().channelCount();
    // Room for the most input one cycle may ask for, plus 8 spare frames: 512 frames at a ratio of
    // 4 give 2056.
    inputCapacity_ = static_cast<std::uint32_t>(std::ceil(maximumFramesToRender() * dsp_->maximumInputRatio())) + 8;
    const std::size_t frames = maximumFramesToRender();
    inputBuffer_ = std::make_unique<float[]>(std::size_t{inputCapacity_} * std::max(inputChannels_, outputChannels_));
    outputBuffer_ = std::make_unique<float[]>(frames * outputChannels_);
    dsp_->prepare(static_cast<int>(outputChannels_), sampleRate(), maximumFramesToRender());
    dsp_->reset();
    return {};
}

void BuiltInEffectUnit::deallocateRenderResources() {
    AUAudioUnit::deallocateRenderResources();
    inputBuffer_.reset();
    outputBuffer_.reset();
}

// Channels lie frameCount apart in the unit's buffer, which fits as long as frameCount is at most
// the maximum it was allocated for. The pointer is written into the caller's list, so the caller
// finds the samples there, in memory the unit still owns.
void BuiltInEffectUnit::pointOutput(AudioBufferList& output, AUAudioFrameCount frameCount, float** out) noexcept {
    for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
        // An output without memory of its own renders into the unit's.
        if (output.mBuffers[c].mData == nullptr) {
            output.mBuffers[c].mData = outputBuffer_.get() + std::size_t{c} * frameCount;
            output.mBuffers[c].mDataByteSize = frameCount * static_cast<std::uint32_t>(sizeof(float));
        }
        out[c] = static_cast<float*>(output.mBuffers[c].mData);
    }
}

AUAudioFrameCount BuiltInEffectUnit::silentInputTailFrames() const noexcept {
    // A pulling processor reports an unbounded tail even when bypassed; any other bypassed unit
    // just copies its input and has no tail.
    if (pullsItsInput_) return kUnboundedTail;
    if (shouldBypassEffect()) return 0;
    if (!tailReadsValues_) return dsp_->silentInputTailFrames({});
    std::array<float, kMaximumParameters> values;
    return dsp_->silentInputTailFrames(currentValues(values));
}

void BuiltInEffectUnit::skipFrames(AUEventSampleTime, AUAudioFrameCount frames) noexcept {
    // A bypassed render does not run the processor, so its clocks stand still over skipped frames
    // too.
    if (shouldBypassEffect()) return;
    if (!skipReadsValues_) return dsp_->skipFrames({}, frames);
    std::array<float, kMaximumParameters> values;
    dsp_->skipFrames(currentValues(values), frames);
}

bool BuiltInEffectUnit::skipMovesNothing() const noexcept { return shouldBypassEffect() || dsp_->skipMovesNothing(); }

// The returned span points into the caller's array, so it is valid only as long as that array.
std::span<const float> BuiltInEffectUnit::currentValues(std::array<float, kMaximumParameters>& values) const noexcept {
    const std::size_t count = parameters_.size();
    for (std::size_t i = 0; i < count; ++i) values[i] = values_->value(slots_[i]);
    return std::span<const float>(values.data(), count);
}

OSStatus BuiltInEffectUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                           AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                           const AURenderEvent*, AURenderPullInputBlock pullInputBlock) noexcept {
    const std::uint32_t channels = outputData->mNumberBuffers;
    if (channels == 0 || channels > outputChannels_) return AUStatus::paramErr;
    if (!pullInputBlock) return AUStatus::noConnection;
    // A bypassed pulling processor takes the path below, which copies one input frame per output
    // frame.
    if (pullsItsInput_ && !shouldBypassEffect()) return renderPulling(timestamp, frameCount, outputData, pullInputBlock);

    AudioBufferList input;
    input.mNumberBuffers = inputChannels_;
    for (std::uint32_t c = 0; c < inputChannels_; ++c)
        input.mBuffers[c] = {1, frameCount * static_cast<std::uint32_t>(sizeof(float)),
                             inputBuffer_.get() + std::size_t{c} * frameCount};
    AudioUnitRenderActionFlags pullFlags = 0;
    // The channel pointers are read from the list after this call, so an upstream that put its own
    // buffers there is followed.
    if (const OSStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, &input); status != noErr)
        return status;

    std::array<const float*, AudioBufferList::kMaxBuffers> in{};
    std::array<float*, AudioBufferList::kMaxBuffers> out{};
    pointOutput(*outputData, frameCount, out.data());
    // A channel the input lacks reads the input's last channel.
    for (std::uint32_t c = 0; c < channels; ++c) in[c] = input.channel(std::min(c, inputChannels_ - 1));

    // The processor was prepared for outputChannels_ channels. With fewer in the list it would
    // meet null pointers, so such a cycle is copied like a bypassed one.
    if (shouldBypassEffect() || channels != outputChannels_) {
        for (std::uint32_t c = 0; c < channels; ++c)
            if (out[c] != in[c]) std::memmove(out[c], in[c], frameCount * sizeof(float));
        return noErr;
    }

    // A copy the processor may write to; only the meter slots go back to the store, so a change to
    // another slot ends with the cycle.
    std::array<float, kMaximumParameters> values{};
    const std::size_t count = parameters_.size();
    for (std::size_t i = 0; i < count; ++i) values[i] = values_->value(slots_[i]);
    dsp_->process(std::span<float>(values.data(), count), in.data(), out.data(), frameCount);
    for (std::size_t i = 0; i < count; ++i)
        if (parameters_[i].meter) values_->set(parameters_[i].id, values[i]);
    return noErr;
}

namespace {

// The unit's input buffers as a processor's pulled input.
class PulledInput final : public BuiltInEffectInput {
public:
    PulledInput(float* memory, std::uint32_t channels, std::uint32_t capacity, const AudioTimeStamp* timestamp,
                AURenderPullInputBlock& pull) noexcept
        : memory_(memory), channels_(channels), capacity_(capacity), timestamp_(timestamp), pull_(pull) {}

    // Channels lie capacity_ apart whatever the request, so the returned pointers are the same for
    // each pull, and each pull reuses the memory of the last. A request for 0 frames succeeds
    // without calling upstream.
    const float* const* pull(std::uint32_t frames) noexcept override {
        frames = std::min(frames, capacity_);
        AudioBufferList list;
        list.mNumberBuffers = channels_;
        for (std::uint32_t c = 0; c < channels_; ++c) {
            float* channel = memory_ + std::size_t{c} * capacity_;
            pointers_[c] = channel;
            list.mBuffers[c] = {1, frames * static_cast<std::uint32_t>(sizeof(float)), channel};
        }
        AudioUnitRenderActionFlags flags = 0;
        if (frames > 0 && pull_(&flags, timestamp_, frames, 0, &list) != noErr) return nullptr;
        return pointers_.data();
    }
    std::uint32_t capacity() const noexcept override { return capacity_; }

private:
    float* memory_;
    std::uint32_t channels_;
    std::uint32_t capacity_;
    const AudioTimeStamp* timestamp_;
    AURenderPullInputBlock& pull_;
    std::array<const float*, AudioBufferList::kMaxBuffers> pointers_{};
};

} // namespace

OSStatus BuiltInEffectUnit::renderPulling(const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                          AudioBufferList* outputData, AURenderPullInputBlock pullInputBlock) noexcept {
    const std::uint32_t channels = outputData->mNumberBuffers;
    std::array<float*, AudioBufferList::kMaxBuffers> out{};
    pointOutput(*outputData, frameCount, out.data());
    // The processor gets the input channels as they are, with no repeat of the last one for a
    // missing channel, so both counts have to agree.
    if (inputChannels_ != channels) return AUStatus::formatNotSupported;
    PulledInput input(inputBuffer_.get(), inputChannels_, inputCapacity_, timestamp, pullInputBlock);
    std::array<float, kMaximumParameters> values{};
    const std::size_t count = parameters_.size();
    for (std::size_t i = 0; i < count; ++i) values[i] = values_->value(slots_[i]);
    // Changes only this cycle's copy: the stored rate stays and is used again once
    // setInputPacedByUnit(true) has been called.
    if (!inputPaced_.load(std::memory_order_relaxed)) dsp_->keepTheCyclesPace(std::span<float>(values.data(), count));
    if (!dsp_->render(std::span<float>(values.data(), count), input, out.data(), frameCount))
        return AUStatus::noConnection;
    return noErr;
}

} // namespace platform
