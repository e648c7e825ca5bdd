#pragma once

#include <filesystem>

namespace soundbundle {

// Writes the folder "Sounds" of the assets bundle below `bundleFolder`: every instrument's
// samples and SFZ file, in "Sounds/Sampler Instruments" or, for the category "Sub", in
// "Sounds/Sub", and the sound database "Sounds/Kestro-SFZDB.tsv". Everything is made in a
// folder beside it and swapped in whole at the end, so a reader sees the old folder or the
// new one, never a part. Throws std::runtime_error or std::filesystem::filesystem_error on failure.
void writeSoundBundle(const std::filesystem::path& bundleFolder);

}  // namespace soundbundle
