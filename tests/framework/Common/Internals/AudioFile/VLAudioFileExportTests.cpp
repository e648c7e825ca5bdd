/*
 * Runs real exports through exportAsynchronously and checks the results with ffprobe, by reading
 * the samples back and by searching the log. An accepted export finishes on another thread, so the
 * tests hand in callbacks from a Callbacks collector and block in waitFor until enough outcomes
 * have arrived; exportAndWait wraps these steps for a single export. A refused request calls back
 * before the call returns, so those tests count calls with plain local variables. Outputs go to
 * the temporary folder, where a later export may replace an earlier one of the same name within a
 * test.
 */
#include "AudioFileFixtures.hpp"
#include "support/CommandOutput.hpp"
#include "support/Waiting.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using fixtures::AudioFileTest;
using Base = VLAudioFile::BaseDirectory;
using Format = VLAudioFile::ExportFormat;
namespace fs = std::filesystem;

// What one completion delivered and the thread it ran on. A default-made Outcome has neither file
// nor error; exportAndWait returns that when no callback came, so the caller's check on the file
// fails.
struct Outcome {
    std::shared_ptr<VLAudioFile> file;
    std::optional<Error> error;
    std::thread::id thread;
};

// Collects export callbacks and waits for them.
struct Callbacks {
    // Guards outcomes, which the export's thread appends to while the test thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Outcome>> outcomes;

    // The returned function keeps a plain pointer to this collector, so the collector has to
    // outlive the exports it is given to. The notification is sent with the lock held, so a waiter
    // cannot leave waitFor and destroy the condition variable before notify_all is done.
    VLAudioFile::Completion callback(std::string name) {
        return [this, name](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
            std::lock_guard lock(mutex);
            outcomes.push_back({name, {std::move(file), std::move(error), std::this_thread::get_id()}});
            changed.notify_all();
        };
    }
    // The count is tested under the lock before any sleeping, so callbacks that arrived earlier
    // are not missed. Returns false after 30 seconds, which turns a lost callback into a test
    // failure instead of a hang.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return outcomes.size() >= count; });
    }
};

// One export, waited for.
Outcome exportAndWait(VLAudioFile& source, const std::string& name, Base base, Format format, std::int64_t from = 0,
                      std::int64_t to = 0) {
    Callbacks calls;
    // With from and to both 0 the whole source is exported. The name is used twice, as the output
    // name and as the label of the outcome.
    source.exportAsynchronously(name, base, format, from, to, calls.callback(name));
    EXPECT_TRUE(calls.waitFor(1));
    // A wait that timed out does not stop the function, so a late callback could still be
    // appending while the list is read here.
    std::lock_guard lock(calls.mutex);
    EXPECT_EQ(calls.outcomes.size(), 1u);
    return calls.outcomes.empty() ? Outcome{} : calls.outcomes[0].second;
}

// Returns ffprobe's answer as key=value lines without section headers, so a caller can search for
// text such as "codec_name=aac". Error output is merged in and therefore shows up in the failure
// message. The path stands in single quotes and must not contain one itself.
std::string probe(const fs::path& file) {
    const std::string command =
        "ffprobe -v error -of default=nw=1 -show_entries "
        "format=format_name:format_tags=major_brand:stream=codec_name,sample_rate,channels '" + file.string() + "' 2>&1";
    return testkit::commandOutput(command);
}

using VLAudioFileExportTest = AudioFileTest;

TEST_F(VLAudioFileExportTest, exportsEveryContainerThatFFmpegReadsBack) {
    const double rate = VLSettings::audioFormat().sampleRate();
    const auto tone = fixtures::sine(44100, 440, rate, 0.5f);
    auto caf = fixtures::cafFile(tone, "Take");
    // An integer source shows that the export keeps the sample format: its CAF copy must be 16-bit
    // too. The ramp's second channel climbs to 1000 * 0.001 * 2 = 2.0, beyond full scale, but the
    // test compares the export with this file as read back, not with the ramp.
    auto wav = fixtures::fileAt(fixtures::temp() / "int.wav", fixtures::ramp(1000, 2), rate, 16, false);
    struct Case {
        std::shared_ptr<VLAudioFile> source;
        std::string name;
        Format format;
        std::string output;
        // Pieces of text that must occur in the ffprobe output. They are matched as substrings, so
        // "codec_name=pcm_f32" accepts either byte order.
        std::vector<std::string> probed;
        bool lossless;
    };
    const Case cases[] = {
        {caf, "Take_1.wav", Format::wav, "Take_1.wav", {"format_name=wav", "codec_name=pcm_f32le", "channels=2"}, true},
        {caf, "copy", Format::caf, "copy.caf", {"format_name=caf", "codec_name=pcm_f32"}, true},
        {caf, "copy", Format::aif, "copy.aif", {"format_name=aiff", "channels=2"}, true},
        {wav, "int", Format::caf, "int.caf", {"format_name=caf", "codec_name=pcm_s16"}, true},
        {caf, "song", Format::m4a, "song.m4a", {"codec_name=aac", "major_brand=M4A", "sample_rate=44100", "channels=2"}, false},
        {caf, "song", Format::mp4, "song.mp4", {"codec_name=aac", "major_brand=M4A", "channels=2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Outcome out = exportAndWait(*c.source, c.name, Base::temp, c.format);
        ASSERT_TRUE(out.file) << (out.error ? out.error->description() : "");
        EXPECT_FALSE(out.error);
        EXPECT_FALSE(out.file->isOpenForWriting());
        EXPECT_EQ(out.file->url(), fixtures::temp() / c.output);
        const std::string info = probe(out.file->url());
        for (const auto& expected : c.probed) EXPECT_NE(info.find(expected), std::string::npos) << info;
        // Holds for the AAC outputs as well, so the encoder's delay and padding must not show up
        // as extra frames.
        EXPECT_EQ(out.file->samplesCount(), c.source->samplesCount());
        if (c.lossless) {
            EXPECT_EQ(*out.file->floatChannelData(), *c.source->floatChannelData());
        } else {
            // AAC at 128 kbit/s keeps a steady tone at least 24 dB above its coding noise.
            const auto& decoded = *out.file->floatChannelData();
            // Compares sample by sample, so a shift in time would count as noise as well. The
            // first 2048 and the last 4096 frames are left out because a lossy codec is least
            // accurate where the signal starts and stops; of 44100 frames, 2048 to 40003 are used.
            double signal = 0, noise = 0;
            for (std::size_t i = 2048; i + 4096 < tone[0].size(); ++i) {
                signal += tone[0][i] * tone[0][i];
                noise += (tone[0][i] - decoded[0][i]) * (tone[0][i] - decoded[0][i]);
            }
            // 24 dB means that the tone carries about 251 times the energy of the difference.
            EXPECT_GT(10 * std::log10(signal / noise), 24.0);
        }
    }
    // An M4A source goes on to MP4 by copying its packets.
    auto m4a = VLAudioFile::forReading(fixtures::temp() / "song.m4a");
    ASSERT_TRUE(m4a);
    Outcome copied = exportAndWait(**m4a, "again", Base::temp, Format::mp4);
    ASSERT_TRUE(copied.file);
    EXPECT_NE(probe(copied.file->url()).find("codec_name=aac"), std::string::npos);
    EXPECT_EQ(copied.file->samplesCount(), (*m4a)->samplesCount());
}

TEST_F(VLAudioFileExportTest, theOutputNameGainsTheFormatUnlessItEndsWithIt) {
    auto source = fixtures::cafFile(fixtures::ramp(100), "src");
    // The ending is compared with case and without the dot: "take.WAV" does not end with "wav" and
    // gains a second extension, while "takewav" does and stays without one. The second case writes
    // to the same take.wav as the first and replaces it.
    const std::pair<const char*, const char*> cases[] = {
        {"take", "take.wav"}, {"take.wav", "take.wav"}, {"take.WAV", "take.WAV.wav"}, {"takewav", "takewav"}};
    for (auto [name, expected] : cases) {
        Outcome out = exportAndWait(*source, name, Base::temp, Format::wav);
        ASSERT_TRUE(out.file) << name;
        EXPECT_EQ(out.file->fileNamePlusExtension(), expected);
    }
}

TEST_F(VLAudioFileExportTest, theFrameRangeIsCutFromTheSource) {
    auto source = fixtures::cafFile(fixtures::ramp(1000, 2), "thousand");
    const auto& all = *source->floatChannelData();
    struct Case {
        std::int64_t from, to, first, end;
    };
    // The start is included and the end is not, so 100 to 300 gives 200 frames, 100 to 299. An end
    // past the file is cut back to its length: 500 to 5000 gives the 500 frames from 500 to 999.
    for (const Case c : {Case{0, 0, 0, 1000}, Case{500, 5000, 500, 1000}, Case{100, 300, 100, 300}}) {
        Outcome out = exportAndWait(*source, "range", Base::temp, Format::caf, c.from, c.to);
        ASSERT_TRUE(out.file) << c.from;
        const auto& part = *out.file->floatChannelData();
        // The second channel holds twice the values of the first, so an export that mixed up the
        // channels would fail here.
        EXPECT_EQ(part[1], std::vector<float>(all[1].begin() + c.first, all[1].begin() + c.end)) << c.from;
    }
}

TEST_F(VLAudioFileExportTest, refusedRequestsCallBackOnceAtOnceWithTheAudioFileError) {
    auto caf = fixtures::cafFile(fixtures::ramp(1000), "src");
    // One channel with no frames, so that the whole file is itself an empty range.
    auto empty = fixtures::cafFile({{}}, "empty");
    auto aiff = fixtures::fileAt(fixtures::temp() / "x.aiff", fixtures::ramp(10), 44100, 16, false);
    auto m4aSource = exportAndWait(*caf, "x.M4A", Base::temp, Format::m4a);  // x.M4A.m4a
    // Gives the compressed source an upper-case extension. It must still be recognised as M4A, and
    // the log message must quote the extension as it is spelt.
    fs::rename(m4aSource.file->url(), fixtures::temp() / "x.M4A");
    auto upper = VLAudioFile::forReading(fixtures::temp() / "x.M4A").value();
    struct Case {
        const char* what;
        std::shared_ptr<VLAudioFile> source;
        std::string name;
        Base base;
        Format format;
        std::int64_t from, to;
        const char* message;
    };
    // Five of the range cases share one message. A start of 1000 is not below the end of a
    // 1000-frame file, an end of -5 is not above a start of 0, and an empty file leaves 0 to 0. A
    // negative start is refused too, although -100 lies below the end.
    const Case cases[] = {
        {"aiff source", aiff, "out", Base::temp, Format::wav, 0, 0, "ERROR: VLAudioFile \".aiff\" is not supported for export."},
        {"m4a to wav", upper, "out", Base::temp, Format::wav, 0, 0, "ERROR VLAudioFile: cannot export from .M4A to .wav"},
        {"end of the file", caf, "out", Base::temp, Format::wav, 1000, 0, "ERROR VLAudioFile export: In time must be less than Out time"},
        {"negative end", caf, "out", Base::temp, Format::wav, 0, -5, "ERROR VLAudioFile export: In time must be less than Out time"},
        {"negative start", caf, "out", Base::temp, Format::wav, -100, 0, "ERROR VLAudioFile export: In time must be less than Out time"},
        {"empty file", empty, "out", Base::temp, Format::wav, 0, 0, "ERROR VLAudioFile export: In time must be less than Out time"},
        {"resources", caf, "out", Base::resources, Format::wav, 0, 0, "ERROR export: cannot create a file in applications resources"},
        {"a name with a folder", caf, "../out", Base::temp, Format::wav, 0, 0, "ERROR export: invalid file name"},
    };
    for (const Case& c : cases) {
        // Each case must find its own message, not one left by an earlier case with the same text.
        log.clear();
        int calls = 0;
        std::optional<Error> error;
        // The callback may capture locals by reference because it runs before this call returns.
        c.source->exportAsynchronously(c.name, c.base, c.format, c.from, c.to,
                                       [&](std::shared_ptr<VLAudioFile> file, std::optional<Error> e) {
                                           ++calls;
                                           EXPECT_FALSE(file);
                                           error = e;
                                       });
        EXPECT_EQ(calls, 1) << c.what;  // before the call returned
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, "NSURLErrorDomain") << c.what;
        // Every refusal here gives the same domain and code, so only the log tells the reasons
        // apart.
        EXPECT_EQ(error->code, -3000) << c.what;
        EXPECT_TRUE(logged(c.message)) << c.what;
    }
    EXPECT_TRUE(caf->currentExportSession());  // the refused resources request left its session
    // The temporary path ends with a separator, so the first parent_path() only drops that and the
    // second goes up one folder, to where "../out" would have led.
    EXPECT_FALSE(fs::exists(fixtures::temp().parent_path().parent_path() / "out.wav"));
}

TEST_F(VLAudioFileExportTest, anExistingOutputIsReplacedOnlyBySuccessAndTheSourceIsNeverOverwritten) {
    auto source = fixtures::cafFile(fixtures::ramp(100), "take");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the export starts. It is not audio, so the 100 frames found later can come only from
    // the export.
    std::ofstream(fixtures::temp() / "old.wav") << "previous take";
    Outcome out = exportAndWait(*source, "old", Base::temp, Format::wav);
    ASSERT_TRUE(out.file);
    EXPECT_EQ(out.file->samplesCount(), 100);
    EXPECT_TRUE(logged("Export: Output file already exists"));

    // Exporting onto the source itself (custom: the source's folder, same name) is refused.
    int calls = 0;
    // The name gains ".caf" and so becomes take.caf, the path of the source.
    source->exportAsynchronously("take", Base::custom, Format::caf, 0, 0,
                                 [&](std::shared_ptr<VLAudioFile> file, std::optional<Error> error) {
                                     ++calls;
                                     EXPECT_FALSE(file);
                                     EXPECT_TRUE(error);
                                 });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fixtures::samplesOf(source->url()), *source->floatChannelData());
    // Custom places the output next to the source.
    Outcome beside = exportAndWait(*source, "beside", Base::custom, Format::wav);
    ASSERT_TRUE(beside.file);
    EXPECT_EQ(beside.file->url().parent_path(), source->url().parent_path());
}

TEST_F(VLAudioFileExportTest, exportsRunOneAtATimeInRequestOrderAndACancelledOneStillReportsAnError) {
    // Two seconds of sound give the first export enough work to be still running when the next two
    // requests arrive; the test relies on both being queued.
    auto source = fixtures::cafFile(fixtures::sine(44100 * 2, 440, 44100, 0.5f), "long");
    Callbacks calls;
    source->exportAsynchronously("first", Base::temp, Format::m4a, 0, 0, calls.callback("first"));
    // Each request replaces the source's current session, so the session is fetched right after
    // its own request.
    auto firstSession = source->currentExportSession();
    source->exportAsynchronously("second", Base::temp, Format::wav, 0, 0, calls.callback("second"));
    auto secondSession = source->currentExportSession();
    // Cancelled while it waits behind the first export. It keeps its place in the queue and
    // reports its error there, between the first and the third.
    secondSession->cancelExport();
    source->exportAsynchronously("third", Base::temp, Format::caf, 0, 0, calls.callback("third"));
    ASSERT_TRUE(calls.waitFor(3));
    ASSERT_NE(firstSession, secondSession);

    std::vector<std::string> order;
    for (const auto& [name, outcome] : calls.outcomes) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(calls.outcomes[0].second.file);
    EXPECT_FALSE(calls.outcomes[1].second.file);
    EXPECT_TRUE(calls.outcomes[1].second.error);
    EXPECT_FALSE(fs::exists(fixtures::temp() / "second.wav"));
    EXPECT_TRUE(calls.outcomes[2].second.file);
    // Completions of exports that were accepted do not run on the thread that asked for them.
    EXPECT_NE(calls.outcomes[0].second.thread, std::this_thread::get_id());

    // Session numbers count for the whole process, so they are read from the two queued lines.
    const std::string queuing = "ExportFactory: Queuing session #";
    // stoll stops at the first character that is not a digit, so text after the number does no
    // harm.
    std::vector<long long> queued;
    for (const auto& m : log.messages())
        if (const auto at = m.find(queuing); at != std::string::npos)
            queued.push_back(std::stoll(m.substr(at + queuing.size())));
    ASSERT_EQ(queued.size(), 2u);
    // The first export starts at once and logs no queuing line, so its number is taken as one
    // below the first queued one. If the queued numbers are 8 and 9, the first is 7 and the third
    // is 7 + 2 = 9.
    const long long first = queued[0] - 1;
    EXPECT_EQ(queued[1], first + 2);
    EXPECT_TRUE(logged("ExportFactory: exporting session #" + std::to_string(first)));
    EXPECT_TRUE(logged("ExportFactory: is busy"));
    // The last completion's messages follow its callback on the export's thread.
    EXPECT_TRUE(testkit::waitForLogLine(log, "ExportFactory: All exports have been completed"));
    EXPECT_TRUE(logged("ExportFactory: session #" + std::to_string(first + 2) + " Completed"));
}

TEST_F(VLAudioFileExportTest, aFailedExportLeavesTheExistingOutputAndTheQueueGoesOn) {
    // Ten seconds of sound keep this export busy until the next one's source has been removed.
    auto busy = fixtures::cafFile(fixtures::sine(44100 * 10, 440, 44100, 0.5f), "busy");
    auto doomed = fixtures::cafFile(fixtures::ramp(100), "doomed");
    auto after = fixtures::cafFile(fixtures::ramp(100), "after");
    std::ofstream(fixtures::temp() / "keep.wav") << "previous take";
    Callbacks calls;
    busy->exportAsynchronously("busy", Base::temp, Format::m4a, 0, 0, calls.callback("busy"));
    // Accepted because its source still exists at this point; the failure has to come when its
    // turn arrives. The object stays open after the removal, so the export depends on the path and
    // not on the open file.
    doomed->exportAsynchronously("keep", Base::temp, Format::wav, 0, 0, calls.callback("doomed"));
    // The waiting export's source disappears before its turn comes.
    fs::remove(doomed->url());
    after->exportAsynchronously("after", Base::temp, Format::wav, 0, 0, calls.callback("after"));
    ASSERT_TRUE(calls.waitFor(3));
    EXPECT_TRUE(calls.outcomes[0].second.file);
    EXPECT_FALSE(calls.outcomes[1].second.file);
    ASSERT_TRUE(calls.outcomes[1].second.error);
    EXPECT_TRUE(calls.outcomes[2].second.file);
    // The old text must survive, which shows that a failing export does not touch an existing
    // output.
    std::ifstream kept(fixtures::temp() / "keep.wav");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "previous take");
    // No file with ".part-" in its name may remain, whether its export failed or succeeded.
    for (const auto& entry : fs::directory_iterator(fixtures::temp()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

}  // namespace
