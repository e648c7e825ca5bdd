/*
 * Passes the on-screen keyboard's notes to the conductor and applies choices made in the settings
 * panels. Settings reach the live engine or keyboard first and are saved afterwards.
 */
#include "app/Shell/ParentController.hpp"

#include "app/controls/SynthKeyboard.hpp"

#include "platform/foundation/Console.hpp"

void ParentController::noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t) {
    if (conductor_) conductor_->playKeyboardNote(note, velocity, conductor_->midiChannelIn.load(), 0);
}

void ParentController::noteOff(std::uint8_t note, std::uint8_t) {
    if (conductor_) conductor_->receivedMIDINoteOff(note, 0, conductor_->midiChannelIn.load(), std::nullopt, 0);
}

// A negative channel means omni: -1 stores channel 0 and turns omniMode on, while 5 stores 5 and
// turns it off. Above 15 nothing is changed or saved.
void ParentController::applyMIDIChannel(int channel) {
    if (channel > 15) {
        platform::print("deboog: MIDI channel " + std::to_string(channel) + " refused; channels are 0 to 15");
        return;
    }
    if (conductor_) {
        const auto chosen = static_cast<std::uint8_t>(channel < 0 ? 0 : channel);
        conductor_->midiChannelIn = chosen;
        conductor_->instrument->core->channel = chosen;
        conductor_->omniMode = channel < 0;
    }
    updateAndSaveAppSettings();
}

void ParentController::applyKeyboardSettings(int octaveRange, int labelMode, bool darkMode) {
    if (auto keyboard = keyboardView()) {
        keyboard->setOctaveCount(octaveRange);
        keyboard->setLabelMode(labelMode);
        keyboard->setDarkMode(darkMode);
        keyboard->setNeedsDisplay();
    }
    updateAndSaveAppSettings();
}

void ParentController::applyTempoSettings(bool loadTempoWithPreset, double tempo) {
    appSettings()->loadTempoWithPreset = loadTempoWithPreset;
    // A tempo of 0 or less keeps the current one, and 300 is cut to 240. The preset flag is saved
    // either way.
    if (tempo > 0) applyTempo(std::min(tempo, 240.0));
    saveAppSettings();
}

void ParentController::showParameterValue(int address, float value) {
    if (const auto parameter = baseParameterFromRawValue(address)) showParameterValue(*parameter, value);
}
