/*
 * Holds an impulse response table and swaps partitioned-convolution engines built on it while
 * rendering may continue. Table, init and reset calls lead to `rebuild`, which publishes a
 * finished engine through `engine_`; `process` enters that swap for one buffer and leaves it
 * again. The partition length is read only while building, so it has to be set before the call
 * that builds.
 */
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolutionDSP.hpp"

#include "framework/core/VLNodeDSP.hpp"

#include <cstring>

void VLConvolutionDSP::setUpTable(float* samples, std::uint32_t count) noexcept {
    auto table = VLSharedTable::bind(sp, samples, count);
    // A failed bind changes nothing: the previous table, its size and the published engine stay.
    if (!table) return;
    table_ = std::move(table);
    tableSize_.store(count, std::memory_order_relaxed);
    if (engineRequested_) rebuild();
}

void VLConvolutionDSP::setPartitionLength(std::int32_t length) noexcept { partitionLength_ = length; }

void VLConvolutionDSP::initConvolutionEngine() noexcept {
    engineRequested_ = true;
    rebuild();
}

void VLConvolutionDSP::init(int channelCount, double sampleRate) noexcept {
    VLSoundpipeDSPBase::init(channelCount, sampleRate);
    rebuild();
}

// `table_` survives, so the next `init` can build again.
void VLConvolutionDSP::deinit() noexcept { engine_.publish(nullptr); }

void VLConvolutionDSP::reset() noexcept {
    if (hasEngine()) rebuild();
}

// Publishes as the last step, so an early return drops the unfinished engine and leaves the
// published one, if any, in place.
void VLConvolutionDSP::rebuild() noexcept {
    if (!table_) return;
    auto engine = std::make_unique<Engine>();
    // The engine shares ownership because its modules read the table's `ft`, even after
    // `setUpTable` has replaced `table_`.
    engine->table = table_;
    if (sp_conv_create(&engine->first) != SP_OK || sp_conv_create(&engine->second) != SP_OK) return;
    const auto length = static_cast<SPFLOAT>(partitionLength_);
    if (sp_conv_init(sp, engine->first, table_->ft, length) != SP_OK ||
        sp_conv_init(sp, engine->second, table_->ft, length) != SP_OK)
        return;
    engine_.publish(std::move(engine));
}

void VLConvolutionDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    // Entered only after the early return above, so every `enter` meets its `leave`.
    Engine* const engine = engine_.enter();
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    const bool started = isStarted.load(std::memory_order_relaxed) && engine != nullptr;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        if (started && c < 2) {
            sp_conv* const module = c == 0 ? engine->first : engine->second;
            for (std::uint32_t f = 0; f < frameCount; ++f) {
                float y = 0.0f;
                sp_conv_compute(sp, module, src + f, &y);
                // A module output of 0.5 is written as 0.025.
                dst[f] = static_cast<float>(static_cast<double>(y) * kOutputGain);
            }
        } else if (src != dst) {
            std::memmove(dst, src, frameCount * sizeof(float));
        }
    }
    engine_.leave();
}

VLDSPBase* createConvolutionDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLConvolutionDSP>(channelCount, sampleRate);
}
