// The audio-session members of VLSettings.
#include "framework/Common/Internals/VLSettings.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "platform/foundation/FloatText.hpp"

// The static local is initialised once, on the first call and thread-safely by the language rules,
// so the reads and writes below all reach one session object.
std::shared_ptr<AVAudioSession> VLSettings::session() {
    static const std::shared_ptr<AVAudioSession> shared = AVAudioSession::sharedInstance();
    return shared;
}

double VLSettings::ioBufferDuration() { return session()->ioBufferDuration(); }

// The value is a preference that the system may round or decline, so ioBufferDuration() can differ
// afterwards. A failure is logged and not returned.
void VLSettings::setIOBufferDuration(double seconds) {
    auto result = VLTry([&] { return session()->setPreferredIOBufferDuration(seconds); });
    if (!result) {
        VLLogTo(VLLogCategory::settings(), OSLogType::error,
                "Could not set the preferred IO buffer duration to " + platform::describeDouble(seconds) + ": " +
                    result.error().description());
    }
}

// Looks for the first matching output of the current route. Bluetooth outputs count as well as
// wired ones, and a route without outputs gives false.
bool VLSettings::headPhonesPlugged() {
    for (const auto& output : session()->currentRoute().outputs) {
        if (output.portType == AVAudioSessionPortHeadphones || output.portType == AVAudioSessionPortBluetoothHFP ||
            output.portType == AVAudioSessionPortBluetoothA2DP)
            return true;
    }
    return false;
}

// Input outranks playback while muted: with both enabled the result is playAndRecord.
VLSettings::SessionCategory VLSettings::computedSessionCategory() {
    if (audioInputEnabled()) return SessionCategory::playAndRecord;
    if (playbackWhileMuted()) return SessionCategory::playback;
    return SessionCategory::ambient;
}

AVAudioSessionCategoryOptions VLSettings::computedSessionOptions() {
    AVAudioSessionCategoryOptions options;
    if (mixWithOthers()) options.insert(AVAudioSessionCategoryOptions::mixWithOthers());
    // The options below go with playAndRecord, which computedSessionCategory() picks under this
    // same condition.
    if (!audioInputEnabled()) return options;
    // Explicit Bluetooth options replace the default pair and are not merged with it.
    if (bluetoothOptions().isNotEmpty()) {
        options.insert(bluetoothOptions());
    } else if (useBluetooth()) {
        options.insert(AVAudioSessionCategoryOptions::allowBluetooth() |
                       AVAudioSessionCategoryOptions::allowBluetoothA2DP());
    }
    if (allowAirPlay()) options.insert(AVAudioSessionCategoryOptions::allowAirPlay());
    if (defaultToSpeaker()) options.insert(AVAudioSessionCategoryOptions::defaultToSpeaker());
    return options;
}

// Applies category, haptics, buffer duration and activation in that order. Any failure but haptics
// ends the sequence and is returned, with the steps already taken left in place. When category
// management is disabled, success is returned and none of the steps run, activation included.
std::expected<void, Error> VLSettings::setSession(SessionCategory category, AVAudioSessionCategoryOptions options) {
    if (disableAVAudioSessionCategoryManagement()) return {};
    auto shared = session();
    const auto& log = VLLogCategory::settings();

    auto categorySet =
        VLTry([&] { return shared->setCategory(avCategory(category), AVAudioSessionModeDefault, options); });
    if (!categorySet) {
        VLLogTo(log, OSLogType::error,
                "Cannot set AVAudioSession Category to " + description(category) + " with options: " +
                    options.description() + " " + categorySet.error().localizedDescription());
        return categorySet;
    }

    // A refused haptics permission is logged and ignored; an exception is caught too,
    // so that it cannot escape the set-up.
    auto hapticsSet = VLTry(
        [&] { return shared->setAllowHapticsAndSystemSoundsDuringRecording(allowHapticsAndSystemSoundsDuringRecording()); });
    if (!hapticsSet) {
        VLLogTo(log, OSLogType::error, "Could not allow haptics: " + hapticsSet.error().description());
    }

    // Samples become seconds here: 256 samples at 44100 Hz ask for about 5.8 ms.
    const std::uint32_t samples = bufferLength().samplesCount();
    const double duration = samples / audioFormat().sampleRate();
    auto durationSet = VLTry([&] { return shared->setPreferredIOBufferDuration(duration); });
    if (!durationSet) {
        VLLogTo(log, OSLogType::error,
                "Cannot set Preferred IO Buffer Duration to " + platform::describeDouble(duration) + " ( = " +
                    std::to_string(samples) + " samples) due to " + durationSet.error().localizedDescription());
        return durationSet;
    }

    // Activation comes last, so the session goes active with its category and preferred duration
    // already requested.
    auto activated = VLTry([&] { return shared->setActive(true, {}); });
    if (!activated) {
        VLLogTo(log, OSLogType::error, "Cannot set AVAudioSession.setActive to true " + activated.error().description());
        return activated;
    }
    return {};
}

// Wraps raw option bits and forwards them to the overload above.
std::expected<void, Error> VLSettings::setSession(SessionCategory category, std::uint64_t options) {
    return setSession(category, AVAudioSessionCategoryOptions{options});
}
