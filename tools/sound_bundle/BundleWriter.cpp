/*
 * Renders the designed instruments to sample files, SFZ texts and a table, and puts the result in
 * place as one folder. writeSoundBundle builds in a staging folder and calls writeInstrument per
 * design, which renders the notes into memory, finds a common gain and only then writes files.
 * swapIn runs last, so an exception before it leaves the existing folder untouched.
 */
#include "tools/sound_bundle/BundleWriter.hpp"

#include "tools/sound_bundle/Instruments.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace soundbundle {

namespace fs = std::filesystem;

namespace {

// The absolute peak that the loudest frame of an instrument is scaled to, where 1 is full scale.
constexpr double kPeakLevel = 0.89;

// One rendered note waiting for the instrument's gain. `layer` points into the design's own
// vector, so the design must stay alive and unchanged while samples are planned.
struct PlannedSample {
    KeyZone zone;
    const VelocityLayer* layer;
    RenderedNote note;
};

// Root 36 of the layer "soft" gives "warm_keys_036_soft". Layers of one instrument need different
// suffixes, or their files would overwrite each other.
std::string sampleName(const InstrumentDesign& design, const PlannedSample& s) {
    char root[8];
    std::snprintf(root, sizeof root, "%03d", s.zone.rootKey);
    std::string name = design.filePrefix + "_" + root;
    if (!s.layer->suffix.empty()) name += "_" + s.layer->suffix;
    return name;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test brings out errors that appear only when buffered text is flushed; a
    // failed open ends in the same exception.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Renders, stores and maps one instrument into `folder`; returns its SFZ text.
std::string writeInstrument(const InstrumentDesign& design, const fs::path& folder) {
    std::vector<PlannedSample> planned;
    for (const auto& zone : keyZones(design.rootKeys)) {
        for (std::size_t l = 0; l < design.layers.size(); ++l) {
            const auto& layer = design.layers[l];
            // The seed is fixed by instrument, root and layer, so a rerun asks for the same note:
            // id 206, root 36, second layer gives 206146. With up to four layers the seeds of
            // neighbouring roots do not meet.
            NoteRequest request{zone.rootKey, design.channels, design.sampleRate, layer.level, layer.brightness,
                                static_cast<unsigned>(design.id * 1000 + zone.rootKey * 4 + static_cast<int>(l) + 1)};
            planned.push_back({zone, &layer, renderVoice(design.voice, request)});
        }
    }
    // One gain for the whole instrument keeps the layers' loudness apart.
    float peak = 0.0f;
    for (const auto& s : planned)
        for (float v : s.note.frames) peak = std::max(peak, std::fabs(v));
    // Guards the division below, and also stops a design without roots or layers, whose peak stays
    // 0.
    if (!(peak > 0.0f)) throw std::runtime_error(design.name + " rendered silence");
    const double gain = kPeakLevel / peak;

    const fs::path sampleFolder = folder / design.sampleFolder;
    fs::create_directories(sampleFolder);
    const int bits = bitsPerSample(design.format);
    // Affects the SFZ text alone; the folders on disk are joined by the path class.
    const std::string separator = design.backslashPaths ? "\\" : "/";
    std::string sfz = "// " + design.name + "\n";
    // No root key is -1, so the first sample opens a group. The samples of one root follow each
    // other in `planned`, which gives one group per zone.
    int currentRoot = -1;
    for (const auto& s : planned) {
        const auto samples = quantize(s.note, gain, bits);
        const std::string name = sampleName(design, s);
        const std::string file = name + fileExtension(design.format);
        if (isWavPack(design.format)) {
            writeWavPack(sampleFolder / file, s.note, samples, bits);
        } else {
            writeWav(sampleFolder / file, s.note, samples, bits,
                     {s.zone.rootKey, s.zone.lowKey, s.zone.highKey, s.layer->lowVelocity, s.layer->highVelocity});
            // The twin holds the same quantized samples but is not named in the SFZ text. A
            // sibling root of -1 matches no zone.
            if (s.zone.rootKey == design.siblingRootKey) writeWavPack(sampleFolder / (name + ".wv"), s.note, samples, bits);
        }
        if (s.zone.rootKey != currentRoot) {
            currentRoot = s.zone.rootKey;
            sfz += "<group> lokey=" + std::to_string(s.zone.lowKey) + " hikey=" + std::to_string(s.zone.highKey) +
                   " pitch_keycenter=" + std::to_string(s.zone.rootKey) + "\n";
        }
        sfz += "<region> lovel=" + std::to_string(s.layer->lowVelocity) +
               " hivel=" + std::to_string(s.layer->highVelocity);
        // The loop end is written as stored, without the extra frame that writeWav adds for its
        // library.
        if (s.note.looped)
            sfz += " loop_mode=loop_continuous loop_start=" + std::to_string(s.note.loopStart) +
                   " loop_end=" + std::to_string(s.note.loopEnd);
        else
            sfz += " loop_mode=no_loop";
        sfz += " sample=" + design.sampleFolder + separator + file + "\n";
    }
    return sfz;
}

// Puts `staged` in the place of `target`: an atomic exchange when the target exists, or,
// where the file system cannot exchange, the old folder moved aside first.
void swapIn(const fs::path& staged, const fs::path& target) {
    if (!fs::exists(target)) {
        fs::rename(staged, target);
        return;
    }
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the staged path holds the old folder, so this deletes the old content
        // and not the new.
        fs::remove_all(staged);
        return;
    }
    // These two codes mean that the file system or the kernel lacks the exchange; other errors
    // would not be cured by the slower way.
    if (errno != EINVAL && errno != ENOSYS) throw std::runtime_error("cannot swap in " + target.string());
    const fs::path previous = fs::path(target).concat(".previous");
    // A leftover from an interrupted run must go first, as a folder cannot be renamed onto one
    // that has content.
    fs::remove_all(previous);
    fs::rename(target, previous);
    fs::rename(staged, target);
    fs::remove_all(previous);
}

}  // namespace

void writeSoundBundle(const fs::path& bundleFolder) {
    const fs::path target = bundleFolder / "Sounds";
    // Staged beside the target, so that both normally lie on one file system, which a rename
    // needs.
    const fs::path staged = bundleFolder / "Sounds.partial";
    fs::remove_all(staged);
    fs::create_directories(staged);
    std::string table = "id\tsfz\tname\tcategory\r\n";
    for (const auto& design : instrumentDesigns()) {
        const std::string base = design.category == "Sub" ? "Sub" : "Sampler Instruments";
        // The base folder is left out of the table's path; it follows from the category column.
        const std::string relative = design.name + "/" + design.name + ".sfz";
        const fs::path folder = staged / base / design.name;
        fs::create_directories(folder);
        // The samples are on disk before the SFZ text that names them, since the argument is
        // evaluated first.
        writeText(staged / base / relative, writeInstrument(design, folder));
        table += std::to_string(design.id) + "\t" + relative + "\t" + design.name + "\t" + design.category + "\r\n";
    }
    writeText(staged / "Kestro-SFZDB.tsv", table);
    swapIn(staged, target);
}

}  // namespace soundbundle
