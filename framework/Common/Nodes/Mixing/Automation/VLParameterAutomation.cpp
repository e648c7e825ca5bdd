/*
 * Turns a list of timed points into parameter events that land on exact frames. The control thread
 * fills the table and starts or stops the timeline; on the render thread the tap's callback passes
 * due points from the table to `schedule_`. The callback holds a plain pointer to this object, so
 * the timeline must be stopped before the table is cleared and the tap must go before the table
 * does.
 */
#include "framework/Common/Nodes/Mixing/Automation/VLParameterAutomation.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"

#include <cinttypes>
#include <cstdio>

std::shared_ptr<VLParameterAutomation> VLParameterAutomation::create(std::shared_ptr<AUAudioUnit> auAudioUnit,
                                                                     std::shared_ptr<AVAudioUnit> avAudioUnit)
{
    std::shared_ptr<VLParameterAutomation> automation(
        new VLParameterAutomation(std::move(auAudioUnit), std::move(avAudioUnit)));
    // The tap is made after construction because its block refers to the finished object and its
    // table.
    automation->tap_ = VLTimelineTap::initWithNode(automation->avAudioUnit_, automation->timelineBlock());
    // Running ahead of the unit's render lets the events of a cycle reach the scheduler before
    // that cycle is computed.
    if (automation->tap_) automation->tap_->setPreRender(true);
    return automation;
}

VLParameterAutomation::VLParameterAutomation(std::shared_ptr<AUAudioUnit> auAudioUnit,
                                             std::shared_ptr<AVAudioUnit> avAudioUnit)
    : auAudioUnit_(std::move(auAudioUnit)), avAudioUnit_(std::move(avAudioUnit)),
      table_(std::make_unique<VLAutomationPointTable>())
{
    // Without a unit the block stays empty, and the render callback then returns before it touches
    // the table, leaving points untriggered.
    if (auAudioUnit_) schedule_ = auAudioUnit_->scheduleParameterBlock();
}

VLParameterAutomation::~VLParameterAutomation()
{
    stopAutomation();
    tap_.reset(); // the tap's render observer goes before the table it reads
}

VLTimelineBlock VLParameterAutomation::timelineBlock()
{
    return [this](VLTimeline*, const AudioTimeStamp* timeStamp, std::uint32_t offset, std::uint32_t frames,
                  AudioBufferList*) {
        if (!schedule_) return;
        // Event times count from the cycle's first frame and the stretch starts `offset` frames
        // in, so a point lands on its own frame also in the cycle in which the timeline starts.
        table_->handOver(static_cast<std::int64_t>(timeStamp->mSampleTime), frames,
                         [&](std::int64_t eventTime, std::uint32_t ramp, std::uint64_t address, float value) {
                             // With a stretch starting at offset 128, a point 10 frames into it
                             // gets the immediate time + 138. Late points arrive as the immediate
                             // time and so land on frame 128, the first of the stretch.
                             schedule_(eventTime + offset, ramp, address, value);
                         });
    };
}

void VLParameterAutomation::startAutomationAt(const std::optional<AVAudioTime>& at,
                                              const std::optional<AVAudioTime>& duration)
{
    if (!tap_) return;
    VLTimeline* timeline = tap_->timeline();
    if (VLTimelineIsStarted(timeline)) {
        std::fprintf(stderr, "startAutomationAt() Timeline is already running\n");
        return;
    }
    const auto engine = avAudioUnit_ ? avAudioUnit_->engine() : nullptr;
    const bool realtimeManual = engine && engine->isInManualRenderingMode() &&
                                engine->manualRenderingMode() == AVAudioEngineManualRenderingMode::realtime;
    // This comes before the last render time is read below, because that value is added to the
    // start sample.
    if (!realtimeManual) VLTimelineClearLastRenderTime(timeline);

    const double sampleRate = timeline->format.mSampleRate;
    lastRenderTime_ = VLTimelineLastRenderTime(timeline).mSampleTime;
    const double atSample = at && at->isSampleTimeValid() ? static_cast<double>(at->sampleTime()) : 0.0;
    // A missing or invalid `at` counts as sample 0, so the start is the last render time itself.
    // With `at` 1000 and a last render time of 4096, the timeline starts at 5096.
    const auto start = static_cast<std::int64_t>(atSample + lastRenderTime_);
    const std::uint64_t host = at && at->isHostTimeValid() ? at->hostTime() : 0;
    anchorTime_ = AVAudioTime::withHostTime(host, start, sampleRate);
    endTime_ = duration && duration->isSampleTimeValid() ? duration->sampleTime() : 0;
    std::fprintf(stderr, "starting automation at time %" PRId64 ", lastRenderTime %f, duration %" PRId64 "\n", start,
                 lastRenderTime_, endTime_);
    const AudioTimeStamp stamp = anchorTime_->audioTimeStamp();
    // Timeline sample 0 is tied to the stamp before the start at the same stamp, so point times
    // count from the moment the automation begins.
    VLTimelineSetTimeAtTime(timeline, 0, &stamp);
    VLTimelineStartAtTime(timeline, &stamp);
}

void VLParameterAutomation::stopAutomation()
{
    // `lastRenderTime_` is refreshed only when a running timeline is stopped; the points are
    // cleared in either case, so a stopped automation loses points that were added but not yet
    // played.
    if (tap_ && VLTimelineIsStarted(tap_->timeline())) {
        VLTimelineStop(tap_->timeline()); // returns once the render side has let go of the table
        lastRenderTime_ = VLTimelineLastRenderTime(tap_->timeline()).mSampleTime;
    }
    clear();
}

void VLParameterAutomation::addPoint(std::uint64_t address, float value, std::int64_t sampleTime,
                                     std::int64_t anchorTime, std::uint32_t rampDuration)
{
    addPoint(AutomationPoint{address, value, sampleTime, anchorTime, rampDuration, false});
}

void VLParameterAutomation::addPoint(const AutomationPoint& point)
{
    if (!table_->add(point)) VLLog(std::string("Max number of points was reached."));
}

void VLParameterAutomation::clear() { table_->clear(); }

// At time 500 a point at 200 moves to 500, while points at 0, at the immediate time or at 800
// stay. Without a valid sample time the limit is 0, so only negative times other than the
// immediate one move.
void VLParameterAutomation::validatePoints(const std::optional<AVAudioTime>& time)
{
    const double t = time && time->isSampleTimeValid() ? static_cast<double>(time->sampleTime()) : 0.0;
    table_->validate(static_cast<std::int64_t>(t), [t](std::int64_t old) {
        std::printf("\u2192\u2192\u2192 Adjusted late point's time to %f was %" PRId64 "\n", t, old);
    });
}
