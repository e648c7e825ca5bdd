// The view layer's costs: redrawing 50 kit-like controls in a 1024 by 768 window
// through views and layers, against the same cairo calls made directly; redrawing one
// changed control; delivering one touch in a window of 1000 views.

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/PangoText.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kControls = 50;
constexpr CGFloat kWidth = 1024, kHeight = 768;

CGRect controlFrame(int i) {
    const int columns = 10;
    // Ten columns 101 apart and rows 150 apart, leaving gaps of 5 and 10 between controls. The
    // integer division picks the row: control 17 is in column 7, row 1, at (715, 158). The last
    // one, 49, ends at (1013, 748), so all 50 fit the 1024 by 768 window without overlapping.
    return CGRect(8 + (i % columns) * 101.0, 8 + (i / columns) * 150.0, 96, 140);
}

// A slider-like control: a rounded track, its fill to the value, a knob and a caption.
class KitControl : public UIView {
public:
    // Fraction of the track that is filled, from 0 to 1. It is a plain field, so writing it does
    // not request a redraw; the caller must also call setNeedsDisplay.
    double value = 0.4;
    void draw(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        // Drawing uses the view's own coordinates, so the numbers below hold wherever the control
        // sits. At a width of 96 the track is 88 long, and a value of 0.4 fills 35.2 of it.
        const CGRect b = bounds();
        c->setFillColor(UIColor::white(0.2));
        UIBezierPath::roundedRect(CGRect(4, 60, b.width() - 8, 16), 8).fill();
        c->setFillColor(UIColor(0.1, 0.6, 0.9, 0.7));
        UIBezierPath::roundedRect(CGRect(4, 60, (b.width() - 8) * value, 16), 8).fill();
        c->setStrokeColor(UIColor::whiteColor());
        // Centred on the end of the fill and on the track's middle, y = 60 + 16 / 2 = 68.
        UIBezierPath knob = UIBezierPath::arc({4 + (b.width() - 8) * value, 68}, 10, 0, 2 * std::numbers::pi, true);
        knob.lineWidth = 2;
        knob.stroke();
        NSTextAttributes caption;
        caption.font = UIFont::systemFont(12);
        caption.color = UIColor::whiteColor();
        caption.alignment = NSTextAlignment::center;
        NSStringDrawing::draw("Cutoff", CGRect(0, 90, b.width(), 20), caption);
    }
};

// Window with all the controls, already displayed once by the constructor, so a benchmark that
// uses it starts from a painted window and does not time the first draw.
struct Scene {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, kWidth, kHeight));
    std::vector<std::shared_ptr<KitControl>> controls;
    Scene() {
        window->setBackgroundColor(UIColor::white(0.102));
        for (int i = 0; i < kControls; ++i) {
            controls.push_back(UIView::create<KitControl>(controlFrame(i)));
            window->addSubview(controls.back());
        }
        window->displayIfNeeded();
    }
};

void BM_RedrawControlsThroughTheLayer(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // All controls are marked before the single display call, so one iteration is one pass
        // over the 50 of them.
        for (auto& c : scene.controls) c->setNeedsDisplay();
        scene.window->displayIfNeeded();
    }
}
BENCHMARK(BM_RedrawControlsThroughTheLayer)->Unit(benchmark::kMicrosecond);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starts a separate subpath, so that cairo does not join the previous current point to the
    // first arc. The straight edges come from cairo linking the end of each arc to the start of
    // the next, and r must not exceed half of w or h.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void BM_RedrawControlsWithDirectCairoCalls(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth), int(kHeight));
    NSTextAttributes caption;
    caption.font = UIFont::systemFont(12);
    caption.alignment = NSTextAlignment::center;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        // The same grey as the Scene's window background; the colours and sizes below likewise
        // repeat KitControl::draw and must change together with it for the comparison to hold.
        cairo_set_source_rgb(cr, 0.102, 0.102, 0.102);
        cairo_paint(cr);
        for (int i = 0; i < kControls; ++i) {
            const CGRect f = controlFrame(i);
            // Save and translate give each control its own origin, so the coordinates match those
            // in KitControl::draw. Without the restore at the end the offsets would add up from
            // control to control.
            cairo_save(cr);
            cairo_translate(cr, f.minX(), f.minY());
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            roundedRect(cr, 4, 60, f.width() - 8, 16, 8);
            cairo_fill(cr);
            cairo_set_source_rgba(cr, 0.1, 0.6, 0.9, 0.7);
            // 0.4 is KitControl's initial value, written out here and again for the knob.
            roundedRect(cr, 4, 60, (f.width() - 8) * 0.4, 16, 8);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 2);
            cairo_new_path(cr);
            cairo_arc(cr, 4 + (f.width() - 8) * 0.4, 68, 10, 0, 2 * std::numbers::pi);
            cairo_stroke(cr);
            // The text layout is made anew for every control in every iteration, so its cost is
            // part of the measurement.
            auto layout = platform::makeTextLayout("Cutoff", caption, f.width());
            cairo_move_to(cr, 0, 90);
            platform::showTextLayout(cr, layout.get());
            cairo_restore(cr);
        }
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_RedrawControlsWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

void BM_RedrawOneChangedControl(benchmark::State& state) {
    Scene scene;
    double area = 0;
    for (auto _ : state) {
        scene.controls[17]->value = 0.6;
        // The value stays at 0.6 after the first iteration, so it is this call that asks for a
        // redraw each time.
        scene.controls[17]->setNeedsDisplay();
        scene.window->displayIfNeeded();
        // Reset in each iteration, so the counter reports the last redraw alone. Redrawing just
        // the control's frame would give 96 * 140 / (1024 * 768), about 0.017. Overlapping
        // rectangles would be counted twice.
        area = 0;
        for (const CGRect& r : scene.window->lastRedrawnRects()) area += r.width() * r.height();
    }
    state.counters["redrawnFractionOfWindow"] = area / (kWidth * kHeight);
}
BENCHMARK(BM_RedrawOneChangedControl)->Unit(benchmark::kMicrosecond);

void BM_OneTouchThrough1000Views(benchmark::State& state) {
    auto window = UIWindow::headless(CGRect(0, 0, kWidth, kHeight));
    // A grid of 40 columns by 25 rows. The touch at (512, 384) falls in column 20, row 12, which
    // is view 500, about halfway through the order of adding.
    for (int i = 0; i < 1000; ++i)
        window->addSubview(UIView::create(CGRect((i % 40) * 25.0, (i / 40) * 30.0, 24, 29)));
    UITestInjector inject{window};
    for (auto _ : state) inject.tap({512, 384});
}
BENCHMARK(BM_OneTouchThrough1000Views)->Unit(benchmark::kMicrosecond);

} // namespace
