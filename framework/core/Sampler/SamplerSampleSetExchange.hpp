#pragma once

#include "framework/core/Sampler/SamplerSampleSet.hpp"

#include <atomic>
#include <memory>

namespace VeloraCore {

// Hands complete sample sets from the control thread to the render thread and the sets it leaves back.
//
// The control thread publishes a set by one atomic exchange; the render thread takes it up at the start of
// a chunk and puts the set it leaves into a one-place return slot; the control thread frees what it finds
// there. The render thread never allocates or frees a set. A set published before the last one was taken
// up replaces it (the control thread frees the one never seen).
class SamplerSampleSetExchange {
public:
    // Starts with an empty set in force. Control thread.
    SamplerSampleSetExchange();
    // Control thread, with no render running.
    ~SamplerSampleSetExchange();
    SamplerSampleSetExchange(const SamplerSampleSetExchange&) = delete;
    SamplerSampleSetExchange& operator=(const SamplerSampleSetExchange&) = delete;

    // Offers a set to the render side. Control thread.
    void publish(std::unique_ptr<SamplerSampleSet> set);
    // Frees a set the render side has left. Control thread.
    void collectRetired();

    // Takes up an offered set, calling `beforeSwitch` first (while the old set is still in force); false when
    // nothing was taken up. Render thread, or the control thread while no render runs.
    // Whether a set is offered and not yet taken up. Any thread.
    bool hasOffer() const noexcept { return pending_.load(std::memory_order_acquire) != nullptr; }

    template <class BeforeSwitch>
    bool adopt(BeforeSwitch&& beforeSwitch) noexcept {
        if (pending_.load(std::memory_order_acquire) == nullptr ||
            retired_.load(std::memory_order_acquire) != nullptr) {
            // Nothing new, or the return slot is still full: try again at the next chunk.
            return false;
        }
        SamplerSampleSet* next = pending_.exchange(nullptr, std::memory_order_acq_rel);
        if (next == nullptr) {
            return false;
        }
        beforeSwitch();
        retired_.store(current_, std::memory_order_release);
        current_ = next;
        return true;
    }

    // The set in force. Render thread.
    const SamplerSampleSet& current() const noexcept { return *current_; }

private:
    // Raw pointers: ownership moves between the threads through the two atomics.
    SamplerSampleSet* current_;
    std::atomic<SamplerSampleSet*> pending_{nullptr};
    std::atomic<SamplerSampleSet*> retired_{nullptr};
};

} // namespace VeloraCore
