/*
 * Locates the generated bundle, turns its SFZ files into regions and its audio files into integer
 * PCM, and estimates pitch from that PCM. A parsing problem is recorded as a test failure and
 * reading goes on, while audio that cannot be read comes back as an empty optional for the caller
 * to check. WavPack files are first unpacked to a WAV file, so both formats end in the same reader
 * and give samples at the same scale.
 */
#include "SoundBundle.hpp"

#include "support/CommandOutput.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace bundletest {

namespace fs = std::filesystem;

// Without VELORA_BINARY_DIR the path is relative to the current directory.
fs::path generatedBundle() {
    const char* binary = std::getenv("VELORA_BINARY_DIR");
    return fs::path(binary ? binary : ".") / "assets" / "Kestro_Assets";
}

// The variable gets the parent folder, not the bundle itself. The last argument, 1, replaces a
// value that is already set, and the change lasts for the whole process until a caller unsets it.
void useGeneratedBundle() { setenv("VELORA_RESOURCE_DIR", generatedBundle().parent_path().c_str(), 1); }

namespace {

std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Takes the text after "=", so "lokey=60" gives 60. A sign or letter records a failure but still
// returns what atoi makes of it. As a minus sign is refused too, the -1 defaults in Region stand
// for opcodes that were not written.
int integerValue(const std::string& token) {
    const auto value = token.substr(token.find('=') + 1);
    EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << token;
    return std::atoi(value.c_str());
}

}  // namespace

std::vector<Region> readRegions(const fs::path& sfz) {
    std::ifstream in(sfz, std::ios::binary);
    EXPECT_TRUE(in) << sfz;
    std::vector<Region> regions;
    Region group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("//")) continue;
        if (line.starts_with("<group> ")) {
            // Starts again from the defaults so that a key missing here is not inherited from the
            // group before.
            group = Region();
            for (const auto& t : tokens(line.substr(8))) {
                if (t.starts_with("lokey=")) group.lowKey = integerValue(t);
                else if (t.starts_with("hikey=")) group.highKey = integerValue(t);
                else if (t.starts_with("pitch_keycenter=")) group.rootKey = integerValue(t);
                else ADD_FAILURE() << sfz << ": a group line holds " << t;
            }
        } else if (line.starts_with("<region> ")) {
            // The path is cut off before the line is split at blanks, because file and folder
            // names may hold blanks themselves. Everything after " sample=" (8 characters) belongs
            // to it.
            const auto at = line.find(" sample=");
            if (at == std::string::npos) {
                ADD_FAILURE() << sfz << ": a region without a sample: " << line;
                continue;
            }
            // The copy carries the group's keys into the region; the opcodes below add the rest.
            Region r = group;
            r.samplePath = line.substr(at + 8);
            EXPECT_EQ(r.samplePath.find("sample="), std::string::npos) << line;
            for (const auto& t : tokens(line.substr(9, at - 9))) {
                if (t.starts_with("lovel=")) r.lowVelocity = integerValue(t);
                else if (t.starts_with("hivel=")) r.highVelocity = integerValue(t);
                else if (t.starts_with("loop_mode=")) r.loopMode = t.substr(10);
                else if (t.starts_with("loop_start=")) r.loopStart = std::stod(t.substr(11));
                else if (t.starts_with("loop_end=")) r.loopEnd = std::stod(t.substr(9));
                else ADD_FAILURE() << sfz << ": a region line holds " << t;
            }
            // On POSIX a backslash is an ordinary file name character, so it has to become "/"
            // before the path is joined.
            std::string forward = r.samplePath;
            std::replace(forward.begin(), forward.end(), '\\', '/');
            r.sampleFile = sfz.parent_path() / forward;
            regions.push_back(r);
        } else {
            ADD_FAILURE() << sfz << ": an unexpected line: " << line;
        }
    }
    return regions;
}

std::optional<Pcm> readWav(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    if (!f) return std::nullopt;
    Pcm pcm;
    pcm.channels = info.channels;
    pcm.sampleRate = info.samplerate;
    pcm.frames = info.frames;
    // The mask leaves the sample encoding without the container type. Encodings other than these
    // three give 0 bits, which is refused once the file is closed.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    pcm.bits = subtype == SF_FORMAT_PCM_16 ? 16 : subtype == SF_FORMAT_PCM_24 ? 24 : subtype == SF_FORMAT_PCM_32 ? 32 : 0;
    std::vector<int> full(static_cast<std::size_t>(info.frames * info.channels));
    const auto read = sf_readf_int(f, full.data(), info.frames);
    SF_INSTRUMENT instrument{};
    if (sf_command(f, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
        pcm.rootKey = instrument.basenote;
        // The end in the instrument data is one past the loop, so 1 is taken off to store the last
        // frame. Widening first keeps an end of 0 from wrapping round.
        for (int i = 0; i < instrument.loop_count; ++i)
            pcm.loops.emplace_back(instrument.loops[i].start, static_cast<std::int64_t>(instrument.loops[i].end) - 1);
    }
    // Closed before the checks so that neither return below leaks the handle.
    sf_close(f);
    if (read != info.frames || pcm.bits == 0) return std::nullopt;
    pcm.samples.resize(full.size());
    // libsndfile scales integer reads to the full 32 bits. Shifting back restores the file's own
    // values: a 16-bit sample of 1 arrives as 65536, and 65536 >> 16 is 1.
    std::transform(full.begin(), full.end(), pcm.samples.begin(), [&](int v) { return v >> (32 - pcm.bits); });
    return pcm;
}

// The shell prints "decoded" only if wvunpack exits with success, and its own output is discarded,
// so an exact match is the success test. The WAV file stays in `scratch`, which the caller must
// create and remove; files with the same stem overwrite each other there.
std::optional<Pcm> decodeWavPack(const fs::path& file, const fs::path& scratch) {
    const auto out = scratch / (file.stem().string() + "-decoded.wav");
    const std::string command = "wvunpack -q -y '" + file.string() + "' -o '" + out.string() + "' >/dev/null 2>&1 && echo decoded";
    if (testkit::commandOutput(command) != "decoded\n") return std::nullopt;
    return readWav(out);
}

// Correlates the windowed frames with one trial frequency after another, 5 cents apart from -620
// to +640 cents, and keeps the strongest. The result is therefore one of 253 grid values, or 0
// when there are no frames or only silence.
double strongestFrequencyNear(const Pcm& pcm, std::int64_t startFrame, double expectedHz) {
    const std::int64_t length = std::min<std::int64_t>(16384, pcm.frames - startFrame);
    std::vector<double> x(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
    for (std::int64_t n = 0; n < length; ++n) {
        // The Hann window fades both ends to zero, which keeps strong partials elsewhere from
        // leaking into the trial frequency.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (length - 1));
        x[n] = hann * pcm.samples[(startFrame + n) * pcm.channels];
    }
    double best = 0.0, bestHz = 0.0;
    for (double cents = -620; cents <= 640; cents += 5) {
        const double hz = expectedHz * std::pow(2.0, cents / 1200.0);
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / pcm.sampleRate);
        std::complex<double> phasor = 1.0, sum = 0.0;
        // Multiplying the phasor by a fixed step avoids a sine and cosine call for each sample.
        for (std::int64_t n = 0; n < length; ++n, phasor *= step) sum += x[n] * phasor;
        if (std::norm(sum) > best) {
            best = std::norm(sum);
            bestHz = hz;
        }
    }
    return bestHz;
}

}  // namespace bundletest
