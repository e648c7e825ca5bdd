#pragma once

#include "platform/uikit/UIImage.hpp"

#include <filesystem>
#include <memory>
#include <string>

// Snapshots of drawn views against committed PNG references, shared by the test
// programs that draw.
namespace testkit {

// Points fontconfig at the project's pinned fonts (the DejaVu faces in
// tests/fixtures/uikit/fonts, with the screens' names for them from
// app/Shell/ScreenFonts.conf) through a configuration written into the build tree; call
// before anything asks for a font. Idempotent.
void pinTestFonts();

// Where failing snapshots leave their actual and difference images, in the build tree.
std::filesystem::path snapshotOutputDirectory();

// Compares `image` with the reference "<directory>/<name>.png": passes when at most
// `tolerance` of the pixels differ by more than a small anti-aliasing margin. With
// VELORA_UPDATE_SNAPSHOTS=1 it rewrites the reference instead. A failure (or a missing
// reference) leaves "<name>.actual.png" and "<name>.diff.png" under
// snapshotOutputDirectory() and returns a message; success returns an empty string.
// With VELORA_GALLERY_DIR set, `image` is also written to
// "<VELORA_GALLERY_DIR>/<directory's name>/<name>.png" (scripts/gallery).
std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::filesystem::path& directory,
                            const std::string& name, double tolerance = 0.005);

} // namespace testkit
