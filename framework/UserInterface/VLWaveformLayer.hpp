#pragma once

#include "platform/uikit/CAShapeLayer.hpp"

#include <optional>
#include <vector>

// A shape layer that draws a table of sample values as a filled waveform outline,
// optionally mirrored about its horizontal centre line, the largest magnitude reaching
// three quarters of the half height. A table longer than the layer is wide is thinned
// by a whole-number step. Main thread.
class VLWaveformLayer : public CAShapeLayer {
public:
    // `init()`: the initial values and nothing else.
    static std::shared_ptr<VLWaveformLayer> create();
    // `init(table:size:fillColor:strokeColor:backgroundColor:opacity:isMirrored:)`: the
    // table through its setter, the mirroring stored, the look set (line width 0.5, the
    // fill black when none is given, a soft black shadow); `size` is unused and no path
    // is built until `update`.
    static std::shared_ptr<VLWaveformLayer> create(std::vector<float> table, std::optional<CGSize> size,
                                                   std::optional<UIColor> fillColor,
                                                   std::optional<UIColor> strokeColor,
                                                   std::optional<UIColor> backgroundColor, float opacity,
                                                   bool isMirrored);

    // False: every property change runs without an action.
    bool allowActions() const noexcept { return allowActions_; }
    void setAllowActions(bool allow) noexcept { allowActions_ = allow; }
    // A change rebuilds the path.
    bool isMirrored() const noexcept { return isMirrored_; }
    void setIsMirrored(bool mirrored);
    // A table with a value that is not finite is ignored and the old one kept; a new
    // table recomputes `absmax` but does not rebuild the path.
    const std::optional<std::vector<float>>& table() const noexcept { return table_; }
    void setTable(std::optional<std::vector<float>> table);
    bool isEmpty() const noexcept { return !table_ || table_->empty(); }
    // Kept on purpose: stored, and a change rebuilds the path, but the outline does not
    // use it.
    float gain() const noexcept { return gain_; }
    void setGain(float gain);
    // The largest magnitude of the table; 1 for an empty one.
    double absmax() const noexcept { return absmax_; }

    // Rebuild the path for the layer's own size or for `size`; nothing for 0 by 0.
    void update();
    void update(CGSize size);
    // Empties the table, then removes it.
    void dispose();
    void computeAbsmax();
    // The outline for a size: none without table values, for 0 by 0 or for a size that
    // is not finite. A table of zeros gives a flat outline on the baseline.
    std::optional<CGPath> createPath(CGSize size) const;

    std::shared_ptr<CAAction> actionForKey(const std::string& key) override;

private:
    bool allowActions_ = true;
    bool isMirrored_ = true;
    std::optional<std::vector<float>> table_;
    float gain_ = 1.0f;
    double absmax_ = 1.0;
};
