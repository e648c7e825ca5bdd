/*
 * Turns MIDI program changes and bank selection into preset loads and changes of the visible bank.
 * The handlers only queue work on the main queue, passing numbers by value and the screen weakly,
 * since they may be called on the MIDI thread. The channel check and all reading of banks happen
 * in the queued part.
 */
#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"
#include "framework/Common/MIDI/VLMIDIControl.hpp"
#include "platform/foundation/DispatchQueue.hpp"

bool PresetsController::acceptsChannel(std::uint8_t channel) const {
    // The channel settings are atomics: this runs on the MIDI thread too.
    return conductor && (conductor->omniMode.load() || conductor->midiChannelIn.load() == channel);
}

void PresetsController::receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel,
                                                  std::optional<MIDIUniqueID>, std::uint64_t) {
    DispatchQueue::main()->async([weak = weakSelf(), program, channel] {
        if (auto screen = weak.lock()) screen->loadProgram(program, channel);
    });
}

void PresetsController::receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                               std::optional<MIDIUniqueID>, std::uint64_t) {
    // Controller 0 is Bank Select in the MIDI standard; other controllers are dropped before
    // anything is queued.
    if (controller != static_cast<std::uint8_t>(VLMIDIControl::cc0)) return;
    // The bank list is read on the main queue only; the handler passes the value on.
    DispatchQueue::main()->async([weak = weakSelf(), value, channel] {
        auto screen = weak.lock();
        if (!screen || !screen->acceptsChannel(channel)) return;
        screen->selectBank(value);
    });
}

// The program number is a zero-based row of the visible collection: with 10 presets, 0 to 9 load
// and 10 is ignored. acceptsChannel is false without a conductor, so the pointer can be used below
// without another test.
void PresetsController::loadProgram(std::uint8_t program, std::uint8_t channel) {
    if (!acceptsChannel(channel)) return;
    const auto collection = visibleCollection();
    if (!collection || program >= collection->collectionPresets().size()) return;
    conductor->loadPreset(collection->collectionPresets()[program]);
}

// The value is a position in the ordered banks, counted from 0. With three banks, 2 shows the last
// one and 3 does nothing.
void PresetsController::selectBank(std::size_t index) {
    const auto banks = orderedBanks();
    if (index < banks.size()) showCollection(banks[index]);
}
