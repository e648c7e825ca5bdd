// A layer's sound, loaded from the sound table into its sampler, and what a refused sound
// leaves playing.

#include "GeneratedAssets.hpp"
#include "InstrumentFixture.hpp"

#include "app/Audio/LayerSounds.hpp"
#include "app/presets/SFZCollection.hpp"

#include "support/SoundMeasures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A sound table of the test's own rows.
class RowsCollection : public SFZCollection {
public:
    explicit RowsCollection(std::vector<SFZDefinition> rows) : rows_(std::move(rows)) {}
    const std::vector<SFZDefinition>& sfzs() const override { return rows_; }

private:
    std::vector<SFZDefinition> rows_;
};

class LayerSounds : public InstrumentFixture {
protected:
    GeneratedAssets assets;

    void SetUp() override {
        InstrumentFixture::SetUp();
        dir = fs::path(testing::TempDir()) / ("layer-sounds-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        InstrumentFixture::TearDown();
    }

    fs::path writeText(const std::string& name, const std::string& text) const {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Layer 1 alone plays middle C for 16384 frames after a settling run; the sound is then
    // released and left to die away. Returns the left channel of the held part.
    std::vector<float> playedMiddleC() {
        instrument->core->playNoteOnBothLayers(60, 100, 0, 0);
        std::vector<float> left;
        for (int cycle = 0; cycle < 36; ++cycle) {
            const auto buffer = render(512);
            if (cycle >= 4) left.insert(left.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + 512);
        }
        instrument->core->stopNoteOnBothLayers(60, 0);
        for (int cycle = 0; cycle < 200; ++cycle) render(512);
        return left;
    }

    fs::path dir;
};

} // namespace

TEST_F(LayerSounds, ARefusedSoundLeavesTheLayersSoundPlayingAtItsLevelAndPitch) {
    ASSERT_TRUE(loadLayerSound(*instrument, 1, kDefaultLayer1Sound));
    // The bare instrument pans at 10 Hz and mixes in its reverb and its sweeping phaser; held
    // dry and still, every play of the note sounds alike.
    instrument->autopan->effect()->setDepth(0);
    instrument->reverbInputBypass->setVolume(0);
    instrument->reverbOutputAmplifier->setVolume(0);
    instrument->phaserMixer->setBalance(0);
    instrument->delayMixer->setBalance(0);
    instrument->distortionMixer->setBalance(0);
    startRendering();
    const std::vector<float> before = playedMiddleC();
    const double level = testkit::rms(before.data(), before.size());
    const double pitch = testkit::spectralPeakFrequency(before.data(), before.size(), 44100.0, 100.0);
    ASSERT_GT(level, 1e-3) << "the layer's sound plays";
    // The strongest partial of a middle C lies on a harmonic of 261.63 Hz.
    const double harmonic = pitch / 261.626;
    ASSERT_NEAR(harmonic, std::round(harmonic), 0.02 * std::round(harmonic)) << pitch << " Hz";

    writeText("Hollow.sfz", "key=60 sample=gone.wav\n");
    writeText("Bare.sfz", "// no sample at all\n");
    writeText("Latin.sfz", "sample=caf\xE9.wav\n");
    const RowsCollection refused({{1, dir / "Hollow.sfz", "Hollow", ""},
                                  {2, dir / "Bare.sfz", "Bare", ""},
                                  {3, dir / "Latin.sfz", "Latin", ""},
                                  {4, dir / "Missing.sfz", "Missing", ""}});
    const auto kept = instrument->core->layer1SFZ;
    for (const SFZDefinition& sound : refused.sfzs()) {
        SCOPED_TRACE(sound.name);
        EXPECT_FALSE(loadLayerSound(*instrument, 1, sound.id, refused));
        EXPECT_EQ(instrument->core->layer1SFZ->id, kept->id);
        const std::vector<float> after = playedMiddleC();
        EXPECT_NEAR(20 * std::log10(testkit::rms(after.data(), after.size()) / level), 0.0, 0.5) << "level in dB";
        EXPECT_NEAR(testkit::spectralPeakFrequency(after.data(), after.size(), 44100.0, 100.0), pitch, 0.005 * pitch);
    }
}
