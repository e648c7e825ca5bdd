#pragma once

#include "platform/uikit/CGCanvas.hpp"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace platform {

// A canvas that draws with cairo on a surface (an image or a window). It is handed
// finite geometry only, and checks the cairo context after each step, so a cairo
// context never stays in its error state: a failing step is logged and the context
// is made anew. Main thread.
class CairoCanvas : public CGCanvas {
public:
    // Draws on `surface` (kept referenced while the canvas lives).
    explicit CairoCanvas(cairo_surface_t* surface);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    cairo_t* cairo() noexcept { return cr_; }

    void save() override;
    void restore() override;
    void clip(const CGPath& path, CGPathFillRule rule) override;
    void fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) override;
    void stroke(const CGPath& path, const UIColor& color, const CGStrokeStyle& style) override;
    void clear(const CGPath& path) override;
    void drawText(const CGTextRun& run) override;
    void drawImage(const CGImageDraw& draw) override;
    void drawShadow(const CGShadow& shadow) override;
    void beginTransparencyLayer(CGFloat alpha) override;
    void endTransparencyLayer() override;
    void beginMask() override;
    void endMask() override;
    void endTransparencyLayerWithShadow(const CGShadow& shadow) override;
    void setBlendMode(CGBlendMode mode) override;
    void drawLinearGradient(const CGGradientDraw& draw) override;

private:
    struct Group {
        CGFloat alpha;
        cairo_pattern_t* mask;
    };

    void setPath(const CGPath& path);
    // An 8-bit alpha surface covering `box` with room for a blur of `blurRadius` (its
    // place in `area`), or null when the shadow would be empty or too large.
    static cairo_surface_t* shadowSurface(const CGRect& box, CGFloat blurRadius, CGRect& area);
    // Blurs `alpha` by the shadow's radius and paints the shadow's colour through it at
    // the shadow's offset.
    void maskBlurredShadow(cairo_surface_t* alpha, const CGRect& area, const CGShadow& shadow);
    // Pops the innermost layer with its mask applied; its alpha goes to `alpha`.
    cairo_pattern_t* popLayer(CGFloat& alpha);
    void setSource(const UIColor& color);
    // Logs and recovers when the last step left cairo in its error state.
    void check(const char* step);

    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::vector<Group> groups_;
    int depth_ = 0;
};

} // namespace platform
