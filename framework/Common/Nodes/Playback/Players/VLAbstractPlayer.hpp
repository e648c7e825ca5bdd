#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/foundation/Timer.hpp"

#include <memory>
#include <optional>

// The node base of the file players: fade settings and gain, a loop region, start, end and
// offset times, the playing and looping flags, and the fader that sits last in a player's
// chain and renders its fades through its parameter automation. Playback belongs to the
// subclasses. Frame counts from times are clamped to their types (negative times give 0).
// Control thread.
class VLAbstractPlayer : public VLNode {
public:
    enum class RenderingMode { realtime = 0, offline = 1 };

    // Fade settings; times in seconds. Assigning a new in or out time or taper marks the fades
    // for an update.
    class Fade {
    public:
        struct TaperPair {
            double in;
            double out;
        };
        static inline TaperPair linearTaper{1.0, 1.0};
        static inline TaperPair audioTaper{3.0, 0.3333};
        static inline TaperPair reverseAudioTaper{0.3333, 3.0};
        static inline double minimumGain = 0.0;

        double maximumGain = 1.0;
        double inSkew = 0.3333;
        double outSkew = 1.0;
        VLSettings::RampType inRampType = static_cast<VLSettings::RampType>(0);
        VLSettings::RampType outRampType = static_cast<VLSettings::RampType>(0);
        bool needsUpdate = false;

        double inTime() const noexcept { return inTime_; }
        void setInTime(double v) noexcept { mark(inTime_, v); }
        double inTaper() const noexcept { return inTaper_; }
        void setInTaper(double v) noexcept { mark(inTaper_, v); }
        double outTime() const noexcept { return outTime_; }
        void setOutTime(double v) noexcept { mark(outTime_, v); }
        double outTaper() const noexcept { return outTaper_; }
        void setOutTaper(double v) noexcept { mark(outTaper_, v); }

    private:
        void mark(double& field, double v) noexcept {
            if (field != v) needsUpdate = true;
            field = v;
        }
        double inTime_ = 0;
        double inTaper_ = audioTaper.in;
        double outTime_ = 0;
        double outTaper_ = audioTaper.out;
    };

    // The loop region in seconds; assigning a new bound marks it for an update.
    class Loop {
    public:
        bool needsUpdate = false;
        double start() const noexcept { return start_; }
        void setStart(double v) noexcept {
            if (start_ != v) needsUpdate = true;
            start_ = v;
        }
        double end() const noexcept { return end_; }
        void setEnd(double v) noexcept {
            if (end_ != v) needsUpdate = true;
            end_ = v;
        }

    private:
        double start_ = 0;
        double end_ = 0;
    };

    static constexpr std::int64_t kImmediateSampleTime = -4294967296LL;

    Fade fade;
    Loop loop;

    virtual RenderingMode renderingMode() const;
    const std::shared_ptr<VLFader>& faderNode() const noexcept { return faderNode_; }
    void setFaderNode(std::shared_ptr<VLFader> fader) { faderNode_ = std::move(fader); }
    double stopEnvelopeTime() const noexcept { return stopEnvelopeTime_; }
    void setStopEnvelopeTime(double seconds);
    double gain() const noexcept { return fade.maximumGain; }
    void setGain(double value);
    virtual double startTime() const { return startTime_; }
    virtual void setStartTime(double seconds) { startTime_ = seconds < 0 ? 0 : seconds; }
    virtual double endTime() const { return isLooping_ ? loop.end() : endTime_; }
    virtual void setEndTime(double seconds);
    double offsetTime() const noexcept { return offsetTime_; }
    void setOffsetTime(double seconds) { offsetTime_ = seconds; }
    bool isPlaying() const noexcept { return isPlaying_; }
    bool isLooping() const noexcept { return isLooping_; }
    void setLooping(bool value) { isLooping_ = value; }
    bool isFaded() const noexcept { return fade.inTime() > 0 || fade.outTime() > 0; }
    virtual double duration() const { return 0; }
    virtual double sampleRate() const;
    virtual double rate() const { return 1.0; }

    virtual void initialize(bool restartIfPlaying) { (void)restartIfPlaying; }
    virtual void play() {}
    virtual void stop() {}
    void startFader();
    void bypassFader();
    void resetFader();
    virtual void fadeOut(double time, std::optional<double> taper = std::nullopt);
    // Programs the fade-in and fade-out of one playback start at `audioTime`, `frameOffset`
    // frames in, on the fader's automation (not started here).
    void scheduleFader(const std::optional<AVAudioTime>& audioTime, std::int64_t frameOffset);
    void detach() override;

protected:
    VLAbstractPlayer() = default;
    void setPlaying(bool value) noexcept { isPlaying_ = value; }
    // Seconds as an unsigned 32-bit frame count at `rate`, clamped.
    static std::uint32_t frames(double seconds, double rate) noexcept;

    std::shared_ptr<Timer> stopEnvelopeTimer_;

private:
    std::shared_ptr<VLFader> faderNode_;
    double stopEnvelopeTime_ = 0;
    double startTime_ = 0;
    double endTime_ = 0;
    double offsetTime_ = 0;
    bool isPlaying_ = false;
    bool isLooping_ = false;
};
