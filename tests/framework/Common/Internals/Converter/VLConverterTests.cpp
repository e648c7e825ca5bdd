/*
 * Runs whole file conversions and inspects the files they produce. Inputs are synthesised in a
 * scratch folder, either through SoundFile or with ffmpeg, then converted and described by
 * ffprobe, so ffmpeg and ffprobe must be installed. A conversion reports through a completion
 * handler, which Outcome collects and waits for, turning the result into a message that the tests
 * compare. The tests cover refused requests, PCM to PCM, compressed input, AAC output, and what
 * happens to an output file that already exists.
 */
#include "framework/Common/Internals/VLConverter.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/SoundFile.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/avfaudio/ScratchFolder.hpp"
#include "support/CommandOutput.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SoundFile;

using avfaudiotest::ScratchFolder;


// Records every handler call of one conversion.
struct Outcome {
    // Guards calls and error, since the handler may run on another thread while the test polls the
    // count.
    std::mutex mutex;
    int calls = 0;
    std::optional<Error> error;

    // The closure holds a plain pointer to this Outcome, so the object must stay alive until the
    // conversion has made its last call.
    VLConverter::CompletionHandler handler() {
        return [this](std::optional<Error> e) {
            std::lock_guard lock(mutex);
            ++calls;
            error = std::move(e);
        };
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Waits for the first call; the message of its error, "" on success.
    std::string wait() {
        // A timeout is recorded as a failure but does not stop the function, which then returns
        // the same empty text as a success. The failed expectation is what tells the two apart.
        EXPECT_TRUE(testkit::waitUntil([this] { return callCount() > 0; }));
        std::lock_guard lock(mutex);
        return error ? error->localizedDescription() : std::string();
    }
};

// Writes a sine tone and returns its path, so that a call can initialise a path directly. The
// expectations mark the test as failed but do not end it.
fs::path writeTone(const fs::path& path, SoundFile::Container container, SoundFile::Encoding encoding, double rate,
                   std::uint32_t channels, double seconds = 0.5) {
    SoundFile::Description d;
    d.container = container;
    d.encoding = encoding;
    d.sampleRate = rate;
    d.channelCount = channels;
    auto file = SoundFile::create(path, d);
    EXPECT_TRUE(file.has_value());
    // Frames count per channel: 44100 Hz for 0.5 s gives 22050 frames, and a stereo buffer then
    // holds 44100 samples.
    const auto frames = static_cast<std::int64_t>(rate * seconds);
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    // Samples are interleaved, so frame f of channel c sits at f * channels + c. Each channel has
    // its own pitch, 440 Hz for the first and 880 Hz for the second, at an amplitude of 0.4 that
    // stays clear of clipping.
    for (std::int64_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f) * channels + c] =
                static_cast<float>(0.4 * std::sin(2 * M_PI * 440 * (1 + c) * static_cast<double>(f) / rate));
    EXPECT_TRUE((*file)->writeInterleaved(samples.data(), frames));
    // The file is closed before its path is handed on, so a converter opening it finds it
    // complete.
    EXPECT_TRUE((*file)->close());
    return path;
}

fs::path ffmpegTone(const fs::path& path, const std::string& codec, int rate = 44100) {
    // The sine source is mono, and "-ac 2" spreads it to two channels. The path is put in single
    // quotes for the shell, so it must not contain one itself.
    testkit::commandOutput("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:sample_rate=" + std::to_string(rate) +
                           ":duration=0.5' -ac 2 -c:a " + codec + " '" + path.string() + "' 2>&1");
    // The command's output is not examined, so the file's existence is the only sign here that the
    // encoder worked.
    EXPECT_TRUE(fs::exists(path)) << path;
    return path;
}

// ffprobe's description of the first audio stream ("key=value" lines).
std::string probe(const fs::path& file) {
    // Error output is merged into the result, so a file ffprobe can't read shows its reason in the
    // messages of failing tests.
    return testkit::commandOutput("ffprobe -v error -select_streams a:0 -of default=nw=1 -show_entries "
                                  "stream=codec_name,sample_rate,channels,bits_per_sample:format=format_name '" +
                                  file.string() + "' 2>&1");
}

std::string convert(const fs::path& in, const fs::path& out, std::optional<VLConverter::Options> options = {},
                    int* calls = nullptr) {
    Outcome outcome;
    auto converter = VLConverter::create(in, out, options);
    // Both converter and outcome are locals that live until wait returns, so the handler's first
    // call finds them intact.
    converter->start(outcome.handler());
    const std::string message = outcome.wait();
    if (calls) *calls = outcome.callCount();
    return message;
}

TEST(VLConverterOptions, startWithTheInputsPropertiesAndKeepTheBitRateAtLeast64000) {
    VLConverter::Options o;
    // An unset field stands for "take it from the input", so a fresh record must leave all five
    // unset.
    EXPECT_FALSE(o.format || o.sampleRate || o.bitDepth || o.channels || o.isInterleaved);
    EXPECT_EQ(o.bitRate(), 128000u);
    EXPECT_TRUE(o.eraseFile);
    // A rate below the floor is raised to 64000 instead of being refused, and 64001 shows that
    // values just above it pass unchanged.
    o.setBitRate(32000);
    EXPECT_EQ(o.bitRate(), 64000u);
    o.setBitRate(64001);
    EXPECT_EQ(o.bitRate(), 64001u);
    EXPECT_EQ(VLConverter::outputFormats(), (std::vector<std::string>{"wav", "aif", "caf", "m4a"}));
    EXPECT_EQ(VLConverter::inputFormats().size(), 15u);
    EXPECT_EQ(VLConverter::inputFormats().back(), "");
    // The upper-case extension shows that letter case is ignored.
    EXPECT_TRUE(VLConverter::isCompressed("a/b.MP3"));
    EXPECT_FALSE(VLConverter::isCompressed("a/b.wav"));
}

TEST(VLConverter, refusesBadRequestsWithItsOwnErrorsAndCallsTheHandlerOnce) {
    ScratchFolder s("vlconverter");
    const fs::path wav = writeTone(s.path / "in.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 2);
    struct Case {
        const char* name;
        std::optional<fs::path> in;
        std::optional<fs::path> out;
        std::optional<std::string> format;
        const char* message;
    };
    // The "same file" path has an extra "." step, so comparing the raw strings would miss the
    // match. The "same format" case passes no options. With a bit depth set, wav to wav is a real
    // conversion, as the PCM test below shows. The flac case is refused because of the requested
    // format although the file name ends in wav.
    const Case cases[] = {
        {"no input", std::nullopt, s.path / "o.wav", {}, "Input file can't be nil."},
        {"no output", wav, std::nullopt, {}, "Output file can't be nil."},
        {"same file", wav, s.path / "." / "in.wav", {}, "The input and output files can't be the same file."},
        {"unknown input", s.path / "in.ogg", s.path / "o.wav", {}, "The input file format isn't able to be processed."},
        {"same format", wav, s.path / "o.wav", {}, "No conversion is needed, formats are the same."},
        {"pcm other format", wav, s.path / "o.wav", std::string("flac"), "Output file must be caf, wav or aif."},
        {"wav to mp3", wav, s.path / "o.mp3", {}, "The output file format isn't able to be produced by this class."},
        {"missing input", s.path / "none.wav", s.path / "o.aif", {}, "Unable to open the input file."},
        {"sd2 input", s.path / "old.sd2", s.path / "o.aif", {}, "Unable to open the input file."},
    };
    // The file has to exist with some content, otherwise this case would only repeat the missing
    // input one.
    std::ofstream(s.path / "old.sd2") << std::string(1000, '\2');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        std::optional<VLConverter::Options> options;
        // Options stay absent unless a case names a format, because an absent record and a default
        // one are different inputs to create.
        if (c.format) {
            options.emplace();
            options->format = c.format;
        }
        // The returned pointer is dropped at the end of this statement, before the wait. The
        // handler must therefore have run already or not depend on the caller keeping the
        // converter.
        VLConverter::create(c.in, c.out, options)->start(outcome.handler());
        EXPECT_EQ(outcome.wait(), c.message);
        EXPECT_EQ(outcome.callCount(), 1);
        EXPECT_EQ(outcome.error->domain, VLConverter::kErrorDomain);
        EXPECT_EQ(outcome.error->code, 1);
        // Checked after each case, since a refusal must not leave even an empty output behind.
        EXPECT_FALSE(fs::exists(s.path / "o.wav"));
    }
    EXPECT_TRUE(fs::exists(wav));
}

TEST(VLConverter, convertsBetweenPcmFormatsWithTheFlagsOfEachType) {
    ScratchFolder s("vlconverter");
    const fs::path wav = writeTone(s.path / "in.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 2);
    // A mono float file at 48000 Hz differs from the other input in encoding, rate and channel
    // count, so copied properties can't be mistaken for fixed defaults.
    const fs::path floats =
        writeTone(s.path / "float.wav", SoundFile::Container::wav, SoundFile::Encoding::float32, 48000, 1);
    struct Case {
        const char* name;
        fs::path in;
        const char* out;
        std::optional<std::uint32_t> bits;
        std::optional<double> rate;
        std::optional<std::uint32_t> channels;
        std::optional<std::string> format;
        const char* expected;  // ffprobe lines that must appear
    };
    // Empty fields keep the input's property. The byte order and the sign of 8-bit samples follow
    // the container: aiff is big-endian, 8-bit wav is unsigned and 8-bit caf is signed. In the
    // last case the format option outranks the wav extension of the output name.
    const Case cases[] = {
        {"to aiff", wav, "a.aif", {}, {}, {}, {}, "codec_name=pcm_s16be\nsample_rate=44100\nchannels=2"},
        {"8-bit wav is unsigned", wav, "b.wav", 8, {}, {}, {}, "codec_name=pcm_u8"},
        {"8-bit caf is signed", wav, "c.caf", 8, {}, {}, {}, "codec_name=pcm_s8"},
        {"float keeps 32 bits as integers", floats, "d.caf", {}, {}, {}, {}, "codec_name=pcm_s32le\nsample_rate=48000"},
        {"rate and channels", wav, "e.wav", 24, 22050.0, 1u, {}, "codec_name=pcm_s24le\nsample_rate=22050\nchannels=1"},
        {"caf under a wav name", wav, "f.wav", {}, {}, {}, std::string("caf"), "format_name=caf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VLConverter::Options o;
        o.bitDepth = c.bits;
        o.sampleRate = c.rate;
        o.channels = c.channels;
        o.format = c.format;
        const fs::path out = s.path / c.out;
        ASSERT_EQ(convert(c.in, out, o), "");
        const std::string described = probe(out);
        std::string expected = c.expected, line;
        // Splits the expected text at line breaks and looks for each piece separately, so
        // ffprobe's line order doesn't matter. For the first case the pieces start at 0, 21 and
        // 39. The last has no line break, so min replaces npos with the length 49, and start
        // becomes 50 and ends the loop.
        for (std::size_t start = 0; start < expected.size();) {
            const std::size_t end = std::min(expected.find('\n', start), expected.size());
            EXPECT_NE(described.find(expected.substr(start, end - start)), std::string::npos) << described;
            start = end + 1;
        }
        // The folder holds the two inputs plus one output per case so far. The first case has
        // index 0 and expects 3 files, the third expects 5. This works because c refers to an
        // element of the array itself.
        EXPECT_EQ(std::distance(fs::directory_iterator(s.path), fs::directory_iterator()),
                  2 + (&c - cases) + 1) << "no temporary file is left behind";
    }
    // The rate conversion keeps the duration.
    auto e = SoundFile::openForReading(s.path / "e.wav");
    ASSERT_TRUE(e);
    // Half a second at 22050 Hz is 11025 frames, and the margin of 16 allows for a resampler that
    // gains or loses a few frames at the ends.
    EXPECT_NEAR(static_cast<double>((*e)->length()), 22050 * 0.5, 16);
}

TEST(VLConverter, decodesMp3AndAuInputsToSixteenBitPcm) {
    ScratchFolder s("vlconverter");
    const fs::path mp3 = ffmpegTone(s.path / "in.mp3", "libmp3lame");
    const fs::path au = ffmpegTone(s.path / "in.au", "pcm_s16be", 22050);
    // No options are given, and a compressed input has no bit depth of its own to keep, so 16 bits
    // is the converter's choice.
    ASSERT_EQ(convert(mp3, s.path / "mp3.wav"), "");
    const std::string mp3Out = probe(s.path / "mp3.wav");
    EXPECT_NE(mp3Out.find("codec_name=pcm_s16le"), std::string::npos) << mp3Out;
    EXPECT_NE(mp3Out.find("sample_rate=44100"), std::string::npos);
    EXPECT_NE(mp3Out.find("channels=2"), std::string::npos);
    ASSERT_EQ(convert(au, s.path / "au.aif"), "");
    const std::string auOut = probe(s.path / "au.aif");
    EXPECT_NE(auOut.find("codec_name=pcm_s16be"), std::string::npos) << auOut;
    EXPECT_NE(auOut.find("sample_rate=22050"), std::string::npos);
}

TEST(VLConverter, aFailedPcmConversionLeavesAnExistingOutputAsItWas) {
    ScratchFolder s("vlconverter");
    const fs::path junk = s.path / "junk.wav";
    // The extension and the leading markers look like a wav file, so the request passes the format
    // checks and fails only when the file is opened.
    std::ofstream(junk) << "RIFF....WAVEbroken";
    const fs::path out = s.path / "keep.aif";
    std::ofstream(out) << "the old take";
    EXPECT_EQ(convert(junk, out), "Unable to open the input file.");
    std::ifstream kept(out);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    // The old content must survive byte for byte, which means the output may not be emptied or
    // replaced before the input has proved readable.
    EXPECT_EQ(text, "the old take");
    // A successful conversion replaces it.
    const fs::path wav = writeTone(s.path / "in.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 1);
    EXPECT_EQ(convert(wav, out), "");
    EXPECT_NE(probe(out).find("pcm_s16be"), std::string::npos);
}

TEST(VLConverter, writesAacFromPcmThroughTheAssetPathAtMostAt48kHz) {
    ScratchFolder s("vlconverter");
    const fs::path hi = writeTone(s.path / "hi.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 96000, 2);
    const fs::path cd = writeTone(s.path / "cd.aif", SoundFile::Container::aiff, SoundFile::Encoding::int16, 44100, 1);
    struct Case {
        fs::path in;
        const char* out;
        const char* rate;
        const char* channels;
    };
    // 96000 Hz is brought down to 48000, while 44100 is below the limit and stays. The second
    // output name also shows that an upper-case extension is accepted.
    const Case cases[] = {{hi, "hi.m4a", "sample_rate=48000", "channels=2"},
                          {cd, "cd.M4A", "sample_rate=44100", "channels=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        // The converter is kept in a variable here, not made through convert, because its options
        // are read after the run.
        auto converter = VLConverter::create(c.in, s.path / c.out);
        Outcome outcome;
        converter->start(outcome.handler());
        ASSERT_EQ(outcome.wait(), "");
        EXPECT_TRUE(converter->options.has_value()) << "an absent options record is left as Options()";
        const std::string described = probe(s.path / c.out);
        EXPECT_NE(described.find("codec_name=aac"), std::string::npos) << described;
        EXPECT_NE(described.find(c.rate), std::string::npos) << described;
        EXPECT_NE(described.find(c.channels), std::string::npos) << described;
        EXPECT_EQ(outcome.callCount(), 1);
    }
}

TEST(VLConverter, theAssetPathKeepsAnExistingOutputWhenTheEraseFlagIsOff) {
    ScratchFolder s("vlconverter");
    const fs::path wav = writeTone(s.path / "in.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 1);
    const fs::path out = s.path / "taken.m4a";
    std::ofstream(out) << "taken";
    VLConverter::Options keep;
    keep.eraseFile = false;
    EXPECT_EQ(convert(wav, out, keep),
              "The output file exists already. You need to choose a unique URL or delete the file.");
    // Five bytes is the length of "taken", so the refused conversion neither emptied nor rewrote
    // the file.
    EXPECT_EQ(fs::file_size(out), 5u);
    // Without an options record the default applies, where eraseFile is true, so the same output
    // path is now overwritten.
    EXPECT_EQ(convert(wav, out), "");
    EXPECT_NE(probe(out).find("codec_name=aac"), std::string::npos);
}

TEST(VLConverter, convertsCompressedInputsToM4aAndRefusesOtherCompressedOutputs) {
    ScratchFolder s("vlconverter");
    const fs::path mp3 = ffmpegTone(s.path / "in.mp3", "libmp3lame");
    const fs::path m4a = ffmpegTone(s.path / "in.m4a", "aac");
    EXPECT_EQ(convert(mp3, s.path / "out.m4a"), "");
    const std::string described = probe(s.path / "out.m4a");
    EXPECT_NE(described.find("codec_name=aac"), std::string::npos) << described;
    EXPECT_EQ(convert(m4a, s.path / "out.mp3"), "The output file format isn't able to be produced by this class.");
    EXPECT_FALSE(fs::exists(s.path / "out.mp3"));
    // An mp4 name is accepted for a compressed input, although outputFormats does not list it.
    EXPECT_EQ(convert(m4a, s.path / "copy.mp4"), "");
    EXPECT_NE(probe(s.path / "copy.mp4").find("codec_name=aac"), std::string::npos);
}

TEST(VLConverter, logsThePathItTakes) {
    ScratchFolder s("vlconverter");
    const bool logging = VLSettings::enableLogging();
    VLSettings::setEnableLogging(true);
    platform::CapturedLog log;
    const fs::path wav = writeTone(s.path / "in.wav", SoundFile::Container::wav, SoundFile::Encoding::int16, 44100, 1);
    EXPECT_EQ(convert(wav, s.path / "o.caf"), "");
    EXPECT_EQ(convert(wav, s.path / "o.m4a"), "");
    // The lines are waited for instead of read once, so the test does not depend on their being in
    // the log the moment the handler has run.
    EXPECT_TRUE(testkit::waitForLogLine(log, "convertToPCM() to " + (s.path / "o.caf").string()));
    EXPECT_TRUE(testkit::waitForLogLine(log, "Converting Asset to m4a"));
    VLSettings::setEnableLogging(logging);
}

}  // namespace
