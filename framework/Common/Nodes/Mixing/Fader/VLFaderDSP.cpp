#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint32_t kDezipperFrames = 1024;
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

VLFaderDSP::VLFaderDSP() : state_(std::make_unique<State>()) {}

VLFaderDSP::~VLFaderDSP() = default;

void VLFaderDSP::start() noexcept { VLDSPBase::start(); }

void VLFaderDSP::stop() noexcept { VLDSPBase::stop(); }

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

    if (channels == 1) {
        const float* src = in->channel(0);
        float* dst = out->channel(0);
        for (std::uint32_t f = bufferOffset; f < end; ++f) {
            const float gL = left.getAndStep();
            right.getAndStep();
            dst[f] = src[f] * gL;
        }
        return;
    }

    const float* inL = in->channel(0);
    const float* inR = in->channel(1);
    float* outL = out->channel(0);
    float* outR = out->channel(1);
    const bool mono = state_->mixToMono.load(relaxed);
    const bool flip = state_->flipStereo.load(relaxed);
    for (std::uint32_t f = bufferOffset; f < end; ++f) {
        const float gL = left.getAndStep();
        const float gR = right.getAndStep();
        const float l = inL[f];
        const float r = inR[f];
        if (mono) {
            const float sum = (l * gL + r * gR) * 0.5f;
            outL[f] = sum;
            outR[f] = sum;
        } else if (flip) {
            outL[f] = r * gL;
            outR[f] = l * gR;
        } else {
            outL[f] = l * gL;
            outR[f] = r * gR;
        }
    }
}

VLDSPBase* createFaderDSP(int channelCount, double sampleRate)
{
    auto* dsp = new VLFaderDSP();
    dsp->init(channelCount, sampleRate);
    return dsp;
}
