#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLWaveTableSlots.hpp"
#include "platform/soundpipe/sp_blsquare.hpp"
#include "platform/soundpipe/sp_fosc.hpp"
#include "platform/soundpipe/sp_osc.hpp"
#include "platform/soundpipe/sp_oscmorph.hpp"
#include "platform/soundpipe/sp_pdhalf.hpp"
#include "platform/soundpipe/sp_phasor.hpp"
#include "platform/soundpipe/sp_tabread.hpp"

#include <array>
#include <cstdint>

// The oscillators of the polyphonic instruments' voices, one per oscillator kind, shared by
// the banks and the filter synths. Each gives samples of amplitude 1 at the frequency last
// set; `configure` takes the member's own values in its table order. `start` binds the wave
// tables a voice needs (false when one is missing) and restarts the module; `stop` lets
// them go. Render thread, except `prepare` (control thread, at the kernel's init).

// The tables a voice is bound to.
template <std::uint32_t N>
class VLBoundTables {
public:
    bool bind(VLWaveTableSlots& slots) noexcept {
        release();
        for (std::uint32_t i = 0; i < N; ++i) {
            tables_[i] = slots.acquire(i);
            if (tables_[i] == nullptr) {
                release();
                return false;
            }
            ftbls_[i] = tables_[i]->ftbl;
        }
        return true;
    }
    void release() noexcept {
        for (auto& table : tables_) VLWaveTableSlots::release(table);
    }
    sp_ftbl** ftbls() noexcept { return ftbls_.data(); }
    const sp_ftbl* ftbl(std::uint32_t i = 0) const noexcept { return ftbls_[i]; }

private:
    std::array<VLWaveTableSlots::Table*, N> tables_{};
    std::array<sp_ftbl*, N> ftbls_{};
};

// A band-limited pulse of duty cycle `width`.
struct VLPulseOscillator {
    static constexpr std::uint32_t kTableCount = 0;
    sp_blsquare blsquare;

    void prepare(sp_data* sp) noexcept { sp_blsquare_init(sp, &blsquare); }
    bool start(sp_data* sp, VLWaveTableSlots&) noexcept {
        sp_blsquare_init(sp, &blsquare);
        blsquare.freq = 0.0f;
        blsquare.amp = 1.0f;
        blsquare.width = 0.5f;
        return true;
    }
    void stop() noexcept {}
    void configure(const float* own) noexcept { blsquare.width = own[0]; }
    void setFrequency(float hz) noexcept { blsquare.freq = hz; }
    float sample() noexcept {
        float out = 0.0f;
        sp_blsquare_compute(nullptr, &blsquare, nullptr, &out);
        return out;
    }
};

// A table-lookup oscillator over one table.
struct VLTableOscillator {
    static constexpr std::uint32_t kTableCount = 1;
    sp_osc osc;
    VLBoundTables<1> tables;

    void prepare(sp_data*) noexcept {}
    bool start(sp_data* sp, VLWaveTableSlots& slots) noexcept {
        if (!tables.bind(slots)) return false;
        sp_osc_init(sp, &osc, tables.ftbl(), 0.0f);
        osc.freq = 0.0f;
        osc.amp = 1.0f;
        return true;
    }
    void stop() noexcept {
        osc.ft = nullptr;
        tables.release();
    }
    void configure(const float*) noexcept {}
    void setFrequency(float hz) noexcept { osc.freq = hz; }
    float sample() noexcept { return platform::soundpipe::oscStep(osc); }
};

// Frequency modulation: carrier and modulator read one table; own values carrier
// multiplier, modulating multiplier, modulation index.
struct VLFMOscillator {
    static constexpr std::uint32_t kTableCount = 1;
    sp_fosc fosc;
    VLBoundTables<1> tables;

    void prepare(sp_data*) noexcept {}
    bool start(sp_data* sp, VLWaveTableSlots& slots) noexcept {
        if (!tables.bind(slots)) return false;
        sp_fosc_init(sp, &fosc, tables.ftbl());
        fosc.freq = 0.0f;
        fosc.amp = 1.0f;
        return true;
    }
    void stop() noexcept {
        fosc.ft = nullptr;
        tables.release();
    }
    void configure(const float* own) noexcept {
        fosc.car = own[0];
        fosc.mod = own[1];
        fosc.indx = own[2];
    }
    void setFrequency(float hz) noexcept { fosc.freq = hz; }
    float sample() noexcept { return platform::soundpipe::foscStep(fosc); }
};

// A phase ramp bent by the half-segment phase distortion of amount `phaseDistortion`,
// reading one table.
struct VLPhaseDistortionOscillator {
    static constexpr std::uint32_t kTableCount = 1;
    sp_phasor phasor;
    sp_pdhalf pdhalf;
    sp_tabread tabread;
    VLBoundTables<1> tables;

    void prepare(sp_data*) noexcept {}
    bool start(sp_data* sp, VLWaveTableSlots& slots) noexcept {
        if (!tables.bind(slots)) return false;
        sp_tabread_init(sp, &tabread, tables.ftbl(), 1);
        sp_pdhalf_init(sp, &pdhalf);
        sp_phasor_init(sp, &phasor, 0.0f);
        phasor.freq = 0.0f;
        return true;
    }
    void stop() noexcept {
        tabread.ft = nullptr;
        tables.release();
    }
    void configure(const float* own) noexcept { pdhalf.amount = own[0]; }
    void setFrequency(float hz) noexcept { phasor.freq = hz; }
    float sample() noexcept {
        using namespace platform::soundpipe;
        tabread.index = pdhalfStep(pdhalf, phasorStep(phasor));
        return tabreadStep(tabread);
    }
};

// A table-lookup oscillator morphing across four tables at table position `index` / 3.
struct VLMorphingTableOscillator {
    static constexpr std::uint32_t kTableCount = 4;
    sp_oscmorph oscmorph;
    VLBoundTables<4> tables;

    void prepare(sp_data*) noexcept {}
    bool start(sp_data* sp, VLWaveTableSlots& slots) noexcept {
        if (!tables.bind(slots)) return false;
        sp_oscmorph_init(sp, &oscmorph, tables.ftbls(), 4, 0.0f);
        oscmorph.freq = 0.0f;
        oscmorph.amp = 1.0f;
        oscmorph.wtpos = 0.0f;
        return true;
    }
    void stop() noexcept {
        oscmorph.nft = 0;
        tables.release();
    }
    void configure(const float* own) noexcept { oscmorph.wtpos = own[0] / 3.0f; }
    void setFrequency(float hz) noexcept { oscmorph.freq = hz; }
    float sample() noexcept { return platform::soundpipe::oscmorphStep(oscmorph); }
};
