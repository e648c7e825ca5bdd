#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

// The host's musical position as the LV2 host reports it in time:Position objects, kept
// between reports: the beat advances with the rendered frames while the transport moves, and
// the transport flags say "changed" at a start, a stop or a relocation. What the unit's
// musical-context and transport-state blocks answer. Render thread only, allocation-free.
class HostPosition {
public:
    // The transport-state bits the unit reads.
    static constexpr std::uint32_t kChangedFlag = 1u << 0;
    static constexpr std::uint32_t kMovingFlag = 1u << 1;

    // A relocation is a reported beat this far (in beats) from the beat kept.
    static constexpr double kRelocationBeats = 1e-3;

    // The fields of one report; each absent when the report lacks it.
    struct Report {
        std::optional<double> beat;
        std::optional<double> bar;
        std::optional<double> barBeat;
        std::optional<double> beatsPerBar;
        std::optional<double> beatsPerMinute;
        std::optional<double> speed;
    };

    explicit HostPosition(double sampleRate) noexcept : sampleRate_(sampleRate > 0 ? sampleRate : 48000.0) {}

    // Takes a report: the beat from `beat`, else bar times beats per bar plus the bar beat,
    // else the beat kept; tempo, meter and speed when given and finite.
    void take(const Report& report) noexcept {
        if (report.beatsPerBar && std::isfinite(*report.beatsPerBar) && *report.beatsPerBar > 0)
            beatsPerBar_ = *report.beatsPerBar;
        if (report.beatsPerMinute && std::isfinite(*report.beatsPerMinute) && *report.beatsPerMinute > 0)
            tempo_ = *report.beatsPerMinute;
        const bool wasMoving = isMoving();
        if (report.speed && std::isfinite(*report.speed)) speed_ = *report.speed;
        std::optional<double> beat;
        if (report.beat && std::isfinite(*report.beat)) beat = *report.beat;
        else if (report.bar && std::isfinite(*report.bar)) {
            const double barBeat = report.barBeat && std::isfinite(*report.barBeat) ? *report.barBeat : 0.0;
            beat = *report.bar * beatsPerBar_ + barBeat;
        }
        if (beat) {
            if (known_ && std::fabs(*beat - beat_) > kRelocationBeats) changed_ = true;
            beat_ = *beat;
        }
        if (!known_ || wasMoving != isMoving()) changed_ = true;
        known_ = true;
    }

    // Moves the beat on by `frames` rendered frames and clears "changed".
    void advance(std::uint32_t frames) noexcept {
        changed_ = false;
        if (known_ && isMoving()) beat_ += static_cast<double>(frames) * speed_ * tempo_ / 60.0 / sampleRate_;
    }

    // Whether any report arrived: before one the host blocks answer that nothing is known.
    bool isKnown() const noexcept { return known_; }
    bool isMoving() const noexcept { return speed_ != 0.0; }
    double tempo() const noexcept { return tempo_; }
    double beat() const noexcept { return beat_; }
    std::uint32_t flags() const noexcept { return (changed_ ? kChangedFlag : 0u) | (isMoving() ? kMovingFlag : 0u); }

private:
    double sampleRate_;
    double tempo_ = 120.0;
    double beatsPerBar_ = 4.0;
    double speed_ = 0.0;
    double beat_ = 0.0;
    bool known_ = false;
    bool changed_ = false;
};
