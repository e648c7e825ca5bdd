/*
 * Passes its input through in live cycles and, on request, renders what lies upstream of its node
 * into a file or a buffer. Both kinds of request check the duration, get the upstream from
 * `pullInput` and run `render`, which holds that upstream, pulls it step by step and hands each
 * step to a callback. `upstreamMutex_` guards the cached upstream, and `offlineMutex_` makes
 * offline renders take turns. Atomic flags tell the live side to give silence while an offline
 * render runs or internal rendering is off. An upstream is looked up only after a live cycle has
 * run since allocation.
 */
#include "framework/Common/Nodes/Offline/OfflineRender/VLOfflineRenderAudioUnit.hpp"

#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLParameterFactory.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/avfaudio/AacFileWriter.hpp"
#include "platform/avfaudio/UpstreamRender.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The code is 1 for each error made here, so only the description tells them apart.
Error unitError(const std::string& description) {
    return Error::withDescription(VLOfflineRenderAudioUnit::kErrorDomain, 1, description);
}

// Points each buffer of `output` that has no memory at `lender`'s, else copies into it.
void lendOrCopy(const AudioBufferList& lender, AudioBufferList& output, AUAudioFrameCount frames) noexcept {
    for (std::uint32_t i = 0; i < output.mNumberBuffers; ++i) {
        AudioBuffer& out = output.mBuffers[i];
        // Output buffers beyond the lender's are zeroed if they have memory and otherwise stay
        // null.
        if (i >= lender.mNumberBuffers) {
            if (out.mData) std::memset(out.mData, 0, frames * sizeof(float));
            continue;
        }
        // A null buffer borrows the lender's memory, which must then stay valid for as long as the
        // output is read. Buffers that already share memory are left alone, because memcpy must
        // not be given overlapping ranges.
        if (out.mData == nullptr) {
            out.mData = lender.mBuffers[i].mData;
        } else if (out.mData != lender.mBuffers[i].mData) {
            std::memcpy(out.mData, lender.mBuffers[i].mData, frames * sizeof(float));
        }
        out.mDataByteSize = frames * static_cast<std::uint32_t>(sizeof(float));
    }
}

} // namespace

void VLOfflineRenderAudioUnit::createParameters() {
    if (inputBus_.createBus(defaultFormat(), 8))
        inputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::input,
                                                               std::vector{inputBus_.bus});
    // The tree is empty: this unit has no parameters.
    setParameterTree(VLParameterFactory::treeWithChildren({}));
}

std::expected<void, Error> VLOfflineRenderAudioUnit::allocateRenderResources() {
    if (auto base = VLAudioUnit::allocateRenderResources(); !base) return base;
    {
        std::lock_guard lock(upstreamMutex_);
        // An upstream found under an earlier allocation is not reused, and the flag for its hold
        // is cleared with it.
        upstream_.reset();
        upstreamHeldWhileDisabled_ = false;
    }
    // Until the next live cycle sets this again, `currentUpstream` won't look for a new upstream.
    renderedSinceAllocation_.store(false);
    // Each allocation turns internal rendering back on, even after
    // `setInternalRenderEnabled(false)`.
    internalRenderEnabled_.store(true);
    // Input reaches the output buffer by buffer with no mixing, so both sides need the same
    // channel count. On a mismatch the base's resources are given back before the error is
    // returned.
    if (!inputBus_.bus || outputBus()->format().channelCount() != inputBus_.bus->format().channelCount()) {
        VLAudioUnit::deallocateRenderResources();
        return std::unexpected(Error::withStatus(
            AUStatus::failedInitialization,
            "VLOfflineRenderAudioUnit self.outputBus.format.channelCount != _inputBus.bus.format.channelCount"));
    }
    inputBus_.allocateBuffer(maximumFramesToRender());
    // Made here at the largest cycle size so that the render thread needn't allocate it. If it
    // can't be made, `internalRender` clears the output directly.
    silentBuffer_ = AVAudioPCMBuffer::create(outputBus()->format(), maximumFramesToRender());
    if (silentBuffer_) silentBuffer_->setFrameLength(maximumFramesToRender());
    return {};
}

void VLOfflineRenderAudioUnit::deallocateRenderResources() {
    VLAudioUnit::deallocateRenderResources();
    inputBus_.deallocateBuffer();
}

// The reference is weak, so the unit doesn't keep its node alive; `currentUpstream` reaches the
// engine through it.
void VLOfflineRenderAudioUnit::setHostNode(std::weak_ptr<AVAudioNode> node) { hostNode_ = std::move(node); }

OSStatus VLOfflineRenderAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                                  AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                                  const AURenderEvent*, AURenderPullInputBlock pullInputBlock) noexcept {
    // The first cycle after an allocation sets the flag, and later ones only read it.
    if (!renderedSinceAllocation_.load(std::memory_order_relaxed)) renderedSinceAllocation_.store(true);
    if (outputData == nullptr || outputData->mNumberBuffers == 0) return noErr;
    // An offline render uses the same upstream and the same input buffer list, so a live cycle
    // must not pull while one runs.
    if (internalRenderEnabled_.load(std::memory_order_acquire) &&
        !offlineRenderActive_.load(std::memory_order_acquire)) {
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = inputBus_.pullUpstream(&flags, timestamp, frameCount, 0, pullInputBlock);
        if (status != noErr) return status;
        lendOrCopy(*inputBus_.mutableAudioBufferList, *outputData, frameCount);
        return noErr;
    }
    if (silentBuffer_) {
        // Cleared in each silent cycle, because an output that borrowed this memory earlier may
        // have been written to since.
        silentBuffer_->mutableAudioBufferList().clear(frameCount);
        lendOrCopy(silentBuffer_->audioBufferList(), *outputData, frameCount);
    } else {
        outputData->clear(frameCount);
    }
    return noErr;
}

// Returns the cached upstream, looking for a new one if there is none or the old one is no longer
// current, or null when none can be had. The lock is taken twice, with the engine called in
// between.
std::shared_ptr<platform::UpstreamRender> VLOfflineRenderAudioUnit::currentUpstream() {
    bool make = false;
    {
        std::lock_guard lock(upstreamMutex_);
        if (upstream_ && !upstream_->isCurrent()) {
            upstream_.reset(); // its holds go with it
            upstreamHeldWhileDisabled_ = false;
        }
        make = !upstream_ && renderedSinceAllocation_.load();
    }
    // Made without the cache's lock: the engine's graph changes take the engine's lock
    // first and then, through an allocation, this one.
    std::shared_ptr<platform::UpstreamRender> made;
    if (make) {
        auto host = hostNode_.lock();
        auto engine = host ? host->engine() : nullptr;
        if (engine) {
            // A failed lookup isn't reported: `made` stays null and the caller may try again
            // later.
            if (auto render = engine->upstreamRender(host)) made = std::move(*render);
        }
    }
    std::lock_guard lock(upstreamMutex_);
    // Another thread may have stored an upstream while the lock was open; that one is kept and
    // this one dropped.
    if (!upstream_ && made) upstream_ = std::move(made);
    // While internal rendering is off, one hold is kept on the upstream. The flag stops repeated
    // calls from adding more, and the hold is caught up here when the upstream turns up only after
    // the switch.
    if (upstream_ && !internalRenderEnabled_.load() && !upstreamHeldWhileDisabled_) {
        upstream_->hold();
        upstreamHeldWhileDisabled_ = true;
    }
    return upstream_;
}

void VLOfflineRenderAudioUnit::setInternalRenderEnabled(bool enabled) {
    // Stored before `currentUpstream` is called, which reads it to decide whether to take the
    // hold.
    internalRenderEnabled_.store(enabled);
    if (!enabled) {
        currentUpstream(); // takes the upstream from the engine's cycles when it can
        return;
    }
    std::lock_guard lock(upstreamMutex_);
    // Gives back only the hold taken for the disabled state; the one a running `render` takes is
    // counted apart.
    if (upstream_ && upstreamHeldWhileDisabled_) upstream_->release();
    upstreamHeldWhileDisabled_ = false;
}

std::expected<std::shared_ptr<platform::UpstreamRender>, Error> VLOfflineRenderAudioUnit::pullInput() {
    const double rate = defaultFormat().sampleRate();
    // One wait lasts as long as the largest cycle, giving the engine time to run this unit once.
    // With 4096 frames at 44100 Hz that is about 93 ms, so the four waits block the caller for
    // about 0.37 s before the error.
    const auto wait = std::chrono::duration<double>(rate > 0 ? maximumFramesToRender() / rate : 0.1);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (auto upstream = currentUpstream()) return upstream;
        std::this_thread::sleep_for(wait);
    }
    // A last look, as the loop ends on a wait.
    if (auto upstream = currentUpstream()) return upstream;
    return std::unexpected(unitError("Node needs to be connected and engine needs to be running"));
}

std::expected<void, Error> VLOfflineRenderAudioUnit::checkDuration(double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0)) return std::unexpected(unitError("Can't render <= 0 seconds"));
    return {};
}

std::expected<void, Error> VLOfflineRenderAudioUnit::render(AVAudioFrameCount frames,
                                                            const std::shared_ptr<platform::UpstreamRender>& pull,
                                                            const StepBlock& step) {
    // A positive duration can still come to no frames: 0.00001 s at 44100 Hz is 0.441, which
    // rounds to 0.
    if (frames == 0) return std::unexpected(unitError("Can't render <= 0 seconds"));
    if (!pull || !step) return std::unexpected(unitError("VLOfflineRenderAudioUnit.render !pullInputBlock || !renderBlock"));
    // Kept for the whole render, since offline renders share the input bus's buffer list.
    std::lock_guard serial(offlineMutex_);
    if (!inputBus_.mutableAudioBufferList)
        return std::unexpected(Error::withStatus(AUStatus::uninitialized, "Cached pullInputBlock failed"));
    // A step must fit the smallest of the four limits, and is at least 1 so that `remaining`
    // shrinks. With a limit of 4096, 10000 frames go in steps of 4096, 4096 and 1808.
    const AVAudioFrameCount most = std::max<AVAudioFrameCount>(
        1, std::min({kStepFrames, maximumFramesToRender(), pull->maximumFrames(), inputBus_.maxFrames}));

    // Raised before the hold and lowered after the release, so live cycles starting in between
    // give silence instead of pulling.
    offlineRenderActive_.store(true);
    pull->hold();
    std::expected<void, Error> result;
    AVAudioFrameCount remaining = frames;
    while (remaining > 0) {
        const AVAudioFrameCount n = std::min(remaining, most);
        // Prepared anew for each step, as the last one may be shorter.
        inputBus_.prepareInputBufferList(n);
        // The upstream's error code is kept, but its text is replaced.
        if (auto pulled = pull->render(n, *inputBus_.mutableAudioBufferList); !pulled) {
            result = std::unexpected(Error::withStatus(static_cast<OSStatus>(pulled.error().code), "Cached pullInputBlock failed"));
            break;
        }
        // A failing step ends the render with its own error. Leaving by `break` lets the release
        // and the flag reset below still run.
        if (auto done = step(*inputBus_.mutableAudioBufferList, n); !done) {
            result = std::unexpected(done.error());
            break;
        }
        remaining -= n;
    }
    pull->release();
    offlineRenderActive_.store(false);
    return result;
}

AVAudioSettings VLOfflineRenderAudioUnit::settingsForLocation(const std::filesystem::path& url) const {
    std::string extension = url.extension().string();
    // Lower case makes ".M4A" match as well. The parameter is unsigned because std::tolower is
    // undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp4" || extension == ".m4a") {
        return AVAudioSettings{{AVFormatIDKey, kAudioFormatMPEG4AAC},
                               {AVNumberOfChannelsKey, static_cast<std::int64_t>(defaultFormat().channelCount())},
                               {AVSampleRateKey, defaultFormat().sampleRate()}};
    }
    AVAudioSettings settings = audioSettings(VLSettings::audioFormat());
    // Files are written interleaved, whatever the shared settings say.
    settings[AVLinearPCMIsNonInterleaved] = false;
    return settings;
}

AVAudioFormat VLOfflineRenderAudioUnit::defaultFileFormat() const {
    // Only the channel count follows the unit; the rate stays 44100 Hz even when the unit runs at
    // another.
    return *AVAudioFormat::withCommonFormat(AVAudioCommonFormat::pcmFormatInt16, 44100, defaultFormat().channelCount(),
                                            true);
}

AVAudioFrameCount VLOfflineRenderAudioUnit::framesFor(double duration) const {
    const double frames = std::round(defaultFormat().sampleRate() * duration);
    constexpr double kMost = std::numeric_limits<AVAudioFrameCount>::max();
    // Compared while still a double, because converting a value beyond the integer's range is
    // undefined. At 48000 Hz the 32-bit count is reached after about 24.9 hours.
    if (frames > kMost) {
        VLLog("VLOfflineRenderAudioUnit: the duration is too long for a frame count and is cut to", kMost, "frames");
        return std::numeric_limits<AVAudioFrameCount>::max();
    }
    return static_cast<AVAudioFrameCount>(frames);
}

std::expected<void, Error> VLOfflineRenderAudioUnit::renderToFile(const std::filesystem::path& url, double duration,
                                                                  const std::optional<AVAudioSettings>& settings) {
    // Checked first, so a bad duration fails at once instead of after the waits in `pullInput`.
    if (auto checked = checkDuration(duration); !checked) return checked;
    auto pull = pullInput();
    if (!pull) return std::unexpected(pull.error());

    // The render goes to a file beside the location, renamed over it only on success.
    const auto partial = url.parent_path() / ("." + url.stem().string() + "-" + VLNewUUIDString() + url.extension().string());
    const AVAudioSettings chosen = settings ? *settings : settingsForLocation(url);
    // The format in the settings decides, not the extension, so settings given by the caller can
    // ask for AAC at any location.
    if (audioSettingNumber(chosen, AVFormatIDKey) == static_cast<double>(kAudioFormatMPEG4AAC))
        return renderToAacFile(url, partial, duration, chosen, *pull);
    auto file = AVAudioFile::forWriting(partial, chosen, defaultFormat().commonFormat(), defaultFormat().isInterleaved());
    auto buffer = AVAudioPCMBuffer::create(defaultFormat(), maximumFramesToRender());
    const std::uint32_t bytesPerFrame = defaultFormat().bytesPerFrame();
    auto result = render(framesFor(duration), *pull, [&](const AudioBufferList& step, AVAudioFrameCount frames)
                                                         -> std::expected<void, Error> {
        // A file or buffer that couldn't be made is reported from the first step, so it takes the
        // same way out through `moveIntoPlace` as a failed write.
        if (!file) return std::unexpected(file.error());
        if (!buffer) return std::unexpected(unitError("renderToFile couldn't create buffer"));
        AudioBufferList& into = buffer->mutableAudioBufferList();
        for (std::uint32_t i = 0; i < into.mNumberBuffers && i < step.mNumberBuffers; ++i)
            std::memcpy(into.mBuffers[i].mData, step.mBuffers[i].mData, bytesPerFrame * frames);
        // Set before writing, because the file takes as many frames as the buffer's length says,
        // and the last step may be short.
        buffer->setFrameLength(frames);
        return (*file)->writeFromBuffer(*buffer);
    });
    // Done before the move, so that the file is complete when it appears at `url`.
    if (file) file->reset(); // closes the file
    return moveIntoPlace(partial, url, result);
}

std::expected<void, Error> VLOfflineRenderAudioUnit::moveIntoPlace(const std::filesystem::path& partial,
                                                                   const std::filesystem::path& url,
                                                                   const std::expected<void, Error>& result) {
    std::error_code ec;
    if (!result) {
        // A failure to remove the partial file is ignored; the caller gets the render's error.
        std::filesystem::remove(partial, ec);
        return result;
    }
    // Both paths lie in the same directory, so the rename needn't cross file systems, and a file
    // already at `url` stays as it was until this point.
    std::filesystem::rename(partial, url, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return std::unexpected(Error::withDescription("NSCocoaErrorDomain", 512,
                                                      "The rendered file couldn't be moved to " + url.string()));
    }
    return {};
}

std::expected<void, Error> VLOfflineRenderAudioUnit::renderToAacFile(const std::filesystem::path& url,
                                                                     const std::filesystem::path& partial,
                                                                     double duration, const AVAudioSettings& settings,
                                                                     const std::shared_ptr<platform::UpstreamRender>& pull) {
    // AAC is encoded whole, through the writer the export uses: the render is gathered per
    // channel first, in the number of channels the settings ask for (the last rendered
    // channel repeated, or the ones beyond dropped), at the rendered rate.
    const AVAudioFrameCount frames = framesFor(duration);
    const auto asked = audioSettingNumber(settings, AVNumberOfChannelsKey).value_or(defaultFormat().channelCount());
    // Checked before the count is used as a vector size.
    if (!(asked >= 1 && asked <= 8)) return std::unexpected(unitError("renderToFile: AAC takes 1 to 8 channels"));
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(asked));
    try {
        // Reserving everything first makes a lack of memory fail before rendering starts. A minute
        // at 48000 Hz is 2,880,000 frames, about 11.5 MB per channel.
        for (auto& channel : channels) channel.reserve(frames);
    } catch (const std::bad_alloc&) {
        return std::unexpected(unitError("renderToFile couldn't create buffer"));
    }
    auto result = render(frames, pull, [&](const AudioBufferList& step, AVAudioFrameCount n) -> std::expected<void, Error> {
        // Without this check, `mNumberBuffers - 1` below would wrap around at 0.
        if (step.mNumberBuffers == 0) return std::unexpected(unitError("renderToFile: the render has no channels"));
        for (std::uint32_t c = 0; c < channels.size(); ++c) {
            // With 2 rendered channels and 4 asked for, c = 0 to 3 reads buffers 0, 1, 1 and 1.
            const auto* from = static_cast<const float*>(step.mBuffers[std::min(c, step.mNumberBuffers - 1)].mData);
            channels[c].insert(channels[c].end(), from, from + n);
        }
        return {};
    });
    // Encoding starts only after a full render. A failed write replaces the result, so
    // `moveIntoPlace` removes the partial file instead of renaming it.
    if (result) {
        const int bitRate = static_cast<int>(
            audioSettingNumber(settings, AVEncoderBitRateKey).value_or(platform::AacFileWriter::kBitRate));
        if (auto wrote = platform::AacFileWriter::write(partial, channels, defaultFormat().sampleRate(), bitRate); !wrote)
            result = std::unexpected(unitError("renderToFile couldn't write " + url.filename().string() + ": " + wrote.error()));
    }
    return moveIntoPlace(partial, url, result);
}

std::expected<std::shared_ptr<AVAudioPCMBuffer>, Error> VLOfflineRenderAudioUnit::renderToBuffer(double duration) {
    if (auto checked = checkDuration(duration); !checked) return std::unexpected(checked.error());
    auto pull = pullInput();
    if (!pull) return std::unexpected(pull.error());
    const AVAudioFrameCount frames = framesFor(duration);
    // The whole duration is allocated at once, before any rendering.
    auto result = AVAudioPCMBuffer::create(defaultFormat(), frames);
    if (!result) return std::unexpected(unitError("renderToBuffer couldn't create buffer"));
    const std::uint32_t bytesPerFrame = defaultFormat().bytesPerFrame();
    AVAudioFrameCount written = 0;
    auto rendered = render(frames, *pull, [&](const AudioBufferList& step, AVAudioFrameCount n) -> std::expected<void, Error> {
        AudioBufferList& into = result->mutableAudioBufferList();
        // Each step lands behind the frames already written: at 4 bytes per frame, a step after
        // 4096 frames starts at byte 16384. The offset is computed as size_t so that long renders
        // don't overflow 32 bits.
        for (std::uint32_t i = 0; i < into.mNumberBuffers && i < step.mNumberBuffers; ++i)
            std::memcpy(static_cast<char*>(into.mBuffers[i].mData) + std::size_t{written} * bytesPerFrame,
                        step.mBuffers[i].mData, std::size_t{bytesPerFrame} * n);
        written += n;
        return {};
    });
    if (!rendered) return std::unexpected(rendered.error());
    // After a successful render `written` equals `frames`; a failed one has already returned, so
    // no partial buffer is handed out.
    result->setFrameLength(written);
    return result;
}
