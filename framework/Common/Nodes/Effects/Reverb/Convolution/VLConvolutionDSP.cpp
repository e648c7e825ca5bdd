#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolutionDSP.hpp"

#include "framework/core/VLNodeDSP.hpp"

#include <cstring>
#include <thread>

// The response, bound to the buffer handed over; shared by the engines built on it.
struct VLConvolutionDSP::Table {
    sp_ftbl* ft = nullptr;
    ~Table() { sp_ftbl_destroy(&ft); }
};

// The two modules over one table.
struct VLConvolutionDSP::Engine {
    std::shared_ptr<Table> table;
    sp_conv* first = nullptr;
    sp_conv* second = nullptr;
    ~Engine() {
        sp_conv_destroy(&first);
        sp_conv_destroy(&second);
    }
};

VLConvolutionDSP::~VLConvolutionDSP() { delete engine_.exchange(nullptr); }

void VLConvolutionDSP::setUpTable(float* samples, std::uint32_t count) noexcept {
    auto table = std::make_shared<Table>();
    if (sp_ftbl_bind(sp, &table->ft, samples, count) != SP_OK) return;  // the bind freed the buffer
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

void VLConvolutionDSP::deinit() noexcept { publish(nullptr); }

void VLConvolutionDSP::reset() noexcept {
    if (hasEngine()) rebuild();
}

void VLConvolutionDSP::rebuild() noexcept {
    if (!table_) return;
    auto engine = std::make_unique<Engine>();
    engine->table = table_;
    if (sp_conv_create(&engine->first) != SP_OK || sp_conv_create(&engine->second) != SP_OK) return;
    const auto length = static_cast<SPFLOAT>(partitionLength_);
    if (sp_conv_init(sp, engine->first, table_->ft, length) != SP_OK ||
        sp_conv_init(sp, engine->second, table_->ft, length) != SP_OK)
        return;
    publish(engine.release());
}

void VLConvolutionDSP::publish(Engine* next) noexcept {
    Engine* old = engine_.exchange(next, std::memory_order_seq_cst);
    if (old == nullptr) return;
    // A render that started before the exchange may still read the old engine: wait until
    // it has returned (renders never wait, and each lasts one cycle at most).
    const std::uint64_t epoch = renderEpoch_.load(std::memory_order_seq_cst);
    if (epoch & 1u)
        while (renderEpoch_.load(std::memory_order_seq_cst) == epoch) std::this_thread::yield();
    delete old;
}

void VLConvolutionDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    renderEpoch_.fetch_add(1, std::memory_order_seq_cst);
    Engine* const engine = engine_.load(std::memory_order_seq_cst);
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
                dst[f] = static_cast<float>(static_cast<double>(y) * kOutputGain);
            }
        } else if (src != dst) {
            std::memmove(dst, src, frameCount * sizeof(float));
        }
    }
    renderEpoch_.fetch_add(1, std::memory_order_seq_cst);
}

VLDSPBase* createConvolutionDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLConvolutionDSP>(channelCount, sampleRate);
}
