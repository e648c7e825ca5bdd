// Node testing and device selection of the engine facade.

#include "framework/Common/Internals/VLDevice.hpp"
#include "framework/Common/Internals/VLError.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "framework/Common/Internals/Testing/VLTester.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/OSStatus.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Upper limit of frames per offline render call; the buffer in test() takes its capacity from it
// through the engine.
constexpr AVAudioFrameCount kTestMaximumFrames = 4096;
constexpr OSStatus kParameterError = -50;

// Holds the last tester beyond the end of test(), so its results can still be read until the next
// one replaces it.
std::shared_ptr<VLTester>& storedTester()
{
    static std::shared_ptr<VLTester> tester;
    return tester;
}

Error refused(const std::string& what)
{
    return Error::withStatus(kParameterError, what);
}

} // namespace

std::shared_ptr<VLTester> VLManager::tester() { return storedTester(); }

void VLManager::setTester(std::shared_ptr<VLTester> tester) { storedTester() = std::move(tester); }

// Makes a tester the output, switches the engine to offline rendering and pulls buffers until the
// requested number of samples has passed. Each error after the tester has started stops it before
// returning.
std::expected<void, Error> VLManager::test(const std::shared_ptr<VLNode>& node, double duration,
                                           const std::function<void()>& afterStart)
{
    const double exact = VLSettings::audioFormat().sampleRate() * duration;
    // The count must be a whole number of samples that a signed 64-bit integer holds.
    if (!std::isfinite(exact) || exact >= 9.2e18 || exact <= -9.2e18)
        return std::unexpected(refused("test duration out of range"));
    // The fraction is cut off: 0.5 s at 44100 Hz gives 22050 samples, while 1.3 samples become 1.
    // The range check above has to come first, since casting a double that does not fit is
    // undefined.
    const auto samples = static_cast<std::int64_t>(exact);

    auto tester = VLTester::create(node, samples);
    setTester(tester);
    setOutput(tester);

    // Two kinds of failure leave the set-up: VLTry turns a platform exception into its own error,
    // while errors returned by the engine are carried out of the lambda in this variable.
    std::optional<Error> setUpError;
    auto setUp = VLTry([&] {
        auto e = engine();
        // The mode changes only on a stopped engine: a test after a test (which leaves the
        // engine running) stops it first.
        e->stop();
        e->reset();
        if (auto enabled = e->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                        VLSettings::audioFormat(), kTestMaximumFrames);
            !enabled) {
            setUpError = enabled.error();
            return;
        }
        if (auto started = e->start(); !started) setUpError = started.error();
    });
    if (!setUp) return std::unexpected(setUp.error());
    if (setUpError) return std::unexpected(*setUpError);

    // Runs with the engine started but before the tester is, so nodes can be triggered ahead of
    // the first rendered frame.
    if (afterStart) afterStart();
    tester->start();

    auto e = engine();
    // Format and capacity come from the engine's manual rendering mode, so one buffer fits every
    // render call of the loop.
    auto buffer = AVAudioPCMBuffer::create(e->manualRenderingFormat(), e->manualRenderingMaximumFrameCount());
    if (!buffer) {
        tester->stop();
        return std::unexpected(refused("test buffer could not be made"));
    }
    // Whole buffers are requested, so the end may be overshot: 10000 samples take three full
    // passes of 4096 and finish at 12288. A duration of zero or less renders nothing.
    while (e->manualRenderingSampleTime() < samples) {
        const AVAudioFramePosition before = e->manualRenderingSampleTime();
        auto status = e->renderOffline(buffer->frameCapacity(), *buffer);
        if (!status) {
            tester->stop();
            return std::unexpected(status.error());
        }
        // The last two states are tolerated only if the sample time still moved on; the check
        // below ends the test otherwise.
        const bool goesOn = *status == AVAudioEngineManualRenderingStatus::success ||
                            *status == AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode ||
                            *status == AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext;
        // A rendering that fails, or stops advancing, ends the test instead of looping.
        if (!goesOn || e->manualRenderingSampleTime() <= before) {
            tester->stop();
            return std::unexpected(refused("test rendering stopped advancing"));
        }
    }
    // The engine is neither stopped nor taken out of offline mode here; the next test relies on
    // its own stop at set-up.
    tester->stop();
    return {};
}

std::expected<void, Error> VLManager::auditionTest(const std::shared_ptr<VLNode>& node, double duration)
{
    // The limit is 2^32 microseconds, about 4295 s or 71 minutes, so that the value fits the
    // 32-bit cast below; 0.5 s becomes 500000.
    const double micros = duration * 1000000.0;
    if (!std::isfinite(micros) || micros < 0.0 || micros >= 4294967296.0)
        return std::unexpected(refused("audition duration out of range"));
    setOutput(node);
    if (auto started = start(); !started) return started;
    // Nodes that can be toggled are started once the engine runs; other nodes are simply listened
    // to as they are.
    if (auto toggleable = std::dynamic_pointer_cast<VLToggleable>(node)) toggleable->play();
    // Blocks the calling thread. If that is the main thread, engine restarts queued there wait
    // until the sleep is over.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::uint32_t>(micros)));
    if (auto stopped = stop(); !stopped) return stopped;
    // Starts the engine again after the stop, so it is running when the call succeeds.
    return start();
}

std::optional<std::vector<VLDevice>> VLManager::inputDevices() { return VLDevice::inputDevices(); }

std::optional<std::vector<VLDevice>> VLManager::outputDevices() { return VLDevice::outputDevices(); }

std::optional<VLDevice> VLManager::inputDevice() { return VLDevice::inputDevice(); }

std::optional<VLDevice> VLManager::outputDevice() { return VLDevice::outputDevice(); }

std::expected<void, Error> VLManager::setInputDevice(const VLDevice& device) { return VLDevice::setInputDevice(device); }

std::expected<void, Error> VLManager::setOutputDevice(const VLDevice& device)
{
    return VLDevice::setOutputDevice(device);
}
