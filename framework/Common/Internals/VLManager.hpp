#pragma once

#include "framework/Common/Internals/VLIdentifiers.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioConnectionPoint.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AVAudioFile;
class VLMIDI;
class VLMixer;
class VLNode;
class VLPeriodicFunction;
class VLTester;
class VLDevice;

// Posted on the default notification centre when `VLSettings::notificationsEnabled()` is on.
inline constexpr const char* VLEngineStarted = VELORA_REVERSE_DOMAIN ".engineStarted";
inline constexpr const char* VLEngineRestartedAfterRouteChange =
    VELORA_REVERSE_DOMAIN ".enginerestartedafterroutechange";
inline constexpr const char* VLEngineRestartedAfterConfigurationChange =
    VELORA_REVERSE_DOMAIN ".enginerestartedafterconfigurationchange";

// The framework's process-wide entry to the audio engine: the engine, the node
// named as output, the final mixer in front of the engine's output node, the
// nodes waiting to be mixed in, start, stop, shutdown, the restarts after route
// and configuration changes, the safe connection operations and offline
// rendering to a file. All state is static. Control thread (the main thread)
// unless noted.
class VLManager {
public:
    VLManager() = delete;

    // The engine, created on first read (with the engine-read steps).
    static std::shared_ptr<AVAudioEngine> engine();
    // Replaces the engine; nothing else.
    static void setEngine(std::shared_ptr<AVAudioEngine> engine);

    // The rate of the audio device, captured at the first call: the rate the engine's output
    // device imposes (a JACK server's), else the session's.
    static double deviceSampleRate();

    static std::shared_ptr<VLNode> output();
    // Runs the output rule: session, final mixer, connection to the engine's output node.
    static void setOutput(std::shared_ptr<VLNode> output);

    static std::shared_ptr<VLMixer> finalMixer();
    // Runs the pending-connection rule.
    static void setFinalMixer(std::shared_ptr<VLMixer> mixer);

    static std::vector<std::shared_ptr<VLNode>> internalConnections();
    static void setInternalConnections(std::vector<std::shared_ptr<VLNode>> nodes);

    // The framework's MIDI object, created on first read and kept for the process.
    static std::shared_ptr<VLMIDI> midi();

    // `VLSettings::audioFormat()`.
    static AVAudioFormat format();

    static bool shouldBeRunning();
    static void setShouldBeRunning(bool value);

    static std::expected<void, Error> start();
    static std::expected<void, Error> startWithPeriodicFunctions(
        const std::vector<std::shared_ptr<VLPeriodicFunction>>& functions);
    static std::expected<void, Error> stop();
    static std::expected<void, Error> shutdown();
    static std::expected<void, Error> updateSessionCategoryAndOptions();

    // Observers of the route-change and configuration-change notifications; any
    // thread (the work runs on the main thread).
    static void restartEngineAfterRouteChange(const Notification& notification);
    static void restartEngineAfterConfigurationChange(const Notification& notification);

    // --- Safe connections ---

    static void connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                        const std::optional<AVAudioFormat>& format);
    static void connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                        AVAudioNodeBus fromBus, AVAudioNodeBus toBus, const std::optional<AVAudioFormat>& format);
    static void connect(const std::shared_ptr<AVAudioNode>& source, const std::vector<AVAudioConnectionPoint>& points,
                        AVAudioNodeBus fromBus, const std::optional<AVAudioFormat>& format);
    static void detach(const std::vector<std::shared_ptr<AVAudioNode>>& nodes);
    static void disconnectAllInputs();
    static void printConnections();

    // --- Offline rendering ---

    // Renders `engine()` offline into the file until it holds `duration` seconds.
    static std::expected<void, Error> renderToFile(AVAudioFile& file, AVAudioFrameCount maximumFrameCount,
                                                   double duration, const std::function<void()>& prerender = {},
                                                   const std::function<void(double)>& progress = {});

    // --- Node testing and device selection (VLManagerTesting.cpp) ---

    // The tester of the last `test`; absent at start.
    static std::shared_ptr<VLTester> tester();
    static void setTester(std::shared_ptr<VLTester> tester);
    // Renders `node` offline through a new tester for `duration` seconds of samples; blocks.
    static std::expected<void, Error> test(const std::shared_ptr<VLNode>& node, double duration,
                                           const std::function<void()>& afterStart = {});
    // Plays `node` in real time for `duration` seconds; blocks.
    static std::expected<void, Error> auditionTest(const std::shared_ptr<VLNode>& node, double duration);
    // The audio session's devices.
    static std::optional<std::vector<VLDevice>> inputDevices();
    static std::optional<std::vector<VLDevice>> outputDevices();
    static std::optional<VLDevice> inputDevice();
    static std::optional<VLDevice> outputDevice();
    static std::expected<void, Error> setInputDevice(const VLDevice& device);
    static std::expected<void, Error> setOutputDevice(const VLDevice& device);
};
