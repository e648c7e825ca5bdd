/*
 * Runs LV2 plug-ins as audio units, from instantiation and parameters to rendering, reset and
 * MIDI, first with installed plug-ins and then with bundles built to fail. A renderer feeds a unit
 * from a function of channel and frame and gathers its output, which the tests compare with the
 * expected signal. Two fixtures make their own scan by pointing the LV2_PATH environment variable
 * at other directories for a moment. That variable and the component manager are shared by the
 * whole process, so the shared scan has to exist before the variable changes, and a test that
 * rescans must put both back.
 */
#include "platform/audiotoolbox/LV2AudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"
#include "support/AllocationCounter.hpp"
#include "support/LV2Subjects.hpp"
#include "support/UnitRenderer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Gives the largest absolute sample from index `from` on, or 0 when there is none, so a start past
// the end reads as silence.
float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t i = from; i < samples.size(); ++i) p = std::max(p, std::abs(samples[i]));
    return p;
}

// The cast to a reference throws std::bad_cast for any other kind of unit, which fails the test.
// The result owns nothing, so callers keep the node alive while they use it.
platform::LV2AudioUnit& lv2(const std::shared_ptr<AVAudioUnit>& node) {
    return dynamic_cast<platform::LV2AudioUnit&>(*node->auAudioUnit());
}

TEST(LV2AudioUnit, InstantiationCompletesOnAWorkerThreadWithTheNamedUnit) {
    auto component = testkit::installedComponent(testkit::kLV2DelayURI);
    ASSERT_TRUE(component);
    // Guards the two variables below, which the completion handler writes on another thread while
    // this one polls them.
    std::mutex mutex;
    std::shared_ptr<AVAudioUnit> made;
    std::thread::id completionThread;
    AVAudioUnit::instantiate(component->audioComponentDescription, 0,
                             [&](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
                                 std::lock_guard lock(mutex);
                                 // Both values are set under one lock, so once the waiting thread
                                 // sees a unit, the thread id is there too and the checks after
                                 // the wait need no lock.
                                 completionThread = std::this_thread::get_id();
                                 made = std::move(unit);
                             });
    ASSERT_TRUE(testkit::waitUntil([&] {
        std::lock_guard lock(mutex);
        return made != nullptr;
    }));
    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_EQ(made->name(), "MDA Delay");
    EXPECT_EQ(made->auAudioUnit()->tailTime(), 0.0);
    EXPECT_EQ(made->audioComponentDescription(), component->audioComponentDescription);
    EXPECT_EQ(made->numberOfInputs(), 1u);
    EXPECT_EQ(made->numberOfOutputs(), 1u);
}

TEST(LV2AudioUnit, AMonoEffectInStereoRunsOneInstancePerChannelAtItsDefaultGain) {
    auto node = testkit::instantiateInstalled(testkit::kLV2AmpURI);
    ASSERT_TRUE(node);
    auto& unit = lv2(node);
    // The input depends on the channel, so swapped or duplicated channels would show. The frame
    // number keeps counting from one render to the next.
    testkit::UnitRenderer renderer(unit, 2, [](std::uint32_t channel, std::int64_t frame) {
        return (channel == 0 ? 0.5f : -0.25f) * std::sin(0.01f * static_cast<float>(frame));
    });
    // The plug-in handles one channel, so a stereo unit needs two instances of it.
    EXPECT_EQ(unit.instanceCount(), 2u);
    // Created after the renderer, so that setting up does not count. Rendering itself must neither
    // allocate nor release memory, as either could stall an audio thread.
    testkit::RenderAllocationWatch watch;
    ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::int64_t f = 0; f < 256; ++f)
            ASSERT_FLOAT_EQ(renderer.output(c)[f], (c == 0 ? 0.5f : -0.25f) * std::sin(0.01f * static_cast<float>(f)));

    // The gain port (index 0, dB) is the unit's parameter 0.
    ASSERT_EQ(unit.setParameter(0, kAudioUnitScope_Global, 0, -20.0f, 0), noErr);
    ASSERT_EQ(renderer.render(256), noErr);
    // A gain of -20 dB is a factor of 10^(-20/20) = 0.1, so the left amplitude falls from 0.5 to
    // 0.05. These frames are the second render's, which follow the first 256 in the output.
    for (std::int64_t f = 256; f < 512; ++f)
        ASSERT_NEAR(renderer.output(0)[f], 0.05f * std::sin(0.01f * static_cast<float>(f)), 1e-5f);
}

TEST(LV2AudioUnit, ResetClearsTheDelayLine) {
    auto node = testkit::instantiateInstalled(testkit::kLV2DelayURI);
    ASSERT_TRUE(node);
    auto& unit = lv2(node);
    // Captured by reference, so clearing it later silences the input of a renderer that already
    // exists.
    bool impulse = true;
    testkit::UnitRenderer renderer(unit, 2, [&](std::uint32_t, std::int64_t frame) {
        return impulse && frame == 0 ? 1.0f : 0.0f;
    });
    EXPECT_EQ(unit.instanceCount(), 1u); // a stereo plug-in
    // Renders 25600 frames to give the echo time to arrive.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(renderer.render(256), noErr);
    // The first block is skipped because it holds the impulse itself, which could pass for an
    // echo.
    EXPECT_GT(peak(renderer.output(0), 256), 0.01f) << "the echo is heard";

    node->reset();
    impulse = false;
    // The output keeps growing, so its present length marks where the frames after the reset
    // begin.
    const std::size_t from = renderer.output(0).size();
    // This is 51200 frames, twice as long as before the reset, so an echo left in the delay line
    // would have time to come out. The silence must be exact.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(renderer.render(256), noErr);
    EXPECT_EQ(peak(renderer.output(0), from), 0.0f);
    EXPECT_EQ(peak(renderer.output(1), from), 0.0f);
}

TEST(LV2AudioUnit, AnInstrumentPlaysTheNotesItsMIDIInstrumentSends) {
    // The cast gives null unless the node was made as a MIDI instrument, which the next line
    // checks.
    auto node = std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(testkit::instantiateInstalled(testkit::kLV2EPianoURI));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->numberOfInputs(), 0u);
    testkit::UnitRenderer renderer(*node->auAudioUnit(), 2, [](std::uint32_t, std::int64_t) { return 0.0f; });
    // One block before any note shows that the instrument is silent by itself, so the sound
    // measured later comes from the note.
    ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_EQ(peak(renderer.output(0)), 0.0f);

    ASSERT_TRUE(node->startNote(60, 100, 0));
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 20; ++i) ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_EQ(watch.allocations(), 0u);
    // Starts at 512 to leave out the silent block rendered before the note.
    EXPECT_GT(peak(renderer.output(0), 512), 0.01f);
    EXPECT_GT(peak(renderer.output(1), 512), 0.01f);

    ASSERT_TRUE(node->stopNote(60, 0));
    // A released note fades gradually, so 204800 frames pass before the last 4096, eight blocks,
    // are measured.
    for (int i = 0; i < 400; ++i) ASSERT_EQ(renderer.render(512), noErr);
    EXPECT_LT(peak(renderer.output(0), renderer.output(0).size() - 4096), 1e-3f) << "the note has been released";
}

TEST(LV2AudioUnit, AMIDIProcessorRendersSilenceAndAcceptsEvents) {
    auto node = testkit::instantiateInstalled(testkit::kLV2FifthsURI);
    ASSERT_TRUE(node);
    // The input is a constant 1.0, so silent output shows that the unit does not pass its input
    // through.
    testkit::UnitRenderer renderer(*node->auAudioUnit(), 2, [](std::uint32_t, std::int64_t) { return 1.0f; });
    const std::uint8_t on[] = {0x90, 60, 100};
    // An offset added to AUEventSampleTimeImmediate counts frames into the next render, so the
    // three-byte note-on falls at frame 10 of the 128 rendered below.
    ASSERT_TRUE(node->auAudioUnit()->scheduleMIDIEvent(AUEventSampleTimeImmediate + 10, 0, 3, on));
    ASSERT_EQ(renderer.render(128), noErr);
    EXPECT_EQ(peak(renderer.output(0)), 0.0f);
}

// --- Faulty plug-ins: a bundle of descriptions whose binary is missing ---

namespace fs = std::filesystem;

// These must match the subjects in the Turtle text written by the fixture below, as plug-ins are
// looked up by them.
constexpr const char* kUnheardURI = "urn:velora-test:unheard";
constexpr const char* kAbsurdURI = "urn:velora-test:absurd";
constexpr const char* kPortlessURI = "urn:velora-test:portless";

// A directory holding the LV2 core bundle and one bundle of three faulty plug-ins: one that
// requires a feature nobody offers, one whose controls declare ranges upside down and
// defaults outside them, one without ports. None has its binary.
class FaultyPlugins {
public:
    // The process id in the directory name keeps test processes running at the same time apart.
    FaultyPlugins() : dir_(fs::temp_directory_path() / ("lv2-faulty-" + std::to_string(::getpid()))) {
        testkit::installedComponents(); // the shared scan is made before LV2_PATH changes
        fs::create_directories(dir_ / "faulty.lv2");
        // LV2_PATH will name this directory alone, so the core vocabulary has to be reachable from
        // inside it.
        fs::create_symlink(fs::path(testkit::debianLV2Directory()) / "core.lv2", dir_ / "core.lv2");
        // The manifest only announces the plug-ins; rdfs:seeAlso leads to the second file, where
        // their ports and features are described.
        write("manifest.ttl", R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<urn:velora-test:unheard> a lv2:Plugin ; lv2:binary <missing.so> ; rdfs:seeAlso <plugins.ttl> .
<urn:velora-test:absurd> a lv2:Plugin ; lv2:binary <missing.so> ; rdfs:seeAlso <plugins.ttl> .
<urn:velora-test:portless> a lv2:Plugin ; lv2:binary <missing.so> ; rdfs:seeAlso <plugins.ttl> .
)");
        write("plugins.ttl", R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix doap: <http://usefulinc.com/ns/doap#> .
<urn:velora-test:unheard> a lv2:Plugin, lv2:AmplifierPlugin ; doap:name "Unheard" ;
    lv2:requiredFeature <urn:velora-test:unheardOf> ;
    lv2:port [ a lv2:AudioPort, lv2:InputPort ; lv2:index 0 ; lv2:symbol "in" ; lv2:name "In" ] ,
             [ a lv2:AudioPort, lv2:OutputPort ; lv2:index 1 ; lv2:symbol "out" ; lv2:name "Out" ] .
<urn:velora-test:absurd> a lv2:Plugin, lv2:AmplifierPlugin ; doap:name "Absurd" ;
    lv2:port [ a lv2:AudioPort, lv2:InputPort ; lv2:index 0 ; lv2:symbol "in" ; lv2:name "In" ] ,
             [ a lv2:AudioPort, lv2:OutputPort ; lv2:index 1 ; lv2:symbol "out" ; lv2:name "Out" ] ,
             [ a lv2:ControlPort, lv2:InputPort ; lv2:index 2 ; lv2:symbol "gain" ; lv2:name "Gain" ;
               lv2:minimum 10.0 ; lv2:maximum -10.0 ; lv2:default 50.0 ] ,
             [ a lv2:ControlPort, lv2:InputPort ; lv2:index 3 ; lv2:symbol "level" ; lv2:name "Level" ;
               lv2:minimum 0.0 ; lv2:maximum 1.0 ; lv2:default -3.0 ] .
<urn:velora-test:portless> a lv2:Plugin ; doap:name "Portless" .
)");
        // The value is copied into a string before setenv runs, since changing the environment may
        // invalidate the pointer getenv returned.
        const char* before = std::getenv("LV2_PATH");
        const std::string saved = before ? before : "";
        setenv("LV2_PATH", dir_.c_str(), 1);
        world = platform::LV2World::scan();
        setenv("LV2_PATH", saved.c_str(), 1);
    }
    // remove_all deletes the link to the core bundle without following it, so the installed bundle
    // stays.
    ~FaultyPlugins() { fs::remove_all(dir_); }

    const fs::path& directory() const { return dir_; }

    std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const char* uri) const {
        const auto* plugin = world->plugin(uri);
        EXPECT_NE(plugin, nullptr) << uri;
        // EXPECT_NE records the failure but does not leave the function, so this return is what
        // prevents a null dereference below.
        if (!plugin) return std::unexpected(Error::withStatus(-1, "not scanned"));
        return platform::LV2AudioUnit::make(AVAudioUnitComponentManager::descriptionForPlugin(*plugin), world, *plugin);
    }

    std::shared_ptr<platform::LV2World> world;

private:
    // The temporary stream is closed at the end of the statement, so both files are complete when
    // the constructor scans them.
    void write(const char* name, const char* text) const { std::ofstream(dir_ / "faulty.lv2" / name) << text; }

    fs::path dir_;
};

TEST(LV2AudioUnit, APluginRequiringAnUnofferedFeatureIsRefusedWithALogLineAndNotListed) {
    FaultyPlugins faulty;
    // Capturing starts before the unit is made, so the refusal line cannot be missed.
    platform::CapturedLog log;
    EXPECT_FALSE(faulty.make(kUnheardURI).has_value());
    EXPECT_TRUE(testkit::waitForLogLine(log, "Cannot host Unheard: it requires the feature urn:velora-test:unheardOf"));

    auto& manager = testkit::installedComponents();
    // Points the shared manager at the faulty bundle for one rescan, to see which of its plug-ins
    // get listed.
    setenv("LV2_PATH", faulty.directory().c_str(), 1);
    manager.rescan();
    std::vector<std::string> listed;
    for (const auto& c : manager.allComponents()) listed.push_back(c.identifier);
    // The path is set back and scanned again before the result is checked, because other tests use
    // the same manager.
    setenv("LV2_PATH", testkit::debianLV2Directory().c_str(), 1);
    manager.rescan();
    // One of the three is listed. The plug-in with the unknown feature is left out, and so is the
    // one without ports, although a later test can still make a unit from it directly.
    EXPECT_EQ(listed, std::vector<std::string>{kAbsurdURI});
}

TEST(LV2AudioUnit, EveryListedPluginCanBeHostedAndThoseNeedingTheWorkerAreListed) {
    const auto components = testkit::installedComponents().allComponents();
    for (const char* uri : {"http://gareus.org/oss/lv2/convoLV2#Mono", "http://gareus.org/oss/lv2/zeroconvolv#Mono",
                            testkit::kLV2SamplerURI})
        EXPECT_TRUE(testkit::installedComponent(uri).has_value()) << uri;
    // A separate scan under the current LV2_PATH gives access to the plug-in descriptions behind
    // the listed identifiers. Each must be found there, and an empty string means that no required
    // feature is unsupported.
    const auto world = platform::LV2World::scan();
    for (const auto& c : components) {
        const auto* plugin = world->plugin(c.identifier);
        ASSERT_NE(plugin, nullptr) << c.identifier;
        EXPECT_EQ(platform::LV2AudioUnit::unsupportedFeature(*plugin), "") << c.identifier;
    }
}

TEST(LV2AudioUnit, AbsurdRangesArePutRightAndSaidAndAPluginWithoutPortsHasAnEmptyTree) {
    FaultyPlugins faulty;
    platform::CapturedLog log;
    // Making the unit succeeds without the binary, because only the description is needed up to
    // this point.
    auto absurd = faulty.make(kAbsurdURI);
    ASSERT_TRUE(absurd.has_value());
    auto tree = (*absurd)->parameterTree();
    ASSERT_TRUE(tree);
    const auto parameters = tree->allParameters();
    // The two audio ports do not become parameters. The controls come in port order, so gain is
    // first and level second.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->identifier(), "gain");
    // Gain declares 10 to -10 with a default of 50: the bounds are swapped to -10 and 10, and the
    // default is then clamped to 10. Level has a good range of 0 to 1, so only its default of -3
    // moves, to 0.
    EXPECT_EQ(parameters[0]->minValue(), -10.0f);
    EXPECT_EQ(parameters[0]->maxValue(), 10.0f);
    EXPECT_EQ(parameters[0]->value(), 10.0f);
    EXPECT_EQ(parameters[1]->value(), 0.0f);
    EXPECT_TRUE(testkit::waitForLogLine(log, "Absurd: the control \"gain\" declares a minimum of 10"));
    EXPECT_TRUE(testkit::waitForLogLine(log, "Absurd: the control \"level\" declares a default of -3"));

    auto portless = faulty.make(kPortlessURI);
    ASSERT_TRUE(portless.has_value());
    // A plug-in without ports must have a tree that is empty, not a null one.
    ASSERT_TRUE((*portless)->parameterTree());
    EXPECT_TRUE((*portless)->parameterTree()->allParameters().empty());
}

TEST(LV2AudioUnit, APluginThatCannotBeInstantiatedIsRefusedAtAllocationWithALogLine) {
    FaultyPlugins faulty;
    platform::CapturedLog log;
    auto unit = faulty.make(kAbsurdURI);
    ASSERT_TRUE(unit.has_value());
    // The missing binary first matters here, when an instance is needed. The error must name the
    // plug-in and the unit must stay unallocated.
    const auto allocated = (*unit)->allocateRenderResources();
    ASSERT_FALSE(allocated.has_value());
    EXPECT_NE(allocated.error().description().find("Absurd"), std::string::npos);
    EXPECT_FALSE((*unit)->renderResourcesAllocated());
    EXPECT_TRUE(testkit::waitForLogLine(log, "Cannot instantiate Absurd"));
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp{};
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, 64 * sizeof(float), left.data()};
    out.mBuffers[1] = {1, 64 * sizeof(float), right.data()};
    // The arguments describe a plausible stereo render of 64 frames, so the missing resources are
    // the reason to refuse. Any status but noErr will do.
    EXPECT_NE((*unit)->render(&flags, &stamp, 64, 0, &out, AURenderPullInputBlock{}), noErr) << "no resources, no render";
}

// --- Plug-ins that crash their host: the bundle built beside the tests ---

// A scan of the crashing bundle beside Debian's plug-ins, with each instantiation of a
// crashing plug-in recorded in a file of the test's own.
class CrashingPlugins {
public:
    CrashingPlugins() : record_(fs::temp_directory_path() / ("lv2-crashing-" + std::to_string(::getpid()))) {
        testkit::installedComponents(); // the shared scan is made before LV2_PATH changes
        // Process ids are reused, so a record left by an earlier run is removed before it could
        // add to this one's count.
        fs::remove(record_);
        // Stays set for the fixture's whole life, not only during the scan, because plug-ins are
        // instantiated later, in make, and child processes inherit it.
        setenv("VELORA_CRASHING_INSTANCES", record_.c_str(), 1);
        const std::string saved = std::getenv("LV2_PATH") ? std::getenv("LV2_PATH") : "";
        setenv("LV2_PATH", (testkit::crashingLV2Directory() + ":" + testkit::debianLV2Directory()).c_str(), 1);
        world = platform::LV2World::scan();
        setenv("LV2_PATH", saved.c_str(), 1);
    }
    ~CrashingPlugins() {
        unsetenv("VELORA_CRASHING_INSTANCES");
        fs::remove(record_);
    }

    std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const char* uri) const {
        const auto* plugin = world->plugin(uri);
        EXPECT_NE(plugin, nullptr) << uri << " (is the fixture bundle in " << testkit::crashingLV2Directory() << "?)";
        if (!plugin) return std::unexpected(Error::withStatus(-1, "not scanned"));
        return platform::LV2AudioUnit::make(AVAudioUnitComponentManager::descriptionForPlugin(*plugin), world, *plugin);
    }

    // The instantiations recorded, as the plug-ins' kinds (0 activation, 1 instantiation, 2 run, 3 steady).
    std::vector<int> instantiations() const {
        std::vector<int> kinds;
        // If nothing was recorded the file does not exist; the first extraction then fails and the
        // result is empty.
        std::ifstream in(record_);
        for (int kind; in >> kind;) kinds.push_back(kind);
        return kinds;
    }

    std::shared_ptr<platform::LV2World> world;

private:
    fs::path record_;
};

TEST(LV2AudioUnit, APluginThatCrashesWhenStartedIsRefusedWithALogLineNamingItAndNeverRunsInTheHost) {
    CrashingPlugins crashing;
    struct Case {
        const char* uri;
        const char* line;
    } cases[] = {
        {testkit::kCrashOnActivationURI, "Cannot host Crash On Activation: it crashed when started (signal 11"},
        {testkit::kCrashOnInstantiationURI, "Cannot host Crash On Instantiation: it crashed when started (signal 6"},
        {testkit::kCrashOnRunURI, "Cannot host Crash On Run: it crashed when started (signal 11"},
    };
    // The second round repeats the same requests against the same scan. They must fail with the
    // same error and log line but without starting the plug-in again.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.uri) + (round ? ", again" : ""));
            // A new capture for each case, so a line logged in the first round cannot satisfy the
            // second.
            platform::CapturedLog log;
            const auto unit = crashing.make(c.uri);
            ASSERT_FALSE(unit.has_value());
            EXPECT_NE(unit.error().description().find("crashed when started"), std::string::npos)
                << unit.error().description();
            EXPECT_TRUE(testkit::waitForLogLine(log, c.line));
        }
    // Each was tried once, in a child (the one crashing in its run makes an instance per
    // channel before it runs): the second round used the verdict.
    auto tried = crashing.instantiations();
    // Sorting makes the comparison independent of the order in which the instances were recorded.
    std::sort(tried.begin(), tried.end());
    // One activation crash, one instantiation crash and two instances for the stereo run crash.
    // Trying again in the second round would have doubled these to eight entries.
    EXPECT_EQ(tried, (std::vector<int>{0, 1, 2, 2}));

    // A plug-in of the same bundle that behaves is hosted and heard.
    const auto steady = crashing.make(testkit::kSteadyURI);
    ASSERT_TRUE(steady.has_value()) << steady.error().description();
    testkit::UnitRenderer renderer(**steady, 2, [](std::uint32_t channel, std::int64_t frame) {
        return (channel == 0 ? 0.25f : -0.5f) * std::sin(0.01f * static_cast<float>(frame));
    });
    EXPECT_EQ(renderer.render(256), noErr);
    // This plug-in passes its input through unchanged, so the samples are compared for exact
    // equality, with a different amplitude per channel to reveal a mix-up.
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::int64_t f = 0; f < 256; ++f)
            ASSERT_EQ(renderer.output(c)[f], (c == 0 ? 0.25f : -0.5f) * std::sin(0.01f * static_cast<float>(f))) << f;
}

} // namespace
