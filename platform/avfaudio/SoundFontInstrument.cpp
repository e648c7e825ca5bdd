/*
 * Plays one program of a SoundFont through a FluidSynth synth of its own. Loading validates the
 * request, maps the platform's bank numbers to a SoundFont bank, then builds a synth with that
 * program on each channel and the controllers at known values. From then on MIDI messages change
 * the synth's state and rendering pulls audio from it, applying a new tuning first. A synth keeps
 * the rate it was built with, so another rate means loading a second instrument from the stored
 * bank and program.
 */
#include "platform/avfaudio/SoundFontInstrument.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {

namespace {

constexpr OSStatus kFileNotReadable = -43;            // the file cannot be opened or read
constexpr OSStatus kInvalidPropertyValue = -10851;    // no such bank or program
constexpr OSStatus kFailedInitialization = -10875;    // the synth could not be made
// Used both to size the synth and to bound the loops over channels, which must agree.
constexpr int kChannels = 16;
constexpr int kPercussionBank = 128;

// FluidSynth writes its messages to the standard streams by default, from whichever thread
// calls it, the render thread too; the sampler reports failures itself.
void silenceLibraryLog() {
    // FluidSynth's log functions are global to the process, so one pass over the levels serves
    // every instrument; call_once covers loads running on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
    });
}

// Whether the file starts as a SoundFont 2 bank does ("RIFF", a size, "sfbk"); other files
// never reach the library, which would try other readers on them.
bool isSoundFontFile(const std::filesystem::path& url) {
    // Reads just the 12 header bytes. A missing file or one shorter than that fails the read and
    // counts as no SoundFont. Bytes 4 to 7, the size, are not compared.
    std::ifstream in(url, std::ios::binary);
    char header[12] = {};
    if (!in.read(header, sizeof header)) return false;
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
}

} // namespace

// Only records the request; synth_ and settings_ stay null until build() runs.
SoundFontInstrument::SoundFontInstrument(std::filesystem::path url, int bank, int program, bool percussion,
                                         std::uint8_t bankMSB, std::uint8_t bankLSB)
    : url_(std::move(url)), bank_(bank), program_(program), percussion_(percussion), bankMSB_(bankMSB),
      bankLSB_(bankLSB) {}

SoundFontInstrument::~SoundFontInstrument() { release(); }

// The synth goes first because it was made from the settings and may still refer to them. Nulling
// both lets build() and the destructor call this in any state.
void SoundFontInstrument::release() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
}

std::expected<std::unique_ptr<SoundFontInstrument>, Error> SoundFontInstrument::load(
    const std::filesystem::path& url, std::uint8_t program, std::uint8_t bankMSB, std::uint8_t bankLSB,
    double sampleRate) {
    // The negated test refuses NaN as well as zero and negative rates.
    if (!(sampleRate > 0)) return std::unexpected(Error::withStatus(kInvalidPropertyValue, "No output rate"));
    if (bankMSB != kMelodicBankMSB && bankMSB != kPercussionBankMSB)
        return std::unexpected(Error::withStatus(
            kInvalidPropertyValue, "Bank MSB " + std::to_string(bankMSB) +
                                       " is neither the melodic bank (121) nor the percussion bank (120)"));
    if (program > 127 || bankLSB > 127)
        return std::unexpected(Error::withStatus(kInvalidPropertyValue, "Program and bank LSB are 0 to 127"));
    const bool percussion = bankMSB == kPercussionBankMSB;
    // MSB 121 with LSB 8 plays bank 8; MSB 120 with LSB 8 plays bank 128. The original MSB and LSB
    // are stored too, because remade() passes them through load() again.
    std::unique_ptr<SoundFontInstrument> instrument(
        new SoundFontInstrument(url, percussion ? kPercussionBank : bankLSB, program, percussion, bankMSB, bankLSB));
    // On failure the instrument is destroyed on return, and its destructor frees whatever build()
    // had already made.
    if (auto built = instrument->build(sampleRate); !built) return std::unexpected(built.error());
    return instrument;
}

std::expected<void, Error> SoundFontInstrument::build(double sampleRate) {
    silenceLibraryLog();
    release();
    settings_ = new_fluid_settings();
    if (!settings_) return std::unexpected(Error::withStatus(kFailedInitialization, "No synth settings"));
    // These settings must precede new_fluid_synth, which reads them. With the thread-safe
    // interface off the synth does no locking of its own, so callers must not overlap their calls.
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings_, "synth.polyphony", kPolyphony);
    fluid_settings_setint(settings_, "synth.midi-channels", kChannels);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    // Samples are loaded with the font on the control thread, so selecting a program or starting a
    // note does not go to disk.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 0);
    // One core means the synth starts no helper threads and renders wholly in the calling thread.
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings_, "synth.gain", 1.0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return std::unexpected(Error::withStatus(kFailedInitialization, "The synth could not be made"));

    const std::string name = url_.filename().string();
    // A file failing the header test takes the same error path as a failed load. The final 0
    // leaves presets unassigned, as the loop below selects them explicitly.
    const int id = isSoundFontFile(url_) ? fluid_synth_sfload(synth_, url_.c_str(), 0) : FLUID_FAILED;
    if (id == FLUID_FAILED)
        return std::unexpected(
            Error::withStatus(kFileNotReadable, "The SoundFont \"" + name + "\" cannot be read"));
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(synth_, id);
    // Looked up before selecting, so a missing program gives an error naming the font, program and
    // bank.
    if (!font || !fluid_sfont_get_preset(font, bank_, program_))
        return std::unexpected(Error::withStatus(
            kInvalidPropertyValue, "The SoundFont \"" + name + "\" has no program " + std::to_string(program_) +
                                       " in bank " + std::to_string(bank_)));
    for (int channel = 0; channel < kChannels; ++channel) {
        // FluidSynth makes channel index 9 a drum channel by default, so the type is set on all of
        // them to have each one play alike.
        fluid_synth_set_channel_type(synth_, channel, percussion_ ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        if (fluid_synth_program_select(synth_, channel, id, bank_, program_) != FLUID_OK)
            return std::unexpected(Error::withStatus(kInvalidPropertyValue, "The program cannot be selected"));
    }
    sampleRate_ = sampleRate;
    // A new synth has no tuning offset, so the cached value must be 0 to match; otherwise render()
    // could skip a tuning that still has to be applied.
    appliedTuningCents_ = 0;
    reset();
    return {};
}

// This instrument is left untouched, and its sounding notes and controller values do not carry
// over. The cast loses nothing, as load() admitted only programs 0 to 127. A load error is reduced
// to null.
std::unique_ptr<SamplerInstrument> SoundFontInstrument::remade(double sampleRate) const {
    if (!(sampleRate > 0)) return nullptr;
    auto made = load(url_, static_cast<std::uint8_t>(program_), bankMSB_, bankLSB_, sampleRate);
    if (!made) return nullptr;
    return std::move(*made);
}

int SoundFontInstrument::activeVoices() const noexcept {
    return synth_ ? fluid_synth_get_active_voice_count(synth_) : 0;
}

void SoundFontInstrument::handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    if (!synth_) return;
    // The low four bits are the channel and the high four the message: 0x93 is a note-on for
    // channel index 3.
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x90:
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (data2 > 0) fluid_synth_noteon(synth_, channel, data1, data2);
        else fluid_synth_noteoff(synth_, channel, data1);
        break;
    case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
    // The four let through are volume (7), pan (10), sustain pedal (64) and all notes off (123).
    case 0xB0:
        // Only these controllers: a bank select or others would change what the instrument is.
        if (data1 == 7 || data1 == 10 || data1 == 64 || data1 == 123) fluid_synth_cc(synth_, channel, data1, data2);
        break;
    // The bend is 14 bits, low seven first: data bytes 0 and 64 give 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth_, channel, (data1 & 0x7F) | ((data2 & 0x7F) << 7)); break;
    default: break;
    }
}

// Silences all channels (-1), then lifts the pedal and sets full volume, centred pan and no bend.
// The tuning is not touched, so appliedTuningCents_ still describes the synth afterwards.
void SoundFontInstrument::reset() noexcept {
    if (!synth_) return;
    fluid_synth_all_sounds_off(synth_, -1);
    for (int channel = 0; channel < kChannels; ++channel) {
        fluid_synth_cc(synth_, channel, 64, 0);
        fluid_synth_cc(synth_, channel, 7, 127);
        fluid_synth_cc(synth_, channel, 10, 64);
        fluid_synth_pitch_bend(synth_, channel, 8192);
    }
}

void SoundFontInstrument::render(float* left, float* right, std::uint32_t frames, float tuningCents) noexcept {
    if (!synth_) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        return;
    }
    // The offsets persist in the synth, so they are sent only on a change. Exact comparison works
    // because the stored value is the very one last passed in.
    if (tuningCents != appliedTuningCents_) {
        // Whole semitones as coarse tuning, the rest as fine tuning, on every channel.
        const float coarse = std::trunc(tuningCents / 100.0f);
        // The remainder keeps the sign of the tuning, as trunc rounds towards zero: 250 cents give
        // 2 semitones and 50 cents, -130 give -1 and -30.
        const float fine = tuningCents - coarse * 100.0f;
        for (int channel = 0; channel < kChannels; ++channel) {
            fluid_synth_set_gen(synth_, channel, GEN_COARSETUNE, coarse);
            fluid_synth_set_gen(synth_, channel, GEN_FINETUNE, fine);
        }
        appliedTuningCents_ = tuningCents;
    }
    // Offset 0 and stride 1 for each side write two separate, non-interleaved buffers.
    fluid_synth_write_float(synth_, static_cast<int>(frames), left, 0, 1, right, 0, 1);
}

} // namespace platform
