#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"

#include "framework/core/VLNodeDSP.hpp"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint32_t kDezipperFrames = 1024;
constexpr auto relaxed = std::memory_order_relaxed;

// Where the gains go: a single channel, or the pair summed to mono, swapped or straight.
struct Routing {
    const float* inL;
    const float* inR; // null for a single channel
    float* outL;
    float* outR;
    bool mono;
    bool flip;

    // Frames [from, to) with gains gL and gR; each loop reads a frame's inputs before writing it.
    void frames(std::uint32_t from, std::uint32_t to, float gL, float gR) const noexcept
    {
        if (inR == nullptr) {
            for (std::uint32_t f = from; f < to; ++f) outL[f] = inL[f] * gL;
        } else if (mono) {
            for (std::uint32_t f = from; f < to; ++f) {
                const float sum = (inL[f] * gL + inR[f] * gR) * 0.5f;
                outL[f] = sum;
                outR[f] = sum;
            }
        } else if (flip) {
            for (std::uint32_t f = from; f < to; ++f) {
                const float l = inL[f];
                const float r = inR[f];
                outL[f] = r * gL;
                outR[f] = l * gR;
            }
        } else {
            for (std::uint32_t f = from; f < to; ++f) {
                const float l = inL[f];
                const float r = inR[f];
                outL[f] = l * gL;
                outR[f] = r * gR;
            }
        }
    }
};
} // namespace

VLFaderDSP::VLFaderDSP() : state_(std::make_unique<State>()) {}

VLFaderDSP::~VLFaderDSP() = default;

void VLFaderDSP::setShape(AUParameterAddress address, float value) noexcept
{
    auto& l = state_->leftGainRamper;
    auto& r = state_->rightGainRamper;
    switch (address) {
    case taper: l.setTaper(value); r.setTaper(value); break;
    case skew: l.setSkew(value); r.setSkew(value); break;
    case offset: {
        // Negative and non-finite values count as 0; huge ones stop at the largest count.
        const float clamped = value > 0.0f ? std::min(value, 4294967040.0f) : 0.0f;
        const auto frames = static_cast<std::uint32_t>(clamped);
        l.setOffset(frames);
        r.setOffset(frames);
        break;
    }
    default: break;
    }
}

void VLFaderDSP::setParameter(AUParameterAddress address, float value, bool /*immediate*/) noexcept
{
    switch (address) {
    case leftGain:
        state_->leftGainRamper.setUIValue(value);
        state_->leftChanged.store(true, std::memory_order_release);
        break;
    case rightGain:
        state_->rightGainRamper.setUIValue(value);
        state_->rightChanged.store(true, std::memory_order_release);
        break;
    case taper:
    case skew:
    case offset: setShape(address, value); break;
    case flipStereo: state_->flipStereo.store(value > 0.0f, relaxed); break;
    case mixToMono: state_->mixToMono.store(value > 0.0f, relaxed); break;
    default: break;
    }
}

float VLFaderDSP::getParameter(AUParameterAddress address) noexcept
{
    switch (address) {
    case leftGain: return state_->leftGainRamper.getUIValue();
    case rightGain: return state_->rightGainRamper.getUIValue();
    case taper: return state_->leftGainRamper.getTaper();
    case skew: return state_->leftGainRamper.getSkew();
    case offset: return static_cast<float>(state_->leftGainRamper.getOffset());
    case flipStereo: return state_->flipStereo.load(relaxed) ? 1.0f : 0.0f;
    case mixToMono: return state_->mixToMono.load(relaxed) ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

void VLFaderDSP::startRamp(AUParameterAddress address, float value, std::uint32_t durationInFrames) noexcept
{
    // A gain written through the tree before this event is taken up first, so the ramp starts
    // from it and is not cut short by it.
    takeUpGainChanges();
    switch (address) {
    case leftGain: state_->leftGainRamper.startRamp(value, durationInFrames); break;
    case rightGain: state_->rightGainRamper.startRamp(value, durationInFrames); break;
    case taper:
    case skew:
    case offset: setShape(address, value); break;
    default: break; // the flags change only through setParameter
    }
}

void VLFaderDSP::takeUpGainChanges() noexcept
{
    if (state_->leftChanged.exchange(false, std::memory_order_acq_rel))
        state_->leftGainRamper.dezipperCheck(kDezipperFrames);
    if (state_->rightChanged.exchange(false, std::memory_order_acq_rel))
        state_->rightGainRamper.dezipperCheck(kDezipperFrames);
}

void VLFaderDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    const AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    const std::uint32_t end = bufferOffset + frameCount;
    ParameterRamper& left = state_->leftGainRamper;
    ParameterRamper& right = state_->rightGainRamper;

    const bool started = isStarted.load(relaxed);
    // Pass-through: every channel when stopped, those past the pair when started.
    for (std::uint32_t c = started ? 2u : 0u; c < channels; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        if (src != dst) std::memmove(dst, src, frameCount * sizeof(float));
    }
    if (!started || channels == 0) return;

    // A gain written through the tree jumps here, at the first frame of the stretch.
    takeUpGainChanges();

    // While a ramper counts down, every frame steps both (left first); once both rest, the
    // rest of the stretch holds their goals.
    const std::uint32_t counting = std::min(frameCount, std::max(left.framesRemaining(), right.framesRemaining()));
    const Routing routing{in->channel(0), channels == 1 ? nullptr : in->channel(1), out->channel(0),
                          channels == 1 ? nullptr : out->channel(1), state_->mixToMono.load(relaxed),
                          state_->flipStereo.load(relaxed)};
    const std::uint32_t held = bufferOffset + counting;
    for (std::uint32_t f = bufferOffset; f < held; ++f) {
        const float gL = left.getAndStep();
        const float gR = right.getAndStep();
        routing.frames(f, f + 1, gL, gR);
    }
    if (held < end) routing.frames(held, end, left.getAndStep(), right.getAndStep());
}

VLDSPBase* createFaderDSP(int channelCount, double sampleRate)
{
    return makeNodeDSP<VLFaderDSP>(channelCount, sampleRate);
}
