// The sweep of the effect and instrument nodes over the platform's own units (their settings
// are their setters' ranges) and of the convolution over a known impulse response.

#include "framework/Common/Nodes/Effects/Delay/Delay/VLDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortion.hpp"
#include "framework/Common/Nodes/Effects/Distortion/RingModulator/VLRingModulator.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/Compressor/VLCompressor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/DynamicsProcessor/VLDynamicsProcessor.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/Expander/VLExpander.hpp"
#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/TimePitch/VLTimePitch.hpp"
#include "framework/Common/Nodes/Effects/PitchAndRate/VariSpeed/VLVariSpeed.hpp"
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolution.hpp"
#include "framework/Common/Nodes/Effects/Reverb/Reverb/VLReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/Reverb2/VLReverb2.hpp"
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfFilter/VLHighShelfFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassFilter/VLLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowShelfFilter/VLLowShelfFilter.hpp"
#include "framework/Common/Nodes/Mixing/3DPanner/VL3DPanner.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLAppleSampler.hpp"
#include "platform/avfaudio/SoundFile.hpp"

#include "SweepHarness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace sweep;
namespace fs = std::filesystem;

template <class Node, class... Args>
std::function<std::shared_ptr<VLNode>(const std::shared_ptr<VLOutput>&)> wrapper(Args... args) {
    return [=](const std::shared_ptr<VLOutput>& input) -> std::shared_ptr<VLNode> {
        return std::make_shared<Node>(std::dynamic_pointer_cast<VLNode>(input), args...);
    };
}

// The mix every crossfade and unit-mix wrapper has.
template <class Node>
Knob mixKnob() {
    return {"dryWetMix", 0.0, 1.0, [](VLNode& n, double v) { dynamic_cast<Node&>(n).setDryWetMix(v); },
            [](const VLNode& n) { return dynamic_cast<const Node&>(n).dryWetMix(); }};
}

// The settings of a dynamics processor wrapper its frame gives every member.
template <class Node>
std::vector<Knob> dynamicsKnobs(double attackLow, double attackHigh, std::vector<Knob> own) {
    own.push_back(knob<Node>("attackDuration", attackLow, attackHigh, &Node::setAttackDuration, &Node::attackDuration));
    own.push_back(knob<Node>("releaseDuration", 0.01, 3.0, &Node::setReleaseDuration, &Node::releaseDuration));
    own.push_back(knob<Node>("masterGain", -40.0, 40.0, &Node::setMasterGain, &Node::masterGain));
    own.push_back(mixKnob<Node>());
    return own;
}

// A filter over a platform unit: its cut-off, its second setting (a resonance or a shelf's
// gain, in decibels, which bounds it) and its mix.
template <class Node>
Swept platformFilter(std::string name, double cutoffLow, double cutoffHigh, const char* second, double low, double high,
                     void (Node::*set)(double), double (Node::*get)() const) {
    return {std::move(name),
            Kind::filter,
            wrapper<Node>(),
            [](VLNode&) {},
            timesDecibels({second}),
            {knob<Node>("cutoffFrequency", cutoffLow, cutoffHigh, &Node::setCutoffFrequency, &Node::cutoffFrequency),
             knob<Node>(second, low, high, set, get), mixKnob<Node>()}};
}

// The impulse response the convolution sweeps with: a unit click and a decaying noise tail of
// 0.2 s, written as a WAV file at 44.1 kHz. Once the tail has filled (the sweep measures from
// 0.28 s on), the unity sine comes out as the kernel's output gain, 0.05, times the
// response's magnitude at 440 Hz, summed here directly.
struct Response {
    fs::path folder;
    fs::path file;
    fs::path tone; // a second of a 440 Hz sine of peak 0.5, "tone.wav", for the sampler
    double gainAt440 = 0.0;

    Response() {
        folder = fs::temp_directory_path() / ("velora-sweep-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        file = folder / "response.wav";
        std::vector<float> h(8820);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (std::size_t i = 0; i < h.size(); ++i)
            h[i] = i == 0 ? 1.0f : 0.8f * u(random) * std::exp(-static_cast<float>(i) / 1500.0f);
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < h.size(); ++i) {
            const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate;
            re += h[i] * std::cos(phase);
            im -= h[i] * std::sin(phase);
        }
        gainAt440 = std::hypot(re, im);
        platform::SoundFile::Description d;
        d.container = platform::SoundFile::Container::wav;
        d.encoding = platform::SoundFile::Encoding::float32;
        d.sampleRate = kRate;
        d.channelCount = 1;
        write(file, d, h);
        tone = folder / "tone.wav";
        std::vector<float> sine(44100);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / kRate));
        write(tone, d, sine);
    }
    static void write(const fs::path& to, const platform::SoundFile::Description& d, const std::vector<float>& samples) {
        auto written = platform::SoundFile::create(to, d);
        EXPECT_TRUE(written);
        if (written) {
            EXPECT_TRUE((*written)->writeInterleaved(samples.data(), static_cast<std::int64_t>(samples.size())));
            EXPECT_TRUE((*written)->close());
        }
    }
    ~Response() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Response& response() {
    static const Response r;
    return r;
}

std::vector<Swept> sweptWrappers() {
    const auto none = [](VLNode&) {};
    std::vector<Swept> nodes = {
        {"Decimator", Kind::effect, wrapper<VLDecimator>(), none, fixed(4),
         {knob<VLDecimator>("decimation", 0, 1, &VLDecimator::setDecimation, &VLDecimator::decimation),
          knob<VLDecimator>("rounding", 0, 1, &VLDecimator::setRounding, &VLDecimator::rounding),
          knob<VLDecimator>("mix", 0, 1, &VLDecimator::setMix, &VLDecimator::mix)}},
        {"RingModulator", Kind::effect, wrapper<VLRingModulator>(), none, fixed(4),
         {knob<VLRingModulator>("frequency1", 0.1, 8000, &VLRingModulator::setFrequency1, &VLRingModulator::frequency1),
          knob<VLRingModulator>("frequency2", 0.1, 8000, &VLRingModulator::setFrequency2, &VLRingModulator::frequency2),
          knob<VLRingModulator>("balance", 0, 1, &VLRingModulator::setBalance, &VLRingModulator::balance),
          knob<VLRingModulator>("mix", 0, 1, &VLRingModulator::setMix, &VLRingModulator::mix)}},
        // The delay stage's decay feeds back; the soft clipper's gain is in decibels.
        {"Distortion", Kind::effect, wrapper<VLDistortion>(), none, timesDecibels({"softClipGain"}),
         {knob<VLDistortion>("delay", 0.1, 500, &VLDistortion::setDelay, &VLDistortion::delay),
          knob<VLDistortion>("decay", 0.1, 50, &VLDistortion::setDecay, &VLDistortion::decay),
          knob<VLDistortion>("delayMix", 0, 1, &VLDistortion::setDelayMix, &VLDistortion::delayMix),
          knob<VLDistortion>("decimation", 0, 1, &VLDistortion::setDecimation, &VLDistortion::decimation),
          knob<VLDistortion>("rounding", 0, 1, &VLDistortion::setRounding, &VLDistortion::rounding),
          knob<VLDistortion>("decimationMix", 0, 1, &VLDistortion::setDecimationMix, &VLDistortion::decimationMix),
          knob<VLDistortion>("linearTerm", 0, 1, &VLDistortion::setLinearTerm, &VLDistortion::linearTerm),
          knob<VLDistortion>("squaredTerm", 0, 1, &VLDistortion::setSquaredTerm, &VLDistortion::squaredTerm),
          knob<VLDistortion>("cubicTerm", 0, 1, &VLDistortion::setCubicTerm, &VLDistortion::cubicTerm),
          knob<VLDistortion>("polynomialMix", 0, 1, &VLDistortion::setPolynomialMix, &VLDistortion::polynomialMix),
          knob<VLDistortion>("ringModFreq1", 0.5, 8000, &VLDistortion::setRingModFreq1, &VLDistortion::ringModFreq1),
          knob<VLDistortion>("ringModFreq2", 0.5, 8000, &VLDistortion::setRingModFreq2, &VLDistortion::ringModFreq2),
          knob<VLDistortion>("ringModBalance", 0, 1, &VLDistortion::setRingModBalance, &VLDistortion::ringModBalance),
          knob<VLDistortion>("ringModMix", 0, 1, &VLDistortion::setRingModMix, &VLDistortion::ringModMix),
          knob<VLDistortion>("softClipGain", -80, 20, &VLDistortion::setSoftClipGain, &VLDistortion::softClipGain),
          knob<VLDistortion>("finalMix", 0, 1, &VLDistortion::setFinalMix, &VLDistortion::finalMix)}},
        // The dynamics processors may raise the level by their master gain.
        {"Compressor", Kind::effect, wrapper<VLCompressor>(), none, timesDecibels({"masterGain"}),
         dynamicsKnobs<VLCompressor>(
             0.0001, 0.2,
             {knob<VLCompressor>("threshold", -40, 20, &VLCompressor::setThreshold, &VLCompressor::threshold),
              knob<VLCompressor>("headRoom", 0.1, 40, &VLCompressor::setHeadRoom, &VLCompressor::headRoom)})},
        {"Expander", Kind::effect, wrapper<VLExpander>(), none, timesDecibels({"masterGain"}),
         dynamicsKnobs<VLExpander>(
             0.0001, 0.2,
             {knob<VLExpander>("expansionRatio", 1, 50, &VLExpander::setExpansionRatio, &VLExpander::expansionRatio),
              knob<VLExpander>("expansionThreshold", -120, 0, &VLExpander::setExpansionThreshold,
                               &VLExpander::expansionThreshold)})},
        {"DynamicsProcessor", Kind::effect, wrapper<VLDynamicsProcessor>(), none, timesDecibels({"masterGain"}),
         dynamicsKnobs<VLDynamicsProcessor>(
             0.001, 0.3,
             {knob<VLDynamicsProcessor>("threshold", -100, 20, &VLDynamicsProcessor::setThreshold,
                                        &VLDynamicsProcessor::threshold),
              knob<VLDynamicsProcessor>("headRoom", 0.1, 40, &VLDynamicsProcessor::setHeadRoom,
                                        &VLDynamicsProcessor::headRoom),
              knob<VLDynamicsProcessor>("expansionRatio", 1, 50, &VLDynamicsProcessor::setExpansionRatio,
                                        &VLDynamicsProcessor::expansionRatio),
              knob<VLDynamicsProcessor>("expansionThreshold", -120, 0, &VLDynamicsProcessor::setExpansionThreshold,
                                        &VLDynamicsProcessor::expansionThreshold)})},
        // A limiter: whatever its pre-gain, the level it lets through stays near full scale.
        {"PeakLimiter", Kind::effect, wrapper<VLPeakLimiter>(), none, fixed(4),
         {knob<VLPeakLimiter>("attackDuration", 0.001, 0.03, &VLPeakLimiter::setAttackDuration,
                              &VLPeakLimiter::attackDuration),
          knob<VLPeakLimiter>("decayDuration", 0.001, 0.06, &VLPeakLimiter::setDecayDuration,
                              &VLPeakLimiter::decayDuration),
          knob<VLPeakLimiter>("preGain", -40, 40, &VLPeakLimiter::setPreGain, &VLPeakLimiter::preGain),
          mixKnob<VLPeakLimiter>()}},
        // A reverb is no unity effect for a steady sine: at one of its tail's modes the sine
        // sums a second or more of the tail (the platform reverb at its defaults, all wet, gives
        // 4.5 for 440 Hz; a 1.3 s chamber 8.1; a 20 s decay 6.4), so 4 times the 4 of a unity
        // effect, times its gain.
        {"Reverb", Kind::effect, wrapper<VLReverb>(), none, fixed(16),
         {mixKnob<VLReverb>(),
          // The factory presets by number: the small room, the plate, the large hall 2.
          {"preset", 0, 12,
           [](VLNode& n, double v) {
               dynamic_cast<VLReverb&>(n).loadFactoryPreset(static_cast<AVAudioUnitReverbPreset>(std::lround(v)));
           },
           [](const VLNode&) { return 0.0; }}}},
        {"Reverb2", Kind::effect, wrapper<VLReverb2>(), none, timesDecibels({"gain"}, 16),
         {knob<VLReverb2>("dryWetMix", 0, 1, &VLReverb2::setDryWetMix, &VLReverb2::dryWetMix),
          knob<VLReverb2>("gain", -20, 20, &VLReverb2::setGain, &VLReverb2::gain),
          knob<VLReverb2>("minDelayTime", 0.0001, 1, &VLReverb2::setMinDelayTime, &VLReverb2::minDelayTime),
          knob<VLReverb2>("maxDelayTime", 0.0001, 1, &VLReverb2::setMaxDelayTime, &VLReverb2::maxDelayTime),
          knob<VLReverb2>("decayTimeAt0Hz", 0.001, 20, &VLReverb2::setDecayTimeAt0Hz, &VLReverb2::decayTimeAt0Hz),
          knob<VLReverb2>("decayTimeAtNyquist", 0.001, 20, &VLReverb2::setDecayTimeAtNyquist,
                          &VLReverb2::decayTimeAtNyquist),
          knob<VLReverb2>("randomizeReflections", 1, 1000, &VLReverb2::setRandomizeReflections,
                          &VLReverb2::randomizeReflections)}},
        // The platform delay's own ranges: up to 2 s, its cut-off from 10 Hz to half the rate.
        // It starts at 50 ms, so that its feedback is heard within the measured blocks.
        {"Delay", Kind::effect, wrapper<VLDelay>(0.05), none, withFeedback(),
         {knob<VLDelay>("time", 0, 2, &VLDelay::setTime, &VLDelay::time),
          knob<VLDelay>("feedback", 0, 1, &VLDelay::setFeedback, &VLDelay::feedback),
          knob<VLDelay>("lowPassCutoff", 10, 22050, &VLDelay::setLowPassCutoff, &VLDelay::lowPassCutoff),
          knob<VLDelay>("dryWetMix", 0, 1, &VLDelay::setDryWetMix, &VLDelay::dryWetMix)}},
        {"TimePitch", Kind::effect, wrapper<VLTimePitch>(), start, fixed(4),
         {knob<VLTimePitch>("rate", 0.03125, 32, &VLTimePitch::setRate, &VLTimePitch::rate),
          knob<VLTimePitch>("pitch", -2400, 2400, &VLTimePitch::setPitch, &VLTimePitch::pitch),
          knob<VLTimePitch>("overlap", 3, 32, &VLTimePitch::setOverlap, &VLTimePitch::overlap)}},
        {"VariSpeed", Kind::effect, wrapper<VLVariSpeed>(), none, fixed(4),
         {knob<VLVariSpeed>("rate", 0.25, 4, &VLVariSpeed::setRate, &VLVariSpeed::rate)}},
        {"Panner3D", Kind::effect, wrapper<VL3DPanner>(), none, fixed(4),
         {knob<VL3DPanner>("x", -100, 100, &VL3DPanner::setX, &VL3DPanner::x),
          knob<VL3DPanner>("y", -100, 100, &VL3DPanner::setY, &VL3DPanner::y),
          knob<VL3DPanner>("z", -100, 100, &VL3DPanner::setZ, &VL3DPanner::z)}},
        // Filters: the resonance or shelf gain (decibels) raises the level by as much.
        platformFilter<VLLowPassFilter>("LowPassFilter", 10, 22050, "resonance", -20, 40, &VLLowPassFilter::setResonance,
                                        &VLLowPassFilter::resonance),
        platformFilter<VLHighPassFilter>("HighPassFilter", 0, 22050, "resonance", -20, 40,
                                         &VLHighPassFilter::setResonance, &VLHighPassFilter::resonance),
        platformFilter<VLHighShelfFilter>("HighShelfFilter", 10000, 22050, "gain", -40, 40, &VLHighShelfFilter::setGain,
                                          &VLHighShelfFilter::gain),
        platformFilter<VLLowShelfFilter>("LowShelfFilter", 10, 200, "gain", -40, 40, &VLLowShelfFilter::setGain,
                                         &VLLowShelfFilter::gain),
    };
    // The platform sampler plays the tone (peak 0.5) at note 60, velocity 127: no more than the
    // tone's peak, times its master gain above 0 dB. A pan to either side keeps the near side.
    nodes.push_back(
        {"AppleSampler", Kind::generator,
         [](const std::shared_ptr<VLOutput>&) -> std::shared_ptr<VLNode> {
             auto sampler = std::make_shared<VLAppleSampler>();
             const std::string path = response().tone.string();
             EXPECT_TRUE(sampler->loadWav(path.substr(0, path.size() - 4)).has_value());
             return sampler;
         },
         [](VLNode& n) { (void)dynamic_cast<VLAppleSampler&>(n).play(60, 127, 0); },
         timesDecibels({"amplitude"}, 0.5 * 1.01),
         {knob<VLAppleSampler>("tuning", -24, 24, &VLAppleSampler::setTuning, &VLAppleSampler::tuning),
          knob<VLAppleSampler>("amplitude", -90, 12, &VLAppleSampler::setAmplitude, &VLAppleSampler::amplitude),
          knob<VLAppleSampler>("volume", 0, 1, &VLAppleSampler::setVolume, &VLAppleSampler::volume),
          knob<VLAppleSampler>("pan", -1, 1, &VLAppleSampler::setPan, &VLAppleSampler::pan)}});
    // The convolution has no settings but its partition length: the smallest, its default, a
    // long one, and one that is not a power of two (the input passes through).
    for (long long partition : {4LL, 2048LL, 8192LL, 1000LL}) {
        const double bound = partition == 1000 ? 1.0 + 1e-6 : 0.05 * response().gainAt440 * 1.01;
        nodes.push_back({"ConvolutionInPartitionsOf" + std::to_string(partition), Kind::effect,
                         [partition](const std::shared_ptr<VLOutput>& input) -> std::shared_ptr<VLNode> {
                             return VLConvolution::create(input, response().file, partition);
                         },
                         none, fixed(bound), {}, false});
    }
    return nodes;
}

const std::vector<Swept>& table() {
    static const std::vector<Swept> nodes = sweptWrappers();
    return nodes;
}

class PlatformUnitSweep : public Sweep {};

TEST_P(PlatformUnitSweep, StaysFiniteAndWithinItsBoundOverEverySettingsRange) { sweepNode(find(table(), GetParam())); }

INSTANTIATE_TEST_SUITE_P(Nodes, PlatformUnitSweep, ::testing::ValuesIn(namesOf(table())),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
