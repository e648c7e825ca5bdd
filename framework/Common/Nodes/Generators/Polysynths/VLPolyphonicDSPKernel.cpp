/*
 * Turns note calls, MIDI events and parameter changes into one summed mono signal. Calls from
 * outside pass through `submit`, which applies them at once or queues them for `drain` at the
 * start of a render cycle, while MIDI events act on the voices directly. A note on links its voice
 * into a doubly linked list, `process` runs the voices on that list, and a released voice unlinks
 * itself once its envelope is quiet. The list, the voices and `values_` have no locks, so while
 * the kernel is live they belong to the render thread.
 */
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicDSPKernel.hpp"

#include <algorithm>
#include <cmath>

namespace {

using Type = VeloraCore::SamplerCommand::Type;

// Twelve notes double the frequency: note 81 gives 440 * 2^(12/12) = 880 Hz, and note 60 gives 440
// * 2^(-9/12), about 261.63 Hz.
float equalTemperedFrequency(int note) noexcept {
    return static_cast<float>(440.0 * std::pow(2.0, static_cast<double>(note - 69) / 12.0));
}

bool isNote(int note) noexcept { return note >= 0 && note < VLPolyphonicDSPKernel::kNoteCount; }

} // namespace

// MARK: voices

void VLPolyphonicDSPKernel::NoteState::clear() noexcept {
    stage = stageOff;
    amp = 0.0f;
}

void VLPolyphonicDSPKernel::NoteState::noteOn(int note, int velocity) noexcept {
    noteOn(note, velocity, equalTemperedFrequency(note));
}

void VLPolyphonicDSPKernel::NoteState::noteOn(int, int velocity, float frequency) noexcept {
    if (velocity > 0) {
        // A voice is prepared and linked at the head only from silence. One that is held or
        // releasing is already in the list, and linking it again would corrupt the links; it skips
        // `init` and just takes the new frequency and velocity.
        if (stage == stageOff) {
            // A failed `init` returns before any link, count or stage changes, so the voice stays
            // off.
            if (!init()) return;
            next = kernel->playingNotes;
            prev = nullptr;
            if (next != nullptr) next->prev = this;
            kernel->playingNotes = this;
            ++kernel->playingNotesCount;
        }
        stage = stageOn;
        internalGate = 1.0f;
        start(frequency, std::min(velocity, 127));
    } else if (stage == stageOn) {
        // The voice stays in the list so that its release is still heard; `finishRun` takes it out
        // later. A second release finds the stage already changed and does nothing.
        stage = stageRelease;
        internalGate = 0.0f;
    }
}

void VLPolyphonicDSPKernel::NoteState::finishRun() noexcept {
    // A held voice with sustain level 0 can be just as quiet, but it stays listed because its
    // stage is still on.
    if (stage != stageRelease || static_cast<double>(amp) >= kSilence) return;
    // `clear` leaves `next` and `prev` alone, so the unlinking below can still use them.
    clear();
    if (prev != nullptr) prev->next = next;
    else kernel->playingNotes = next;
    if (next != nullptr) next->prev = prev;
    --kernel->playingNotesCount;
}

// MARK: kernel

VLPolyphonicDSPKernel::VLPolyphonicDSPKernel(std::span<const VLPolyphonicParameter> table)
    : table_(table), mix_(kMaximumStretch, 0.0f) {
    for (auto& scratch : scratch_) scratch.assign(kMaximumStretch, 0.0f);
    for (const VLPolyphonicParameter& row : table_) {
        if (row.tree.address >= kPolyphonicAddressCount) continue;
        const float initial = row.clamp(row.tree.defaultValue);
        // Points into the caller's table, whose storage must therefore outlive the kernel. Row and
        // ramper are filled in together, so the later null checks of `rows_` cover the ramper too.
        rows_[row.tree.address] = &row;
        rampers_[row.tree.address] = std::make_unique<ParameterRamper>(initial);
        values_[row.tree.address] = initial;
    }
    renderRate_ = sampleRate;
}

VLPolyphonicDSPKernel::~VLPolyphonicDSPKernel() {
    // Voices let their tables go before the slots free them.
    for (auto& voice : noteStates_)
        if (voice) voice->clear();
}

void VLPolyphonicDSPKernel::init(int channelCount, double rate) noexcept {
    VLSoundpipeKernel::init(channelCount, rate);
    // A rate of 0 or below leaves the previous render rate in force.
    if (rate > 0.0) renderRate_ = rate;
    for (std::size_t a = 0; a < kPolyphonicAddressCount; ++a) {
        if (!rampers_[a]) continue;
        rampers_[a]->init();
        values_[a] = rampers_[a]->getUIValue();
    }
}

void VLPolyphonicDSPKernel::reset() noexcept {
    // Each slot must hold a voice by now, so `makeVoices` has to run before the first reset. Old
    // links left in the voices do not matter, as `noteOn` rewrites both when it links a voice.
    for (auto& voice : noteStates_) voice->clear();
    playingNotes = nullptr;
    playingNotesCount = 0;
    for (auto& ramper : rampers_)
        if (ramper) ramper->reset();
    resetted_.store(true, std::memory_order_release);
}

void VLPolyphonicDSPKernel::setParameter(AUParameterAddress address, float value) noexcept {
    if (address >= kPolyphonicAddressCount || rows_[address] == nullptr) return;
    rampers_[address]->setUIValue(rows_[address]->clamp(value));
}

float VLPolyphonicDSPKernel::getParameter(AUParameterAddress address) const noexcept {
    if (address >= kPolyphonicAddressCount || rows_[address] == nullptr) return 0.0f;
    return rampers_[address]->getUIValue();
}

void VLPolyphonicDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    if (address >= kPolyphonicAddressCount || rows_[address] == nullptr) return;
    rampers_[address]->startRamp(rows_[address]->clamp(value), duration);
}

float VLPolyphonicDSPKernel::setDirectly(AUParameterAddress address, float value) noexcept {
    if (address >= kPolyphonicAddressCount || rows_[address] == nullptr) return 0.0f;
    const float held = rows_[address]->clampForSetter(value);
    // The address travels in the command's note field, and `apply` reads it back from there.
    // Unknown addresses were turned away above, so `applyDirect` can index without a check.
    submit({Type::setSetting, static_cast<std::uint8_t>(address), 0, held});
    return held;
}

void VLPolyphonicDSPKernel::applyDirect(AUParameterAddress address, float value) noexcept {
    // The ramper must be set as well, because `stepRamps` reloads `values_` from it before each
    // stretch.
    values_[address] = value;
    rampers_[address]->setImmediate(value);
}

void VLPolyphonicDSPKernel::startNote(int note, int velocity) noexcept {
    if (!isNote(note)) return;
    startNote(note, velocity, equalTemperedFrequency(note));
}

void VLPolyphonicDSPKernel::startNote(int note, int velocity, float frequency) noexcept {
    if (!isNote(note)) return;
    submit({Type::playNote, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(std::clamp(velocity, 0, 127)),
            frequency});
}

void VLPolyphonicDSPKernel::stopNote(int note) noexcept {
    if (!isNote(note)) return;
    submit({Type::stopNote, static_cast<std::uint8_t>(note), 0, 0.0});
}

void VLPolyphonicDSPKernel::requestReset() noexcept { submit({Type::stopAllVoices, 0, 0, 0.0}); }

void VLPolyphonicDSPKernel::submit(const Command& command) noexcept {
    if (!live_.load(std::memory_order_acquire)) return apply(command);
    if (queue_.push(command)) return;
    // A flag can stand in for these two since they carry no data beyond the note number, and
    // setting it twice equals setting it once.
    if (command.type == Type::stopNote) releasePending_[command.note].store(true, std::memory_order_release);
    else if (command.type == Type::stopAllVoices) resetPending_.store(true, std::memory_order_release);
}

void VLPolyphonicDSPKernel::drain() noexcept {
    Command command;
    while (queue_.pop(command)) apply(command);
    // The flags come after the queue, so a release that found the queue full still ends a note on
    // queued ahead of it.
    if (resetPending_.exchange(false, std::memory_order_acq_rel)) reset();
    // The plain load comes first to spare 128 atomic exchanges in a cycle where no flag is set.
    for (int note = 0; note < kNoteCount; ++note)
        if (releasePending_[note].load(std::memory_order_relaxed) &&
            releasePending_[note].exchange(false, std::memory_order_acq_rel))
            noteState(note).noteOn(note, 0);
}

void VLPolyphonicDSPKernel::apply(const Command& command) noexcept {
    switch (command.type) {
    case Type::playNote:
        noteState(command.note).noteOn(command.note, command.velocity, static_cast<float>(command.value));
        break;
    case Type::stopNote:
        noteState(command.note).noteOn(command.note, 0);
        break;
    case Type::setSetting:
        applyDirect(command.note, static_cast<float>(command.value));
        break;
    case Type::stopAllVoices:
        reset();
        break;
    default:
        break;
    }
}

void VLPolyphonicDSPKernel::setLive(bool live) noexcept {
    live_.store(live, std::memory_order_release);
    tables_.setLive(live);
    // Calls queued while the last render cycles ran act now.
    if (!live) drain();
}

void VLPolyphonicDSPKernel::allNotesOff() noexcept {
    for (NoteState* voice = playingNotes; voice != nullptr;) {
        NoteState* next = voice->next;
        voice->clear();
        voice = next;
    }
    playingNotes = nullptr;
    playingNotesCount = 0;
}

void VLPolyphonicDSPKernel::handleMIDIEvent(const AUMIDIEvent& event) noexcept {
    if (event.length != 3) return;
    // Masks off the channel: 0x93, a note on for the fourth channel, becomes 0x90.
    const std::uint8_t status = event.data[0] & 0xF0;
    const int data1 = event.data[1];
    const int data2 = event.data[2];
    if (status == 0x90) {
        if (data1 > 127 || data2 > 127) return;
        // A note on with velocity 0 counts as a release, which `noteOn` handles.
        noteState(data1).noteOn(data1, data2);
    } else if (status == 0x80) {
        if (data1 > 127) return;
        noteState(data1).noteOn(data1, 0);
    } else if (status == 0xB0 && data1 == 123) {
        allNotesOff();
    }
}

void VLPolyphonicDSPKernel::renderCycle(const AudioTimeStamp* timestamp, std::uint32_t frameCount,
                                        const AURenderEvent* events) noexcept {
    // Queued calls act before this cycle's events, so a setter's value is in place when the first
    // stretch is rendered.
    drain();
    processWithEvents(timestamp, frameCount, events);
    tables_.cycleFinished();
}

void VLPolyphonicDSPKernel::stepRamps(std::uint32_t frameCount) noexcept {
    for (std::size_t a = 0; a < kPolyphonicAddressCount; ++a)
        if (rampers_[a]) values_[a] = rampers_[a]->getAndStep(frameCount);
}

void VLPolyphonicDSPKernel::runVoices(std::uint32_t frameCount, float* mix) noexcept {
    for (NoteState* voice = playingNotes; voice != nullptr;) {
        NoteState* const next = voice->next; // a voice may leave the list in its run
        voice->run(frameCount, mix);
        voice = next;
    }
}

void VLPolyphonicDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    const std::uint32_t buffers = out != nullptr ? out->mNumberBuffers : 0;
    // Stretches keep `mix_` and the scratch buffers within their size: 10000 frames run as 4096,
    // 4096 and 1808.
    for (std::uint32_t done = 0; done < frameCount;) {
        const std::uint32_t frames = std::min(frameCount - done, kMaximumStretch);
        // Ramps step first, because `prepareStretch` may read the parameter values they produce.
        stepRamps(frames);
        prepareStretch(frames);
        float* const mix = mix_.data();
        std::fill_n(mix, frames, 0.0f);
        runVoices(frames, mix);
        for (std::uint32_t b = 0; b < buffers; ++b) {
            if (out->mBuffers[b].mData == nullptr) continue;
            // The segment's offset plus the frames already done gives the write position. Samples
            // are replaced, not added to, so each buffer gets the same halved mix.
            float* const samples = out->channel(b) + bufferOffset + done;
            for (std::uint32_t i = 0; i < frames; ++i) samples[i] = 0.5f * mix[i];
        }
        done += frames;
    }
}
