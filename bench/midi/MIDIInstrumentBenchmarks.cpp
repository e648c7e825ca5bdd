// Cost of the MIDI instrument base's read path per event: a packet list parsed and each of
// its messages dispatched to the instrument's operations, against the MIDI object's input
// path over the same list (BM_ParseAndDispatchNotes). Goal: within 2× of that path.

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "MIDIBench.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"

#include <benchmark/benchmark.h>

namespace {

class CountingInstrument : public VLMIDIInstrument {
public:
    static std::shared_ptr<CountingInstrument> create() {
        return std::shared_ptr<CountingInstrument>(new CountingInstrument());
    }
    void start(std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t) override { ++notes; }
    std::uint64_t notes = 0;

private:
    CountingInstrument() : VLMIDIInstrument(std::nullopt) {}
};

void BM_InstrumentDispatchNotes(benchmark::State& state) {
    // The read path alone: the instrument needs no destination for it.
    auto instrument = CountingInstrument::create();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> storage;
    const MIDIPacketList* list = benchkit::notePacketList(count, storage);
    instrument->handlePacketList(list); // warms the parse storage
    for (auto _ : state) instrument->handlePacketList(list);
    const double messages = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.counters["ns_per_message"] =
        benchmark::Counter(messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    benchmark::DoNotOptimize(instrument->notes);
}
BENCHMARK(BM_InstrumentDispatchNotes)->Arg(1)->Arg(16)->Arg(256);

} // namespace
