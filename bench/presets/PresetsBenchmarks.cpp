// Decoding and encoding of a bank of 100 presets with 108 pairs each (strict, lenient,
// encode) against parsing the same text into nlohmann-json's generic value and dumping it;
// loading ten such bank files against reading, parsing and dumping them; and the controller
// look-up the MIDI thread makes over the 108 parameters against a plain scan of 108 lists.

#include "app/Audio/BaseParameter.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/PresetBank.hpp"
#include "platform/foundation/FilePersistence.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// Times the JSON coding of preset banks, the loading of bank files and a controller scan, each
// beside a simpler counterpart. Generated banks feed the first two groups: bankText keeps the text
// of one bank for the coding benchmarks, and the fixture saves ten others to disk before its
// benchmarks run. The controller benchmarks use no banks and build their number lists before
// timing starts.
PresetBank makeBank(const std::string& name, std::uint32_t seed) {
    // A fixed seed gives the same values on every run of a build, so timings compare equal input.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<InstrumentPreset> presets;
    for (int p = 0; p < 100; ++p) {
        InstrumentPreset preset(name + " Sound " + std::to_string(p));
        for (const auto parameter : kBaseParameterAllCases) {
            // Only parameters in the host tree get a pair, and the controller benchmark applies
            // the same filter.
            if (!isInHostTree(parameter)) continue;
            preset.parameterValues.push_back(std::make_shared<const ParameterValuePair>(hostIdentifier(parameter), unit(random)));
        }
        presets.push_back(std::move(preset));
    }
    return PresetBank(std::nullopt, name, std::move(presets), 1, true);
}

const std::string& bankText() {
    // Encoded on the first call only; later calls return the same string, so the decoders and the
    // generic parser work on identical text.
    static const std::string text = makeBank("Bench", 1).jsonText();
    return text;
}

void BM_ParseAndDumpGenericJSON(benchmark::State& state) {
    for (auto _ : state) {
        auto value = nlohmann::json::parse(bankText());
        benchmark::DoNotOptimize(value.dump());
    }
}
BENCHMARK(BM_ParseAndDumpGenericJSON)->Unit(benchmark::kMillisecond);

void BM_DecodeBankStrictly(benchmark::State& state) {
    std::string why;
    for (auto _ : state) benchmark::DoNotOptimize(PresetBank::decodeJSON(bankText(), why));
}
BENCHMARK(BM_DecodeBankStrictly)->Unit(benchmark::kMillisecond);

void BM_DecodeBankLeniently(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PresetBank::fromData(bankText()));
}
BENCHMARK(BM_DecodeBankLeniently)->Unit(benchmark::kMillisecond);

void BM_EncodeBank(benchmark::State& state) {
    std::string why;
    // Decoded once ahead of the loop, so only jsonText is timed. The dereference relies on strict
    // decoding accepting what jsonText wrote.
    const auto bank = *PresetBank::decodeJSON(bankText(), why);
    for (auto _ : state) benchmark::DoNotOptimize(bank.jsonText());
}
BENCHMARK(BM_EncodeBank)->Unit(benchmark::kMillisecond);

// Ten bank files in a data folder of the benchmark's own.
class TenBankFiles : public benchmark::Fixture {
public:
    // The library may run a benchmark several times while it settles the iteration count, and
    // SetUp precedes each run, so it has to start from a fresh folder and an empty list.
    void SetUp(const benchmark::State&) override {
        std::string pattern = (std::filesystem::temp_directory_path() / "presets-bench-XXXXXX").string();
        // mkdtemp creates the folder and writes its final name over the six X characters, which is
        // why it needs a mutable buffer.
        root = ::mkdtemp(pattern.data());
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        files.clear();
        for (std::uint32_t i = 0; i < 10; ++i) {
            // Seeds 2 to 11 give each file its own values, different from bankText's seed 1.
            const auto bank = makeBank("Bank " + std::to_string(i), i + 2);
            saveBank(bank);
            // The path is rebuilt from the container folder and the bank's name, so the generic
            // benchmark opens the files saveBank has just written. The variables must be set
            // before this.
            files.push_back(std::filesystem::path(*FileConstants::sharedContainerPath()) / bankFileRelativePath(bank.name));
        }
    }
    void TearDown(const benchmark::State&) override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    std::vector<std::filesystem::path> files;
};

BENCHMARK_DEFINE_F(TenBankFiles, LoadSavedBanks)(benchmark::State& state) {
    // One iteration covers all ten files, as in the generic counterpart, so the two times compare
    // directly.
    for (auto _ : state) benchmark::DoNotOptimize(loadSavedBanks());
}
BENCHMARK_REGISTER_F(TenBankFiles, LoadSavedBanks)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(TenBankFiles, ReadParseAndDumpGenericJSON)(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& file : files) {
            auto value = nlohmann::json::parse(*platform::readWholeFile(file));
            benchmark::DoNotOptimize(value.dump());
        }
    }
}
BENCHMARK_REGISTER_F(TenBankFiles, ReadParseAndDumpGenericJSON)->Unit(benchmark::kMillisecond);

// 108 parameters, each bound to two controllers, and every controller number asked once.
void BM_ControllerLookUp(benchmark::State& state) {
    std::vector<std::shared_ptr<InstrumentParameter>> parameters;
    for (const auto parameter : kBaseParameterAllCases) {
        if (!isInHostTree(parameter)) continue;
        parameters.push_back(std::make_shared<InstrumentParameter>(parameter, 0.0f));
        // Taken after the push, so numbering starts at 1. The second controller, n + 100, reaches
        // 208 at most and still fits in a byte.
        const auto n = static_cast<std::uint8_t>(parameters.size());
        parameters.back()->midiControllers = {n, static_cast<std::uint8_t>(n + 100)};
    }
    std::uint8_t controller = 0;
    for (auto _ : state) {
        int bound = 0;
        for (const auto& parameter : parameters) {
            // There is no early exit, so every call reads all the numbers. Controller 105 counts
            // two, from n = 105 and n = 5; controller 0 counts none.
            for (const std::uint8_t number : parameter->midiControllers) {
                if (number == controller) ++bound;
            }
        }
        benchmark::DoNotOptimize(bound);
        // The mask wraps 127 back to 0, keeping to the 128 MIDI controller numbers.
        controller = static_cast<std::uint8_t>((controller + 1) & 0x7F);
    }
}
BENCHMARK(BM_ControllerLookUp);

void BM_PlainScanOf108Lists(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> lists;
    // Holds the same number pairs as BM_ControllerLookUp, but without the parameter objects and
    // their shared pointers, so the gap between the two times is the cost of reaching the lists
    // through them.
    for (std::uint8_t n = 1; n <= 108; ++n) lists.push_back({n, static_cast<std::uint8_t>(n + 100)});
    std::uint8_t controller = 0;
    for (auto _ : state) {
        int bound = 0;
        for (const auto& list : lists) {
            for (const std::uint8_t number : list) {
                if (number == controller) ++bound;
            }
        }
        // Keeps the compiler from dropping the count, and with it the scan, as unused.
        benchmark::DoNotOptimize(bound);
        controller = static_cast<std::uint8_t>((controller + 1) & 0x7F);
    }
}
BENCHMARK(BM_PlainScanOf108Lists);

}  // namespace
