/*
 * Counts rendered frames and forwards three-byte MIDI events.
 */
#include "framework/Common/Nodes/Generators/CallbackInstrument/VLCallbackInstrumentDSPKernel.hpp"

void VLCallbackInstrumentDSPKernel::process(std::uint32_t frameCount, std::uint32_t) noexcept {
    const std::int32_t before = count.fetch_add(static_cast<std::int32_t>(frameCount));
    // The exchange clears the request, so each one is answered once: with `count` at 512 before
    // the cycle, 513 is stored.
    if (updateTime.exchange(false)) lastFrameCount.store(before + 1);
}

void VLCallbackInstrumentDSPKernel::handleMIDIEvent(const AUMIDIEvent& event) noexcept {
    if (event.length == 3) callback.call(event.data[0], event.data[1], event.data[2]);
}
