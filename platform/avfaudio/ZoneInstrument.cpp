/*
 * Plays sampled zones as voices driven by MIDI messages. handleMIDI changes voice stages and
 * channel settings, and render then mixes each voice that is not off, reading the settings anew
 * per block so that controllers affect notes already sounding. A voice goes from playing, perhaps
 * through sustained, to releasing, and is freed when its zone ends or its level reaches 0. Voices
 * point into the shared zone list, which the instrument keeps alive.
 */
#include "platform/avfaudio/ZoneInstrument.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Maps a 7-bit value to a gain on a square curve: 127 gives 1 and 64 gives about 0.25.
float squaredFraction(std::uint8_t value) noexcept {
    const float f = static_cast<float>(value) / 127.0f;
    return f * f;
}

// One voice's frames: reads the zone with linear interpolation, wrapping into the loop,
// and adds them with the two channel gains. Returns false once the zone has ended.
// With `Releasing`, `level` falls by `step` each frame and the voice ends at 0.
template <bool Stereo, bool Releasing>
bool readZone(const SamplerZone& zone, double& position, double step, float gainLeft, float gainRight,
              float& level, float levelStep, float* left, float* right, std::uint32_t frames) noexcept {
    const float* a = zone.left.data();
    const float* b = Stereo ? zone.right.data() : a;
    const bool loops = zone.loops;
    const auto loopStart = zone.loopStart;
    const auto end = loops ? zone.loopEnd : zone.frames();
    const double loopLength = static_cast<double>(zone.loopEnd - zone.loopStart);
    for (std::uint32_t f = 0; f < frames; ++f) {
        // Positions are never negative, so the cast rounds down and the fraction lies in 0 to 1.
        const auto index = static_cast<std::int64_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        // The frame after a loop's last is its first; past the end the guard reads 0.
        const std::int64_t next = loops && index + 1 == end ? loopStart : index + 1;
        float gain = 1.0f;
        if constexpr (Releasing) {
            // The level belongs to the voice, so a release continues smoothly across blocks. It
            // falls before use, and the voice ends without adding a frame at or below 0.
            level -= levelStep;
            if (level <= 0.0f) return false;
            gain = level;
        }
        const float l = a[index] + (a[next] - a[index]) * fraction;
        const float r = Stereo ? b[index] + (b[next] - b[index]) * fraction : l;
        left[f] += l * gainLeft * gain;
        right[f] += r * gainRight * gain;
        position += step;
        if (position >= static_cast<double>(end)) {
            if (!loops) return false;
            // Removes as many whole loops as the step overshot. For a loop from 100 to 110,
            // position 125.5 is 2.55 loops in, so 20 is taken off and reading goes on at 105.5.
            // This holds even when one step is longer than the loop.
            position -= loopLength * std::floor((position - static_cast<double>(loopStart)) / loopLength);
        }
    }
    return true;
}

} // namespace

// The release step takes a full level to 0 in kReleaseSeconds at the output rate, whatever the
// pitch of the voice.
ZoneInstrument::ZoneInstrument(std::shared_ptr<const std::vector<SamplerZone>> zones, double sampleRate)
    : zones_(std::move(zones)), sampleRate_(sampleRate > 0 ? sampleRate : 44100),
      releaseStep_(static_cast<float>(1.0 / (kReleaseSeconds * sampleRate_))) {}

std::unique_ptr<SamplerInstrument> ZoneInstrument::remade(double sampleRate) const {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(sampleRate > 0)) return nullptr;
    // The new instrument shares the zones but takes over no voices or controller settings.
    return std::make_unique<ZoneInstrument>(zones_, sampleRate);
}

void ZoneInstrument::reset() noexcept {
    for (Voice& voice : voices_) voice = Voice{};
    channels_.fill(Channel{});
}

// Sustained and releasing voices count too, as they still sound.
std::size_t ZoneInstrument::activeVoices() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.stage != Stage::off; }));
}

void ZoneInstrument::handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
    const std::uint8_t channel = status & 0x0F;
    switch (status & 0xF0) {
    case 0x90:
        // In MIDI a note-on with velocity 0 means note-off.
        if (data2 > 0) noteOn(channel, data1, data2);
        else noteOff(channel, data1);
        break;
    case 0x80: noteOff(channel, data1); break;
    case 0xB0: controller(channel, data1, data2); break;
    case 0xE0: {
        // The low seven bits come first. Bytes 0 and 64 make 8192, the centre, which gives no
        // bend; 0 gives -2 semitones and 16383 just under +2.
        const int bend = (data1 & 0x7F) | ((data2 & 0x7F) << 7);
        channels_[channel].bendSemitones = static_cast<float>(bend - 8192) / 8192.0f * 2.0f;
        break;
    }
    default: break;
    }
}

// Prefers a voice that is off, else takes the one started first, whatever its stage. The caller
// overwrites it, so the old note stops at once.
ZoneInstrument::Voice& ZoneInstrument::freeVoice() noexcept {
    Voice* oldest = &voices_[0];
    for (Voice& voice : voices_) {
        if (voice.stage == Stage::off) return voice;
        if (voice.startOrder < oldest->startOrder) oldest = &voice;
    }
    return *oldest;
}

void ZoneInstrument::noteOn(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity) noexcept {
    // Only the first matching zone sounds, so the order of the list decides where zones overlap.
    const auto zone = std::find_if(zones_->begin(), zones_->end(),
                                   [&](const SamplerZone& z) { return z.holds(key, velocity); });
    // An empty zone must not start a voice, because readZone reads a frame before it checks for
    // the end.
    if (zone == zones_->end() || zone->frames() == 0) return;
    Voice& voice = freeVoice();
    voice.zone = &*zone;
    voice.stage = Stage::playing;
    voice.key = key;
    voice.channel = channel;
    voice.position = 0;
    const double transposition = zone->pitchTracking ? static_cast<double>(key) - zone->rootKey : 0.0;
    const double semitones = transposition - zone->detuneCents / 100.0;
    // Source frames per output frame. A 44.1 kHz zone played an octave above its root at 48 kHz,
    // without detune, steps 0.91875 × 2 = 1.8375. A positive detune lowers the step. Bend and
    // tuning are applied while rendering, not stored here.
    voice.baseStep = zone->sampleRate / sampleRate_ * std::exp2(semitones / 12.0);
    voice.velocityGain = squaredFraction(velocity);
    voice.level = 1.0f;
    // The rising number is what lets freeVoice find the oldest voice.
    voice.startOrder = nextOrder_++;
}

// Affects each playing voice with this key and channel, as repeated notes may have several.
// One-shot zones ignore it, and a pressed pedal only parks the voice as sustained.
void ZoneInstrument::noteOff(std::uint8_t channel, std::uint8_t key) noexcept {
    const bool held = channels_[channel].sustain;
    for (Voice& voice : voices_) {
        if (voice.stage != Stage::playing || voice.key != key || voice.channel != channel || voice.zone->oneShot)
            continue;
        voice.stage = held ? Stage::sustained : Stage::releasing;
    }
}

void ZoneInstrument::controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) noexcept {
    Channel& state = channels_[channel];
    switch (number) {
    case 7: state.volume = squaredFraction(value); break;
    case 10: state.pan = value; break;
    case 64:
        state.sustain = value >= 64;
        // Lifting the pedal releases the voices whose keys went up while it was down; those with
        // keys still held are in the playing stage and carry on.
        if (!state.sustain)
            for (Voice& voice : voices_)
                if (voice.stage == Stage::sustained && voice.channel == channel) voice.stage = Stage::releasing;
        break;
    // All notes off acts like lifting the keys, so the pedal still holds the notes and one-shot
    // zones play on.
    case 123:
        for (Voice& voice : voices_)
            if (voice.channel == channel && voice.stage != Stage::off && !voice.zone->oneShot)
                voice.stage = state.sustain ? Stage::sustained : Stage::releasing;
        break;
    default: break;
    }
}

void ZoneInstrument::renderVoice(Voice& voice, float* left, float* right, std::uint32_t frames,
                                 float pitchRatio) noexcept {
    const Channel& channel = channels_[voice.channel];
    // Pitch offsets multiply as ratios: a bend of 2 semitones scales the step by about 1.122.
    const double step = voice.baseStep * pitchRatio * std::exp2(channel.bendSemitones / 12.0f);
    // Balance: centre keeps both sides whole, each side of it fades the other channel.
    const float balance = (static_cast<float>(std::min<std::uint8_t>(channel.pan, 127)) - 64.0f) / 63.0f;
    const float gain = voice.velocityGain * channel.volume;
    // Pan 64 gives balance 0 and full gain on both sides. Pan 96 gives 32 / 63, about 0.51, so the
    // left falls to about 0.49 while the right stays at 1.
    const float gainLeft = gain * std::min(1.0f, 1.0f - balance);
    const float gainRight = gain * std::min(1.0f, 1.0f + balance);
    const bool stereo = !voice.zone->right.empty();
    // Stage and channel layout cannot change within a block, so the matching reader is picked once
    // here and its frame loop needs no such tests.
    const bool releasing = voice.stage == Stage::releasing;
    bool sounding;
    if (stereo)
        sounding = releasing ? readZone<true, true>(*voice.zone, voice.position, step, gainLeft, gainRight,
                                                    voice.level, releaseStep_, left, right, frames)
                             : readZone<true, false>(*voice.zone, voice.position, step, gainLeft, gainRight,
                                                     voice.level, releaseStep_, left, right, frames);
    else
        sounding = releasing ? readZone<false, true>(*voice.zone, voice.position, step, gainLeft, gainRight,
                                                     voice.level, releaseStep_, left, right, frames)
                             : readZone<false, false>(*voice.zone, voice.position, step, gainLeft, gainRight,
                                                      voice.level, releaseStep_, left, right, frames);
    // A finished voice returns to its defaults, which makes it available to freeVoice.
    if (!sounding) voice = Voice{};
}

void ZoneInstrument::render(float* left, float* right, std::uint32_t frames, float tuningCents) noexcept {
    // Voices add to the buffers, so these must be cleared first; with no voice active the result
    // is silence.
    std::memset(left, 0, frames * sizeof(float));
    std::memset(right, 0, frames * sizeof(float));
    // Tuning applies to all voices alike, so its ratio is worked out once per block: 1200 cents
    // doubles the step.
    const float pitchRatio = std::exp2(tuningCents / 1200.0f);
    for (Voice& voice : voices_)
        if (voice.stage != Stage::off) renderVoice(voice, left, right, frames, pitchRatio);
}

} // namespace platform
