#pragma once

#include "platform/foundation/BoundedEventQueue.hpp"

#include <cstddef>
#include <cstdint>

namespace VeloraCore {

// One note, pedal or setting change on its way from a control or MIDI thread to the render thread.
struct SamplerCommand {
    enum class Type : std::uint8_t {
        playNote,
        stopNote,
        sustainPedal,
        stopAllVoices,
        restartVoices,
        restartGlobalVibratoLFO,
        setNoteFrequency,
        setEnvelopeValue,
        setSetting,
        releaseAllVoices,
    };

    Type type = Type::playNote;
    std::uint8_t note = 0;     // note number, or which envelope value or setting
    std::uint8_t velocity = 0; // velocity, or a flag (immediate, pedal down)
    double value = 0.0;        // per-note adjustment, frequency or setting value
};

// A bounded lock-free queue of `SamplerCommand`s: any number of producing threads, one consuming render
// thread. Every slot is allocated at construction; pushing and popping never allocate, lock or wait.
class SamplerCommandQueue {
public:
    static constexpr std::size_t kCapacity = 1024;

    SamplerCommandQueue() noexcept = default;
    SamplerCommandQueue(const SamplerCommandQueue&) = delete;
    SamplerCommandQueue& operator=(const SamplerCommandQueue&) = delete;

    // Appends a command; false when the queue is full (the command is not queued). Any thread.
    bool push(const SamplerCommand& command) noexcept { return queue_.push(command); }
    // Takes the oldest command; false when the queue is empty. The consuming thread only.
    bool pop(SamplerCommand& command) noexcept {
        auto next = queue_.pop();
        if (!next) return false;
        command = *next;
        return true;
    }

    // Whether a command waits. The consuming thread only.
    bool hasCommand() const noexcept { return queue_.hasEvent(); }

private:
    BoundedEventQueue<SamplerCommand, kCapacity> queue_;
};

} // namespace VeloraCore
