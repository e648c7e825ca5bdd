#include "app/Audio/SFZInstrumentLoader.hpp"
#include "app/presets/AssetsBundle.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"

#include "framework/Common/Nodes/Playback/Sampler/SFZTesting.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The two default layer sounds of the generated bundle, loaded as a new user's first
// session loads them: found in the sound table, read by the application's loader, played
// as a chord through the sampler node and written to a WAV file.
class DefaultSounds : public samplertest::SFZFolder, public testing::WithParamInterface<std::int64_t> {
protected:
    void SetUp() override {
        SFZFolder::SetUp();
        // The build tree's assets folder; tests run in the build folder.
        const char* binary = std::getenv("VELORA_BINARY_DIR");
        setenv("VELORA_RESOURCE_DIR", (fs::absolute(binary ? binary : ".") / "assets").c_str(), 1);
        const auto bundle = bundleFolder(kAssetsBundleIdentifier);
        ASSERT_TRUE(bundle);
        collection = SFZCollectionFromDB::create(kAssetsBundleIdentifier,
                                                 (*bundle / "Sounds" / "Sampler Instruments").string(),
                                                 "Sounds/Kestro-SFZDB.tsv");
        ASSERT_TRUE(collection);
    }
    void TearDown() override {
        unsetenv("VELORA_RESOURCE_DIR");
        SFZFolder::TearDown();
    }

    // The level of `hz` in `frames` of `samples` from `start`, by correlation with a sine and a
    // cosine under a Hann window (an amplitude estimate, 1 for a unit sine).
    static double levelAt(const std::vector<float>& samples, std::size_t start, std::size_t frames, double hz,
                          double rate) {
        double re = 0, im = 0, weight = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(frames));
            const double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
            re += w * samples[start + i] * std::cos(phase);
            im += w * samples[start + i] * std::sin(phase);
            weight += w;
        }
        return 2 * std::hypot(re, im) / weight;
    }

    std::shared_ptr<SFZCollectionFromDB> collection;
};

double noteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

TEST_P(DefaultSounds, PlayAChordAtItsPitchesIntoAWavFile) {
    {
        const std::int64_t id = GetParam();
        const auto sound = collection->firstSFZ(id);
        ASSERT_TRUE(sound);
        const VLSFZLoadResult result = loadSFZAndFixBackslash(*sampler, sound->url);
        EXPECT_FALSE(result.loaded.empty());
        EXPECT_TRUE(result.failed.empty());

        play(sampler->avAudioNode());
        const int chord[] = {60, 64, 67};
        for (int note : chord) sampler->play(static_cast<std::uint8_t>(note), 100, 0, 0.0);
        std::vector<float> left;
        for (int cycle = 0; cycle < 64; ++cycle) {
            auto buffer = render(512);
            const float* channel = buffer->floatChannelData()[0];
            left.insert(left.end(), channel, channel + buffer->frameLength());
        }

        const fs::path wav = dir / ("chord-" + std::to_string(id) + ".wav");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* out = sf_open(wav.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        sf_write_float(out, left.data(), static_cast<sf_count_t>(left.size()));
        sf_close(out);

        // Read the file back and listen a tenth of a second in: each played pitch stands
        // well above the pitches a semitone beside it that nobody played.
        SF_INFO readInfo{};
        SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &readInfo);
        ASSERT_NE(in, nullptr);
        std::vector<float> read(static_cast<std::size_t>(readInfo.frames));
        sf_read_float(in, read.data(), readInfo.frames);
        sf_close(in);
        ASSERT_EQ(read.size(), left.size());

        const double rate = readInfo.samplerate;
        const std::size_t start = 4410, frames = 16384;
        ASSERT_GE(read.size(), start + frames);
        for (int note : chord) {
            SCOPED_TRACE(note);
            const double played = levelAt(read, start, frames, noteHz(note), rate);
            EXPECT_GT(played, 1e-3) << "the note sounds";
            for (int neighbour : {note - 1, note + 1}) {
                if (neighbour == 60 || neighbour == 64 || neighbour == 67) continue;
                EXPECT_GT(played, 4 * levelAt(read, start, frames, noteHz(neighbour), rate)) << neighbour;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LayerDefaults, DefaultSounds, testing::Values(206, 74),
                         [](const testing::TestParamInfo<std::int64_t>& info) {
                             return "Sound" + std::to_string(info.param);
                         });

}  // namespace
