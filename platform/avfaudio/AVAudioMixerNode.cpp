/*
 * Sums the input buses into the output with a volume and pan gain per channel. Both render and
 * renderOnDemand end in mix, which takes each bus either from a source served on demand, through
 * pullBus and its resampler, or from the samples already rendered this cycle. The first bus that
 * sounds overwrites the output and later ones add to it, so the output needs no clearing
 * beforehand. allocateRenderResources must size the per-bus buffers before demand sources are
 * pulled.
 */
#include "platform/avfaudio/AVAudioMixerNode.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/Resampler.hpp"
#include "platform/foundation/VectorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <numbers>

AVAudioMixerNode::AVAudioMixerNode() = default;

AVAudioMixerNode::~AVAudioMixerNode() = default;

bool AVAudioMixerNode::allocateRenderResources(const RenderSetup& setup) {
    maximumFrames_ = setup.maximumFramesToRender;
    buses_.clear();
    buses_.resize(setup.inputFormats.size());
    for (std::size_t b = 0; b < setup.inputFormats.size(); ++b) {
        const auto& format = setup.inputFormats[b];
        // An absent format leaves the bus with 0 channels, and mix then never calls pullBus for
        // it.
        if (!format) continue;
        Bus& bus = buses_[b];
        bus.channels = std::clamp<std::uint32_t>(format->channelCount(), 1, AudioBufferList::kMaxBuffers);
        // Holds one full cycle per channel at a fixed stride: with 2 channels and 512 frames, 1024
        // floats, channel 1 from index 512.
        bus.converted.assign(std::size_t{bus.channels} * maximumFrames_, 0.0f);
        const double rate = format->sampleRate();
        if (rate > 0 && setup.sampleRate > 0 && rate != setup.sampleRate) {
            bus.resampler = platform::Resampler::create(bus.channels, rate, setup.sampleRate, maximumFrames_);
            if (!bus.resampler) return false;
            bus.pulledRoom = bus.resampler->maximumInputFrames();
            bus.pulled.assign(std::size_t{bus.channels} * bus.pulledRoom, 0.0f);
        }
    }
    return true;
}

void AVAudioMixerNode::deallocateRenderResources() { buses_.clear(); }

// Drops input frames pulled but not yet converted along with the resampler's state; the buffers
// stay allocated.
void AVAudioMixerNode::reset() {
    for (Bus& bus : buses_) {
        bus.held = 0;
        if (bus.resampler) bus.resampler->reset();
    }
}

void AVAudioMixerNode::setOutputVolume(float volume) noexcept {
    // The negated test also catches NaN, for which volume > 0 is false, so the stored value is
    // never NaN or negative.
    if (!(volume > 0.0f)) volume = 0.0f;
    outputVolume_.store(volume, std::memory_order_relaxed);
}

void AVAudioMixerNode::setPan(float pan) noexcept {
    // std::clamp would hand NaN back, since both of its comparisons are false for it.
    if (std::isnan(pan)) pan = 0.0f;
    pan_.store(std::clamp(pan, -1.0f, 1.0f), std::memory_order_relaxed);
}

AVAudioNodeBus AVAudioMixerNode::nextAvailableInputBus() const {
    auto e = engine();
    if (!e) return 0;
    // The search is not bounded by inputCount_: with buses 0 to 2 connected it returns 3, even
    // when the mixer has only three buses so far.
    for (AVAudioNodeBus bus = 0;; ++bus) {
        if (!e->inputConnectionPoint(std::const_pointer_cast<AVAudioNode>(shared_from_this()), bus))
            return bus;
    }
}

namespace {

// out = in * gain, or out += in * gain; at unity gain the product is the input itself.
inline void mixChannel(float* out, const float* in, float gain, std::uint32_t frames, bool first) noexcept {
    if (first && gain == 1.0f) {
        if (out != in) std::memmove(out, in, frames * sizeof(float));
    } else if (first) {
        vDSP_vsmul(in, 1, &gain, out, 1, frames);
    } else {
        vDSP_vsma(in, 1, &gain, out, 1, out, 1, frames);
    }
}

inline void mixAveraged(float* __restrict out, const float* __restrict a, const float* __restrict b,
                        float gain, std::uint32_t frames, bool first) noexcept {
    // Halving keeps the sum of two full-scale channels in range: 1.0 and 1.0 at gain 1 give 1.0,
    // not 2.0.
    const float g = 0.5f * gain;
    if (first) {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] = (a[i] + b[i]) * g;
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) out[i] += (a[i] + b[i]) * g;
    }
}

// Zeros in the first `frames` samples of each channel that has samples.
inline void clearChannels(float* const* channels, std::uint32_t count, std::uint32_t frames) noexcept {
    for (std::uint32_t c = 0; c < count; ++c)
        if (channels[c]) std::memset(channels[c], 0, frames * sizeof(float));
}

} // namespace

void AVAudioMixerNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    mix(cycle, cycle.frameCount, 0, output);
    renderedSilence_ = mixedSilence_;
}

void AVAudioMixerNode::renderOnDemand(const RenderCycle& cycle, AVAudioFrameCount frames,
                                      AudioBufferList& output) noexcept {
    // In stretches no longer than the buffers hold.
    const AVAudioFrameCount step = std::max<AVAudioFrameCount>(1, maximumFrames_);
    // Each stretch is mixed at its own offset: 1200 frames with room for 512 run as 512, 512 and
    // 176.
    for (AVAudioFrameCount done = 0; done < frames;) {
        const AVAudioFrameCount n = std::min(step, frames - done);
        mix(cycle, n, done, output);
        done += n;
    }
}

// Leaves `frames` frames ready to mix in the bus's converted buffer and points `list` at them. The
// caller must keep `frames` within maximumFrames_, the stride between channels, or one channel
// would run into the next.
bool AVAudioMixerNode::pullBus(const RenderCycle& cycle, AVAudioNodeBus b, AVAudioFrameCount frames,
                               AudioBufferList& list) noexcept {
    Bus& bus = buses_[b];
    list.mNumberBuffers = bus.channels;
    float* out[AudioBufferList::kMaxBuffers];
    for (std::uint32_t c = 0; c < bus.channels; ++c) {
        out[c] = bus.converted.data() + std::size_t{c} * maximumFrames_;
        // Setting the data pointers makes pullOnDemand render into this storage instead of
        // pointing the list at the source's scratch buffers.
        list.mBuffers[c] = {1, frames * static_cast<std::uint32_t>(sizeof(float)), out[c]};
    }
    if (!bus.resampler) return cycle.pullOnDemand(b, frames, list);

    // Pull what the converter needs for the frames still to make, keep what it leaves.
    platform::Resampler& resampler = *bus.resampler;
    std::size_t made = 0;
    // One pass may make fewer frames than asked, so the rest is asked for again; the limit of 8
    // passes bounds the work in a cycle.
    for (int pass = 0; pass < 8 && made < frames; ++pass) {
        // Capped to the room per channel. With 600 needed and 20 held, only 580 frames are pulled,
        // written behind the 20.
        const std::size_t need = std::min(resampler.inputFramesFor(frames - made), bus.pulledRoom);
        if (bus.held < need) {
            AudioBufferList into;
            into.mNumberBuffers = bus.channels;
            for (std::uint32_t c = 0; c < bus.channels; ++c)
                into.mBuffers[c] = {1, static_cast<std::uint32_t>((need - bus.held) * sizeof(float)),
                                    bus.pulled.data() + c * bus.pulledRoom + bus.held};
            cycle.pullOnDemand(b, static_cast<AVAudioFrameCount>(need - bus.held), into);
            bus.held = need;
        }
        const float* in[AudioBufferList::kMaxBuffers];
        float* at[AudioBufferList::kMaxBuffers];
        for (std::uint32_t c = 0; c < bus.channels; ++c) {
            in[c] = bus.pulled.data() + c * bus.pulledRoom;
            at[c] = out[c] + made;
        }
        const auto progress = resampler.process(std::span<const float* const>(in, bus.channels), bus.held,
                                                std::span<float* const>(at, bus.channels), frames - made);
        if (progress.inputFrames > 0) {
            for (std::uint32_t c = 0; c < bus.channels; ++c) {
                float* data = bus.pulled.data() + c * bus.pulledRoom;
                // Unused input moves to the front, where the next pass or cycle continues; the
                // ranges can overlap, hence memmove.
                std::memmove(data, data + progress.inputFrames, (bus.held - progress.inputFrames) * sizeof(float));
            }
            bus.held -= progress.inputFrames;
        }
        made += progress.outputFrames;
        if (progress.inputFrames == 0 && progress.outputFrames == 0) break;
    }
    for (std::uint32_t c = 0; c < bus.channels; ++c) std::fill(out[c] + made, out[c] + frames, 0.0f);
    return true;
}

void AVAudioMixerNode::mix(const RenderCycle& cycle, AVAudioFrameCount frames, AVAudioFrameCount offset,
                           const AudioBufferList& target) noexcept {
    const std::uint32_t outChannels = target.mNumberBuffers;
    mixedSilence_ = true;
    if (frames == 0 || outChannels == 0) return;
    // The channels' samples from `offset` on; only the pointers are taken, the lists stay as they are.
    float* output[AudioBufferList::kMaxBuffers];
    for (std::uint32_t c = 0; c < outChannels; ++c) output[c] = target.channel(c) + offset;

    // Per-output-channel gains: volume, then the pan law on a stereo output.
    const float volume = outputVolume();
    if (volume == 0.0f) {
        // Switched off: nothing to sum, unless a source served on demand must still be pulled
        // to keep its pace.
        bool pulled = false;
        for (std::uint32_t bus = 0; bus < cycle.inputCount() && !pulled; ++bus) pulled = cycle.hasDemandSource(bus);
        if (!pulled) {
            clearChannels(output, outChannels, frames);
            return;
        }
    }
    float gains[AudioBufferList::kMaxBuffers];
    for (std::uint32_t c = 0; c < outChannels; ++c) gains[c] = volume;
    if (outChannels == 2) {
        const float p = pan();
        if (p != 0.0f) {
            // At pan 0.5 the far side gets cos(pi / 4), about 0.707 of the volume, and the near
            // side keeps the plain volume.
            const float far = std::cos(std::fabs(p) * std::numbers::pi_v<float> * 0.5f);
            if (p > 0.0f) gains[0] *= far;
            else gains[1] *= far;
        }
    }

    bool first = true;
    const std::uint32_t inputs = cycle.inputCount();
    for (std::uint32_t bus = 0; bus < inputs; ++bus) {
        const float* in[AudioBufferList::kMaxBuffers];
        std::uint32_t inChannels = 0;
        if (cycle.hasDemandSource(bus) && bus < buses_.size() && buses_[bus].channels > 0 && frames <= maximumFrames_) {
            AudioBufferList pulled;
            if (!pullBus(cycle, bus, frames, pulled)) continue;
            inChannels = pulled.mNumberBuffers;
            for (std::uint32_t c = 0; c < inChannels; ++c) in[c] = pulled.channel(c);
        } else if (offset + frames <= cycle.frameCount) {
            // The ordinary input holds only this cycle's frames, so for a stretch reaching past
            // cycle.frameCount inChannels stays 0 and the bus adds nothing.
            if (cycle.isInputSilent(bus)) continue;
            const AudioBufferList* list = cycle.input(bus);
            if (!list) continue;
            inChannels = list->mNumberBuffers;
            for (std::uint32_t c = 0; c < inChannels; ++c) in[c] = list->channel(c) + offset;
        }
        if (inChannels == 0) continue;
        for (std::uint32_t c = 0; c < outChannels; ++c) {
            if (outChannels == 1 && inChannels == 2) {
                mixAveraged(output[c], in[0], in[1], gains[c], frames, first);
            } else {
                // Output channels past the input's last repeat it: mono feeds both stereo sides,
                // and a 2-channel input gives channels 2 and 3 of a 4-channel output its channel
                // 1.
                const std::uint32_t sc = c < inChannels ? c : inChannels - 1;
                mixChannel(output[c], in[sc], gains[c], frames, first);
            }
        }
        first = false;
    }
    // No bus wrote anything, so the output still holds old samples and must be zeroed.
    if (first) clearChannels(output, outChannels, frames);
    mixedSilence_ = first;
}
