/*
 * Derives new images from an existing one and leaves the source untouched. A variant either shares
 * the source's cairo surface under an added reference or paints into a fresh surface of the same
 * pixel size, and the private constructor receives that reference in both cases.
 */
#include "platform/uikit/UIImage.hpp"

#include <cairo.h>

#include <cmath>

std::shared_ptr<const UIImage> UIImage::withRenderingMode(RenderingMode mode) const {
    auto copy = std::shared_ptr<UIImage>(new UIImage(cairo_surface_reference(surface_)));
    copy->renderingMode_ = mode;
    copy->images_ = images_;
    copy->duration_ = duration_;
    return copy;
}

std::shared_ptr<const UIImage> UIImage::withHorizontallyFlippedOrientation() const {
    cairo_surface_t* flipped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(flipped);
    cairo_translate(cr, width_, 0);
    // Together with the translation this maps x to width - x, so in a 10 pixel wide image column 0
    // lands in column 9. Scaling first would push the picture to negative x, outside the surface.
    cairo_scale(cr, -1, 1);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(flipped);
    auto image = std::shared_ptr<UIImage>(new UIImage(flipped));
    image->renderingMode_ = renderingMode_;
    return image;
}

std::shared_ptr<const UIImage> UIImage::tinted(const UIColor& color) const {
    cairo_surface_t* tinted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(tinted);
    const UIColor::RGBA c = color.clamped();
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_mask_surface(cr, surface_, 0, 0);
    cairo_destroy(cr);
    cairo_surface_flush(tinted);
    return std::shared_ptr<UIImage>(new UIImage(tinted));
}

std::shared_ptr<const UIImage> UIImage::animatedImage(std::vector<std::shared_ptr<const UIImage>> images,
                                                      double duration) {
    if (images.empty()) return nullptr;
    for (const auto& frame : images)
        if (!frame) return nullptr;
    // The first frame's surface must be taken before the vector is moved from on the next line.
    auto image = std::shared_ptr<UIImage>(new UIImage(cairo_surface_reference(images.front()->surface_)));
    image->images_ = std::move(images);
    // NaN, infinite and negative durations become 0, which an image view takes as a still image.
    image->duration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    return image;
}
