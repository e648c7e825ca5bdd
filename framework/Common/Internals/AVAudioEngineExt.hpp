#pragma once

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/foundation/Error.hpp"

#include <expected>
#include <functional>
#include <memory>

class AVAudioFile;

// The framework's additions to any platform engine: connecting in the
// framework's format, and rendering offline into a file.
struct AVAudioEngineExt {
    // The domain of the errors `renderToFile` makes (code 1).
    static constexpr const char* kErrorDomain = "AVAudioEngine ext";
    // Consecutive "cannot do in current context" cycles after which rendering gives up.
    static constexpr int kMaximumRefusedCycles = 100;

    // Connects bus 0 to bus 0 in `VLSettings::audioFormat()`. Control thread.
    static void connect(AVAudioEngine& engine, const std::shared_ptr<AVAudioNode>& source,
                        const std::shared_ptr<AVAudioNode>& destination);

    // Switches the engine to offline manual rendering in the file's processing
    // format, pulls the graph as fast as it renders and writes into the file
    // until it holds `duration` seconds, reporting progress (0...1) after each
    // written cycle, then stops the engine and leaves manual rendering mode. The
    // engine ends stopped and in real-time mode on every path that touched it.
    // Refuses a negative, not-a-number or infinite duration without touching the
    // engine. Calling thread, blocking; the callbacks run on it.
    static std::expected<void, Error> renderToFile(AVAudioEngine& engine, AVAudioFile& file,
                                                   AVAudioFrameCount maximumFrameCount, double duration,
                                                   const std::function<void()>& prerender = {},
                                                   const std::function<void(double)>& progress = {});
};
