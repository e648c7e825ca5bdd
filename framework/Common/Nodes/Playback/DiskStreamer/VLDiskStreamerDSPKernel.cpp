/*
 * Turns file frames held by the stream cache into output, stepping through them at the play rate
 * times the ratio of file rate to output rate. Control calls leave one pending request, applied on
 * the spot while `resetted` is false and otherwise at the start of the next process call. process
 * works on local copies of the shared state, renders long runs through renderRun, and handles
 * ramps, exits, loop wraps and block borders frame by frame. It ends by telling the cache where
 * playback stands and storing the copies back.
 */
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamerDSPKernel.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr auto framesShortOf = &VLPlayPoints::framesShortOf;
float limitVolume(float value) { return std::clamp(value, 0.0f, 10.0f); }
} // namespace

VLDiskStreamerDSPKernel::~VLDiskStreamerDSPKernel() = default;

void VLDiskStreamerDSPKernel::init(int channelCount, double rate) noexcept {
    VLSoundpipeKernel::init(channelCount, rate);
    // process divides the file's rate by this; a value of 0 or less makes the ratio 0, so the
    // position stands still.
    outputRate_ = rate;
    rateRamper.init();
    volumeRamper.init();
}

bool VLDiskStreamerDSPKernel::loadFile(const std::string& path) {
    if (!openFile(path)) return false;
    announceLoad();
    return true;
}

bool VLDiskStreamerDSPKernel::openFile(const std::string& path) {
    // One cache serves every file, so the pointer the render thread loads stays valid until the
    // kernel is destroyed. The release store pairs with the acquire loads, which therefore see a
    // fully built cache.
    if (!cacheOwner_) {
        cacheOwner_ = std::make_unique<VLDiskStreamCache>();
        cache_.store(cacheOwner_.get(), std::memory_order_release);
    }
    const auto info = cacheOwner_->open(path);
    if (!info) return false;
    sourceSampleRate.store(static_cast<float>(info->sampleRate));
    current_size.store(info->frameCount);
    return true;
}

void VLDiskStreamerDSPKernel::applyStart() noexcept {
    const double r = rate.load(relaxed);
    started.store(true, relaxed);
    lastPosition.store(0.0f, relaxed);
    inLoopPhase.store(false, relaxed);
    mainPlayComplete.store(false, relaxed);
    // The entry point depends on the rate; a rate of 0 gives no direction to choose by, and frame
    // 0 is used.
    position.store(r == 0.0 ? 0.0 : static_cast<double>(playRegion(r).entry), relaxed);
}

void VLDiskStreamerDSPKernel::request(Request what) noexcept {
    // There is a single slot: a newer request replaces one not yet taken up, so a seek right after
    // a start plays from the seek target.
    request_.store(what);
    // Once render resources exist the render thread owns the play position and takes the
    // request up at its next stretch.
    if (!resetted.load()) applyRequest();
}

void VLDiskStreamerDSPKernel::applyRequest() noexcept {
    // The exchange takes and clears the slot in one step, so a request is carried out once.
    switch (request_.exchange(Request::none)) {
    case Request::none: break;
    case Request::start: applyStart(); break;
    case Request::rewind: {
        const double r = rate.load(relaxed);
        position.store(r == 0.0 ? 0.0 : static_cast<double>(playRegion(r).entry), relaxed);
        break;
    }
    case Request::seek: position.store(seekTarget_.load(relaxed), relaxed); break;
    }
}

void VLDiskStreamerDSPKernel::start() noexcept {
    request(Request::start);
    // Set here as well, so `started` reads true at once even while the request waits for the
    // render thread.
    started.store(true);
}

void VLDiskStreamerDSPKernel::stop() noexcept {
    // Withdraws a start still waiting; otherwise applyStart would set `started` again after the
    // stop.
    if (request_.load() == Request::start) request_.store(Request::none);
    started.store(false);
    clearTemporaryPoints();
}

void VLDiskStreamerDSPKernel::rewind() noexcept { request(Request::rewind); }

void VLDiskStreamerDSPKernel::seekTo(double frame) noexcept {
    // A NaN or infinite position would stay so, because rendering only adds steps to it.
    if (!std::isfinite(frame)) return;
    // The target goes in before the request, so whoever takes the request up reads the new target.
    seekTarget_.store(frame);
    request(Request::seek);
}

double VLDiskStreamerDSPKernel::normalizedPosition() const noexcept {
    return VLPlayPoints::normalizedPosition(position.load(relaxed), rate.load(relaxed));
}

std::uint64_t VLDiskStreamerDSPKernel::underrunCount() const noexcept {
    const VLDiskStreamCache* cache = cache_.load(std::memory_order_acquire);
    return cache ? cache->underrunCount() : 0;
}

bool VLDiskStreamerDSPKernel::isFrameResident(std::uint64_t frame) const noexcept {
    const VLDiskStreamCache* cache = cache_.load(std::memory_order_acquire);
    return !cache || frame >= cache->frameCount() || cache->isResident(frame);
}

void VLDiskStreamerDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    applyRequest();
    AudioBufferList* const out = outBufferListPtr;
    if (!out || frameCount == 0) return;
    const std::uint32_t channelCount = std::min<std::uint32_t>(out->mNumberBuffers, static_cast<std::uint32_t>(channels));
    VLDiskStreamCache* const cache = cache_.load(std::memory_order_acquire);
    const std::uint64_t frames = cache ? cache->frameCount() : 0;
    // Returning here leaves the position and `started` as they are and does not step the volume
    // ramper.
    if (frames == 0) {
        for (std::uint32_t c = 0; c < channelCount; ++c)
            std::fill_n(out->channel(c) + bufferOffset, frameCount, 0.0f);
        return;
    }
    const double r = rate.load(relaxed);
    const double ratio = outputRate_ > 0.0 ? static_cast<double>(sourceSampleRate.load(relaxed)) / outputRate_ : 0.0;
    // File frames per output frame: a 22050 Hz file on a 44100 Hz output at rate -2 gives 0.5 × 2
    // = 1. The sign of each step comes from its region's entry and exit.
    const double speed = ratio * std::fabs(r);
    const bool looping = loop.load(relaxed);
    const Region main = playRegion(r);
    const Region loopArea = loopRegion(r);
    const double mainStep = direction(main.entry, main.exit) * speed;
    const double loopStep = direction(loopArea.entry, loopArea.exit) * speed;

    bool isStarted = started.load(relaxed);
    bool inLoop = inLoopPhase.load(relaxed);
    bool mainComplete = mainPlayComplete.load(relaxed);
    double pos = position.load(relaxed);
    float lastPos = lastPosition.load(relaxed);
    float gain = volume.load(relaxed);

    // Without a ramp in progress the volume holds for the whole stretch.
    const bool ramping = volumeRamper.framesRemaining() != 0;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        if (!ramping && isStarted && r != 0.0) {
            // Frames before any exit can be passed need no test: read, advance, and go on.
            const double step = inLoop ? loopStep : mainStep;
            std::uint32_t run = framesShortOf(pos, step, step, main.exit, main.entry, frameCount - i);
            // In the loop phase the run must also stop short of the loop exit, or the wrap would
            // be missed.
            if (looping && inLoop) run = std::min(run, framesShortOf(pos, step, step, loopArea.exit, loopArea.entry, run));
            gain = volumeRamper.getAndStep(); // at rest: the goal, nothing moves
            const std::uint32_t done = renderRun(*cache, *out, bufferOffset + i, run, channelCount, pos, step, gain);
            // `pos` has already moved beyond the run, so one step back is the last frame rendered.
            if (done > 0) lastPos = static_cast<float>(pos - step);
            i += done;
            // If the run ended early, the frame it stopped at goes through the path below, and the
            // next pass tries another run.
            if (i == frameCount) break;
        }
        gain = volumeRamper.getAndStep();
        if (isStarted) {
            // Exits are tested one step ahead, before the current frame is read, so the frame that
            // ends a play without looping is itself silent.
            const double next = pos + (inLoop ? loopStep : mainStep);
            const bool passedMain = hasPassed(next, main.exit, main.entry, r);
            if (passedMain) mainComplete = true;
            if (looping) {
                if (!inLoop && mainComplete && passedMain) {
                    inLoop = true;
                    pos = r == 0.0 ? 0.0 : loopArea.entry;
                }
                // `next` still comes from the old position, so the frame that enters the loop also
                // calls the loop callback when that value lies beyond the loop exit.
                if (inLoop && mainComplete && r != 0.0 &&
                    ((loopStep > 0.0 && next > loopArea.exit) || (loopStep < 0.0 && next < loopArea.exit))) {
                    // With a loop from 0 to 100 and a step of 1, position 99 sounds (next is 100,
                    // not beyond the exit); at 100 next is 101, so frame 0 sounds instead.
                    pos = loopArea.entry;
                    loopCallback.call();
                }
            }
            if (!looping && passedMain) {
                isStarted = false;
                started.store(false, relaxed);
                clearTemporaryPoints();
                completionHandler.call();
            } else {
                lastPos = static_cast<float>(pos);
            }
        }
        // This also catches the frame that just ended the play. The position stands still while
        // stopped, but the ramper has already stepped, so a volume ramp goes on through silence.
        if (!isStarted) {
            for (std::uint32_t c = 0; c < channelCount; ++c) out->channel(c)[bufferOffset + i] = 0.0f;
            continue;
        }
        // Linear interpolation between the frame at or below the position and the next one.
        const double whole = std::floor(pos);
        // Position 9.25 mixes three quarters of frame 9 with one quarter of frame 10.
        const auto fraction = static_cast<float>(pos - whole);
        float here[2], after[2];
        // The sign is tested first because a negative value must not be converted to an unsigned
        // frame number.
        bool available = whole >= 0.0 && cache->readFrame(static_cast<std::uint64_t>(whole), here);
        // A missing second frame is tolerated only at the file's end: in a 10-frame file, position
        // 9.25 still sounds, as frame 10 does not exist.
        if (available && !cache->readFrame(static_cast<std::uint64_t>(whole) + 1, after))
            available = static_cast<std::uint64_t>(whole) + 1 >= frames; // past the last frame reads 0
        // Positions outside the file are silent too, but are not counted as underruns.
        if (!available && whole >= 0.0 && whole < static_cast<double>(frames)) cache->countUnderrun();
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            // A cached frame holds two values, so outputs from the third on repeat the second.
            const std::uint32_t source = c < 2 ? c : 1;
            const float value = available ? here[source] + (after[source] - here[source]) * fraction : 0.0f;
            out->channel(c)[bufferOffset + i] = value * gain;
        }
        pos += inLoop ? loopStep : mainStep;
    }

    cache->follow(pos, (inLoop ? loopStep : mainStep) < 0.0 ? -1 : 1);
    // `started` is not written back with these: doing so could overwrite a stop made by another
    // thread during the stretch.
    position.store(pos, relaxed);
    lastPosition.store(lastPos, relaxed);
    inLoopPhase.store(inLoop, relaxed);
    mainPlayComplete.store(mainComplete, relaxed);
    volume.store(gain, relaxed);
}

// Each pass picks a number of frames sure to stay inside one block, reads its samples without a
// lock, then checks that the block was not replaced meanwhile. The result may be less than
// `count`, even 0; process then renders one frame itself before trying again.
std::uint32_t VLDiskStreamerDSPKernel::renderRun(VLDiskStreamCache& cache, AudioBufferList& out, std::uint32_t at,
                                                 std::uint32_t count, std::uint32_t channelCount, double& pos,
                                                 double step, float gain) noexcept {
    constexpr std::uint64_t kBlock = VLDiskStreamCache::kBlockFrames;
    std::uint32_t done = 0;
    while (done < count) {
        const double whole = std::floor(pos);
        // Written as a negation so that a NaN position also ends the run.
        if (!(whole >= 0.0)) break;
        const auto frame = static_cast<std::uint64_t>(whole);
        const std::uint64_t block = frame / kBlock;
        const auto first = static_cast<double>(block * kBlock);
        // The last frame of the block, or of the file when the block holds its end.
        const double last = std::min(first + static_cast<double>(kBlock - 1), static_cast<double>(cache.frameCount()) - 1.0);
        // Frames whose two neighbours stay inside the block, less one for rounding.
        const double room = step > 0.0 ? (last - pos) / step : (pos - first) / -step;
        if (!(room >= 2.0)) break;
        // Backwards, the first frame read needs its upper neighbour in the block too: at the
        // block's last frame that neighbour is the next block's, which the frame-wise path reads.
        if (step < 0.0 && !(pos < last)) break;
        // Room of at least 2 makes n at least 1, so each pass advances. With `last` 20, position
        // 10 and step 2, room is 5 and n is 4: frames 10, 12, 14 and 16 are read and `pos` ends at
        // 18.
        const auto n = static_cast<std::uint32_t>(std::min(room - 1.0, static_cast<double>(count - done)));
        std::uint64_t tag = 0;
        const std::atomic<float>* samples = cache.blockSamples(block, tag);
        // Without the samples the run ends, and the frame-wise path decides between sound and an
        // underrun.
        if (!samples) break;
        float* const left = channelCount > 0 ? out.channel(0) + at + done : nullptr;
        float* const right = channelCount > 1 ? out.channel(1) + at + done : nullptr;
        const std::uint64_t blockStart = block * kBlock;
        for (std::uint32_t k = 0; k < n; ++k) {
            // The position is not negative here: truncation is its floor.
            const auto w = static_cast<std::uint64_t>(pos);
            const auto fraction = static_cast<float>(pos - static_cast<double>(w));
            // Channels are interleaved in pairs: here[0] and here[1] belong to this frame, here[2]
            // and here[3] to the next, which the room computed above keeps inside the block.
            const std::atomic<float>* here = samples + (w - blockStart) * 2;
            const float a0 = here[0].load(std::memory_order_relaxed), a1 = here[1].load(std::memory_order_relaxed);
            const float b0 = here[2].load(std::memory_order_relaxed), b1 = here[3].load(std::memory_order_relaxed);
            const float valueLeft = (a0 + (b0 - a0) * fraction) * gain;
            const float valueRight = (a1 + (b1 - a1) * fraction) * gain;
            if (left) left[k] = valueLeft;
            if (right) right[k] = valueRight;
            for (std::uint32_t c = 2; c < channelCount; ++c) out.channel(c)[at + done + k] = valueRight;
            pos += step;
        }
        // The tag is compared after the reads, since only then can it show that they all came from
        // the same block contents.
        if (!cache.blockUnchanged(block, tag)) {
            // The streaming thread replaced the block while it was read: those frames are lost.
            for (std::uint32_t k = 0; k < n; ++k) {
                for (std::uint32_t c = 0; c < channelCount; ++c) out.channel(c)[at + done + k] = 0.0f;
                cache.countUnderrun();
            }
        }
        // Lost frames count as rendered and `pos` has moved past them, so playback keeps its
        // timing.
        done += n;
    }
    return done;
}

void VLDiskStreamerDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    // Other addresses are ignored; the target gets the same 0 to 10 limit as a direct setting.
    if (address == kVolumeAddress) volumeRamper.startRamp(limitVolume(value), duration);
}
