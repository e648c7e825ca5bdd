/*
 * Turns a table of samples into a closed-off outline and installs it as the layer's path. The
 * table setter refreshes only the magnitude that scales the drawing, while the mirroring and gain
 * setters rebuild the path at once. After a new table, `update` has to be called before the change
 * shows. Both `update` forms end in `createPath`, which reads the state and changes nothing.
 */
#include "framework/UserInterface/VLWaveformLayer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

std::shared_ptr<VLWaveformLayer> VLWaveformLayer::create() { return CALayer::create<VLWaveformLayer>(); }

std::shared_ptr<VLWaveformLayer> VLWaveformLayer::create(std::vector<float> table, std::optional<CGSize>,
                                                         std::optional<UIColor> fillColor,
                                                         std::optional<UIColor> strokeColor,
                                                         std::optional<UIColor> backgroundColor, float opacity,
                                                         bool isMirrored) {
    auto layer = create();
    layer->setTable(std::move(table));
    layer->isMirrored_ = isMirrored;
    layer->computeAbsmax();
    layer->setOpacity(opacity);
    layer->setBackgroundColor(std::move(backgroundColor));
    layer->setStrokeColor(std::move(strokeColor));
    layer->setLineWidth(0.5);
    layer->setFillColor(fillColor.value_or(UIColor::black()));
    layer->setMasksToBounds(false);
    layer->setShadowColor(UIColor::black());
    layer->setShadowOpacity(0.4f);
    layer->setShadowOffset({1, -1});
    layer->setShadowRadius(2);
    return layer;
}

void VLWaveformLayer::setIsMirrored(bool mirrored) {
    isMirrored_ = mirrored;
    update();
}

void VLWaveformLayer::setGain(float gain) {
    gain_ = gain;
    update();
}

void VLWaveformLayer::setTable(std::optional<std::vector<float>> table) {
    if (!table) {
        table_.reset();
        return;
    }
    if (!std::all_of(table->begin(), table->end(), [](float v) { return std::isfinite(v); })) return;
    table_ = std::move(table);
    computeAbsmax();
}

// Compares the highest value with the magnitude of the lowest, which covers both signs: {-0.8,
// 0.5} gives 0.8. For an empty table both iterators are the end and are not read. Without a table
// the previous result stays.
void VLWaveformLayer::computeAbsmax() {
    if (!table_) return;
    const auto [low, high] = std::minmax_element(table_->begin(), table_->end());
    const double largest = table_->empty() ? 1.0 : static_cast<double>(*high);
    const double smallest = table_->empty() ? 1.0 : std::fabs(static_cast<double>(*low));
    absmax_ = std::max(largest, smallest);
}

void VLWaveformLayer::dispose() {
    // Going through an empty table first puts `absmax` back to 1, which removing the table alone
    // would not do.
    if (table_) setTable(std::vector<float>{});
    setTable(std::nullopt);
}

void VLWaveformLayer::update() { update(bounds().size); }

void VLWaveformLayer::update(CGSize size) {
    if (size.width == 0 && size.height == 0) return;
    // When no outline can be made, the path already set stays in place.
    if (auto path = createPath(size)) setPath(std::move(*path));
}

std::optional<CGPath> VLWaveformLayer::createPath(CGSize size) const {
    if (isEmpty() || (size.width == 0 && size.height == 0)) return std::nullopt;
    const double w = size.width, h = size.height;
    // The upper limit on the width keeps the conversion to int below in range.
    if (!std::isfinite(w) || !std::isfinite(h) || w > std::numeric_limits<int>::max()) return std::nullopt;
    const std::vector<float>& values = *table_;
    const std::size_t count = values.size();
    const double halfHeight = h / (isMirrored_ ? 2 : 1);
    const std::size_t columns = static_cast<std::size_t>(std::max(1, static_cast<int>(w)));
    // Whole-number division thins the table: 1000 values across 300 columns give a step of 3 and
    // 334 points, so there can be somewhat more points than columns. A table shorter than the
    // width keeps a step of 1, never 0, which would stall the loop.
    const std::size_t step = count >= columns ? count / columns : 1;
    // A table of zeros has no magnitude to scale to: its outline lies on the baseline.
    const double scale = absmax_ > 0 ? halfHeight / absmax_ * 0.75 : 0.0;

    CGPath outline;
    outline.moveTo({0, 0});
    for (std::size_t i = 0; i < count; i += step)
        outline.lineTo({w * static_cast<double>(i) / static_cast<double>(count), scale * values[i]});
    outline.lineTo({w, 0});
    if (!isMirrored_) return outline;

    // Both halves meet at the centre line. For a height of 100 the half height is 50 and the peak
    // 37.5, so the shifted copy reaches 87.5 and the flipped one 12.5.
    CGPath mirrored = outline.applying(CGAffineTransform::translation(0, halfHeight));
    mirrored.append(outline.applying(CGAffineTransform{1, 0, 0, -1, 0, halfHeight}));
    return mirrored;
}

std::shared_ptr<CAAction> VLWaveformLayer::actionForKey(const std::string& key) {
    return allowActions_ ? CAShapeLayer::actionForKey(key) : nullptr;
}
