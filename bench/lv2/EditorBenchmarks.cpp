// The editor's costs on the unit's side and the host's: one parameter change stored into the
// latest-value slots against a plain atomic store, and the host's idle with nothing to tell
// (through suil into the plug-in) against a plain loop over 108 atomic slots.

#include "EditorReady.hpp"
#include "extension/AudioUnit/LatestValueSlots.hpp"
#include "support/LV2EditorHost.hpp"
#include "support/LV2PluginHost.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <optional>

namespace {

void BM_SlotStore(benchmark::State& state) {
    LatestValueSlots slots;
    std::size_t position = 0;
    float value = 0;
    for (auto _ : state) {
        slots.store(position, value);
        position = position + 1 == LatestValueSlots::size() ? 0 : position + 1;
        value += 1.0f;
    }
    benchmark::DoNotOptimize(slots.value(0));
}
BENCHMARK(BM_SlotStore);

void BM_PlainAtomicStore(benchmark::State& state) {
    std::array<std::atomic<float>, kHostParameterCount> plain{};
    std::size_t position = 0;
    float value = 0;
    for (auto _ : state) {
        plain[position].store(value, std::memory_order_release);
        position = position + 1 == plain.size() ? 0 : position + 1;
        value += 1.0f;
    }
    benchmark::DoNotOptimize(plain[0].load());
}
BENCHMARK(BM_PlainAtomicStore);

void BM_SlotTakeWithNothingWaiting(benchmark::State& state) {
    LatestValueSlots slots;
    int told = 0;
    for (auto _ : state) slots.take([&](std::size_t, float) { ++told; });
    benchmark::DoNotOptimize(told);
}
BENCHMARK(BM_SlotTakeWithNothingWaiting);

// The anchor of an idle: a loop over 108 atomic slots that finds nothing to tell.
void BM_PlainLoopOver108Slots(benchmark::State& state) {
    std::array<std::atomic<std::uint64_t>, kHostParameterCount> plain{};
    int told = 0;
    for (auto _ : state) {
        for (auto& slot : plain)
            if (slot.load(std::memory_order_acquire) >> 32) ++told;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(told);
}
BENCHMARK(BM_PlainLoopOver108Slots);

// The host's idle of an open editor with nothing to tell: one coalesced pump request and a
// look at every slot. Needs an X server at $DISPLAY.
void BM_EditorIdleWithNothingToDo(benchmark::State& state) {
    testkit::LV2World world;
    testkit::LV2Instance instance(world);
    testkit::ParentWindow parent;
    testkit::LV2EditorHost editor(world, instance, parent);
    if (!editorReady(state, instance.instance() != nullptr, parent, editor)) return;
    for (auto _ : state) benchmark::DoNotOptimize(editor.idle());
}
BENCHMARK(BM_EditorIdleWithNothingToDo);

} // namespace
