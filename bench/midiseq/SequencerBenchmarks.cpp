// Cost of the sequencer engine's kernel per output sample in 256-frame cycles with 16, 256
// and 4096 looping notes, against a plain loop doing the same window tests; and of parsing
// a track of up to 1 MiB, by the file reader and by the music-sequence loader, against a
// plain loop reading the same bytes. Goals: within 2 times the plain loops; parsing linear
// in size.

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/MIDI/MIDIFile/VLMIDIFile.hpp"
#include "framework/Common/Sequencing/Engine/VLSequencerEngineDSPKernel.hpp"
#include "platform/audiotoolbox/MusicSequence.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The plain loop and the kernel both advance by this many frames per iteration, so their sample
// rates compare directly.
constexpr std::uint32_t kFrames = 256;
// Four beats at 120 beats per minute last 2 seconds, which is 88200 samples at 44100 Hz.
constexpr double kRate = 44100, kTempo = 120, kLength = 4;

// Handing this to DoNotOptimize after the run keeps the sender's work observable.
std::uint64_t gMessages = 0;

// The kernel's sender: it counts and reports success, so no instrument's cost enters the
// measurement.
OSStatus countMessage(MusicDeviceComponent, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
    ++gMessages;
    return 0;
}

ComponentInstanceRecord gTarget(nullptr);

// Spreads the notes evenly over the loop: note 8 of 16 starts at beat 2. With i below count the
// result stays below kLength.
double noteBeat(std::int64_t i, std::int64_t count) { return kLength * static_cast<double>(i) / static_cast<double>(count); }

void BM_EngineKernel(benchmark::State& state) {
    const auto count = state.range(0);
    // Set before the kernel is constructed, so that it is in place for whatever the kernel reads
    // then.
    VLSettings::setSampleRate(kRate);
    auto kernel = std::make_unique<VLSequencerEngineDSPKernel>();
    kernel->setSender(&countMessage);
    kernel->setTarget(&gTarget);
    for (std::int64_t i = 0; i < count; ++i)
        kernel->addMIDINote(static_cast<std::uint8_t>(i % 128), 100, noteBeat(i, count), kLength / 64);
    kernel->start();
    // Opened once the notes are added and the kernel is started, so the setup runs outside the
    // render-thread scope.
    platform::RenderThreadScope scope;
    for (auto _ : state) kernel->process(kFrames, 0);
    // Items are output samples, not notes: the time per item is expected to grow with the number
    // of notes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    benchmark::DoNotOptimize(gMessages);
}
BENCHMARK(BM_EngineKernel)->Arg(16)->Arg(256)->Arg(4096);

// The same window tests as plain loops: each note's start and end in samples against the
// window of the next buffer, wrapping at the loop's end.
void BM_PlainWindowLoop(benchmark::State& state) {
    const auto count = state.range(0);
    std::vector<double> on(static_cast<std::size_t>(count)), off(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        on[static_cast<std::size_t>(i)] = noteBeat(i, count);
        // Each note lasts 4/64 = 0.0625 beat, about 1378 samples.
        off[static_cast<std::size_t>(i)] = noteBeat(i, count) + kLength / 64;
    }
    // The loop length in samples, 88200 for the constants above.
    const auto loop = static_cast<std::int64_t>(kLength / kTempo * 60 * kRate);
    std::int64_t position = 0;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        // The window is the buffer after the current one, half open: position 0 tests samples 256
        // up to but not including 512.
        const std::int64_t start = position + kFrames, end = position + 2 * kFrames;
        for (std::size_t list = 0; list < 2; ++list) {
            const std::vector<double>& beats = list == 0 ? off : on;
            for (double beat : beats) {
                const auto t = static_cast<std::int64_t>(beat / kTempo * 60 * kRate);
                // `start` can lie past the loop's end, so the search begins in the pass that holds
                // it. At position 88000 the window starts at 88256, which is pass 1.
                const std::int64_t pass = start / loop;
                // Stepping by whole loops catches a window that straddles the wrap. With position
                // 87800 the window is 88056 to 88312: a note at t = 100 is first tried at 100,
                // which is too early, then at 88300, which counts.
                for (std::int64_t at = pass * loop + t; at < end; at += loop) hits += at >= start;
            }
        }
        // The loop is not a multiple of 256 frames, so wrapping by remainder shifts the windows
        // from pass to pass.
        position = (position + kFrames) % loop;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_PlainWindowLoop)->Arg(16)->Arg(256)->Arg(4096);

// A format-0 file of one track of about `size` bytes: notes in running status.
std::vector<std::uint8_t> trackFile(std::size_t size) {
    // The only note message with its status byte; the pairs below rely on it staying in force.
    std::vector<std::uint8_t> events{0x00, 0x90, 60, 100};
    // Room is left for the end event. For 65536 the events end up as 65534 bytes, and the file as
    // 65556 with its 22 header bytes.
    while (events.size() + 8 < size) {
        const std::uint8_t key = static_cast<std::uint8_t>(36 + events.size() % 48);
        // A note-on and, 0x60 = 96 ticks later, the same key with velocity 0, which MIDI treats as
        // a note-off.
        events.insert(events.end(), {0x60, key, 100, 0x60, key, 0});
    }
    // The end-of-track meta event, with a delta of 0. It has to be in before the length is taken.
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Header length 6, format 0, one track, and 0x01E0 = 480 ticks per quarter note.
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto length = static_cast<std::uint32_t>(events.size());
    // Chunk lengths are big-endian: 65534 is written as 00 00 FF FE.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

void BM_ParseTrackWithTheFileReader(benchmark::State& state) {
    const auto bytes = trackFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto file = VLMIDIFile::fromBytes("bench", bytes);
        // Asking for the track's event list puts reading the events inside the timing, not just
        // splitting the file into chunks.
        benchmark::DoNotOptimize(file.tracks().front().chunk.chunkEvents().size());
    }
    // Parsing that is linear in size shows as about the same bytes per second for all three sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseTrackWithTheFileReader)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);

void BM_LoadTrackIntoASequence(benchmark::State& state) {
    const auto bytes = trackFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        MusicSequence sequence = nullptr;
        // A fresh sequence per iteration keeps loads from piling up in one; making and disposing
        // of it is part of the measured time.
        NewMusicSequence(&sequence);
        benchmark::DoNotOptimize(MusicSequenceFileLoadData(sequence, bytes, kMusicSequenceFile_MIDIType, 0));
        DisposeMusicSequence(sequence);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadTrackIntoASequence)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);

// Reading the same bytes plainly: delta quantities and three-byte messages into a list.
void BM_PlainTrackRead(benchmark::State& state) {
    const auto bytes = trackFile(static_cast<std::size_t>(state.range(0)));
    struct Event {
        std::uint64_t tick;
        std::uint8_t status, data1, data2;
    };
    for (auto _ : state) {
        // Starts empty every time, so the list's growth is timed too.
        std::vector<Event> events;
        std::uint64_t tick = 0;
        std::uint8_t status = 0;
        // The first event follows 14 bytes of file header and 8 of track tag and length.
        for (std::size_t at = 22; at < bytes.size();) {
            // Delta times carry seven bits per byte, and a set top bit means another follows: 0x81
            // 0x00 gives 128, while this track's 0x60 gives 96 at once.
            std::uint32_t delta = 0;
            while (at < bytes.size() && (bytes[at] & 0x80)) delta = (delta << 7) | (bytes[at++] & 0x7F);
            if (at < bytes.size()) delta = (delta << 7) | bytes[at++];
            tick += delta;
            // A byte without the top bit is already data, so the previous status stays in force
            // and nothing is consumed.
            if (at < bytes.size() && (bytes[at] & 0x80)) status = bytes[at++];
            // In this file 0xFF comes only with the end-of-track event.
            if (status == 0xFF) break;
            if (at + 1 >= bytes.size()) break;
            events.push_back({tick, status, bytes[at], bytes[at + 1]});
            at += 2;
        }
        benchmark::DoNotOptimize(events.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlainTrackRead)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);

} // namespace
