// Debian's plug-ins as a host meets them: the worker and state of a convolver, and the
// parameter trees of plug-ins from five makers checked against lv2info's reading of them.
#include "platform/audiotoolbox/LV2AudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/CommandOutput.hpp"
#include "support/LV2Subjects.hpp"
#include "support/UnitRenderer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvolverURI = "http://gareus.org/oss/lv2/zeroconvolv#Mono";
constexpr const char* kLowPassURI = "http://plugin.org.uk/swh-plugins/lowpass_iir";

// The reference form of dynamic_cast throws std::bad_cast when the node hosts another kind of
// unit, so a wrong unit fails the test instead of passing on a null pointer. The result is a plain
// reference, so callers keep `node` in scope for as long as they use it.
platform::LV2AudioUnit& lv2(const std::shared_ptr<AVAudioUnit>& node) {
    return dynamic_cast<platform::LV2AudioUnit&>(*node->auAudioUnit());
}

// A mono 32-bit float WAV file of `samples` at 44100 Hz.
bool writeImpulseResponse(const fs::path& path, const std::vector<float>& samples) {
    // In write mode sf_open takes the rate, channel count and format from this struct, so all
    // three are set before the call. With one channel a frame is one sample, which is why the
    // sample count can be passed as the frame count and compared with the result; a short write
    // returns false.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

std::string convolverState(const fs::path& impulseResponse) {
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:velora-test:convolver-state> a pset:Preset ;\n"
           "    lv2:appliesTo <" + std::string(kConvolverURI) + "> ;\n"
           "    state:state [ <http://gareus.org/oss/lv2/zeroconvolv#ir> <file://" + impulseResponse.string() + "> ] .\n";
}

// The convolver needs the worker: it reads the impulse response file there and hands the
// ready engine back to its run. An impulse into it comes out as the file's two spikes, the
// first at 0.5 and the second 300 frames later at -0.25, after the latency it reports.
TEST(LV2HostedPlugin, AConvolverLoadsItsImpulseResponseThroughTheWorkerAndIsHeard) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir = fs::temp_directory_path() / ("lv2-convolver-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<float> ir(1024, 0.0f);
    ir[100] = 0.5f;
    ir[400] = -0.25f;
    ASSERT_TRUE(writeImpulseResponse(dir / "ir.wav", ir));

    auto node = testkit::instantiateInstalled(kConvolverURI);
    ASSERT_TRUE(node) << "the convolver is hosted";
    auto& unit = lv2(node);
    ASSERT_TRUE(unit.restoreState(convolverState(dir / "ir.wav")).has_value());

    // The period has to outlast the longest response. With the largest latency accepted below,
    // 8192 frames, the second spike falls at 8192 + 400 = 8592, well before the next impulse at
    // 16384, so responses never overlap.
    constexpr std::int64_t kPeriod = 16384; // an impulse at the start of every period
    testkit::UnitRenderer renderer(unit, 1, [](std::uint32_t, std::int64_t frame) {
        return frame % kPeriod == 0 ? 1.0f : 0.0f;
    });
    // The worker loads the file while the unit runs; the first period after it is ready carries the echo.
    std::optional<std::int64_t> first;
    // Each poll renders 1024 more frames, since the unit has to keep running to take over the
    // loaded engine, then searches the output from its beginning. Only whole periods are searched,
    // so a period is first looked at after sixteen renders. The threshold of 0.1 lies below both
    // spikes and above the silence expected before the file is loaded.
    ASSERT_TRUE(testkit::waitUntil([&] {
        EXPECT_EQ(renderer.render(1024), noErr);
        const auto& out = renderer.output(0);
        for (std::int64_t start = 0; start + kPeriod <= static_cast<std::int64_t>(out.size()); start += kPeriod) {
            for (std::int64_t f = start; f < start + kPeriod; ++f)
                if (std::abs(out[f]) > 0.1f) {
                    first = f;
                    return true;
                }
        }
        return false;
    }));
    const auto& out = renderer.output(0);
    // The assertion above leaves the test when the wait fails, so `first` holds a value here.
    const std::int64_t at = *first;
    // Removes the impulse's own position and the first spike's offset in the file. A spike found
    // at frame 16548 would give 16548 % 16384 = 164, and 164 - 100 = 64 frames of latency.
    const std::int64_t latency = at % kPeriod - 100;
    EXPECT_GE(latency, 0);
    EXPECT_LE(latency, 8192) << "within the latency the plug-in can report";
    EXPECT_NEAR(out[at], 0.5f, 0.01f);
    // Guards the read 300 frames on, as the output ends with the last rendered block.
    ASSERT_LT(at + 300, static_cast<std::int64_t>(out.size()));
    EXPECT_NEAR(out[at + 300], -0.25f, 0.01f);
    // The file is zero between its spikes, so the peak strictly between them must stay near
    // silence. Both spike frames are left out of the range.
    float between = 0.0f;
    for (std::int64_t f = at + 1; f < at + 300; ++f) between = std::max(between, std::abs(out[f]));
    EXPECT_LT(between, 0.01f);

    // The saved state names the file; text that is no state of the plug-in changes nothing.
    const auto saved = unit.stateText();
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("ir.wav"), std::string::npos) << *saved;
    // The capture starts before the bad restore so that the line logged by the failure falls
    // within it.
    platform::CapturedLog log;
    EXPECT_FALSE(unit.restoreState("this is no state").has_value());
    EXPECT_TRUE(testkit::waitForLogLine(log, "Cannot restore x42 - Preset Convolver Mono"));
    fs::remove_all(dir);
}

// --- Parameter trees against lv2info ---

struct InfoPort {
    std::uint32_t index = 0;
    std::set<std::string> types;
    std::set<std::string> properties;
    std::string symbol, name;
    // Empty when lv2info gives no such value, which the comparison must tell apart from a stated 0
    // because it then applies a default.
    std::optional<float> minimum, maximum, defaultValue;
};

// The ports lv2info lists for `uri`.
std::vector<InfoPort> lv2infoPorts(const std::string& uri) {
    std::istringstream lines(testkit::commandOutput("LV2_PATH=" + testkit::debianLV2Directory() + " lv2info '" +
                                                    uri + "'"));
    std::vector<InfoPort> ports;
    std::string key;
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find_first_not_of(" \t");
        // Skipping blank lines also keeps npos out of the substr call below.
        if (first == std::string::npos) continue;
        std::string text = line.substr(first);
        if (text.rfind("Port ", 0) == 0 && text.back() == ':') {
            ports.push_back({});
            // std::stoul stops at the first character that is no digit, so "Port 3:" yields 3.
            ports.back().index = static_cast<std::uint32_t>(std::stoul(text.substr(5)));
            // Without this, a line before the new port's first key would be filed under the
            // previous port's last key.
            key.clear();
            continue;
        }
        // Lines before the first port describe the plug-in as a whole and have no port to go to.
        if (ports.empty()) continue;
        // "Key:   value", or a further value of the key before.
        std::string value = text;
        // A URI holds a colon too, so text that starts with "http", or has a slash before its
        // colon, counts as a value. "Minimum:   0.5" splits into the key "Minimum" and the value
        // "0.5", while a second type URI stays whole and joins the set under "Type".
        if (const auto colon = text.find(':'); colon != std::string::npos && text.rfind("http", 0) != 0 &&
                                               text.substr(0, colon).find('/') == std::string::npos) {
            key = text.substr(0, colon);
            const auto start = text.find_first_not_of(' ', colon + 1);
            value = start == std::string::npos ? "" : text.substr(start);
        }
        InfoPort& port = ports.back();
        // Keys not named in this chain still replace `key`, so the values listed under them do not
        // end up among the types or properties.
        if (key == "Type") port.types.insert(value);
        else if (key == "Properties") port.properties.insert(value);
        else if (key == "Symbol") port.symbol = value;
        else if (key == "Name") port.name = value;
        else if (key == "Minimum") port.minimum = std::stof(value);
        else if (key == "Maximum") port.maximum = std::stof(value);
        else if (key == "Default") port.defaultValue = std::stof(value);
    }
    return ports;
}

constexpr const char* kLV2Core = "http://lv2plug.in/ns/lv2core#";

TEST(LV2HostedPlugin, EveryControlInputIsAParameterNamedRangedAndFlaggedAsLv2infoReadsIt) {
    const char* uris[] = {kLowPassURI, "http://gareus.org/oss/lv2/fil4#mono", "http://calf.sourceforge.net/plugins/Reverb",
                          "http://lsp-plug.in/plugins/lv2/comp_delay_mono", testkit::kLV2DelayURI};
    for (const char* uri : uris) {
        SCOPED_TRACE(uri);
        auto node = testkit::instantiateInstalled(uri);
        ASSERT_TRUE(node);
        auto tree = node->auAudioUnit()->parameterTree();
        ASSERT_TRUE(tree);
        const double rate = 44100.0;
        std::size_t controls = 0;
        for (const InfoPort& port : lv2infoPorts(uri)) {
            const bool controlInput = port.types.contains(std::string(kLV2Core) + "ControlPort") &&
                                      port.types.contains(std::string(kLV2Core) + "InputPort");
            if (!controlInput) continue;
            ++controls;
            SCOPED_TRACE(port.symbol);
            // The parameter's address is the LV2 port index, which ties each parameter to its port
            // in the listing.
            auto parameter = tree->parameterWithAddress(port.index);
            ASSERT_TRUE(parameter);
            EXPECT_EQ(parameter->identifier(), port.symbol);
            EXPECT_EQ(parameter->displayName(), port.name);
            const auto has = [&](const char* property) { return port.properties.contains(property); };
            // A port with the sampleRate property states its range as fractions of the rate, while
            // the parameter is in hertz: a bound of 0.25 is expected as 11025.
            const float scale = has("http://lv2plug.in/ns/lv2core#sampleRate") ? static_cast<float>(rate) : 1.0f;
            const float min = port.minimum.value_or(0.0f) * scale, max = port.maximum.value_or(1.0f) * scale;
            // The tolerance grows with the value but never drops below 1e-4: it is 2 for a bound
            // of 20000 and 0.0001 for a bound of 0.
            EXPECT_NEAR(parameter->minValue(), min, 1e-4f * std::max(1.0f, std::abs(min)));
            EXPECT_NEAR(parameter->maxValue(), max, 1e-4f * std::max(1.0f, std::abs(max)));
            // A port without a default is expected to start at its minimum, or at 0 if it has
            // neither. Scaling comes before clamping because min and max are already scaled.
            const float def = std::clamp(port.defaultValue.value_or(port.minimum.value_or(0.0f)) * scale, min, max);
            EXPECT_NEAR(parameter->value(), def, 1e-4f * std::max(1.0f, std::abs(def)));
            const bool toggled = has("http://lv2plug.in/ns/lv2core#toggled");
            const bool stepped = has("http://lv2plug.in/ns/lv2core#integer") || has("http://lv2plug.in/ns/lv2core#enumeration");
            // Toggled is tested first, so a port that is both toggled and integer must be Boolean.
            // A continuous port may have any unit except Indexed.
            if (toggled) EXPECT_EQ(parameter->unit(), AudioUnitParameterUnit::Boolean);
            else if (stepped) EXPECT_EQ(parameter->unit(), AudioUnitParameterUnit::Indexed);
            else EXPECT_NE(parameter->unit(), AudioUnitParameterUnit::Indexed);
            EXPECT_EQ((parameter->flags() & kAudioUnitParameterFlag_DisplayLogarithmic) != 0,
                      has("http://lv2plug.in/ns/ext/port-props#logarithmic"));
            if (has("http://lv2plug.in/ns/lv2core#enumeration") && !toggled) {
                EXPECT_FALSE(parameter->valueStrings().empty());
            }
        }
        // An empty listing would skip every check in the loop and pass, so at least one control is
        // required.
        EXPECT_GT(controls, 0u);
        // Equal counts show that the tree holds no parameter beyond the control inputs, such as
        // one for an audio port or a control output.
        EXPECT_EQ(tree->allParameters().size(), controls);
    }
}

// The low-pass declares its cutoff in fractions of the sample rate: its default of 0.3375
// is 14.9 kHz at 44.1 kHz, so a 1 kHz tone passes at full level; set to 100 Hz through the
// tree it is cut by more than 20 dB.
TEST(LV2HostedPlugin, ASampleRateRelativeCutoffRunsInHertzAndTheTreeSetsThePort) {
    auto node = testkit::instantiateInstalled(kLowPassURI);
    ASSERT_TRUE(node);
    auto& unit = lv2(node);
    auto cutoff = unit.parameterTree()->valueForKey("cutoff");
    // The cast gives null when the key is missing or names something other than a single
    // parameter, and the assertion then ends the test.
    auto parameter = std::dynamic_pointer_cast<AUParameter>(cutoff);
    ASSERT_TRUE(parameter);
    EXPECT_NEAR(parameter->value(), 0.337525f * 44100.0f, 1.0f);

    testkit::UnitRenderer renderer(unit, 1, [](std::uint32_t, std::int64_t frame) {
        return 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * 1000.0f * static_cast<float>(frame) / 44100.0f);
    });
    // Takes the peak from frame `from` to the end of everything rendered so far. It fetches the
    // output on each call, so the same lambda serves before and after the cutoff changes.
    const auto levelOf = [&](std::size_t from) {
        float level = 0.0f;
        const auto& out = renderer.output(0);
        for (std::size_t f = from; f < out.size(); ++f) level = std::max(level, std::abs(out[f]));
        return level;
    };
    for (int i = 0; i < 20; ++i) ASSERT_EQ(renderer.render(512), noErr);
    // Twenty renders give 10240 frames; leaving out the first 4096 keeps the filter's start-up out
    // of the measurement.
    EXPECT_NEAR(levelOf(4096), 0.5f, 0.05f);

    parameter->setValue(100.0f);
    float stored = 0.0f;
    ASSERT_EQ(unit.getParameter(0, kAudioUnitScope_Global, 0, &stored), noErr);
    EXPECT_EQ(stored, 100.0f);
    // The output keeps growing across renders, so the second measurement starts at 10240 + 4096 =
    // 14336, once the filter has settled at its new cutoff.
    const std::size_t from = renderer.output(0).size() + 4096;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(renderer.render(512), noErr);
    // The tone has a peak of 0.5, and a tenth of that is the 20 dB cut.
    EXPECT_LT(levelOf(from), 0.05f);
}

} // namespace
