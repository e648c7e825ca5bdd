#pragma once

#include "framework/core/VLEffectDSP.hpp"
#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_osc.hpp"

#include <cstdint>

// The kernel frame of the effects that an oscillator over one wave table modulates (tremolo,
// auto-panner): the table arrives through `setupWaveform` and `setWaveformValue` and reaches
// the oscillator at the next `init`, which starts it at phase 0. Setting up a second table
// never frees the one the oscillator reads; the old one is freed at that `init`, on the
// control thread. Writes past the table or before `setupWaveform` are ignored.
//
// Until a table is bound `oscillator()` is null or has no table, and the member passes its
// input through (`ready()` is false).
template <class Parameters>
class VLTableEffectDSP : public VLEffectDSP<Parameters> {
    using Frame = VLEffectDSP<Parameters>;

public:
    ~VLTableEffectDSP() override { sp_osc_destroy(&osc_); }

    // Control thread.
    void setupWaveform(std::uint32_t size) noexcept override {
        table_.setup(this->sp, size);
        tableLength_ = size;
    }
    void setWaveformValue(std::uint32_t index, float value) noexcept override { table_.set(index, value); }

    // The data record and an oscillator over the table set up last, at phase 0. Control
    // thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        Frame::init(channelCount, sampleRate);
        sp_osc_destroy(&osc_);
        const sp_ftbl* table = table_.bind();
        if (sp_osc_create(&osc_) != SP_OK) return;
        startOscillator(table);
    }
    // Destroys the oscillator; the table stays for the next `init`. Control thread, not rendering.
    void deinit() noexcept override { sp_osc_destroy(&osc_); }
    // The oscillator back to phase 0. Control thread, not rendering.
    void reset() noexcept override {
        if (osc_ != nullptr) startOscillator(table_.bound());
    }

    // Samples of the table set up last (4096 before one is). Any thread.
    std::uint32_t tableLength() const noexcept { return tableLength_; }

protected:
    // Render thread.
    bool ready() const noexcept { return osc_ != nullptr && osc_->ft != nullptr; }
    sp_osc& oscillator() noexcept { return *osc_; }

private:
    void startOscillator(const sp_ftbl* table) noexcept {
        sp_osc_init(this->sp, osc_, table, 0.0f);
        osc_->freq = 10.0f;
        osc_->amp = 1.0f;
    }

    VLWaveformSlot table_;
    sp_osc* osc_ = nullptr;
    std::uint32_t tableLength_ = 4096;
};
