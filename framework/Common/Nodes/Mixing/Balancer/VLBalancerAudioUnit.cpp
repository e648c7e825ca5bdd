/*
 * Renders one audio stream with its level steered by a second one, pulling both into memory the
 * unit owns and passing them to the kernel. Initialisation builds the busses from the global
 * settings, while allocation sizes the buffers from whatever formats the busses hold by then.
 * Channel counts and buffers are set in allocation and cleared in deallocation, and rendering
 * relies on them matching.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancerAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"

std::expected<void, Error> VLBalancerAudioUnit::initWithComponentDescription()
{
    const auto format = AVAudioFormat::standardFormat(VLSettings::sampleRate(), VLSettings::channelCount());
    if (!format) return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
    kernel_.init(static_cast<int>(format->channelCount()), format->sampleRate());
    setParameterTree(VLParameterFactory::treeWithChildren({}));
    auto signal = AUAudioUnitBus::create(*format);
    auto comparator = AUAudioUnitBus::create(*format);
    auto output = AUAudioUnitBus::create(*format);
    if (!signal) return std::unexpected(signal.error());
    if (!comparator) return std::unexpected(comparator.error());
    if (!output) return std::unexpected(output.error());
    (*signal)->setMaximumChannelCount(kMaximumInputChannels);
    (*comparator)->setMaximumChannelCount(kMaximumInputChannels);
    // The order in the vector fixes the bus numbers that allocation and rendering use: signal 0,
    // comparator 1.
    inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                           std::vector{*signal, *comparator});
    outputBusArray_ =
        std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*output});
    return {};
}

std::expected<void, Error> VLBalancerAudioUnit::allocateRenderResources()
{
    const AVAudioFormat& out = (*outputBusArray_)[0]->format();
    const AVAudioFormat& signal = (*inputBusArray_)[0]->format();
    const AVAudioFormat& comparator = (*inputBusArray_)[1]->format();
    // Checked before the base allocates, so a mismatch leaves nothing to undo. The comparator's
    // count may differ freely.
    if (out.channelCount() != signal.channelCount())
        return std::unexpected(Error::withStatus(kFailedInitialization));
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    signalChannels_ = signal.channelCount();
    comparatorChannels_ = comparator.channelCount();
    // Room for each channel at the largest render size: 2 channels of 4096 frames take 8192
    // floats.
    signalBuffer_ = std::make_unique<float[]>(std::size_t{signalChannels_} * maximumFramesToRender());
    comparatorBuffer_ = std::make_unique<float[]>(std::size_t{comparatorChannels_} * maximumFramesToRender());
    // The bus formats may have changed since initialisation, so the kernel is set up again, which
    // also restarts its follower.
    kernel_.init(static_cast<int>(out.channelCount()), out.sampleRate());
    return {};
}

void VLBalancerAudioUnit::deallocateRenderResources()
{
    AUAudioUnit::deallocateRenderResources();
    // A null signal buffer makes later renders return paramErr.
    signalBuffer_.reset();
    comparatorBuffer_.reset();
    signalChannels_ = comparatorChannels_ = 0;
}

OSStatus VLBalancerAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                             AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                             const AURenderEvent* events, AURenderPullInputBlock pullInputBlock) noexcept
{
    // The output may not have more buffers than the signal, because the adoption loop below
    // indexes the signal's buffers by output channel.
    if (!signalBuffer_ || outputData->mNumberBuffers > signalChannels_) return AUStatus::paramErr;
    if (!pullInputBlock) return AUStatus::noConnection;
    const std::uint32_t bytes = frameCount * static_cast<std::uint32_t>(sizeof(float));
    auto list = [&](float* memory, std::uint32_t channels) {
        AudioBufferList l;
        l.mNumberBuffers = channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            l.mBuffers[c].mDataByteSize = bytes;
            // Channels are packed by this cycle's frame count, not by the maximum: with 512
            // frames, channel 1 starts at float 512.
            l.mBuffers[c].mData = memory + std::size_t{c} * frameCount;
        }
        return l;
    };
    AudioBufferList signal = list(signalBuffer_.get(), signalChannels_);
    AudioBufferList comparator = list(comparatorBuffer_.get(), comparatorChannels_);
    AudioUnitRenderActionFlags flags = 0;
    if (const OSStatus s = pullInputBlock(&flags, timestamp, frameCount, 0, &signal); s != noErr) return s;
    // Cleared so that flags set by the signal's pull do not reach the comparator's.
    flags = 0;
    if (const OSStatus s = pullInputBlock(&flags, timestamp, frameCount, 1, &comparator); s != noErr) return s;
    // A null first buffer means the caller supplies no memory. The output then points at the
    // signal's own buffers and the kernel works in place.
    if (outputData->mBuffers[0].mData == nullptr)
        for (std::uint32_t c = 0; c < outputData->mNumberBuffers; ++c) outputData->mBuffers[c] = signal.mBuffers[c];
    // The two input lists live on this call's stack, so the kernel's pointers must be renewed in
    // every render before processing.
    kernel_.setBuffers(outputData, &signal, &comparator);
    kernel_.processWithEvents(timestamp, frameCount, events);
    return noErr;
}
