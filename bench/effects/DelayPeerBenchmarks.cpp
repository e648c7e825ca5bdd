// The stereo delay per channel frame beside peers doing the same work, timed in one run on the
// thread's CPU clock, 256 frames at 48 kHz, with their blocks taking turns so that both meet the
// machine's load alike: Faust's fractional delay as its library writes it (`de.fdelay`), the
// same with feedback and a mix (the stereo delay's work in normal mode), and a plain C++ loop of
// that work. The Faust cases need the Faust compiler at configure time (apt-get install faust).
// Counters: "<name>_ns" per channel frame and "ours_over_<name>" (goal against Faust's
// fractional delay: at most 1.5). Argument pingPong: the stereo delay in ping-pong mode. Run with --benchmark_repetitions=9 for medians.

#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"

#include "bench/KernelBench.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef VELORA_HAVE_FAUST
// The little of Faust's architecture the generated classes use: no user interface but the
// sliders' places, no metadata.
struct Meta {
    void declare(const char*, const char*) {}
};
struct UI {
    std::vector<std::pair<std::string, float*>> sliders;
    void openVerticalBox(const char*) {}
    void closeBox() {}
    void addHorizontalSlider(const char* label, float* zone, float, float, float, float) {
        sliders.emplace_back(label, zone);
    }
};
struct FaustDsp {
    virtual ~FaustDsp() = default;
};
#include "FaustFractionalDelay.hpp"
#undef FAUSTCLASS
#include "FaustFractionalEcho.hpp"
#endif

namespace {

using benchkit::kFrames;
constexpr double kRate = 48000.0;
constexpr float kTimeSeconds = 0.2297f;
constexpr float kFeedback = 0.5f;
constexpr float kMix = 0.5f;
constexpr int kBlocksPerTurn = 16;
const float kDelaySamples = static_cast<float>(static_cast<double>(kTimeSeconds) * kRate);

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A fractional delay with feedback and mix written plainly, per channel.
struct PlainEcho {
    std::vector<float> line = std::vector<float>(131072);
    std::uint32_t write = 0;
    void run(const float* in, float* out) {
        const auto whole = static_cast<std::uint32_t>(kDelaySamples);
        const float fraction = kDelaySamples - static_cast<float>(whole);
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const float y = (1.0f - fraction) * line[(write - whole) & 131071u] +
                            fraction * line[(write - whole - 1u) & 131071u];
            line[write] = in[f] + kFeedback * y;
            out[f] = (1.0f - kMix) * y + kMix * in[f];
            write = (write + 1u) & 131071u;
        }
    }
};

// One subject: renders a block of both channels, the channels it counts.
struct Subject {
    std::string name;
    std::function<void()> block;
    int channels;
    double seconds = 0.0;
};

#ifdef VELORA_HAVE_FAUST
template <class Faust>
std::shared_ptr<Faust> faust(float delay) {
    auto dsp = std::make_shared<Faust>();
    dsp->init(static_cast<int>(kRate));
    UI ui;
    dsp->buildUserInterface(&ui);
    for (auto& [label, zone] : ui.sliders) {
        if (label == "delay") *zone = delay;
        if (label == "feedback") *zone = kFeedback;
        if (label == "mix") *zone = kMix;
    }
    return dsp;
}
#endif

void BM_StereoDelayBesidePeers(benchmark::State& state) {
    benchkit::StereoBuffers b;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        b.inL[f] = 0.5f * std::sin(0.05f * static_cast<float>(f));
        b.inR[f] = 0.4f * std::cos(0.031f * static_cast<float>(f));
    }
    std::unique_ptr<VLDSPBase> ours(createStereoDelayDSP(2, kRate));
    ours->setParameter(VLStereoDelayParameters::time, kTimeSeconds, true);
    ours->setParameter(VLStereoDelayParameters::feedback, kFeedback, true);
    ours->setParameter(VLStereoDelayParameters::dryWetMix, kMix, true);
    ours->setParameter(VLStereoDelayParameters::pingPong, state.range(0) != 0 ? 1.0f : 0.0f, true);
    ours->setBuffers(&b.in, &b.out);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    std::vector<float> peerOut(kFrames);
    std::vector<Subject> subjects;
    subjects.push_back({"ours", [&] {
                            ours->processWithEvents(&t, kFrames, nullptr);
                            t.mSampleTime += kFrames;
                        }, 2});
    auto plain = std::make_shared<std::array<PlainEcho, 2>>();
    subjects.push_back({"plain", [&, plain] {
                            (*plain)[0].run(b.inL.data(), peerOut.data());
                            (*plain)[1].run(b.inR.data(), peerOut.data());
                        }, 2});
#ifdef VELORA_HAVE_FAUST
    auto delays = std::make_shared<std::array<std::shared_ptr<FaustFractionalDelay>, 2>>();
    auto echoes = std::make_shared<std::array<std::shared_ptr<FaustFractionalEcho>, 2>>();
    for (int c = 0; c < 2; ++c) {
        (*delays)[c] = faust<FaustFractionalDelay>(kDelaySamples);
        (*echoes)[c] = faust<FaustFractionalEcho>(kDelaySamples);
    }
    const auto runFaust = [&](auto& pair) {
        float* ins[2][1] = {{b.inL.data()}, {b.inR.data()}};
        float* outs[1] = {peerOut.data()};
        for (int c = 0; c < 2; ++c) pair[c]->compute(static_cast<int>(kFrames), ins[c], outs);
    };
    subjects.push_back({"faust_fdelay", [&, delays] { runFaust(*delays); }, 2});
    subjects.push_back({"faust_echo", [&, echoes] { runFaust(*echoes); }, 2});
#endif
    std::size_t round = 0;
    for (auto _ : state) {
        // Who goes first turns every round.
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject& s = subjects[(k + round) % subjects.size()];
            // A turn is several blocks, so that reading the clock weighs next to nothing.
            const double start = threadSeconds();
            for (int n = 0; n < kBlocksPerTurn; ++n) s.block();
            s.seconds += threadSeconds() - start;
            benchmark::DoNotOptimize(b.outL.data());
            benchmark::DoNotOptimize(peerOut.data());
            benchmark::ClobberMemory();
        }
        ++round;
    }
    const double channelFrames = static_cast<double>(state.iterations()) * kFrames * kBlocksPerTurn;
    const double oursNs = 1e9 * subjects[0].seconds / (channelFrames * 2);
    for (const Subject& s : subjects) {
        const double ns = 1e9 * s.seconds / (channelFrames * s.channels);
        state.counters[s.name + "_ns"] = ns;
        if (s.name != "ours" && ns > 0) state.counters["ours_over_" + s.name] = oursNs / ns;
    }
}
BENCHMARK(BM_StereoDelayBesidePeers)->ArgName("pingPong")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
