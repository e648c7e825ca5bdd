/*
 * Reads a window's pixels back from the X server and measures how far they are from a reference
 * image. Pixels travel as 32-bit words, row by row, and the rectangle's coordinates serve for both
 * window and reference. compareServerPixels repeats the read and the measurement until the share
 * is small enough, and writes pictures only after the wait has failed.
 */
#include "support/ServerPixels.hpp"

#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testkit {

namespace {

// The pixels read of a rectangle as an image; null when fewer pixels were read than it holds.
std::shared_ptr<const UIImage> imageOfPixels(const std::vector<std::uint32_t>& pixels, const CGRect& r) {
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    if (pixels.size() < static_cast<std::size_t>(w * h)) return nullptr;
    // This format also uses 32 bits a pixel, with the top byte unused, so the server's words are
    // copied without conversion.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are copied one at a time because cairo's stride is its own choice and may exceed w * 4
    // bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(data + y * stride, pixels.data() + static_cast<std::size_t>(y * w), static_cast<std::size_t>(w) * 4);
    // Cairo has to be told that the data was written past its own drawing calls.
    cairo_surface_mark_dirty(surface);
    return UIImage::fromSurface(surface);
}

} // namespace

std::vector<std::uint32_t> serverPixels(xcb_connection_t* c, std::uint32_t window, const CGRect& r) {
    std::vector<std::uint32_t> pixels;
    // The mask ~0u asks for all planes. The null error pointer drops the error's details, so a
    // refused request shows only as a null reply.
    auto* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(r.minX()),
                      static_cast<std::int16_t>(r.minY()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), ~0u),
        nullptr);
    if (!reply) return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
    // The length is in bytes, hence the division by 4. The data lies inside the reply, so it is
    // copied before the reply is freed.
    pixels.assign(data, data + xcb_get_image_data_length(reply) / 4);
    std::free(reply);
    return pixels;
}

double differingShare(const std::vector<std::uint32_t>& shown, const UIImage& reference, const CGRect& r,
                      const CGRect& skipped) {
    const int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    // A failed or short read counts as a full mismatch, so compareServerPixels goes on polling.
    if (shown.size() < static_cast<std::size_t>(w * h)) return 1;
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The pixel's centre is tested: a skipped area from x = 10 with width 5 leaves out
            // columns 10 to 14, whose centres are 10.5 to 14.5.
            if (skipped.contains(CGPoint(r.minX() + x + 0.5, r.minY() + y + 0.5))) continue;
            const std::uint32_t p = shown[static_cast<std::size_t>(y * w + x)];
            const auto expected = reference.pixel(static_cast<int>(r.minX()) + x, static_cast<int>(r.minY()) + y);
            const double channels[3][2] = {{((p >> 16) & 0xFF) / 255.0, expected.red},
                                           {((p >> 8) & 0xFF) / 255.0, expected.green},
                                           {(p & 0xFF) / 255.0, expected.blue}};
            for (const auto& [got, want] : channels) {
                // A channel of 120 against 140 passes, 120 against 150 does not. The break counts
                // a pixel once however many channels differ.
                if (std::abs(got - want) > 24 / 255.0) {
                    ++differing;
                    break;
                }
            }
        }
    }
    // Skipped pixels stay in the divisor: 40 differing pixels in a 100 by 100 rectangle give
    // 0.004, whatever was skipped.
    return double(differing) / double(w * h);
}

std::string compareServerPixels(xcb_connection_t* connection, std::uint32_t window, const UIImage& reference,
                                const CGRect& rect, const CGRect& skipped, const std::string& name, double tolerance) {
    double share = 1;
    std::vector<std::uint32_t> shown;
    // Both variables keep the last attempt, so the share in the message belongs to the pixels
    // written below.
    if (waitUntil([&] {
            shown = serverPixels(connection, window, rect);
            share = differingShare(shown, reference, rect, skipped);
            return share <= tolerance;
        }))
        return {};
    const auto out = snapshotOutputDirectory();
    std::filesystem::create_directories(out);
    if (const auto image = imageOfPixels(shown, rect)) image->writePNG(out / (name + ".actual.png"));
    reference.writePNG(out / (name + ".expected.png"));
    return std::to_string(share * 100) + " % of the pixels differ from the headless render; see " +
           (out / (name + ".actual.png")).string();
}

std::string writeServerPixels(xcb_connection_t* connection, std::uint32_t window, const CGRect& rect,
                              const std::string& name) {
    const auto image = imageOfPixels(serverPixels(connection, window, rect), rect);
    if (!image) return "the server gave no pixels of the window";
    const auto out = snapshotOutputDirectory();
    std::filesystem::create_directories(out);
    image->writePNG(out / (name + ".png"));
    return (out / (name + ".png")).string();
}

} // namespace testkit
