/*
 * Carries audio through a unit whose channels each have their own buffer. Initialisation makes the
 * buses, and allocation checks their formats, sizes the scratch memory and stores the processing
 * block. Each render call then pulls the input into scratch memory, finds memory for the output
 * and runs the stored block. A subclass changes the sound by overriding `processEventsBlock`, and
 * the virtual questions about input, clearing and in-place work decide which buffers exist.
 */
#include "framework/core/BufferedAudioUnit.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// The unqualified class name of a unit, for log lines.
std::string className(const BufferedAudioUnit& unit) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(unit).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(unit).name();
    // The demangled text is allocated with malloc and belongs to the caller; it has been copied by
    // now, and freeing null does nothing. If demangling fails, the raw type name is logged.
    std::free(demangled);
    return name;
}

} // namespace

BufferedAudioUnit::~BufferedAudioUnit() = default;

std::expected<void, Error> BufferedAudioUnit::initWithComponentDescription() {
    const AVAudioFormat format = VLSettings::audioFormat();
    // Without an input bus the array stays null, which the format check in
    // `allocateRenderResources` allows for.
    if (shouldAllocateInputBus()) {
        auto bus = AUAudioUnitBus::create(format);
        if (!bus) return std::unexpected(bus.error());
        inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                               std::vector{*bus});
    }
    auto bus = AUAudioUnitBus::create(format);
    if (!bus) return std::unexpected(bus.error());
    outputBusArray_ =
        std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*bus});
    // The answer is stored once, so the render thread reads a plain flag; a subclass that changes
    // its answer later has no effect.
    shouldClearOutputBuffer_ = shouldClearOutputBuffer();
    return {};
}

std::expected<void, Error> BufferedAudioUnit::allocateRenderResources() {
    if (renderResourcesAllocated()) return std::unexpected(Error::withStatus(AUStatus::initialized));
    const AVAudioFormat outputFormat = (*outputBusArray_)[0]->format();
    if (inputBusArray_ && (*inputBusArray_)[0]->format() != outputFormat) {
        VLLog(className(*this) + " input format must match output format");
        return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
    }
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    // Room for every channel at the largest cycle: 2 channels of 512 frames take 1024 floats.
    const std::size_t samples = std::size_t{outputFormat.channelCount()} * maximumFramesToRender();
    if (shouldAllocateInputBus()) inputBuffer_ = std::make_unique<float[]>(samples);
    // A unit that works in place and has an input needs no second buffer: `internalRender` lends
    // the input memory to the output instead.
    if (!canProcessInPlace() || !shouldAllocateInputBus()) outputBuffer_ = std::make_unique<float[]>(samples);
    allocatedChannels_ = outputFormat.channelCount();
    // This calls the subclass's override, which therefore runs before the rest of a subclass's own
    // allocation.
    processEventsBlock_ = processEventsBlock(outputFormat);
    return {};
}

void BufferedAudioUnit::deallocateRenderResources() {
    inputBuffer_.reset();
    outputBuffer_.reset();
    // With 0 channels, a render call that brings any output buffer is refused before it touches
    // the freed memory.
    allocatedChannels_ = 0;
    AUAudioUnit::deallocateRenderResources();
}

VLProcessEventsBlock BufferedAudioUnit::processEventsBlock(const AVAudioFormat&) {
    return [](AudioBufferList* in, AudioBufferList* out, const AudioTimeStamp*, AUAudioFrameCount,
              const AURenderEvent*) {
        for (std::uint32_t i = 0; i < out->mNumberBuffers; ++i) {
            AudioBuffer& o = out->mBuffers[i];
            if (o.mData == nullptr) continue;
            if (in != nullptr && i < in->mNumberBuffers && in->mBuffers[i].mData != nullptr) {
                // The shorter of the two sizes limits the copy, so neither buffer is overrun. When
                // both point to the same memory, as in place, the samples are already there and
                // nothing is copied.
                const std::uint32_t bytes = std::min(o.mDataByteSize, in->mBuffers[i].mDataByteSize);
                if (o.mData != in->mBuffers[i].mData) std::memmove(o.mData, in->mBuffers[i].mData, bytes);
            } else {
                std::memset(o.mData, 0, o.mDataByteSize);
            }
        }
    };
}

OSStatus BufferedAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                           AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                           const AURenderEvent* events,
                                           AURenderPullInputBlock pullInputBlock) noexcept {
    const std::uint32_t n = outputData->mNumberBuffers;
    // More buffers than the memory was sized for is refused, in every build.
    if (n > kMaxChannelCount || n > allocatedChannels_) return AUStatus::paramErr;
    const std::uint32_t bytes = frameCount * static_cast<std::uint32_t>(sizeof(float));

    AudioBufferList inputList;
    AudioBufferList* input = nullptr;
    if (inputBuffer_) {
        inputList.mNumberBuffers = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            inputList.mBuffers[i].mNumberChannels = 1;
            inputList.mBuffers[i].mDataByteSize = bytes;
            // Channels lie back to back at the current frame count, not at the maximum: with 256
            // frames the second channel starts at float 256. This stays within the buffer as long
            // as `frameCount` is at most `maximumFramesToRender`.
            inputList.mBuffers[i].mData = inputBuffer_.get() + std::size_t{i} * frameCount;
        }
        if (!pullInputBlock) return AUStatus::noConnection;
        AudioUnitRenderActionFlags pullFlags = 0;
        const OSStatus status = pullInputBlock(&pullFlags, timestamp, frameCount, 0, &inputList);
        // A failed pull returns before the output list has been changed.
        if (status != noErr) return status;
        input = &inputList;
    }

    // The first buffer speaks for all: if it has no memory, every buffer is pointed at scratch
    // memory, laid out like the input. Where that is the input buffer, the processing block gets
    // the same pointers for input and output.
    if (outputData->mBuffers[0].mData == nullptr) {
        float* memory = outputBuffer_ ? outputBuffer_.get() : inputBuffer_.get();
        for (std::uint32_t i = 0; i < n; ++i) {
            outputData->mBuffers[i].mData = memory + std::size_t{i} * frameCount;
            outputData->mBuffers[i].mDataByteSize = bytes;
        }
    }
    if (shouldClearOutputBuffer_)
        for (std::uint32_t i = 0; i < n; ++i)
            if (outputData->mBuffers[i].mData) std::memset(outputData->mBuffers[i].mData, 0, bytes);

    processEventsBlock_(input, outputData, timestamp, frameCount, events);
    return noErr;
}
