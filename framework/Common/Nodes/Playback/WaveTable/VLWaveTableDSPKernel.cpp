/*
 * Plays two sample tables, left and right, from an entry to an exit point, then stops or goes on
 * in a loop region. Setup allocates the tables once, loading fills them, and the render thread
 * binds its readers to them at the start of a stretch. Control and render threads meet in atomics:
 * process copies the play state into locals, works on those and stores them at the end. A start or
 * stop made meanwhile therefore acts from the next stretch.
 */
#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableDSPKernel.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

using Region = VLPlayPoints::Region;
constexpr auto hasPassed = &VLPlayPoints::hasPassed;
constexpr auto direction = &VLPlayPoints::direction;

constexpr auto framesShortOf = &VLPlayPoints::framesShortOf;

} // namespace

VLWaveTableDSPKernel::~VLWaveTableDSPKernel() { destroy(); }

void VLWaveTableDSPKernel::init(int channelCount, double rate) noexcept {
    VLSoundpipeKernel::init(channelCount, rate);
    sampleRate = static_cast<float>(rate);
    // Kept in double precision for the ratio in process.
    outputRate_ = rate;
    // The readers are made once and survive a repeated init; they get their tables later, in
    // bindReaders.
    if (!tabread1_) sp_tabread_create(&tabread1_);
    if (!tabread2_) sp_tabread_create(&tabread2_);
    rateRamper.init();
    volumeRamper.init();
}

void VLWaveTableDSPKernel::destroy() noexcept {
    // Readers go before the tables they point into. No stretch may be running.
    sp_tabread_destroy(&tabread1_);
    sp_tabread_destroy(&tabread2_);
    // The exchange leaves null behind, so a second call, such as the destructor's after the
    // unit's, does not get the old table again.
    sp_ftbl* t1 = ftbl1_.exchange(nullptr);
    sp_ftbl* t2 = ftbl2_.exchange(nullptr);
    sp_ftbl_destroy(&t1);
    sp_ftbl_destroy(&t2);
}

void VLWaveTableDSPKernel::applyStart() noexcept {
    // A play runs in the direction of the rate asked last. A ramp still on its way there from
    // the other direction (a rate set just before the start) would turn the play round within
    // its first frames and end it there: the new play takes the rate asked at once.
    const double asked = rateRamper.getUIValue();
    const double current = rateRamper.get();
    // Compares signs, with zero as a case of its own. Asked 1 while at −0.5 jumps to 1 at once;
    // asked 2 while at 0.5 keeps its ramp.
    if ((asked > 0.0) != (current > 0.0) || (asked < 0.0) != (current < 0.0)) {
        rateRamper.setImmediate(static_cast<float>(asked));
        rate.store(asked, relaxed);
    }
    const double r = asked;
    started.store(true, relaxed);
    lastPosition.store(0.0f, relaxed);
    inLoopPhase.store(false, relaxed);
    // For a region from 1000 to 5000, a positive rate enters at 1000 and a negative one at 5000.
    position.store(r == 0.0 ? 0.0 : static_cast<double>(playRegion(r).entry), relaxed);
    mainPlayComplete.store(false, relaxed);
}

void VLWaveTableDSPKernel::start() noexcept {
    if (resetted.load()) {
        // The render thread owns the play state: it takes the start up at its next stretch.
        startRequested_.store(true);
        // Set here as well, so that isPlaying reports true before the render thread has taken the
        // request.
        started.store(true);
    } else {
        applyStart();
    }
}

void VLWaveTableDSPKernel::stop() noexcept {
    // A pending start is cancelled first, or the next stretch would bring the play back. Dropping
    // the temporary points makes the next plain start use the ordinary ones.
    startRequested_.store(false);
    started.store(false);
    clearTemporaryPoints();
}

bool VLWaveTableDSPKernel::setupAudioFileTable(std::uint32_t size) {
    // Tables are made once: a reader may be reading them from then on.
    if (ftbl1_.load() || current_size.load() > 2) return true;
    // The caller passes twice the frames of one table: 96000 gives two tables of 48000.
    const std::uint32_t frames = size / 2;
    sp_ftbl* t1 = nullptr;
    sp_ftbl* t2 = nullptr;
    if (sp_ftbl_create(sp, &t1, frames) != SP_OK || sp_ftbl_create(sp, &t2, frames) != SP_OK) {
        sp_ftbl_destroy(&t1);
        return false;
    }
    ftbl_size.store(frames);
    current_size.store(frames);
    // Published last and with release, so that a render thread seeing the pointer through its
    // acquire load also sees a finished table.
    ftbl1_.store(t1, std::memory_order_release);
    ftbl2_.store(t2, std::memory_order_release);
    return true;
}

bool VLWaveTableDSPKernel::loadAudioData(const float* const* channelData, std::uint32_t channelCount,
                                         std::uint32_t frames, float rateOfFile) {
    sp_ftbl* t1 = ftbl1_.load();
    sp_ftbl* t2 = ftbl2_.load();
    // A refused load returns false before anything has been changed.
    if (!t1 || !t2 || !channelData || (channelCount != 1 && channelCount != 2) || frames > ftbl_size.load())
        return false;
    sourceSampleRate.store(rateOfFile);
    current_size.store(frames);
    const float* left = channelData[0];
    // Mono fills both tables with the same samples, so process needs no separate case.
    const float* right = channelCount == 2 ? channelData[1] : channelData[0];
    // Only the first frames are overwritten. A longer table keeps older samples behind them, so
    // the points have to stay within the new file.
    std::copy_n(left, frames, t1->tbl);
    std::copy_n(right, frames, t2->tbl);
    // Runs on the thread that loads, once both tables are filled.
    loadCompletionHandler.call();
    return true;
}

double VLWaveTableDSPKernel::normalizedPosition() const noexcept {
    return VLPlayPoints::normalizedPosition(position.load(relaxed), rate.load(relaxed));
}

void VLWaveTableDSPKernel::bindReaders() noexcept {
    sp_ftbl* t1 = ftbl1_.load(std::memory_order_acquire);
    sp_ftbl* t2 = ftbl2_.load(std::memory_order_acquire);
    for (auto [reader, table] : {std::pair{tabread1_, t1}, std::pair{tabread2_, t2}}) {
        // A reader already bound to its table is left alone, so the initialisation happens once
        // per table and not in each stretch.
        if (!reader || !table || reader->ft == table) continue;
        // Mode 0 makes the index a frame number instead of a fraction of the table.
        sp_tabread_init(sp, reader, table, 0);
        reader->wrap = 0;
    }
}

void VLWaveTableDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    // The exchange clears the request as it takes it, so one request starts one play. It comes
    // before the state is copied, so this stretch already plays from the new entry.
    if (startRequested_.exchange(false)) applyStart();
    bindReaders();
    AudioBufferList* const out = outBufferListPtr;
    if (!out || frameCount == 0) return;
    const std::uint32_t channelCount = std::min<std::uint32_t>(out->mNumberBuffers, static_cast<std::uint32_t>(channels));
    float* const outLeft = channelCount > 0 ? out->channel(0) + bufferOffset : nullptr;
    float* const outRight = channelCount > 1 ? out->channel(1) + bufferOffset : nullptr;
    // The readers belong to the render thread: this stretch reads local copies, so that
    // nothing it writes can change them behind its back, and hands the index back at the end.
    if (!tabread1_ || !tabread2_) return;
    sp_tabread left = *tabread1_;
    sp_tabread right = *tabread2_;
    // Table frames per output frame at rate 1: a 44100 Hz file on a 48000 Hz output moves 0.91875
    // frames at a time.
    const double ratio = outputRate_ > 0.0 ? static_cast<double>(sourceSampleRate.load(relaxed)) / outputRate_ : 0.0;
    const bool looping = loop.load(relaxed);
    // The regions of this stretch for each sign of the rate; changes arrive at the next stretch.
    const Region forward = playRegion(1.0), backward = playRegion(-1.0), still{0.0f, 0.0f};
    const Region loopForward = loopRegion(1.0), loopBackward = loopRegion(-1.0);
    // Without a ramp in progress the rampers hold their values for the whole stretch.
    const bool ramping = rateRamper.framesRemaining() != 0 || volumeRamper.framesRemaining() != 0;

    bool isStarted = started.load(relaxed);
    bool inLoop = inLoopPhase.load(relaxed);
    bool mainComplete = mainPlayComplete.load(relaxed);
    double pos = position.load(relaxed);
    float lastPos = lastPosition.load(relaxed);
    // Frame 0 uses this step of the rampers; the loop steps them only from frame 1 on, and only
    // while ramping.
    double r = rateRamper.getAndStep();
    float gain = volumeRamper.getAndStep();

    for (std::uint32_t i = 0; i < frameCount; ++i) {
        if (!ramping && isStarted && r != 0.0) {
            // Frames before any exit can be passed need no test: read, advance, and go on.
            const Region& main = r > 0.0 ? forward : backward;
            const Region& loopArea = r > 0.0 ? loopForward : loopBackward;
            const Region& region = inLoop ? loopArea : main;
            const double advance = r * ratio;
            const double step = direction(region.entry, region.exit) * std::fabs(r) * ratio;
            // At pos 0 with a step of 1 and an exit of 100, the first tested position is 1, which
            // leaves 99 frames of room and a run of 98. The next two frames are tested and played,
            // and the third, testing 101, passes the exit: positions 0 to 99 are heard.
            std::uint32_t run = framesShortOf(pos, advance, step, main.exit, main.entry, frameCount - i);
            // In the loop the nearer of the two exits ends the run.
            if (looping && inLoop)
                run = std::min(run, framesShortOf(pos, advance, step, loopArea.exit, loopArea.entry, run));
            for (const std::uint32_t end = i + run; i < end; ++i) {
                lastPos = static_cast<float>(pos);
                left.index = right.index = static_cast<float>(pos);
                float value = 0.0f, other = 0.0f;
                platform::soundpipe::tabreadPair(left, right, value, other);
                pos += step;
                if (outLeft) outLeft[i] = value * gain;
                if (outRight) {
                    outRight[i] = other * gain;
                    for (std::uint32_t c = 2; c < channelCount; ++c) out->channel(c)[bufferOffset + i] = other * gain;
                }
            }
            // The run may have used up the stretch; going on would write one frame past the
            // buffer.
            if (i == frameCount) break;
        }
        if (ramping && i > 0) {
            r = rateRamper.getAndStep();
            gain = volumeRamper.getAndStep();
        }
        const Region& main = r > 0.0 ? forward : (r < 0.0 ? backward : still);
        const Region& loopArea = r > 0.0 ? loopForward : (r < 0.0 ? loopBackward : still);
        if (isStarted) {
            // The test looks one step ahead of the frame about to be read, so the exit is noticed
            // before that frame is output.
            const double x = pos + r * ratio;
            const bool passedMain = hasPassed(x, main.exit, main.entry, r);
            if (passedMain) mainComplete = true;
            if (looping) {
                // The end of the main play becomes the jump to the loop's entry instead of a stop.
                if (!inLoop && mainComplete && passedMain) {
                    inLoop = true;
                    pos = r == 0.0 ? 0.0 : loopArea.entry;
                }
                // Still tests the x from before the jump. With a main region of 0 to 100 and a
                // loop of 20 to 60, x = 101 passes both exits, so the callback also fires on
                // entering the loop. Later wraps come at x = 61 and go back to 20.
                if (inLoop && mainComplete && hasPassed(x, loopArea.exit, loopArea.entry, r)) {
                    pos = r == 0.0 ? 0.0 : loopArea.entry;
                    loopCallback.call();
                }
            }
            // Also ends a play whose loop was switched off while it was in the loop region.
            if (!looping && passedMain) {
                isStarted = false;
                started.store(false, relaxed);
                clearTemporaryPoints();
                // Called after the flag and the temporary points are cleared, so that a new play
                // started by the handler is not undone by those lines.
                completionHandler.call();
            } else {
                lastPos = static_cast<float>(pos);
            }
        }
        if (isStarted) {
            const Region& region = inLoop ? loopArea : main;
            left.index = right.index = static_cast<float>(pos);
            float value = 0.0f, other = 0.0f;
            platform::soundpipe::tabreadPair(left, right, value, other);
            pos += direction(region.entry, region.exit) * std::fabs(r) * ratio;
            if (outLeft) outLeft[i] = value * gain;
            if (outRight) {
                outRight[i] = other * gain;
                for (std::uint32_t c = 2; c < channelCount; ++c) out->channel(c)[bufferOffset + i] = other * gain;
            }
        } else {
            // Output is written even when nothing plays, since the buffer may hold old data; this
            // also fills the rest of a stretch after the play has ended.
            for (std::uint32_t c = 0; c < channelCount; ++c) out->channel(c)[bufferOffset + i] = 0.0f;
        }
    }

    tabread1_->index = left.index;
    tabread2_->index = right.index;
    position.store(pos, relaxed);
    lastPosition.store(lastPos, relaxed);
    inLoopPhase.store(inLoop, relaxed);
    mainPlayComplete.store(mainComplete, relaxed);
    // The rate actually reached, which may be midway through a ramp; normalizedPosition uses its
    // sign to choose the region.
    rate.store(r, relaxed);
    volume.store(gain, relaxed);
}

void VLWaveTableDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    // Addresses other than 4 and 5 are ignored, as the points do not ramp.
    if (address == 4) rateRamper.startRamp(std::clamp(value, -10.0f, 10.0f), duration);
    else if (address == 5) volumeRamper.startRamp(std::clamp(value, 0.0f, 10.0f), duration);
}

void VLWaveTableDSPKernel::handleMIDIEvent(const AUMIDIEvent& event) noexcept {
    if (event.length != 3) return;
    // Drops the channel in the low four bits, so notes on any channel count: 0x93 becomes 0x90.
    const std::uint8_t kind = event.data[0] & 0xF0;
    if (kind == 0x90 && event.data[1] < 128 && event.data[2] < 128) {
        // The velocity becomes the volume, 64 giving about 0.5, and replaces any volume set
        // before. The note number does not change the rate.
        const float gain = std::min(static_cast<float>(event.data[2]) / 127.0f, 10.0f);
        volume.store(gain, relaxed);
        volumeRamper.setImmediate(gain);
        applyStart();
    } else if (kind == 0x80 && event.data[1] < 128) {
        stop();
    }
}
