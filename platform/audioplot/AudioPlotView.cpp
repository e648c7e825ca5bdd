/*
 * Carries audio from the updating thread to the main thread and draws it as one path.
 * `updateBuffer` puts samples or a level into the staging fields under `stagingMutex_` and
 * schedules `takeUpdates`, which moves them into `buffer_` and `history_`. `draw` reads only those
 * two, so it needs no lock. The setters store their value and mark the view for display.
 */
#include "platform/audioplot/AudioPlotView.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/CGContext.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

// Drops a `takeUpdates` still queued under this view's address.
AudioPlotView::~AudioPlotView() { RunLoop::main().cancelPreviousPerformRequests(this); }

void AudioPlotView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::black());
    // The path is computed from the bounds, so a resize needs a new drawing.
    layer().setNeedsDisplayOnBoundsChange(true);
}

bool AudioPlotView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "plotType") {
        int type = 0;
        // The range is checked before the cast because only 0 and 1 name a plot type; a refused
        // value changes nothing.
        if (!platform::archivedNumber(value, type) || type < 0 || type > 1) return false;
        setPlotType(static_cast<AudioPlotType>(type));
        return true;
    }
    if (key == "color") {
        const UIColor* color = platform::archivedValue<UIColor>(value);
        if (!color) return false;
        setColor(*color);
        return true;
    }
    bool flag = false;
    if (key == "gain") {
        float gain = 1;
        if (!platform::archivedNumber(value, gain)) return false;
        setGain(gain);
        return true;
    }
    if (key == "shouldMirror" || key == "shouldFill" || key == "shouldCenterYAxis") {
        if (!platform::archivedNumber(value, flag)) return false;
        if (key == "shouldMirror") setShouldMirror(flag);
        else if (key == "shouldFill") setShouldFill(flag);
        else setShouldCenterYAxis(flag);
        return true;
    }
    return UIView::setArchivedValue(key, value);
}

void AudioPlotView::setPlotType(AudioPlotType type) {
    plotType_.store(type, std::memory_order_relaxed);
    setNeedsDisplay();
}

void AudioPlotView::setColor(UIColor color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void AudioPlotView::setGain(float gain) {
    gain_ = gain;
    setNeedsDisplay();
}

void AudioPlotView::setShouldMirror(bool mirror) {
    shouldMirror_ = mirror;
    setNeedsDisplay();
}

void AudioPlotView::setShouldFill(bool fill) {
    shouldFill_ = fill;
    setNeedsDisplay();
}

void AudioPlotView::setShouldCenterYAxis(bool centre) {
    shouldCenterYAxis_ = centre;
    setNeedsDisplay();
}

void AudioPlotView::setRollingHistoryLength(std::size_t length) {
    // A length of 0 becomes 1. Shortening erases from the front, where the oldest levels are.
    rollingHistoryLength_ = std::max<std::size_t>(length, 1);
    if (history_.size() > rollingHistoryLength_)
        history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(rollingHistoryLength_));
    setNeedsDisplay();
}

void AudioPlotView::updateBuffer(const float* samples, std::uint32_t count) {
    // Null samples count as an empty update: it clears the plot in buffer mode and adds a level of
    // 0 in rolling mode.
    if (!samples) count = 0;
    count = std::min(count, kMaximumBufferFrames);
    {
        const std::lock_guard lock(stagingMutex_);
        if (plotType() == AudioPlotType::rolling) {
            double sum = 0;
            // Summed in double so that long buffers lose little precision. Samples 0.6 and 0.8
            // give a sum of 1.0, a mean of 0.5 and a level of about 0.707.
            for (std::uint32_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
            // Bounds the backlog while the main thread takes nothing: once 65536 levels wait,
            // newer ones are dropped.
            if (stagedLevels_.size() < kMaximumBufferFrames)
                stagedLevels_.push_back(count ? static_cast<float>(std::sqrt(sum / count)) : 0.0f);
        } else {
            // Overwrites a buffer not yet taken, so only the newest one is shown, whereas levels
            // queue up.
            stagedBuffer_.resize(count);
            if (count) std::memcpy(stagedBuffer_.data(), samples, count * sizeof(float));
            bufferStaged_ = true;
        }
    }
    // The exchange returns the earlier value, so only the caller that turns the flag from false to
    // true schedules a redraw; the others rely on the pending one.
    if (redrawScheduled_.exchange(true, std::memory_order_acq_rel)) return;
    // A weak reference lets the view go while the request waits; the block then does nothing.
    std::weak_ptr<UIView> weak = weak_from_this();
    RunLoop::main().performAfterDelay(this, "takeUpdates", kDisplayIntervalSeconds, [weak] {
        if (auto view = std::static_pointer_cast<AudioPlotView>(weak.lock())) view->takeUpdates();
    });
}

void AudioPlotView::takeUpdates() {
    // Cleared before the staging fields are read. An update arriving later schedules its own
    // redraw; if the flag were cleared last, an update staged just after the read would see it set
    // and stay unshown until the next one.
    redrawScheduled_.store(false, std::memory_order_release);
    {
        const std::lock_guard lock(stagingMutex_);
        if (bufferStaged_) {
            // The swap copies no samples and leaves the old storage for the next update to reuse.
            buffer_.swap(stagedBuffer_);
            bufferStaged_ = false;
        }
        history_.insert(history_.end(), stagedLevels_.begin(), stagedLevels_.end());
        stagedLevels_.clear();
    }
    if (history_.size() > rollingHistoryLength_)
        history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(rollingHistoryLength_));
    setNeedsDisplay();
}

const std::vector<float>& AudioPlotView::plottedValues() const noexcept {
    return plotType() == AudioPlotType::rolling ? history_ : buffer_;
}

void AudioPlotView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const std::vector<float>& values = plottedValues();
    if (!context || values.empty()) return;
    const CGFloat w = bounds().size.width, h = bounds().size.height;
    const CGFloat axis = shouldCenterYAxis_ ? h / 2 : h;
    // A value of 1 at gain 1 reaches the top edge. With a height of 100 and a centred axis, axis
    // and scale are both 50, so 0.5 is drawn at y 25.
    const CGFloat scale = (shouldCenterYAxis_ ? h / 2 : h) * gain_;
    const std::size_t n = values.size();
    // Heights off the axis, finite and kept near the view.
    auto offset = [&](std::size_t i) {
        const double v = std::isfinite(values[i]) ? values[i] * scale : 0.0;
        return std::clamp<CGFloat>(v, -2 * h, 2 * h);
    };
    // The first value lies on the left edge and the last on the right: five values over a width of
    // 100 stand 25 apart. A single value gets 0, which avoids dividing by zero.
    auto xAt = [&](std::size_t i) { return n > 1 ? w * static_cast<CGFloat>(i) / static_cast<CGFloat>(n - 1) : 0; };

    CGPath path;
    // Side 1 draws above the axis and, when mirroring, side -1 repeats the outline below it;
    // otherwise the loop ends after one pass.
    for (int side = 1; side >= (shouldMirror_ ? -1 : 1); side -= 2) {
        // A filled outline starts and ends on the axis, so closing it encloses the area between
        // curve and axis.
        if (shouldFill_) path.moveTo({0, axis});
        for (std::size_t i = 0; i < n; ++i) {
            const CGPoint p{xAt(i), axis - side * offset(i)};
            if (i == 0 && !shouldFill_) path.moveTo(p);
            else path.lineTo(p);
        }
        // A single value has no second point to join, so it becomes a level line across the width.
        if (n == 1) path.lineTo({w, axis - side * offset(0)});
        if (shouldFill_) {
            path.lineTo({w, axis});
            path.close();
        }
    }
    context->addPath(path);
    if (shouldFill_) {
        context->setFillColor(color_);
        context->fillPath();
    } else {
        context->setStrokeColor(color_);
        context->setLineWidth(1);
        context->strokePath();
    }
}
