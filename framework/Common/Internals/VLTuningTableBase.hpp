#pragma once

#include "framework/Common/Internals/VLTuningTableDelta12ET.hpp"
#include "framework/Common/Internals/VLTuningTableETNN.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

// The frequency, in hertz, of each of the 128 MIDI note numbers; by itself twelve-tone
// equal temperament with A = 440 Hz.
//
// The per-note data is published as a whole: a change is built aside in the slot that no
// reader uses and then made current with one atomic store, so a reader on the MIDI or
// render thread sees either the old table or the new one, never a mix. Readers take no
// lock, allocate nothing and never wait for a writer; writers (the control thread) wait
// only for readers still inside the slot they are about to reuse.
class VLTuningTableBase {
public:
    static constexpr int midiNoteCount = 128;

    // Half the sample rate of the framework's audio format, worked out once on first use
    // and kept even when the format changes later. Any thread.
    static double NYQUIST();

    // Twelve-tone equal temperament: note i is 440 * 2^((i - 69) / 12). Control thread.
    VLTuningTableBase();
    virtual ~VLTuningTableBase() = default;
    VLTuningTableBase(const VLTuningTableBase&) = delete;
    VLTuningTableBase& operator=(const VLTuningTableBase&) = delete;

    // The 128 frequencies, copied out as one consistent set. Any thread (no allocation).
    std::array<double, midiNoteCount> tableData() const noexcept;

    // Replaces all 128 frequencies at once, unchecked. Control thread.
    void setTableData(const std::array<double, midiNoteCount>& frequencies);

    // Notes per octave: 12 here. Control thread.
    virtual int npo() const;

    // The frequency of a note; 0 for note numbers outside 0...127, which name no note.
    // Any thread (no allocation, no lock).
    virtual double frequency(int noteNumber) const noexcept;

    // Stores a frequency for one note, unchecked, until the next rebuild; note numbers
    // outside 0...127 are ignored. Control thread.
    virtual void setFrequency(double frequency, int noteNumber);

protected:
    // Everything a reader may ask about the notes, published as one unit.
    struct NoteData {
        std::array<double, midiNoteCount> frequencies{};
        std::array<std::optional<VLTuningTableETNN>, midiNoteCount> etNN{};
        std::array<std::optional<VLTuningTableDelta12ET>, midiNoteCount> delta12ET{};
    };

    static bool isNoteNumber(int noteNumber) noexcept {
        return noteNumber >= 0 && noteNumber < midiNoteCount;
    }

    // Calls `reader` with the current note data and returns what it returns. The reader
    // must be short and must not keep references into the data. Any thread.
    template <class Reader>
    auto readNoteData(Reader&& reader) const noexcept {
        for (;;) {
            const int index = active_.load();
            const Slot& slot = slots_[static_cast<std::size_t>(index)];
            slot.readers.fetch_add(1);
            // A slot that stopped being current before the reader registered may be
            // rewritten now: leave it and look again.
            if (active_.load() == index) {
                auto result = reader(slot.data);
                slot.readers.fetch_sub(1);
                return result;
            }
            slot.readers.fetch_sub(1);
        }
    }

    // Copies the current note data aside, lets `writer` change the copy and publishes it.
    // Control thread.
    template <class Writer>
    void writeNoteData(Writer&& writer) {
        std::lock_guard<std::mutex> lock(writerMutex_);
        const int current = active_.load();
        const int next = 1 - current;
        Slot& target = slots_[static_cast<std::size_t>(next)];
        while (target.readers.load() != 0) {
            std::this_thread::yield();
        }
        target.data = slots_[static_cast<std::size_t>(current)].data;
        writer(target.data);
        active_.store(next);
    }

private:
    struct Slot {
        NoteData data;
        mutable std::atomic<int> readers{0};
    };

    std::array<Slot, 2> slots_;
    std::atomic<int> active_{0};
    std::mutex writerMutex_;
};
