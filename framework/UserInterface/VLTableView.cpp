/*
 * Draws a wave table as a curve over a coloured background. The largest magnitude is worked out
 * once in create, while draw asks the table for its samples each time, so the vertical scale stays
 * that of the table as it was at creation.
 */
#include "framework/UserInterface/VLTableView.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIBezierPath.hpp"

#include <algorithm>
#include <cmath>

std::shared_ptr<VLTableView> VLTableView::create(std::shared_ptr<VLTable> table, const CGRect& frame) {
    platform::uikitRequireMainThread("VLTableView::create");
    auto view = platform::makeUIObject<VLTableView>();
    // A null table becomes an empty one, so draw can use table_ without a check.
    view->table_ = table ? std::move(table) : std::make_shared<VLTable>(std::vector<float>{});
    view->initWithFrame(frame);
    const auto samples = view->table_->samples();
    if (!samples.empty()) {
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        // Samples from -0.8 to 0.5 give max(0.5, 0.8) = 0.8.
        view->absmax_ = std::max(static_cast<double>(*high), std::fabs(static_cast<double>(*low)));
    }
    return view;
}

void VLTableView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    const CGFloat w = frame().size.width, h = frame().size.height;
    const CGRect all(0, 0, w, h);
    context->setFillColor(VLStylist::sharedInstance().nextColor());
    context->fill(all);
    context->setStrokeColor(UIColor::black());
    context->setLineWidth(8);
    context->stroke(all);

    UIBezierPath centre;
    centre.move({0, h / 2});
    centre.addLine({w, h / 2});
    centre.lineWidth = 1;
    centre.stroke();

    const auto samples = table_->samples();
    if (samples.empty()) return;
    // A table of zeros has no magnitude to scale to: its curve lies on the centre line.
    const double scale = absmax_ > 0 ? 0.9 / absmax_ : 0.0;
    // y grows downwards, hence the subtraction. With h 100 and absmax_ 0.8, samples of 0.8, 0 and
    // -0.8 land at 5, 50 and 95.
    auto y = [&](float s) { return h / 2 * (1 - scale * static_cast<double>(s)); };
    const std::size_t n = samples.size();
    UIBezierPath curve;
    curve.move({0, y(samples[0])});
    // Dividing by n leaves room for the closing point: four samples across 200 points stand at 0,
    // 50, 100 and 150, and the first sample repeats at 200 to complete the period.
    for (std::size_t i = 1; i < n; ++i) curve.addLine({w * static_cast<double>(i) / static_cast<double>(n), y(samples[i])});
    curve.addLine({w, y(samples[0])});
    curve.lineWidth = 2;
    curve.stroke();
}
