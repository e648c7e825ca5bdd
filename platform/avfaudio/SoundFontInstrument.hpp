#pragma once

#include "platform/avfaudio/SamplerInstrument.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace platform {

// The platform sampler's instrument of one SoundFont program, played by FluidSynth with
// its thread-safe interface off: every call on the synth after loading comes from the
// render thread. All 16 channels play the program; reverb and chorus are off.
//
// Bank selection as the platform gives it: bank MSB 121 selects the melodic bank numbered
// by the LSB, 120 the percussion bank (SoundFont bank 128, the LSB unused).
class SoundFontInstrument final : public SamplerInstrument {
public:
    static constexpr std::uint8_t kMelodicBankMSB = 0x79;
    static constexpr std::uint8_t kPercussionBankMSB = 0x78;
    static constexpr int kPolyphony = 128;

    // Loads the program of the bank from the SoundFont file at `url`; an error names an
    // unreadable file, another bank MSB or a program the bank lacks. Control thread.
    static std::expected<std::unique_ptr<SoundFontInstrument>, Error> load(const std::filesystem::path& url,
                                                                           std::uint8_t program,
                                                                           std::uint8_t bankMSB,
                                                                           std::uint8_t bankLSB,
                                                                           double sampleRate);
    ~SoundFontInstrument() override;

    // The SoundFont bank and program that play. Any thread.
    int bank() const noexcept { return bank_; }
    int program() const noexcept { return program_; }
    // Voices the synth is playing (a stereo sample takes two). Render thread, or while not rendering.
    int activeVoices() const noexcept;

    double sampleRate() const noexcept override { return sampleRate_; }
    // Loads the same program again for another rate. Control thread.
    std::unique_ptr<SamplerInstrument> remade(double sampleRate) const override;
    void handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept override;
    void reset() noexcept override;
    void render(float* left, float* right, std::uint32_t frames, float tuningCents) noexcept override;

private:
    SoundFontInstrument(std::filesystem::path url, int bank, int program, bool percussion, std::uint8_t bankMSB,
                        std::uint8_t bankLSB);
    std::expected<void, Error> build(double sampleRate);
    void release();

    std::filesystem::path url_;
    int bank_ = 0;
    int program_ = 0;
    bool percussion_ = false;
    std::uint8_t bankMSB_ = 0;
    std::uint8_t bankLSB_ = 0;
    double sampleRate_ = 0;
    float appliedTuningCents_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

} // namespace platform
