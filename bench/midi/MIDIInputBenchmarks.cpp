// Cost of the MIDI input path: parsing packet lists and dispatching their
// messages to a listener, and the time from injection on the in-process bus
// to the listener. Goal: under 100 ns and no allocation per message.

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "framework/Common/MIDI/VLMIDIPacketIterator.hpp"
#include "MIDIBench.hpp"
#include "platform/coremidi/MIDIInProcessBus.hpp"
#include "platform/coremidi/MIDIServer.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Global tally raised by the replaced operator new below. It is atomic because any thread may
// allocate, and only the difference between two readings has a meaning.
std::atomic<std::uint64_t> allocations{0};

struct CountingListener : VLMIDIListener {
    // Plain on purpose of its use: the parse benchmark reads it once, after its timing loop.
    std::uint64_t notes = 0;
    std::atomic<std::uint64_t> clocks{0};
    std::atomic<std::uint64_t> lastStamp{0};
    std::atomic<std::uint64_t> latencyNs{0};
    void receivedMIDINoteOn(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                            std::uint64_t) override {
        ++notes;
    }
    void receivedMIDISystemCommand(std::span<const std::uint8_t>, std::optional<MIDIUniqueID>,
                                   std::uint64_t offset) override {
        // Stored before the count goes up, so whoever sees the new count also finds the latency of
        // that message. `offset` is the time stamp given at injection.
        latencyNs.store(platform::MIDIServer::now() - offset);
        // The release pairs with the acquire load in the latency benchmark's wait loop.
        clocks.fetch_add(1, std::memory_order_release);
    }
};

} // namespace

namespace {
// A size of 0 asks for one byte, since malloc(0) may return null, which would be taken here for a
// failure and thrown as bad_alloc.
__attribute__((noinline)) void* countedAllocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc in every replaced operator new, so each replaced delete has to end in
// free.
__attribute__((noinline)) void countedRelease(void* p) noexcept { std::free(p); }
} // namespace

// Every plain allocation of the program is counted.
void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void operator delete(void* p) noexcept { countedRelease(p); }
void operator delete[](void* p) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { countedRelease(p); }

namespace {

void BM_ParseAndDispatchNotes(benchmark::State& state) {
    platform::MIDIInProcessBus::activate();
    auto midi = VLMIDI::create();
    auto listener = std::make_shared<CountingListener>();
    midi->addListener(listener);
    const auto count = static_cast<std::size_t>(state.range(0));
    // The packet list lies inside this vector, which therefore has to outlive `list` and stay
    // unresized.
    std::vector<std::uint8_t> storage;
    const MIDIPacketList* list = benchkit::notePacketList(count, storage);
    // The collector and the event list live outside the lambda so that their storage is reused
    // from one pass to the next.
    VLMIDISysExCollector sysEx;
    std::vector<VLMIDIEvent> events;
    // The same steps as an input's read path without transformers.
    auto receive = [&] {
        VLMIDIPacketListIterator iterator(list);
        while (const MIDIPacket* packet = iterator.next()) {
            // Only the first `n` entries belong to this packet, so the inner loop goes by the
            // returned count and not by the vector's size.
            const std::size_t n = VLMIDIPacketIterator::parse(*packet, sysEx, events);
            for (std::size_t i = 0; i < n; ++i) midi->handleMIDIMessage(events[i], 5);
        }
    };
    receive(); // warms the parse storage
    // Read after the warming pass, which keeps first-time growth out of allocations_per_message.
    const auto before = allocations.load();
    for (auto _ : state) receive();
    const double messages = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.counters["allocations_per_message"] = static_cast<double>(allocations.load() - before) / messages;
    // Rate and invert together give elapsed seconds divided by messages, which the library prints
    // with a unit prefix: 50n stands for 50 ns.
    state.counters["ns_per_message"] =
        benchmark::Counter(messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    benchmark::DoNotOptimize(listener->notes);
}
BENCHMARK(BM_ParseAndDispatchNotes)->Arg(1)->Arg(16)->Arg(256);

void BM_InjectionToListenerLatency(benchmark::State& state) {
    platform::MIDIInProcessBus::activate();
    auto midi = VLMIDI::create();
    auto listener = std::make_shared<CountingListener>();
    midi->addListener(listener);
    auto source = platform::MIDIInProcessBus::createSource("Bench", 5);
    midi->openInput(MIDIUniqueID{5});
    platform::MIDIInProcessBus::waitUntilDelivered();
    double totalNs = 0;
    for (auto _ : state) {
        // The count is taken before the injection. Taken afterwards, it could already include the
        // message, and the wait below would not end.
        const auto seen = listener->clocks.load();
        // 0xF8 is MIDI timing clock, a complete message in one byte.
        const std::uint8_t clock = 0xF8;
        platform::MIDIServer::shared().deliverFromSource(source, platform::MIDIServer::now(), &clock, 1);
        while (listener->clocks.load(std::memory_order_acquire) == seen) {
        }
        totalNs += static_cast<double>(listener->latencyNs.load());
    }
    // Mean of the listener's own readings, without the time this thread needs to notice the new
    // count.
    state.counters["latency_ns"] = totalNs / static_cast<double>(state.iterations());
    platform::MIDIInProcessBus::activate();
}
BENCHMARK(BM_InjectionToListenerLatency)->UseRealTime();

} // namespace
