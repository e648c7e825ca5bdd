#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
class CGContext;

// An immutable bitmap (32-bit premultiplied ARGB, one pixel a point), read from PNG or
// rendered in code, drawn into a rectangle. An undecodable PNG gives no image.
// Main thread for drawing; the pixels may be read from any thread.
class UIImage : public std::enable_shared_from_this<UIImage> {
public:
    // The image of a PNG file or PNG bytes; null (logged) when they do not decode.
    static std::shared_ptr<const UIImage> fromPNGFile(const std::filesystem::path& path);
    static std::shared_ptr<const UIImage> fromPNGData(std::span<const std::uint8_t> data);

    // `UIImage(named:)`: the PNG resource "<name>.png" (or the file named exactly `name`)
    // of the main bundle, decoded once and kept for later calls; null when there is none.
    // Main thread.
    static std::shared_ptr<const UIImage> named(const std::string& name);

    // Takes ownership of a cairo image surface (null when it is not a usable image).
    static std::shared_ptr<const UIImage> fromSurface(cairo_surface_t* surface);

    ~UIImage();
    UIImage(const UIImage&) = delete;
    UIImage& operator=(const UIImage&) = delete;

    CGSize size() const noexcept;
    int pixelWidth() const noexcept { return width_; }
    int pixelHeight() const noexcept { return height_; }

    // The colour of a pixel, un-premultiplied (0...1 components); transparent outside.
    UIColor::RGBA pixel(int x, int y) const;

    std::vector<std::uint8_t> pngData() const;
    // Writes the PNG through a temporary file renamed into place; false (logged) on failure.
    bool writePNG(const std::filesystem::path& path) const;

    // Draws the image scaled into `rect` of the current context; false without one.
    bool draw(const CGRect& rect) const;

    cairo_surface_t* surface() const noexcept { return surface_; }

    // Variants: how image views draw the image (a template is drawn in their tint colour
    // through its alpha), the mirror image, and an image that cycles through frames.
    enum class RenderingMode : int { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };
    RenderingMode renderingMode() const noexcept { return renderingMode_; }
    std::shared_ptr<const UIImage> withRenderingMode(RenderingMode mode) const;
    std::shared_ptr<const UIImage> withHorizontallyFlippedOrientation() const;
    // The image's alpha filled with `color`.
    std::shared_ptr<const UIImage> tinted(const UIColor& color) const;
    // Frames shown one after the other over `duration` seconds, repeating; its own pixels
    // are the first frame's. Null without frames or with a null frame.
    static std::shared_ptr<const UIImage> animatedImage(std::vector<std::shared_ptr<const UIImage>> images,
                                                        double duration);
    const std::vector<std::shared_ptr<const UIImage>>& images() const noexcept { return images_; }
    double duration() const noexcept { return duration_; }

private:
    explicit UIImage(cairo_surface_t* surface);

    cairo_surface_t* surface_;
    int width_;
    int height_;
    RenderingMode renderingMode_ = RenderingMode::automatic;
    std::vector<std::shared_ptr<const UIImage>> images_;
    double duration_ = 0;
};

// Renders drawing code into a new image of a size (in points, one pixel a point). The
// context is current while the code runs. Main thread.
class UIGraphicsImageRenderer {
public:
    explicit UIGraphicsImageRenderer(CGSize size);

    // The image the code draws on a transparent background; null for an empty or
    // non-finite size.
    std::shared_ptr<const UIImage> image(const std::function<void(CGContext&)>& actions) const;

private:
    CGSize size_;
};
