// The on-screen keyboard's glissando: each step one touch move onto the next white key
// of a 1024 by 84 keyboard of two octaves with labels (a note-off, a note-on and the
// keyboard's full redraw into the window's cairo image) through the view layer, against
// the same cairo and pango calls made directly. The counters give the draw passes per
// step (one) and per move within a key (none).
#include "app/controls/SynthKeyboard.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Three benchmarks share one keyboard geometry: two drive a real keyboard view through touches on
// a headless window, and the third paints a similar picture with bare cairo and pango. The view
// runs build a Glissando, which leaves a finger resting on key 0, then alternate a touch move with
// displayIfNeeded so that each move gets its own chance to redraw. CountedKeyboard tallies the
// draw calls, and each run subtracts the tally taken after set-up. The direct run steps through
// the same key order, with its surface, layout and font created before timing starts.
constexpr double kWidth = 1024, kHeight = 84;
constexpr int kWhiteKeys = 14;

struct Silent : pixtorn::VLKeyboardDelegate {
    void noteOn(std::uint8_t, std::uint8_t, std::uint8_t) override { ++notes; }
    void noteOff(std::uint8_t, std::uint8_t) override { ++notes; }
    void allNotesOff() override {}
    long notes = 0;
};

class CountedKeyboard : public SynthKeyboard {
public:
    // Counts the call, then hands the same rectangle to the real drawing, so the timed work stays
    // that of SynthKeyboard.
    void draw(const CGRect& rect) override {
        ++draws;
        SynthKeyboard::draw(rect);
    }
    long draws = 0;
};

// The middle of white key k, with keys 68 points apart after a 1 point margin: key 0 gives x = 35,
// key 13 gives 919. A y of 70 lies below the top slots, which end near 45.5 in the direct drawing.
CGPoint whiteKey(int k) { return {1 + (k + 0.5) * 68, 70}; }

// A keyboard in a headless window with one finger on its first key.
struct Glissando {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, kWidth, kHeight));
    std::shared_ptr<CountedKeyboard> keyboard = UIView::create<CountedKeyboard>(CGRect(0, 0, kWidth, kHeight));
    std::shared_ptr<Silent> delegate = std::make_shared<Silent>();
    int key = 0;
    Glissando() {
        keyboard->setPolyphonicMode(true);
        keyboard->setDelegate(delegate);
        window->addSubview(keyboard);
        // Displayed once before the touch and once after it, so neither the first drawing nor the
        // key press is left pending for the timed loop.
        window->displayIfNeeded();
        window->touchBegan(1, whiteKey(0));
        window->displayIfNeeded();
    }
    // The finger lifts where `key` says it is, so a loop that moves to another key must keep `key`
    // current.
    ~Glissando() { window->touchEnded(1, whiteKey(key)); }
};

void BM_KeyboardGlissandoStepThroughTheLayer(benchmark::State& state) {
    Glissando g;
    const long drawsBefore = g.keyboard->draws;
    for (auto _ : state) {
        // Advancing first means the first step already leaves key 0. After 13 the index wraps to
        // 0, so one step in 14 jumps back across the keyboard instead of to a neighbour.
        g.key = (g.key + 1) % kWhiteKeys;
        g.window->touchMoved(1, whiteKey(g.key));
        g.window->displayIfNeeded();
    }
    state.counters["drawPassesPerStep"] =
        static_cast<double>(g.keyboard->draws - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyboardGlissandoStepThroughTheLayer)->Unit(benchmark::kMicrosecond);

void BM_KeyboardMoveWithinAKeyThroughTheLayer(benchmark::State& state) {
    Glissando g;
    const long drawsBefore = g.keyboard->draws;
    double dx = 0;
    for (auto _ : state) {
        // Alternates between x = 45 and x = 25, both inside key 0, which spans roughly 1 to 69.
        // `key` therefore stays 0 for the release.
        dx = dx > 0 ? -10 : 10;
        g.window->touchMoved(1, {whiteKey(0).x + dx, 70});
        g.window->displayIfNeeded();
    }
    state.counters["drawPassesPerMove"] =
        static_cast<double>(g.keyboard->draws - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyboardMoveWithinAKeyThroughTheLayer)->Unit(benchmark::kMicrosecond);

// Only the bottom corners are round. cairo_arc joins the current point to the start of its arc
// with a line, which supplies the right and bottom edges; closing the path supplies the left.
void roundedBottom(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_close_path(cr);
}

// One full keyboard drawing with cairo and pango: the octaves' black backs, white keys
// with labels and top slots, then the closing C, the held key in its colour.
void drawKeyboardDirectly(cairo_t* cr, PangoLayout* layout, int held) {
    const double w = 476, h = kHeight;
    // The third pass draws just the closing C at x = 952. Its index is 14, so a `held` of 0 to 13
    // never colours it.
    for (int o = 0; o <= 2; ++o) {
        const double x = w * o;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, x, 0, o < 2 ? w : 71, h);
        cairo_fill(cr);
        for (int i = 0; i < (o < 2 ? 7 : 1); ++i) {
            // Each key is 67 wide on a 68 pitch, so the black back shows through as a 1 point gap.
            const double kx = x + 1 + (w / 7) * i, kw = o < 2 ? w / 7 - 1 : 35.5;
            if (o * 7 + i == held)
                cairo_set_source_rgb(cr, 0.5686, 0.6314, 0.7294);
            else
                cairo_set_source_rgb(cr, 0.8902, 0.8902, 0.9098);
            roundedBottom(cr, kx, 1, kw, h - 2, 5);
            cairo_fill(cr);
            const std::string text = std::string("CDEFGAB").substr(i, 1) + std::to_string(o + 3);
            pango_layout_set_text(layout, text.c_str(), -1);
            pango_layout_set_width(layout, static_cast<int>(kw * PANGO_SCALE));
            int tw = 0, th = 0;
            pango_layout_get_pixel_size(layout, &tw, &th);
            // The clip keeps a label inside its key, and the restore lifts it before the next key
            // is drawn.
            cairo_save(cr);
            cairo_rectangle(cr, kx, 1, kw, h - 2);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0.5098, 0.5098, 0.5294);
            cairo_move_to(cr, kx, 1 + h - 2 - th - 6);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
        if (o == 2) break;
        // Slots are 17 wide but painted 21 wide, 2 over on each side. They come after the white
        // keys so that the sharps cover them; the other slots are filled with zero alpha, which
        // costs a fill but changes no pixels.
        for (int i = 0; i < 28; ++i) {
            const int semitone = SynthKeyboard::topKeyNotes[static_cast<std::size_t>(i)];
            const bool sharp = std::string(SynthKeyboard::notesWithSharps[static_cast<std::size_t>(semitone)]).find('#') !=
                               std::string::npos;
            if (sharp)
                cairo_set_source_rgb(cr, 0.0667, 0.0667, 0.0667);
            else
                cairo_set_source_rgba(cr, 1, 1, 1, 0);
            roundedBottom(cr, x + 1 + (w / 28) * i - 2, 1, w / 28 + 4, h * 0.53, 3);
            cairo_fill(cr);
        }
    }
}

void BM_KeyboardGlissandoStepWithDirectCairoCalls(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth), int(kHeight));
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Condensed 14px");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    int key = 0;
    for (auto _ : state) {
        key = (key + 1) % kWhiteKeys;
        drawKeyboardDirectly(cr, layout, key);
        // Finishes any pending drawing before the pixel data is read.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_KeyboardGlissandoStepWithDirectCairoCalls)->Unit(benchmark::kMicrosecond);

} // namespace
