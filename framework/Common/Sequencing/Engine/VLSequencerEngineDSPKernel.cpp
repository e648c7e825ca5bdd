/*
 * Plays lists of MIDI events and notes to a target unit from the render thread while the control
 * thread edits them. Each edit copies the current lists, changes the copy and publishes it, so a
 * render cycle works on one unchanging version. A cycle acquires the lists, handles a requested
 * release, and sends what falls in a span reaching one buffer ahead. It then moves the position on
 * and gives the lists up. Started notes are tracked apart from the lists, so their releases
 * survive an edit.
 */
#include "framework/Common/Sequencing/Engine/VLSequencerEngineDSPKernel.hpp"

#include <algorithm>
#include <cmath>

// Publishing empty lists at once means acquire never meets a null pointer.
VLSequencerEngineDSPKernel::VLSequencerEngineDSPKernel() { publish(std::make_unique<Lists>()); }

VLSequencerEngineDSPKernel::~VLSequencerEngineDSPKernel() = default;

// Lists.

void VLSequencerEngineDSPKernel::publish(std::unique_ptr<Lists> lists) {
    // The new copy goes out before the old one is retired, so a reader that announces the old one
    // late sees the change in acquire and tries again.
    published_.store(lists.get());
    if (current_) retired_.push_back(std::move(current_));
    current_ = std::move(lists);
    freeRetired();
}

void VLSequencerEngineDSPKernel::freeRetired() {
    // A retired copy is freed once the render thread no longer announces it.
    const Lists* reading = inUse_.load();
    // The reader announces one copy at a time, so at most one retired copy outlives this call; it
    // waits for a later one.
    std::erase_if(retired_, [&](const std::unique_ptr<Lists>& lists) { return lists.get() != reading; });
}

const VLSequencerEngineDSPKernel::Lists* VLSequencerEngineDSPKernel::acquire() noexcept {
    // Announce the copy before reading it, and read it only if it is still the published one,
    // so the control thread never frees a copy in use.
    const Lists* lists = published_.load();
    // Repeats only when a new copy was published between the two loads.
    for (;;) {
        inUse_.store(lists);
        const Lists* again = published_.load();
        if (again == lists) return lists;
        lists = again;
    }
}

void VLSequencerEngineDSPKernel::addMIDIEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                              double beat) {
    auto lists = std::make_unique<Lists>(*current_);
    lists->events.push_back({status, data1, data2, beat});
    publish(std::move(lists));
}

void VLSequencerEngineDSPKernel::addMIDINote(std::uint8_t noteNumber, std::uint8_t velocity, double beat,
                                             double duration, std::uint8_t channel) {
    // Keeps the channel in the low four bits of the status: channel 17 becomes 1, giving 0x91 and
    // 0x81.
    const std::uint8_t low = channel & 0x0F;
    auto lists = std::make_unique<Lists>(*current_);
    lists->notes.push_back({{static_cast<std::uint8_t>(0x90 | low), noteNumber, velocity, beat},
                            {static_cast<std::uint8_t>(0x80 | low), noteNumber, velocity, beat + duration}});
    publish(std::move(lists));
}

void VLSequencerEngineDSPKernel::removeEvent(double beat) {
    auto lists = std::make_unique<Lists>(*current_);
    // Compares beats exactly and removes every event on that beat; a value computed another way,
    // such as 0.1 + 0.2 for 0.3, does not match.
    std::erase_if(lists->events, [&](const MIDIEvent& e) { return e.beat == beat; });
    publish(std::move(lists));
}

void VLSequencerEngineDSPKernel::removeNote(double beat) {
    auto lists = std::make_unique<Lists>(*current_);
    // Matches the start of the note, not its release. A note already sounding keeps its own copy
    // in playing_ and is still released.
    std::erase_if(lists->notes, [&](const MIDINote& n) { return n.noteOn.beat == beat; });
    publish(std::move(lists));
}

void VLSequencerEngineDSPKernel::clear() { publish(std::make_unique<Lists>()); }

std::vector<VLSequencerEngineDSPKernel::MIDIEvent> VLSequencerEngineDSPKernel::events() const {
    return current_->events;
}

std::vector<VLSequencerEngineDSPKernel::MIDINote> VLSequencerEngineDSPKernel::notes() const {
    return current_->notes;
}

// Scalars.

double VLSequencerEngineDSPKernel::currentPosition() const noexcept {
    const std::int64_t loop = samples(length_.load());
    const std::int64_t position = positionInSamples_.load();
    std::int64_t p = 0;
    // A negative position is reported unwrapped. Otherwise the passes already played are taken
    // off: with a loop of 100 samples, position 250 gives 50.
    if (position < 0) p = position;
    else if (position != 0 && loop > 0) p = position % loop;
    // Samples to seconds to beats: at tempo 120 and a sample rate of 48000, 24000 samples are 0.5
    // s, or 1 beat.
    return tempo_.load() / 60 * (static_cast<double>(p) / static_cast<double>(sampleRate));
}

void VLSequencerEngineDSPKernel::setTempo(double tempo) noexcept {
    // Read before the store, because currentPosition converts with the tempo in force.
    const double beat = currentPosition();
    tempo_.store(tempo);
    positionInSamples_.store(samples(beat));
}

void VLSequencerEngineDSPKernel::setStartPointUIValue(float value) noexcept {
    startPointRamper.setUIValue(std::clamp(value, 0.0f, 10.0f));
}

void VLSequencerEngineDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    if (address == 0) startPointRamper.startRamp(std::clamp(value, 0.0f, 10.0f), duration);
}

// Rendering.

void VLSequencerEngineDSPKernel::send(const MIDIEvent& message, std::int64_t offset) noexcept {
    // Dropping the message here leaves the position and note tracking in process running.
    if (!seqEnabled_.load()) return;
    const MusicDeviceComponent target = targetAU_.load();
    if (target == nullptr) return;
    // Offsets can be negative, for instance when the frame count grows between cycles or a release
    // is overdue; without the clamp the cast would turn them into huge frames.
    const auto frame = static_cast<std::uint32_t>(std::clamp<std::int64_t>(offset, 0, UINT32_MAX));
    sender_.load()(target, message.status, message.data1, message.data2, frame);
}

void VLSequencerEngineDSPKernel::releaseAll() noexcept {
    for (std::size_t i = 0; i < playingSize_; ++i) send(playing_[i].note.noteOff, 0);
    playingSize_ = 0;
    playingCount_.store(0);
}

// The span of absolute sample positions one cycle covers, and the position its offsets count from.
struct VLSequencerEngineDSPKernel::Window {
    // The span includes from and excludes to, so adjoining spans neither repeat nor miss a
    // message.
    std::int64_t from, to, reference, loop;
    bool looping;

    // Calls `hit(offset)` for each time a message at sample `t` of the sequence falls in the span.
    template <class Hit>
    void visit(std::int64_t t, Hit&& hit) const noexcept {
        if (!looping) {
            if (t >= from && t < to) hit(t - reference, t);
            return;
        }
        // A message at or past the loop end would otherwise sound inside the next pass.
        if (t < 0 || t >= loop) return;
        // The passes of the loop that meet [from, to).
        std::int64_t pass = from > 0 ? from / loop : 0;
        // With loop 100, t 10 and the span [90, 220), the candidates are 10, 110 and 210; the last
        // two hit. A short loop can thus hit several times in one span.
        for (std::int64_t at = pass * loop + t; at < to; at += loop)
            if (at >= from) hit(at - reference, at);
    }
};

void VLSequencerEngineDSPKernel::startNote(const MIDINote& note, bool fromEvent) noexcept {
    if (playingSize_ == kMaxPlayingNotes) return; // bounded: a note that cannot be tracked is not started
    // No release time is given, since a note begun by an event ends through a later event.
    playing_[playingSize_++] = {note, fromEvent};
}

void VLSequencerEngineDSPKernel::endEventNote(const MIDIEvent& off) noexcept {
    const std::uint8_t channel = off.status & 0x0F;
    for (std::size_t i = 0; i < playingSize_; ++i) {
        const Playing& p = playing_[i];
        // The oldest match on the same channel and pitch ends, and only that one, so two starts
        // need two releases.
        if (p.fromEvent && (p.note.noteOn.status & 0x0F) == channel && p.note.noteOn.data1 == off.data1) {
            // Closes the gap by shifting, which keeps the notes in starting order.
            std::move(playing_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      playing_.begin() + static_cast<std::ptrdiff_t>(playingSize_),
                      playing_.begin() + static_cast<std::ptrdiff_t>(i));
            --playingSize_;
            return;
        }
    }
}

void VLSequencerEngineDSPKernel::process(std::uint32_t frameCount, std::uint32_t) noexcept {
    const Lists* lists = acquire();
    // Comes before the playing check so that a stopped sequencer still releases its notes; the
    // exchange uses up the request.
    if (stopRequested_.exchange(false)) releaseAll();
    const bool playing = isPlaying_.load();
    if (!playing || frameCount == 0) {
        wasPlaying_ = playing;
        inUse_.store(nullptr);
        return;
    }
    const auto frames = static_cast<std::int64_t>(frameCount);
    const std::int64_t loop = samples(length_.load());
    const bool looping = loopEnabled_.load() && loop > 0;
    const std::int64_t position = positionInSamples_.load();
    // A length of 0 never loops, so it ends here as soon as the position reaches 0.
    if (position >= loop && !looping) {
        // The end of a sequence without looping: what still sounds is released.
        releaseAll();
        isPlaying_.store(false);
        inUse_.store(nullptr);
        return;
    }
    // The first cycle after a start or a jump also covers the current buffer.
    const bool fresh = !wasPlaying_ || position != expectedPosition_;
    // With 512 frames, a fresh start at 0 covers [0, 1024); the next cycle, at 512, covers [1024,
    // 1536) with offsets counted from 1024. Starting from coveredTo_ keeps the spans joined when
    // the frame count changes.
    Window window{fresh ? position : coveredTo_, position + 2 * frames, fresh ? position : position + frames, loop,
                  looping};

    for (const MIDIEvent& event : lists->events) {
        window.visit(samples(event.beat), [&](std::int64_t offset, std::int64_t) {
            send(event, offset);
            const std::uint8_t kind = event.status & 0xF0;
            // In MIDI a note-on with velocity 0 means note-off, so it goes to the other branch.
            // The stored release keeps channel and pitch: 0x93 gives 0x83.
            if (kind == 0x90 && event.data2 > 0)
                startNote({event, {static_cast<std::uint8_t>(0x80 | (event.status & 0x0F)), event.data1, 0, 0}},
                          true);
            else if (kind == 0x80 || kind == 0x90)
                endEventNote(event);
        });
    }
    // Notes whose release falls in the span, in the order they started.
    std::size_t kept = 0;
    // Compacts in place; kept never passes i, so no unread entry is overwritten. Running before
    // the new notes frees their slots and sends an old release ahead of a restart on the same
    // pitch.
    for (std::size_t i = 0; i < playingSize_; ++i) {
        Playing& p = playing_[i];
        if (!p.fromEvent && p.offAt < window.to) {
            send(p.note.noteOff, p.offAt - window.reference);
            continue;
        }
        playing_[kept++] = p;
    }
    playingSize_ = kept;
    for (const MIDINote& note : lists->notes) {
        const std::int64_t on = samples(note.noteOn.beat);
        const std::int64_t length = samples(note.noteOff.beat) - on;
        window.visit(on, [&](std::int64_t offset, std::int64_t at) {
            // A note with velocity 0 sends just its release and takes no slot.
            if (note.noteOn.data2 == 0) {
                send(note.noteOff, offset);
                return;
            }
            // A release due within the same span goes out with it.
            if (at + length < window.to) {
                // The bound holds here too, although this note is never stored.
                if (playingSize_ == kMaxPlayingNotes) return;
                send(note.noteOn, offset);
                // A negative length puts the release on the same frame as the start.
                send(note.noteOff, offset + std::max<std::int64_t>(length, 0));
                return;
            }
            if (playingSize_ == kMaxPlayingNotes) return;
            send(note.noteOn, offset);
            // The release is kept as an absolute position, so it may lie beyond the loop end and
            // still come due in a later pass.
            playing_[playingSize_++] = {note, false, at + length};
        });
    }
    playingCount_.store(playingSize_);

    coveredTo_ = window.to;
    expectedPosition_ = position + frames;
    // A local copy is needed because a failed exchange overwrites it.
    std::int64_t expected = position;
    // After a seek the next position differs from expectedPosition_, so that cycle counts as
    // fresh.
    positionInSamples_.compare_exchange_strong(expected, position + frames); // a seek meanwhile wins
    wasPlaying_ = true;
    // Withdraws the announcement, as the early returns do, so the control thread can free this
    // copy once it is retired.
    inUse_.store(nullptr);
}
