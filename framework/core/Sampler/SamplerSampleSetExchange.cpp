#include "framework/core/Sampler/SamplerSampleSetExchange.hpp"

namespace VeloraCore {

SamplerSampleSetExchange::SamplerSampleSetExchange() : current_(new SamplerSampleSet()) {}

SamplerSampleSetExchange::~SamplerSampleSetExchange() {
    delete current_;
    delete pending_.exchange(nullptr);
    delete retired_.exchange(nullptr);
}

void SamplerSampleSetExchange::publish(std::unique_ptr<SamplerSampleSet> set) {
    delete pending_.exchange(set.release(), std::memory_order_acq_rel);
    // Collected after the exchange, so a set retired meanwhile never keeps the new one waiting.
    collectRetired();
}

void SamplerSampleSetExchange::collectRetired() { delete retired_.exchange(nullptr, std::memory_order_acq_rel); }

} // namespace VeloraCore
