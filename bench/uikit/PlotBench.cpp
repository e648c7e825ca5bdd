// The plots' costs: the plot view's buffer update of 1024 frames against a plain copy;
// the waveform layer's outline of 1024 values and a plot redraw through the view layer
// against the same cairo calls made directly.
#include "framework/UserInterface/VLWaveformLayer.hpp"
#include "platform/audioplot/AudioPlotView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr std::size_t kFrames = 1024;
constexpr double kPlotWidth = 300, kPlotHeight = 100;

std::vector<float> tone() {
    std::vector<float> v(kFrames);
    // Four full sine periods over the buffer, 256 samples each, with a peak of 0.8: sample 64 sits
    // at a quarter period and holds 0.8. The direct outline below divides by that same 0.8, so
    // changing the amplitude here means changing it there too.
    for (std::size_t i = 0; i < kFrames; ++i) v[i] = 0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 4 * i / kFrames));
    return v;
}

void BM_PlotUpdateBuffer1024(benchmark::State& state) {
    auto plot = UIView::create<AudioPlotView>(CGRect(0, 0, kPlotWidth, kPlotHeight));
    const std::vector<float> samples = tone();
    for (auto _ : state) plot->updateBuffer(samples.data(), kFrames);
    // Counts frames rather than calls, so the rate reads directly against the plain copy's.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlotUpdateBuffer1024);

void BM_PlainCopy1024(benchmark::State& state) {
    const std::vector<float> samples = tone();
    std::vector<float> copy(kFrames);
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), kFrames * sizeof(float));
        // Letting the pointer escape and then clobbering memory makes the compiler assume the
        // copied bytes are read; without the pair it could drop the memcpy.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainCopy1024);

void BM_WaveformLayerPath1024(benchmark::State& state) {
    auto layer = VLWaveformLayer::create(tone(), std::nullopt, UIColor::blue(), UIColor::white(1), std::nullopt, 1.0f,
                                         true);
    for (auto _ : state) benchmark::DoNotOptimize(layer->createPath({kPlotWidth, kPlotHeight}));
}
BENCHMARK(BM_WaveformLayerPath1024)->Unit(benchmark::kMicrosecond);

// The same mirrored outline as cairo path calls: the values thinned by step 3, scaled to
// three quarters of the half height, and its reflection.
void BM_WaveformPathWithDirectCairoCalls(benchmark::State& state) {
    const std::vector<float> samples = tone();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kPlotWidth), int(kPlotHeight));
    cairo_t* cr = cairo_create(surface);
    // With a half height of 50 the scale is 50 / 0.8 * 0.75 = 46.875, so the tone's peak of 0.8
    // reaches 37.5 from the middle line.
    const double half = kPlotHeight / 2, scale = half / 0.8 * 0.75;
    for (auto _ : state) {
        // Copying a path leaves it in the context, so without this reset each iteration would
        // append to the outline of the one before and grow slower.
        cairo_new_path(cr);
        // Cairo's y grows downward, so side 1 puts positive samples below the middle line and side
        // -1 draws the reflection above it.
        for (double side : {1.0, -1.0}) {
            cairo_move_to(cr, 0, half);
            // Takes samples 0, 3, up to 1023, which is 342 points a side. The last one lands at x
            // = 299.7, and the line after the loop closes the gap to the right edge.
            for (std::size_t i = 0; i < kFrames; i += 3)
                cairo_line_to(cr, kPlotWidth * double(i) / kFrames, half + side * scale * samples[i]);
            cairo_line_to(cr, kPlotWidth, half);
        }
        // The copy belongs to the caller and has to be destroyed in each iteration; making and
        // freeing it is part of the timed work.
        cairo_path_t* path = cairo_copy_path(cr);
        benchmark::DoNotOptimize(path);
        cairo_path_destroy(path);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_WaveformPathWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

void BM_PlotRedrawThroughTheLayer(benchmark::State& state) {
    auto window = UIWindow::headless(CGRect(0, 0, kPlotWidth, kPlotHeight));
    auto plot = UIView::create<AudioPlotView>(CGRect(0, 0, kPlotWidth, kPlotHeight));
    plot->setColor(UIColor(0.2, 0.9, 0.4));
    window->addSubview(plot);
    const std::vector<float> samples = tone();
    // The samples are handed over and the first display is done before timing, so the loop repeats
    // only the redraw of an unchanged plot.
    plot->updateBuffer(samples.data(), kFrames);
    plot->takeUpdates();
    window->displayIfNeeded();
    for (auto _ : state) {
        // Marks the plot again each time, since the display call that follows draws only what is
        // waiting to be redrawn.
        plot->setNeedsDisplay();
        window->displayIfNeeded();
    }
}
BENCHMARK(BM_PlotRedrawThroughTheLayer)->Unit(benchmark::kMicrosecond);

void BM_PlotRedrawWithDirectCairoCalls(benchmark::State& state) {
    const std::vector<float> samples = tone();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kPlotWidth), int(kPlotHeight));
    const double axis = kPlotHeight / 2;
    for (auto _ : state) {
        // A new context for each redraw starts from cairo's default state, while the surface is
        // kept across iterations.
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // The axis is both the middle line and the scale, so a sample of 0.8 is drawn at y = 50 -
        // 40 = 10.
        cairo_move_to(cr, 0, axis - samples[0] * axis);
        // Dividing by kFrames - 1 puts the last sample exactly on the right edge, x = 300.
        for (std::size_t i = 1; i < kFrames; ++i)
            cairo_line_to(cr, kPlotWidth * double(i) / (kFrames - 1), axis - samples[i] * axis);
        cairo_set_source_rgb(cr, 0.2, 0.9, 0.4);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Completes any pending drawing on the surface, so that it falls inside the timed
        // iteration.
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PlotRedrawWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

} // namespace
