/*
 * Pins the fonts that tests draw with and checks drawn images against stored PNG references. The
 * output folder is the shared point: the font configuration is written beside it, and a failed
 * comparison leaves its images inside it. A comparison runs in a fixed order: gallery copy,
 * rewriting of the reference when asked, search for the reference, size check and finally the
 * pixel loop. Apart from the gallery copy, each of these steps can end it early. The result is a
 * message, empty on success, so the caller can print the reason for a failure.
 */
#include "support/SnapshotComparison.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace testkit {

void pinTestFonts() {
    // The initializer of a function-local static runs once, even when threads race to it, so later
    // calls neither rewrite the file nor touch the environment again.
    static const bool pinned = [] {
        // The DejaVu faces kept with the fixtures, the system's colour emoji face, and the
        // names the screens ask for mapped as the program maps them.
        const std::filesystem::path source =
            std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path());
        const std::filesystem::path conf = snapshotOutputDirectory().parent_path() / "fonts.conf";
        std::ostringstream text;
        text << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << (source / "tests" / "fixtures" / "uikit" / "fonts").string() << "</dir>\n"
             << "  <dir>/usr/share/fonts/truetype/noto</dir>\n"
             << "  <cachedir prefix=\"xdg\">velora-uikit-tests</cachedir>\n"
             << "  <include>" << (source / "app" / "Shell" / "ScreenFonts.conf").string() << "</include>\n"
             << "</fontconfig>\n";
        // Test programs run side by side: each writes a file of its own and renames it over.
        const std::filesystem::path temporary = conf.string() + "." + std::to_string(getpid());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is renamed.
        std::ofstream(temporary) << text.str();
        // The temporary file lies in the same folder as its target, so the rename replaces it in
        // one step and a program reading it sees a complete file, old or new.
        std::filesystem::rename(temporary, conf);
        // Fontconfig reads this variable when it loads its configuration, so a font request made
        // earlier would already have settled on the system's fonts.
        setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        return true;
    }();
    (void)pinned;
}

std::filesystem::path snapshotOutputDirectory() {
    // The build tree: the one CTest names, else the folder of the test program.
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    std::filesystem::path dir = binary ? std::filesystem::path(binary) / "tests" / "snapshots"
                                       : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "snapshots";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::filesystem::path& directory,
                            const std::string& name, double tolerance) {
    if (!image) return "no image to compare with " + name;
    // A gallery run keeps every picture the tests take, for a person to look through.
    if (const char* gallery = std::getenv("VELORA_GALLERY_DIR"); gallery && *gallery) {
        // Only the last part of `directory` is kept, so equal picture names stay apart as long as
        // their reference folders are named differently.
        const std::filesystem::path folder = std::filesystem::path(gallery) / directory.filename();
        std::filesystem::create_directories(folder);
        image->writePNG(folder / (name + ".png"));
    }
    const std::filesystem::path reference = directory / (name + ".png");
    const char* update = std::getenv("VELORA_UPDATE_SNAPSHOTS");
    // Only the exact value "1" rewrites. Nothing is compared in this mode, so the result depends
    // on the write alone.
    if (update && std::string(update) == "1") {
        return image->writePNG(reference) ? "" : "cannot rewrite " + reference.string();
    }
    const std::filesystem::path actual = snapshotOutputDirectory() / (name + ".actual.png");
    auto expected = std::filesystem::exists(reference) ? UIImage::fromPNGFile(reference) : nullptr;
    if (!expected) {
        image->writePNG(actual);
        return "no reference " + reference.string() + " (actual image in " + actual.string() +
               "; VELORA_UPDATE_SNAPSHOTS=1 writes it)";
    }
    // The pixel loop reads both images at the same coordinates, so their sizes have to agree
    // first.
    if (expected->pixelWidth() != image->pixelWidth() || expected->pixelHeight() != image->pixelHeight()) {
        image->writePNG(actual);
        return name + ": size differs from the reference";
    }
    const int w = image->pixelWidth(), h = image->pixelHeight();
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(diff);
    const int stride = cairo_image_surface_get_stride(diff);
    long differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const UIColor::RGBA a = image->pixel(x, y), b = expected->pixel(x, y);
            // Compare premultiplied values, so transparent pixels of any colour agree.
            const double d = std::max({std::fabs(a.red * a.alpha - b.red * b.alpha),
                                       std::fabs(a.green * a.alpha - b.green * b.alpha),
                                       std::fabs(a.blue * a.alpha - b.blue * b.alpha), std::fabs(a.alpha - b.alpha)});
            // The largest channel difference decides. Opaque reds of 0.50 and 0.62 differ by 0.12
            // and pass as anti-aliasing; 0.50 and 0.70 count as a differing pixel.
            const bool off = d > 0.15;
            differing += off;
            // Differing pixels turn red and the rest show their small difference as green, four
            // times brighter. At the limit of 0.15 the green is about 153, so it fits its byte.
            const std::uint32_t px = off ? 0xFFFF0000u : 0xFF000000u | (static_cast<std::uint32_t>(d * 255 * 4) & 0xFF) << 8;
            // Rows are addressed by the stride, as cairo may pad them. ARGB32 is a 32-bit word in
            // native byte order, so the value is copied whole.
            std::memcpy(data + y * stride + 4 * x, &px, 4);
        }
    // Cairo has to be told that the pixels were changed directly before it uses the surface again.
    cairo_surface_mark_dirty(diff);
    // In a 100 by 100 image with a tolerance of 0.005, 50 differing pixels still pass and 51 fail.
    const double fraction = static_cast<double>(differing) / (static_cast<double>(w) * h);
    if (fraction <= tolerance) {
        cairo_surface_destroy(diff);
        return "";
    }
    image->writePNG(actual);
    cairo_surface_write_to_png(diff, (snapshotOutputDirectory() / (name + ".diff.png")).c_str());
    cairo_surface_destroy(diff);
    std::ostringstream out;
    out << name << ": " << differing << " pixels (" << fraction * 100 << " %) differ; see " << actual.string();
    return out.str();
}

} // namespace testkit
