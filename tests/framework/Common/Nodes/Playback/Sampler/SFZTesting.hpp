#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/Common/Nodes/Playback/Sampler/WavPackFixtures.hpp"
#include "framework/core/Sampler/MappedSampleBuffer.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace samplertest {

// An offline engine, a sampler and a folder of instrument files for one test.
class SFZFolder : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) /
              ("sfz-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        sampler = VLSampler::create();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        NodeGraph::TearDown();
    }

public:
    // Writes `text` as the file `name` of the folder (creating its folders); returns its path.
    std::filesystem::path writeText(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Writes a 16-bit mono WAV of 4000 frames at `level`.
    void writeWav(const std::string& name, float level = 0.5f) {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << path;
        std::vector<float> frames(4000, level);
        sf_write_float(file, frames.data(), static_cast<sf_count_t>(frames.size()));
        sf_close(file);
    }

    // Writes a 16-bit mono WavPack file of 4000 frames at `level`.
    void writeWv(const std::string& name, float level = 0.25f) {
        const std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        WavPackFixture f;
        f.samples.assign(4000, static_cast<std::int32_t>(level * 32768.0f));
        ASSERT_TRUE(writeWavPack(path, f)) << path;
    }

    // The names of `paths` relative to the folder, with "/" between components.
    std::vector<std::string> names(const std::vector<std::filesystem::path>& paths) const {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(p.lexically_normal().lexically_relative(dir).generic_string());
        return out;
    }

    VLCoreSampler& core() { return static_cast<VLSamplerDSP*>(sampler->internalAU()->dsp())->sampler; }
    // The sample the key map gives a note and velocity, or null.
    const VeloraCore::MappedSampleBuffer* at(unsigned note, unsigned velocity = 64) {
        return core().lookupSample(note, velocity);
    }

    std::filesystem::path dir;
    std::shared_ptr<VLSampler> sampler;
};

} // namespace samplertest
