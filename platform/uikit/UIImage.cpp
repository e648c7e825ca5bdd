/*
 * Wraps a cairo image surface as a shared, read-only image that comes from PNG data, a bundle name
 * or drawing code, and can be read by pixel, drawn or written as PNG. The creating paths end in
 * fromSurface(), which takes over the surface, checks it and brings it to ARGB32; pixel() relies
 * on that format. Named images stay cached by path, and names that are not found are collected
 * once each.
 */
#include "platform/uikit/UIImage.hpp"

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/ImageNamesNotFound.hpp"
#include "platform/uikit/CairoCanvas.hpp"
#include "platform/uikit/UIKitSupport.hpp"

#include "platform/foundation/Bundle.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

namespace {

// The read position for readBytes(). The span does not own its bytes, so they must outlive the
// decoding.
struct ByteReader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    // The offset never passes the size, so the subtraction cannot wrap. A short read fails whole:
    // with 10 bytes left and 16 asked for, nothing is copied.
    if (reader->data.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    // cairo delivers the PNG in pieces, so each call appends.
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<std::string>& missingNames() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

std::vector<std::string> platform::imageNamesNotFound() { return missingNames(); }

std::shared_ptr<const UIImage> UIImage::named(const std::string& name) {
    // The cache and the list of missing names have no lock, so lookups must stay on one thread.
    platform::uikitRequireMainThread("UIImage::named");
    auto path = Bundle::main().url(name, "png");
    // Second try for a name that already carries its ending, such as "knob.png".
    if (!path) path = Bundle::main().url(name, std::nullopt);
    if (!path) {
        auto& missing = missingNames();
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
        return nullptr;
    }
    // Decoded images by path: a film strip's frames are asked for again at every reload.
    static std::map<std::string, std::shared_ptr<const UIImage>> cache;
    const std::string key = path->string();
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    auto image = fromPNGFile(*path);
    // A failed decode is not cached, so the next request reads the file again.
    if (image) cache.emplace(key, image);
    return image;
}

// Takes over the caller's reference to the surface, which the destructor gives back.
UIImage::UIImage(cairo_surface_t* surface)
    : surface_(surface), width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)) {}

UIImage::~UIImage() {
    cairo_surface_destroy(surface_);
}

std::shared_ptr<const UIImage> UIImage::fromSurface(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    // cairo reports failure through a surface in an error state, not through null, so the status
    // is tested too. The surface belongs to this function from here on and is destroyed on
    // refusal.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        // Bring every image to one pixel format, so pixels read the same way.
        const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = argb;
    }
    // Finishes pending drawing before pixel() reads the memory directly.
    cairo_surface_flush(surface);
    return std::shared_ptr<const UIImage>(new UIImage(surface));
}

std::shared_ptr<const UIImage> UIImage::fromPNGFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        platform::uikitError("image: cannot read " + path.string());
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = fromPNGData(bytes);
    if (!image) platform::uikitError("image: " + path.string() + " is not a readable PNG");
    return image;
}

std::shared_ptr<const UIImage> UIImage::fromPNGData(std::span<const std::uint8_t> data) {
    ByteReader reader{data};
    auto image = fromSurface(cairo_image_surface_create_from_png_stream(readBytes, &reader));
    if (!image) platform::uikitError("image: PNG data does not decode");
    return image;
}

CGSize UIImage::size() const noexcept {
    return {static_cast<CGFloat>(width_), static_cast<CGFloat>(height_)};
}

UIColor::RGBA UIImage::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Rows are found by stride, which may be larger than 4 * width.
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t argb;
    // A pixel is one 32-bit word in the machine's byte order with alpha in the top byte, so
    // copying it whole lets the shifts below work on either order.
    std::memcpy(&argb, row + 4 * x, 4);
    const double a = ((argb >> 24) & 0xFF) / 255.0;
    // Avoids dividing by zero below.
    if (a == 0) return {0, 0, 0, 0};
    // cairo stores colours multiplied by alpha, and the division undoes it: for 0x80400000 alpha
    // is 128/255, and red is 64/255 divided by that, 0.5.
    return {((argb >> 16) & 0xFF) / 255.0 / a, ((argb >> 8) & 0xFF) / 255.0 / a, (argb & 0xFF) / 255.0 / a, a};
}

std::vector<std::uint8_t> UIImage::pngData() const {
    std::vector<std::uint8_t> out;
    cairo_surface_write_to_png_stream(surface_, writeBytes, &out);
    return out;
}

bool UIImage::writePNG(const std::filesystem::path& path) const {
    const std::vector<std::uint8_t> bytes = pngData();
    // Written beside the target, as "a.png.partial" for "a.png", so the rename stays within one
    // folder and an existing image is not overwritten while the bytes are being written.
    std::filesystem::path temporary = path;
    temporary += ".partial";
    {
        // The enclosing block closes the stream before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            platform::uikitError("image: cannot write " + temporary.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        platform::uikitError("image: cannot move " + temporary.string() + " into place: " + ec.message());
        // Comes after the message, because it overwrites `ec`.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool UIImage::draw(const CGRect& rect) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    context->draw(shared_from_this(), rect);
    return true;
}

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size) : size_(size) {}

std::shared_ptr<const UIImage> UIGraphicsImageRenderer::image(const std::function<void(CGContext&)>& actions) const {
    // The finite test is needed because NaN passes all the comparisons after it. A side under 1 is
    // refused even though rounding up would make it 1.
    if (!size_.isFinite() || size_.width < 1 || size_.height < 1 || size_.width > 16384 || size_.height > 16384) {
        platform::uikitError("image renderer: refused a size that is empty, too large or not finite");
        return nullptr;
    }
    // Rounded up so that a partial pixel still fits: 100.2 wide gives 101.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size_.width)),
                                                          static_cast<int>(std::ceil(size_.height)));
    {
        // The canvas, context and scope end with this block, before fromSurface() takes the
        // surface and perhaps destroys it. The scope makes this context the current one for
        // UIImage::draw() inside `actions`.
        platform::CairoCanvas canvas(surface);
        CGContext context(canvas);
        UIGraphicsContextScope current(context);
        actions(context);
    }
    return UIImage::fromSurface(surface);
}
