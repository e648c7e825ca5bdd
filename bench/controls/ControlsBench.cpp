// One drag step on a knob among 50 controls in a 1024 by 768 window (an injected touch
// move and the coalesced redraw into the window's cairo image) against the same
// drawing done directly on a cairo image: the flat knob's kit (with its blurred glow)
// for the flat knob, one image paint of the strip frame for the film-strip knob. The
// view-layer runs report the draw passes per step and the area redrawn per step.
#include "app/controls/FlatKnob.hpp"
#include "app/controls/FlatKnobStyleKit.hpp"
#include "app/controls/ImageKnob.hpp"

#include "platform/foundation/FileDirectories.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/CairoCanvas.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr CGSize kSurface{1024, 768};
constexpr int kControls = 50;
constexpr CGFloat kKnobSize = 80;

// The controls the window is filled with, taken in turn; add an entry to add a kind.
using ControlFactory = std::function<std::shared_ptr<UIView>(const CGRect& frame)>;

std::vector<ControlFactory> controlFactories() {
    return {
        [](const CGRect& frame) {
            auto knob = UIView::create<FlatKnob>(frame);
            knob->setKnobValue(0.5);
            return std::static_pointer_cast<UIView>(knob);
        },
        [](const CGRect& frame) {
            auto knob = UIView::fromArchive<ImageKnob>(NSCoder{{"frame", frame}, {"totalFrames", 101.0}});
            knob->setKnobValue(0.5);
            return std::static_pointer_cast<UIView>(knob);
        },
    };
}

// The strips the build drew next to the programs.
void useBuiltStrips() {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    platform::setResourceDirectory(exe.parent_path().parent_path() / "bin" / "Resources");
}

// A window of 50 controls in a grid, the controls made by the factories in turn.
struct ControlWall {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, kSurface.width, kSurface.height));
    std::vector<std::shared_ptr<UIView>> controls;

    ControlWall() {
        useBuiltStrips();
        window->setBackgroundColor(UIColor::white(0.15));
        const auto factories = controlFactories();
        for (int i = 0; i < kControls; ++i) {
            const CGRect frame(12 + (i % 10) * 101, 20 + (i / 10) * 148, kKnobSize, kKnobSize);
            controls.push_back(factories[static_cast<std::size_t>(i) % factories.size()](frame));
            window->addSubview(controls.back());
        }
        window->displayIfNeeded();
    }
};

// Drags the control `index` up and down one point per step and redraws.
void dragStep(benchmark::State& state, std::size_t index) {
    ControlWall wall;
    UITestInjector input(wall.window);
    const auto& knob = wall.controls[index];
    const CGPoint centre = knob->center();
    const int finger = input.touchDown(centre);
    wall.window->displayIfNeeded();
    const std::size_t compositesBefore = wall.window->compositeCount();
    double area = 0;
    bool up = true;
    for (auto _ : state) {
        input.touchMove(finger, {centre.x, centre.y + (up ? -1.0 : 0.0)});
        up = !up;
        wall.window->displayIfNeeded();
        for (const CGRect& r : wall.window->lastRedrawnRects()) area += r.size.width * r.size.height;
    }
    input.touchUp(finger, centre);
    const double steps = static_cast<double>(state.iterations());
    state.counters["passesPerStep"] = static_cast<double>(wall.window->compositeCount() - compositesBefore) / steps;
    state.counters["areaPerStep"] = area / steps;
}

void BM_FlatKnobDragStepAmong50Controls(benchmark::State& state) {
    dragStep(state, 22);
}
BENCHMARK(BM_FlatKnobDragStepAmong50Controls)->Unit(benchmark::kMicrosecond);

void BM_ImageKnobDragStepAmong50Controls(benchmark::State& state) {
    dragStep(state, 23);
}
BENCHMARK(BM_ImageKnobDragStepAmong50Controls)->Unit(benchmark::kMicrosecond);

// The flat knob's own drawing straight onto a cairo image, in the same clipped rectangle
// the window redraws, alternating the same two positions.
void BM_FlatKnobWithDirectCairoCalls(benchmark::State& state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kSurface.width), static_cast<int>(kSurface.height));
    const CGRect frame(12 + 2 * 101, 20 + 2 * 148, kKnobSize, kKnobSize);
    bool up = true;
    {
        platform::CairoCanvas canvas(surface);
        CGContext context(canvas);
        UIGraphicsContextScope current(context);
        for (auto _ : state) {
            context.saveGState();
            context.clip(frame.insetBy(-1, -1));
            context.setFillColor(UIColor::white(0.15));
            context.fill(frame.insetBy(-1, -1));
            context.translateBy(frame.minX(), frame.minY());
            FlatKnobStyleKit::drawFlatKnob(CGRect(0, 0, kKnobSize, kKnobSize), ResizingBehavior::aspectFit,
                                           up ? 0.505 : 0.5);
            up = !up;
            context.restoreGState();
            cairo_surface_flush(surface);
        }
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FlatKnobWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

// One strip frame painted straight onto a cairo image, scaled into the knob's rectangle.
void BM_ImageKnobWithDirectCairoCalls(benchmark::State& state) {
    useBuiltStrips();
    const auto frames = std::vector{UIImage::named("knob_50"), UIImage::named("knob_51")};
    if (!frames[0] || !frames[1]) {
        state.SkipWithError("the film strips were not built");
        return;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kSurface.width), static_cast<int>(kSurface.height));
    cairo_t* cr = cairo_create(surface);
    const CGRect frame(12 + 3 * 101, 20 + 2 * 148, kKnobSize, kKnobSize);
    std::size_t which = 0;
    for (auto _ : state) {
        const auto& image = frames[which];
        which ^= 1;
        cairo_save(cr);
        cairo_rectangle(cr, frame.minX() - 1, frame.minY() - 1, kKnobSize + 2, kKnobSize + 2);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
        cairo_paint(cr);
        cairo_translate(cr, frame.minX(), frame.minY());
        cairo_scale(cr, kKnobSize / image->pixelWidth(), kKnobSize / image->pixelHeight());
        cairo_set_source_surface(cr, image->surface(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_ImageKnobWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

} // namespace
