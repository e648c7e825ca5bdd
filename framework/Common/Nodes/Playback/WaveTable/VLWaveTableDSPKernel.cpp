#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableDSPKernel.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Whether test position `x` has passed `exit` coming from `entry`; at a rate of exactly 0
// every position beyond 0 counts as passed.
inline bool hasPassed(double x, float exit, float entry, double rate) noexcept {
    if (rate == 0.0) return x > 0.0;
    return exit >= entry ? x > static_cast<double>(exit) : x < static_cast<double>(exit);
}

inline double direction(float entry, float exit) noexcept { return exit < entry ? -1.0 : 1.0; }

} // namespace

VLWaveTableDSPKernel::~VLWaveTableDSPKernel() { destroy(); }

void VLWaveTableDSPKernel::init(int channelCount, double rate) noexcept {
    VLSoundpipeKernel::init(channelCount, rate);
    sampleRate = static_cast<float>(rate);
    outputRate_ = rate;
    if (!tabread1_) sp_tabread_create(&tabread1_);
    if (!tabread2_) sp_tabread_create(&tabread2_);
    rateRamper.init();
    volumeRamper.init();
}

void VLWaveTableDSPKernel::destroy() noexcept {
    sp_tabread_destroy(&tabread1_);
    sp_tabread_destroy(&tabread2_);
    sp_ftbl* t1 = ftbl1_.exchange(nullptr);
    sp_ftbl* t2 = ftbl2_.exchange(nullptr);
    sp_ftbl_destroy(&t1);
    sp_ftbl_destroy(&t2);
}

VLWaveTableDSPKernel::Region VLWaveTableDSPKernel::playRegion(double r) const noexcept {
    const bool tempStart = useTempStartPoint.load(relaxed);
    const bool tempEnd = useTempEndPoint.load(relaxed);
    if (r > 0.0)
        return {tempStart ? tempStartPoint.load(relaxed) : startPoint.load(relaxed),
                tempEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed)};
    if (r < 0.0)
        return {tempStart && tempEnd ? tempEndPoint.load(relaxed) : endPoint.load(relaxed),
                tempEnd ? tempStartPoint.load(relaxed) : startPoint.load(relaxed)};
    return {0.0f, 0.0f};
}

VLWaveTableDSPKernel::Region VLWaveTableDSPKernel::loopRegion(double r) const noexcept {
    const float loopStart = loopStartPoint.load(relaxed);
    const float loopEnd = loopEndPoint.load(relaxed);
    if (r > 0.0) return {loopStart, loopEnd};
    if (r < 0.0) return {loopEnd, loopStart};
    return {0.0f, 0.0f};
}

void VLWaveTableDSPKernel::applyStart() noexcept {
    const double r = rate.load(relaxed);
    started.store(true, relaxed);
    lastPosition.store(0.0f, relaxed);
    inLoopPhase.store(false, relaxed);
    position.store(r == 0.0 ? 0.0 : static_cast<double>(playRegion(r).entry), relaxed);
    mainPlayComplete.store(false, relaxed);
}

void VLWaveTableDSPKernel::start() noexcept {
    if (resetted.load()) {
        // The render thread owns the play state: it takes the start up at its next stretch.
        startRequested_.store(true);
        started.store(true);
    } else {
        applyStart();
    }
}

void VLWaveTableDSPKernel::stop() noexcept {
    startRequested_.store(false);
    started.store(false);
    useTempStartPoint.store(false);
    useTempEndPoint.store(false);
}

bool VLWaveTableDSPKernel::setupAudioFileTable(std::uint32_t size) {
    // Tables are made once: a reader may be reading them from then on.
    if (ftbl1_.load() || current_size.load() > 2) return true;
    const std::uint32_t frames = size / 2;
    sp_ftbl* t1 = nullptr;
    sp_ftbl* t2 = nullptr;
    if (sp_ftbl_create(sp, &t1, frames) != SP_OK || sp_ftbl_create(sp, &t2, frames) != SP_OK) {
        sp_ftbl_destroy(&t1);
        return false;
    }
    ftbl_size.store(frames);
    current_size.store(frames);
    ftbl1_.store(t1, std::memory_order_release);
    ftbl2_.store(t2, std::memory_order_release);
    return true;
}

bool VLWaveTableDSPKernel::loadAudioData(const float* const* channelData, std::uint32_t channelCount,
                                         std::uint32_t frames, float rateOfFile) {
    sp_ftbl* t1 = ftbl1_.load();
    sp_ftbl* t2 = ftbl2_.load();
    if (!t1 || !t2 || !channelData || (channelCount != 1 && channelCount != 2) || frames > ftbl_size.load())
        return false;
    sourceSampleRate.store(rateOfFile);
    current_size.store(frames);
    const float* left = channelData[0];
    const float* right = channelCount == 2 ? channelData[1] : channelData[0];
    std::copy_n(left, frames, t1->tbl);
    std::copy_n(right, frames, t2->tbl);
    loadCompletionHandler.call();
    return true;
}

double VLWaveTableDSPKernel::normalizedPosition() const noexcept {
    const double r = rate.load(relaxed);
    const Region region = playRegion(r);
    if (r == 0.0 || region.exit == region.entry) return 0.0;
    const double value = (position.load(relaxed) - region.entry) / (static_cast<double>(region.exit) - region.entry);
    return r > 0.0 ? value : 1.0 - value;
}

void VLWaveTableDSPKernel::bindReaders() noexcept {
    sp_ftbl* t1 = ftbl1_.load(std::memory_order_acquire);
    sp_ftbl* t2 = ftbl2_.load(std::memory_order_acquire);
    for (auto [reader, table] : {std::pair{tabread1_, t1}, std::pair{tabread2_, t2}}) {
        if (!reader || !table || reader->ft == table) continue;
        sp_tabread_init(sp, reader, table, 0);
        reader->wrap = 0;
    }
}

void VLWaveTableDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    if (startRequested_.exchange(false)) applyStart();
    bindReaders();
    AudioBufferList* const out = outBufferListPtr;
    if (!out || frameCount == 0) return;
    const std::uint32_t channelCount = std::min<std::uint32_t>(out->mNumberBuffers, static_cast<std::uint32_t>(channels));
    const sp_tabread* const left = tabread1_;
    const sp_tabread* const right = tabread2_;
    const double ratio = outputRate_ > 0.0 ? static_cast<double>(sourceSampleRate.load(relaxed)) / outputRate_ : 0.0;
    const bool looping = loop.load(relaxed);

    bool isStarted = started.load(relaxed);
    bool inLoop = inLoopPhase.load(relaxed);
    bool mainComplete = mainPlayComplete.load(relaxed);
    double pos = position.load(relaxed);
    float lastPos = lastPosition.load(relaxed);
    double r = rate.load(relaxed);
    float gain = volume.load(relaxed);

    for (std::uint32_t i = 0; i < frameCount; ++i) {
        r = rateRamper.getAndStep();
        gain = volumeRamper.getAndStep();
        Region main{0.0f, 0.0f};
        Region loopArea{0.0f, 0.0f};
        if (isStarted) {
            main = playRegion(r);
            const double x = pos + r * ratio;
            const bool passedMain = hasPassed(x, main.exit, main.entry, r);
            if (passedMain) mainComplete = true;
            if (looping || inLoop) loopArea = loopRegion(r);
            if (looping) {
                if (!inLoop && mainComplete && passedMain) {
                    inLoop = true;
                    pos = r == 0.0 ? 0.0 : loopArea.entry;
                }
                if (inLoop && mainComplete && hasPassed(x, loopArea.exit, loopArea.entry, r)) {
                    pos = r == 0.0 ? 0.0 : loopArea.entry;
                    loopCallback.call();
                }
            }
            if (!looping && passedMain) {
                isStarted = false;
                started.store(false, relaxed);
                useTempStartPoint.store(false, relaxed);
                useTempEndPoint.store(false, relaxed);
                completionHandler.call();
            } else {
                lastPos = static_cast<float>(pos);
            }
        }
        const std::uint32_t frame = bufferOffset + i;
        if (isStarted && left && right) {
            const Region& region = inLoop ? loopArea : main;
            tabread1_->index = tabread2_->index = static_cast<float>(pos);
            out->channel(0)[frame] = platform::soundpipe::tabreadStep(*left) * gain;
            pos += direction(region.entry, region.exit) * std::fabs(r) * ratio;
            if (channelCount > 1) {
                const float value = platform::soundpipe::tabreadStep(*right) * gain;
                for (std::uint32_t c = 1; c < channelCount; ++c) out->channel(c)[frame] = value;
            }
        } else {
            for (std::uint32_t c = 0; c < channelCount; ++c) out->channel(c)[frame] = 0.0f;
        }
    }

    position.store(pos, relaxed);
    lastPosition.store(lastPos, relaxed);
    inLoopPhase.store(inLoop, relaxed);
    mainPlayComplete.store(mainComplete, relaxed);
    rate.store(r, relaxed);
    volume.store(gain, relaxed);
}

void VLWaveTableDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    if (address == 4) rateRamper.startRamp(std::clamp(value, -10.0f, 10.0f), duration);
    else if (address == 5) volumeRamper.startRamp(std::clamp(value, 0.0f, 10.0f), duration);
}

void VLWaveTableDSPKernel::handleMIDIEvent(const AUMIDIEvent& event) noexcept {
    if (event.length != 3) return;
    const std::uint8_t kind = event.data[0] & 0xF0;
    if (kind == 0x90 && event.data[1] < 128 && event.data[2] < 128) {
        const float gain = std::min(static_cast<float>(event.data[2]) / 127.0f, 10.0f);
        volume.store(gain, relaxed);
        volumeRamper.setImmediate(gain);
        applyStart();
    } else if (kind == 0x80 && event.data[1] < 128) {
        stop();
    }
}
