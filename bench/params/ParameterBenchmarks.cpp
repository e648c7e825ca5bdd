// Parameter events as the plug-in's render thread applies them: per event, a host parameter and
// a value over a table of plain node-value cases. "ApplyParameterValue" resolves the case and
// maps the value through its row; "TreeObserver" is the host's path (the tree's observer:
// clamping, application and the deferred announcement); "DirectTableDispatch" is the reference,
// a plain loop that calls the same node setters with the same mappings through a table indexed
// by address, without clamping or resolution. "ValueProvider" reads a value back per read as a
// host does (through the platform parameter and the tree's provider), "ParameterValue" is the
// engine owner's read-back alone, and "DirectRead" reads and maps the same node values through
// a table. Counter "ns_per_event" is the cost
// of one event or read.

#include "app/Audio/Conductor.hpp"

#include "framework/Common/Internals/Taper.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using P = BaseParameter;

// The cases of the table; the value alternates so every setter sees a change.
constexpr std::array<P, 12> kCases{P::mainVolume,    P::layerMix,     P::cutoff,         P::resonance,
                                   P::limiterAmount, P::delayFeedback, P::delayMix,      P::verbMix,
                                   P::tremoloDepth,  P::autopanDepth, P::phaserFeedback, P::crushAmount};

// Maps 0..1 linearly onto a..b: lin(0.25, -20, 0) is -15. `u` is not clamped, so a value outside
// 0..1 lands outside the range.
double lin(float u, double a, double b) { return a + (b - a) * static_cast<double>(u); }

using Setter = void (*)(DvxInstrument&, float);
using Getter = double (*)(const DvxInstrument&);

// The setter takes a normalized value and the getter returns one. Both are null until
// makeDirectTable fills the entry.
struct Direct {
    Setter set = nullptr;
    Getter get = nullptr;
};

// Builds a table with one slot per base parameter but fills just the twelve of kCases. The slots
// are indexed by the parameter's raw value, while the benchmarks look them up by address, so the
// two numbers have to agree. A parameter added to kCases needs an entry here too, or its call goes
// through a null pointer.
std::array<Direct, kBaseParameterCount> makeDirectTable() {
    std::array<Direct, kBaseParameterCount> table{};
    // Returns a reference into the table, so each assignment below fills its slot in place.
    const auto at = [&](P p) -> Direct& { return table[static_cast<std::size_t>(rawValue(p))]; };
    // Setter and getter have to name the same range, here 0 to 1.2: a value of 0.75 sets a volume
    // of 0.9.
    at(P::mainVolume) = {[](DvxInstrument& i, float u) { i.masterAttenuator->setVolume(lin(u, 0, 1.2)); },
                         [](const DvxInstrument& i) { return normalized(i.masterAttenuator->volume(), 0, 1.2, 1); }};
    at(P::layerMix) = {[](DvxInstrument& i, float u) { i.core->oscBalancer->setBalance(lin(u, 0, 1)); },
                       [](const DvxInstrument& i) { return normalized(i.core->oscBalancer->balance(), 0, 1, 1); }};
    // A power curve: 0.25 gives about 315 Hz and 0.75 about 7807 Hz. The getter's 110, 20000 and
    // 3.3 describe the same curve, as 110 + 19890 = 20000, so a change to one side needs the other
    // changed as well.
    at(P::cutoff) = {[](DvxInstrument& i, float u) {
                         i.filter->setCutoffFrequency(110.0 + 19890.0 * std::pow(static_cast<double>(u), 3.3));
                     },
                     [](const DvxInstrument& i) { return normalized(i.filter->cutoffFrequency(), 110, 20000, 3.3); }};
    // One value drives two nodes: 0.75 sets a resonance of 0.7425 and a booster gain of 3.875. The
    // getter needs only the resonance to recover the value.
    at(P::resonance) = {[](DvxInstrument& i, float u) {
                            i.filter->setResonance(lin(u, 0, 0.99));
                            i.filterBooster->setGain(static_cast<double>(2.5f * u + 2.0f));
                        },
                        [](const DvxInstrument& i) { return normalized(i.filter->resonance(), 0, 0.99, 1); }};
    // The range runs upwards from -20, so 0.25 sets a pre-gain of -15 and 0.75 sets -5.
    at(P::limiterAmount) = {[](DvxInstrument& i, float u) { i.limiter->limiter->setPreGain(lin(u, -20, 0)); },
                            [](const DvxInstrument& i) { return normalized(i.limiter->limiter->preGain(), -20, 0, 1); }};
    at(P::delayFeedback) = {[](DvxInstrument& i, float u) { i.delay->effect()->setFeedback(lin(u, 0, 1)); },
                            [](const DvxInstrument& i) { return normalized(i.delay->effect()->feedback(), 0, 1, 1); }};
    // Turned around on the way in and again on the way out: 0.25 is stored as a dry/wet mix of
    // 0.75 and reads back as 0.25.
    at(P::delayMix) = {[](DvxInstrument& i, float u) { i.delay->effect()->setDryWetMix(1.0 - static_cast<double>(u)); },
                       [](const DvxInstrument& i) { return normalized(1.0 - i.delay->effect()->dryWetMix(), 0, 1, 1); }};
    at(P::verbMix) = {[](DvxInstrument& i, float u) { i.reverbOutputAmplifier->setVolume(lin(u, 0, 1)); },
                      [](const DvxInstrument& i) { return normalized(i.reverbOutputAmplifier->volume(), 0, 1, 1); }};
    at(P::tremoloDepth) = {[](DvxInstrument& i, float u) { i.tremolo->effect()->setDepth(lin(u, 0, 1)); },
                           [](const DvxInstrument& i) { return normalized(i.tremolo->effect()->depth(), 0, 1, 1); }};
    at(P::autopanDepth) = {[](DvxInstrument& i, float u) { i.autopan->effect()->setDepth(lin(u, 0, 1)); },
                           [](const DvxInstrument& i) { return normalized(i.autopan->effect()->depth(), 0, 1, 1); }};
    // The top of the range is 0.8, so a value of 0.75 sets a feedback of 0.6.
    at(P::phaserFeedback) = {[](DvxInstrument& i, float u) { i.phaser->effect()->setFeedback(lin(u, 0, 0.8)); },
                             [](const DvxInstrument& i) { return normalized(i.phaser->effect()->feedback(), 0, 0.8, 1); }};
    // A narrow range: 0.75 sets a decimation of 0.015.
    at(P::crushAmount) = {[](DvxInstrument& i, float u) { i.crusher->effect()->setDecimation(lin(u, 0, 0.02)); },
                          [](const DvxInstrument& i) { return normalized(i.crusher->effect()->decimation(), 0, 0.02, 1); }};
    return table;
}

// The prepared event list that the benchmarks share: parallel vectors, where entry e of one
// belongs to entry e of the other. Resolving the parameters here keeps the lookup out of the timed
// loops.
struct Events {
    std::vector<AUParameter*> parameters;
    std::vector<float> values;

    explicit Events(const Conductor& conductor) {
        // Four rounds over twelve cases make 48 events. The number of rounds has to stay even: the
        // last round sends 0.25 and the first 0.75, so a parameter's value still changes where one
        // iteration meets the next.
        for (int round = 0; round < 4; ++round)
            for (const P p : kCases) {
                // Plain pointers that own nothing, so the conductor has to outlive the list. Each
                // benchmark declares it first, and it is therefore destroyed last.
                parameters.push_back(conductor.parameter(p)->param.get());
                values.push_back(round % 2 ? 0.25f : 0.75f);
            }
    }
};

// Turns the total of events into time per event. The inverted rate is in seconds, shown with a
// prefix such as n. `perIteration` has to be the number of events in one pass, otherwise the
// counter is off by that factor.
void countEvents(benchmark::State& state, std::size_t perIteration) {
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(state.iterations() * perIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ApplyParameterValue(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    // Declared after the conductor and the events, so the scope opens when they are built and
    // closes before they are destroyed. Only the event loop runs inside it.
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (std::size_t e = 0; e < events.parameters.size(); ++e)
            conductor->applyParameterValue(*events.parameters[e], events.values[e]);
    countEvents(state, events.parameters.size());
}

// Goes through the parameter's own setValue, so the difference from BM_ApplyParameterValue is what
// the tree adds around the application.
void BM_TreeObserver(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (std::size_t e = 0; e < events.parameters.size(); ++e) events.parameters[e]->setValue(events.values[e]);
    countEvents(state, events.parameters.size());
}

void BM_DirectTableDispatch(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    // Built before the loop, which leaves an indexed load and an indirect call per event, besides
    // the mapping and the node's setter.
    const auto table = makeDirectTable();
    DvxInstrument& instrument = *conductor->instrument;
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (std::size_t e = 0; e < events.parameters.size(); ++e)
            table[events.parameters[e]->address()].set(instrument, events.values[e]);
    countEvents(state, events.parameters.size());
}

// Nothing is set in the read benchmarks, so they read the values the new conductor starts with,
// each parameter four times per iteration.
void BM_ValueProvider(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (AUParameter* parameter : events.parameters) benchmark::DoNotOptimize(parameter->value());
    countEvents(state, events.parameters.size());
}

// Asks the conductor directly with the same parameters, so the gap to BM_ValueProvider is the cost
// of the platform parameter and the provider.
void BM_ParameterValue(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (AUParameter* parameter : events.parameters) benchmark::DoNotOptimize(conductor->parameterValue(*parameter));
    countEvents(state, events.parameters.size());
}

// The lower bound for the two read paths: the getter's node read and inverse mapping, then a
// narrowing from double to float.
void BM_DirectRead(benchmark::State& state) {
    const auto conductor = Conductor::create(Deliverable::plugIn);
    const Events events(*conductor);
    const auto table = makeDirectTable();
    const DvxInstrument& instrument = *conductor->instrument;
    platform::RenderThreadScope render;
    for (auto _ : state)
        for (AUParameter* parameter : events.parameters)
            benchmark::DoNotOptimize(static_cast<float>(table[parameter->address()].get(instrument)));
    countEvents(state, events.parameters.size());
}

// None of these takes an argument, so all six run the same 48 entries, each on a conductor of its
// own.
BENCHMARK(BM_ApplyParameterValue);
BENCHMARK(BM_TreeObserver);
BENCHMARK(BM_DirectTableDispatch);
BENCHMARK(BM_ValueProvider);
BENCHMARK(BM_ParameterValue);
BENCHMARK(BM_DirectRead);

} // namespace
