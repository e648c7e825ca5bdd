/*
 * Turns a note number into a frequency through one shared tuning table and passes it to the
 * overload that subclasses override to make sound. The versions here only log. The table is
 * created on first read unless one was set before.
 */
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLTuningTable.hpp"
#include "platform/foundation/FloatText.hpp"

#include <mutex>
#include <string>

namespace {

std::shared_ptr<VLTuningTable>& tableSlot() {
    static std::shared_ptr<VLTuningTable> table;
    return table;
}

std::once_flag& tableOnce() {
    static std::once_flag once;
    return once;
}

} // namespace

// Subclass parts are already gone at this point, so a subclass's detach override does not run; the
// qualified call shows that.
VLPolyphonicNode::~VLPolyphonicNode() { VLPolyphonicNode::detach(); }

std::shared_ptr<VLTuningTable> VLPolyphonicNode::tuningTable() {
    std::call_once(tableOnce(), [] {
        if (!tableSlot()) tableSlot() = std::make_shared<VLTuningTable>();
    });
    return tableSlot();
}

void VLPolyphonicNode::setTuningTable(std::shared_ptr<VLTuningTable> table) {
    // Spends the once flag with an empty body, so a later tuningTable() skips its own creation
    // step and returns the table stored here. Null installs a fresh default table.
    std::call_once(tableOnce(), [] {});
    tableSlot() = table ? std::move(table) : std::make_shared<VLTuningTable>();
}

void VLPolyphonicNode::play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) {
    VLLog("Playing note: " + std::to_string(noteNumber) + ", velocity: " + std::to_string(velocity) +
          ", frequency: " + platform::describeDouble(frequency) + ", channel: " + std::to_string(channel) +
          ", override in subclass");
}

void VLPolyphonicNode::play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double) {
    if (noteNumber >= VLTuningTableBase::midiNoteCount) return;
    const double frequency = tuningTable()->frequency(noteNumber);
    // The double in third place selects the frequency overload, which is virtual, so a subclass's
    // version receives the note.
    play(noteNumber, velocity, frequency, channel);
}

void VLPolyphonicNode::stop(std::uint8_t noteNumber) {
    VLLog("Stopping note " + std::to_string(noteNumber) + ", override in subclass");
}
