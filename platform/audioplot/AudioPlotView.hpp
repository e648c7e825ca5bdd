#pragma once

#include "platform/uikit/UIView.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// How a plot shows its updates: `buffer` draws the latest buffer across the width;
// `rolling` keeps a scrolling history of one level (the root mean square) per update.
enum class AudioPlotType : int { buffer = 0, rolling = 1 };

// A view that draws audio: the samples of the latest buffer, or a rolling history of
// buffer levels, as a line or a filled area in one colour over its background, scaled
// by a gain, optionally mirrored about the horizontal axis, with the axis at the
// vertical centre or at the bottom. `updateBuffer` copies the samples and may be called
// from any thread but the render thread; the drawing follows on the main thread, at
// most once per display interval. Everything else is main thread.
class AudioPlotView : public UIView {
public:
    static constexpr double kDisplayIntervalSeconds = 1.0 / 60.0;
    // The most samples one update keeps; a longer update keeps its first ones.
    static constexpr std::uint32_t kMaximumBufferFrames = 1u << 16;

    AudioPlotView() = default;
    ~AudioPlotView() override;

    AudioPlotType plotType() const noexcept { return plotType_.load(std::memory_order_relaxed); }
    void setPlotType(AudioPlotType type);
    // The colour of the line or the filled area.
    const UIColor& color() const noexcept { return color_; }
    void setColor(UIColor color);
    float gain() const noexcept { return gain_; }
    void setGain(float gain);
    bool shouldMirror() const noexcept { return shouldMirror_; }
    void setShouldMirror(bool mirror);
    bool shouldFill() const noexcept { return shouldFill_; }
    void setShouldFill(bool fill);
    bool shouldCenterYAxis() const noexcept { return shouldCenterYAxis_; }
    void setShouldCenterYAxis(bool centre);
    // The number of levels the rolling history keeps (at least 1).
    std::size_t rollingHistoryLength() const noexcept { return rollingHistoryLength_; }
    void setRollingHistoryLength(std::size_t length);

    // Copies `count` samples before it returns and schedules a redraw on the main
    // queue unless one is pending. Any thread but the render thread.
    void updateBuffer(const float* samples, std::uint32_t count);

    // What the next draw shows: the latest buffer, or the rolling levels oldest first.
    // Main thread.
    const std::vector<float>& plottedValues() const noexcept;
    // Takes the updates handed over so far at once, without waiting for the scheduled
    // redraw. Main thread.
    void takeUpdates();

    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    // Takes "plotType" (0 or 1), "color", "gain", "shouldMirror", "shouldFill" and
    // "shouldCenterYAxis", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    std::atomic<AudioPlotType> plotType_{AudioPlotType::buffer};
    UIColor color_ = UIColor::white(1);
    float gain_ = 1;
    bool shouldMirror_ = false;
    bool shouldFill_ = false;
    bool shouldCenterYAxis_ = true;
    std::size_t rollingHistoryLength_ = 256;

    // Handed over by `updateBuffer`, taken by the main thread.
    std::mutex stagingMutex_;
    std::vector<float> stagedBuffer_;
    bool bufferStaged_ = false;
    std::vector<float> stagedLevels_;
    std::atomic<bool> redrawScheduled_{false};

    // Main thread.
    std::vector<float> buffer_;
    std::vector<float> history_;
};
