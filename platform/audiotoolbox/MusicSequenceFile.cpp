/*
 * Converts between the bytes of a Standard MIDI File and a music sequence held in memory. Loading
 * checks the header, walks the chunks and turns each track chunk into events timed in beats; only
 * when the whole file has been read is the sequence locked and filled, so a refused file leaves it
 * as it was. Tempo and time-signature events from every track go to the shared tempo track, the
 * rest to new tracks appended after those already there. Saving runs the other way under the same
 * lock: events become timed messages, are sorted by tick and are written with delta times, tempo
 * track first.
 */
#include "platform/audiotoolbox/MusicSequence.hpp"

#include "platform/audiotoolbox/MusicSequenceStore.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 64 MiB, or 67,108,864 bytes. It is tested on the file's size before reading and again on the
// bytes themselves.
constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;

// Lays the payload out as the writer and the listing read it: type at byte 0, the length in host
// byte order at byte 4, data after the header. The zero fill leaves the bytes between them
// defined.
MusicSequenceEvent metaEvent(MusicTimeStamp time, std::uint8_t type, const std::uint8_t* data, std::uint32_t length) {
    MusicSequenceEvent event{time, kMusicEventType_Meta, Bytes(kMIDIMetaEventHeaderSize + length, 0)};
    event.payload[0] = type;
    std::memcpy(event.payload.data() + 4, &length, sizeof length);
    if (length > 0) std::memcpy(event.payload.data() + kMIDIMetaEventHeaderSize, data, length);
    return event;
}

// Here the length sits at byte 0, unlike a meta event's, and the message bytes follow the header.
MusicSequenceEvent rawEvent(MusicTimeStamp time, const Bytes& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    MusicSequenceEvent event{time, kMusicEventType_MIDIRawData, Bytes(kMIDIRawDataHeaderSize + length, 0)};
    std::memcpy(event.payload.data(), &length, sizeof length);
    if (length > 0) std::memcpy(event.payload.data() + kMIDIRawDataHeaderSize, bytes.data(), length);
    return event;
}

// Copies the record's bytes as they lie in memory, so Record must be trivially copyable. Readers
// copy them back out with memcpy, because a byte vector promises no alignment for the record.
template <class Record>
MusicSequenceEvent recordEvent(MusicTimeStamp time, MusicEventType type, const Record& record) {
    MusicSequenceEvent event{time, type, Bytes(sizeof record)};
    std::memcpy(event.payload.data(), &record, sizeof record);
    return event;
}

// One file track read into events, or its tempo-track share.
struct ReadTrack {
    // Kept in file order, which is also time order because delta times are never negative.
    std::vector<MusicSequenceEvent> events;
    std::vector<MusicSequenceEvent> tempoEvents; // tempo and time signatures
    // Set by channel messages and by system-exclusive data. It decides whether the first track of
    // a format-1 file becomes a track of its own.
    bool hasChannelData = false;
    MusicTimeStamp length = 0;
};

// Reads bytes [at, end) of a file by index; every read checks the end.
class Reader {
public:
    // Keeps a reference, so the bytes must outlive the reader. The caller must pass at <= end <=
    // bytes.size(), since take() subtracts the two.
    Reader(const Bytes& bytes, std::size_t at, std::size_t end) : bytes_(bytes), at_(at), end_(end) {}

    bool atEnd() const { return at_ >= end_; }
    std::optional<std::uint8_t> peek() const {
        if (at_ >= end_) return std::nullopt;
        return bytes_[at_];
    }
    std::optional<std::uint8_t> byte() {
        if (at_ >= end_) return std::nullopt;
        return bytes_[at_++];
    }
    // A variable-length quantity of at most four bytes.
    std::optional<std::uint32_t> quantity() {
        // Each byte gives seven bits, highest group first, and a set top bit means another
        // follows. 0x83 0x60 gives (3 << 7) | 0x60 = 480.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value = (value << 7) | (*b & 0x7Fu);
            if (!(*b & 0x80)) return value;
        }
        // The fourth byte still asked for another, so the quantity is malformed. The largest value
        // accepted is 0x0FFFFFFF.
        return std::nullopt;
    }
    const std::uint8_t* take(std::uint32_t count) {
        // Comparing with the bytes left avoids the overflow that at_ + count could have. A count
        // of zero succeeds even at the end, so callers can take a null pointer as failure.
        if (count > end_ - at_) return nullptr;
        const std::uint8_t* start = bytes_.data() + at_;
        at_ += count;
        return start;
    }

private:
    const Bytes& bytes_;
    std::size_t at_, end_;
};

// Returns nothing if any event is cut short or malformed. Reading stops at the end-of-track event
// or at the chunk's end, so a missing end event is accepted. The division is in ticks per quarter
// note and must not be zero.
std::optional<ReadTrack> readTrack(const Bytes& bytes, std::size_t start, std::size_t end, double division) {
    ReadTrack track;
    Reader reader(bytes, start, end);
    std::uint64_t tick = 0;
    // Last channel status, reused when a message omits its own. Zero means none has been seen yet.
    std::uint8_t running = 0;
    struct Pending {
        // An index rather than a pointer, because track.events may move its storage as it grows.
        std::size_t index;
        std::uint64_t tick;
    };
    std::vector<std::vector<Pending>> pending(16 * 128); // open notes per channel and key, oldest first
    auto beatsAt = [&](std::uint64_t t) { return static_cast<double>(t) / division; };
    // Completes the oldest open note of this channel and key by rewriting its stored record. A
    // note-off with no open note is ignored.
    auto endNote = [&](std::uint8_t channel, std::uint8_t note, std::uint8_t releaseVelocity) {
        auto& open = pending[static_cast<std::size_t>(channel) * 128 + note];
        if (open.empty()) return;
        MIDINoteMessage message;
        auto& payload = track.events[open.front().index].payload;
        std::memcpy(&message, payload.data(), sizeof message);
        // With a division of 480, a note begun at tick 480 and ended at tick 720 lasts 240 / 480 =
        // 0.5 beats.
        message.duration = static_cast<float>(beatsAt(tick - open.front().tick));
        message.releaseVelocity = releaseVelocity;
        std::memcpy(payload.data(), &message, sizeof message);
        open.erase(open.begin());
    };

    while (!reader.atEnd()) {
        const auto delta = reader.quantity();
        if (!delta) return std::nullopt;
        // The sum is kept in 64-bit ticks and converted to beats afresh for each event, so
        // rounding errors do not build up.
        tick += *delta;
        const double time = beatsAt(tick);
        const auto first = reader.peek();
        if (!first) return std::nullopt;
        std::uint8_t status = *first;
        // Only a real status byte is consumed. Under running status the byte just peeked is the
        // first data byte and must stay for the loop that reads the data.
        if (status & 0x80) reader.byte();
        else if (running == 0) return std::nullopt; // data byte without a status of this track
        else status = running;

        if (status == 0xFF) {
            const auto type = reader.byte();
            // Each step runs only if the one before succeeded, so the single test of data below
            // covers a missing type, length or body.
            const auto length = type ? reader.quantity() : std::nullopt;
            const std::uint8_t* data = length ? reader.take(*length) : nullptr;
            if (!data) return std::nullopt;
            // This leaves the event loop. The end event's delta is already in tick, so silence
            // after the last note counts towards the length.
            if (*type == 0x2F) break;
            // The tempo is a 24-bit count of microseconds per quarter note: 07 A1 20 is 500,000,
            // or 120 beats per minute. Zero becomes 120 to avoid dividing by it. A body under
            // three bytes is kept as a plain meta event.
            if (*type == 0x51 && *length >= 3) {
                const std::uint32_t micros = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
                const ExtendedTempoEvent tempo{micros == 0 ? 120.0 : 60e6 / micros};
                track.tempoEvents.push_back(recordEvent(time, kMusicEventType_ExtendedTempo, tempo));
            } else if (*type == 0x58) {
                track.tempoEvents.push_back(metaEvent(time, *type, data, *length));
            } else {
                track.events.push_back(metaEvent(time, *type, data, *length));
            }
        } else if (status == 0xF0 || status == 0xF7) {
            const auto length = reader.quantity();
            const std::uint8_t* data = length ? reader.take(*length) : nullptr;
            if (!data) return std::nullopt;
            Bytes message;
            // The file's length does not count the leading F0, so it is put back to make the
            // message whole. Data after F7 is kept just as it stands.
            if (status == 0xF0) message.push_back(0xF0);
            message.insert(message.end(), data, data + *length);
            track.events.push_back(rawEvent(time, message));
            track.hasChannelData = true;
        } else if (status >= 0xF0) {
            return std::nullopt; // no other system message belongs in a file
        } else {
            running = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            std::uint8_t data[2] = {0, 0};
            for (int i = 0; i < count; ++i) {
                const auto b = reader.byte();
                // A set top bit means a new status began before this message was complete, and the
                // whole file is refused.
                if (!b || (*b & 0x80)) return std::nullopt;
                data[i] = *b;
            }
            track.hasChannelData = true;
            const std::uint8_t kind = status & 0xF0, channel = status & 0x0F;
            if (kind == 0x90 && data[1] > 0) {
                // The index is taken before the push below, so it is the one the note is about to
                // get. The note's duration stays 0 until endNote fills it in.
                pending[static_cast<std::size_t>(channel) * 128 + data[0]].push_back({track.events.size(), tick});
                const MIDINoteMessage note{channel, data[0], data[1], 0, 0};
                track.events.push_back(recordEvent(time, kMusicEventType_MIDINoteMessage, note));
            } else if (kind == 0x80 || kind == 0x90) {
                // A note-on with velocity 0 is a note-off by MIDI convention and has no release
                // velocity to pass on.
                endNote(channel, data[0], kind == 0x80 ? data[1] : 0);
            } else {
                const MIDIChannelMessage message{status, data[0], data[1], 0};
                track.events.push_back(recordEvent(time, kMusicEventType_MIDIChannelMessage, message));
            }
        }
    }
    // A note still sounding ends with its track.
    for (std::size_t key = 0; key < pending.size(); ++key)
        while (!pending[key].empty()) endNote(static_cast<std::uint8_t>(key / 128), static_cast<std::uint8_t>(key % 128), 0);
    // Must follow the loop above: a note's end depends on its duration, which is known only once
    // the note is closed.
    track.length = beatsAt(tick);
    for (const auto& event : track.events) track.length = std::max(track.length, event.end());
    return track;
}

// Does no bounds check, so callers must first make sure that count bytes exist at that index. 01
// E0 gives 1 * 256 + 224 = 480.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

struct ReadFile {
    std::uint32_t division = 480;
    std::vector<ReadTrack> tracks;
    int format = 0;
};

// May leave the result partly filled on failure, so it is to be used only after noErr.
OSStatus readFile(const Bytes& bytes, ReadFile& file) {
    if (bytes.size() > kMaxFileSize) return kMusicSequenceErr_InvalidFile;
    // 14 bytes are the 8-byte chunk header and the 6 bytes of fields read below. Testing the size
    // first also keeps the later subtraction of 8 from wrapping.
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) return kMusicSequenceErr_InvalidFile;
    const std::uint32_t headerLength = bigEndian(bytes, 4, 4);
    if (headerLength < 6 || headerLength > bytes.size() - 8) return kMusicSequenceErr_InvalidFile;
    file.format = static_cast<int>(bigEndian(bytes, 8, 2));
    const std::uint32_t declaredTracks = bigEndian(bytes, 10, 2);
    const std::uint32_t division = bigEndian(bytes, 12, 2);
    if (file.format > 2) return kMusicSequenceErr_InvalidFile;
    // Format 2 holds independent sequences, and a set top bit in the division means time-code
    // units instead of ticks per quarter note. Both are reported as an unsupported type rather
    // than a damaged file.
    if (file.format == 2 || (division & 0x8000)) return kAudioToolboxErr_InvalidSequenceType;
    if (division == 0) return kMusicSequenceErr_InvalidFile;
    file.division = division;
    // Steps by the declared length, so a header longer than 6 bytes is accepted and its extra
    // bytes are skipped.
    std::size_t at = 8 + headerLength;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return kMusicSequenceErr_InvalidFile;
        const std::uint32_t length = bigEndian(bytes, at + 4, 4);
        const std::size_t start = at + 8;
        // Measured against the bytes left after the chunk header, which gives readTrack an end
        // inside the file. Chunks other than MTrk pass the same test and are then skipped.
        if (length > bytes.size() - start) return kMusicSequenceErr_InvalidFile;
        if (std::memcmp(bytes.data() + at, "MTrk", 4) == 0) {
            auto track = readTrack(bytes, start, start + length, division);
            if (!track) return kMusicSequenceErr_InvalidFile;
            file.tracks.push_back(std::move(*track));
        }
        at = start + length;
    }
    // More tracks than declared are accepted, fewer are not, and a file without tracks is refused
    // whatever it declares.
    if (file.tracks.size() < declaredTracks || file.tracks.empty()) return kMusicSequenceErr_InvalidFile;
    return noErr;
}

} // namespace

// Adds to what the sequence already holds, but replaces its time resolution with the file's.
OSStatus MusicSequenceFileLoadData(MusicSequence sequence, const std::vector<std::uint8_t>& data,
                                   MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags) {
    if (sequence == nullptr) return kMusicSequenceErr_Param;
    if (fileTypeHint != kMusicSequenceFile_AnyType && fileTypeHint != kMusicSequenceFile_MIDIType)
        return kAudioToolboxErr_InvalidSequenceType;
    ReadFile file;
    if (const OSStatus status = readFile(data, file); status != noErr) return status;

    std::lock_guard guard(sequence->lock);
    sequence->timeResolution = file.division;
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        ReadTrack& read = file.tracks[i];
        // Tempo events of several tracks can interleave in time, so each is inserted at its place
        // instead of appended.
        for (auto& event : read.tempoEvents) sequence->tempoTrack->insert(std::move(event));
        // The first track of a format-1 file without channel data is the file's tempo track.
        if (file.format == 1 && i == 0 && !read.hasChannelData) {
            for (auto& event : read.events) sequence->tempoTrack->insert(std::move(event));
            // insert() raises the length only to an event's end, so silence at the end of the
            // file's track has to be added here.
            sequence->tempoTrack->length = std::max(sequence->tempoTrack->length, read.length);
            continue;
        }
        auto track = std::make_unique<OpaqueMusicTrack>();
        track->sequence = sequence;
        // The events can be moved over whole because readTrack already produced them in time
        // order.
        track->events = std::move(read.events);
        track->length = read.length;
        sequence->tracks.push_back(std::move(track));
    }
    return noErr;
}

OSStatus MusicSequenceFileLoad(MusicSequence sequence, const std::filesystem::path& fileURL,
                               MusicSequenceFileTypeID fileTypeHint, MusicSequenceLoadFlags flags) {
    if (sequence == nullptr) return kMusicSequenceErr_Param;
    std::error_code error;
    const auto size = std::filesystem::file_size(fileURL, error);
    // A missing path already fails in file_size. The second test turns away directories and other
    // things that are not plain files.
    if (error || !std::filesystem::is_regular_file(fileURL, error)) return kMusicSequenceErr_FileNotFound;
    // Refuses an oversized file before its contents are read into memory.
    if (size > kMaxFileSize) return kMusicSequenceErr_InvalidFile;
    std::ifstream in(fileURL, std::ios::binary);
    if (!in) return kMusicSequenceErr_FileNotFound;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MusicSequenceFileLoadData(sequence, bytes, fileTypeHint, flags);
}

namespace {

// A complete message without its delta time, which can be worked out only after sorting.
struct TimedBytes {
    std::uint64_t tick;
    int order; // note-offs before everything else at the same tick
    Bytes bytes;
};

// Splits off seven-bit groups from the low end, then writes them in reverse with the top bit on
// all but the last. 480 splits into 0x60 and 0x03 and is written as 83 60. The do loop makes zero
// one 00 byte, and five groups are enough for 32 bits.
void appendQuantity(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 0) {
        --count;
        out.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
    }
}

// Writes the low count bytes, highest first: 500,000 in three bytes is 07 A1 20.
void appendBigEndian(Bytes& out, std::uint32_t value, int count) {
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes trackChunk(const OpaqueMusicTrack& track, double resolution) {
    // Negative times become tick 0, as they would wrap when made unsigned. Others round to the
    // nearest tick: a third of a beat at 480 is tick 160.
    auto tickOf = [&](double beats) { return static_cast<std::uint64_t>(std::llround(std::max(0.0, beats) * resolution)); };
    std::vector<TimedBytes> timed;
    for (const auto& event : track.events) {
        const std::uint64_t tick = tickOf(event.time);
        const std::uint8_t* p = event.payload.data();
        switch (event.type) {
        case kMusicEventType_MIDINoteMessage: {
            MIDINoteMessage note;
            std::memcpy(&note, p, sizeof note);
            const std::uint8_t channel = note.channel & 0x0F;
            timed.push_back({tick, 1, {static_cast<std::uint8_t>(0x90 | channel), note.note, note.velocity}});
            // A note becomes two entries, and sorting moves the note-off to its place. Giving it
            // order 0 lets a key struck again at that very tick sound, instead of being cut by the
            // earlier note's end.
            timed.push_back({tickOf(event.end()), 0,
                             {static_cast<std::uint8_t>(0x80 | channel), note.note, note.releaseVelocity}});
            break;
        }
        case kMusicEventType_MIDIChannelMessage: {
            const std::uint8_t kind = p[0] & 0xF0;
            if (kind == 0xC0 || kind == 0xD0) timed.push_back({tick, 1, {p[0], p[1]}});
            else timed.push_back({tick, 1, {p[0], p[1], p[2]}});
            break;
        }
        case kMusicEventType_ExtendedTempo: {
            ExtendedTempoEvent tempo;
            std::memcpy(&tempo, p, sizeof tempo);
            // The file has 24 bits for this value, hence the upper limit, and the lower one keeps
            // it above zero. A tempo that is not positive is written as 120, or 500,000
            // microseconds.
            const auto micros = static_cast<std::uint32_t>(
                std::clamp(std::llround(60e6 / (tempo.bpm > 0 ? tempo.bpm : 120.0)), 1LL, 0xFFFFFFLL));
            Bytes bytes{0xFF, 0x51, 0x03};
            appendBigEndian(bytes, micros, 3);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        case kMusicEventType_Meta: {
            std::uint32_t length;
            std::memcpy(&length, p + 4, sizeof length);
            if (p[0] == 0x2F) break; // the chunk's own end closes it
            Bytes bytes{0xFF, static_cast<std::uint8_t>(p[0] & 0x7F)};
            appendQuantity(bytes, length);
            bytes.insert(bytes.end(), p + kMIDIMetaEventHeaderSize, p + kMIDIMetaEventHeaderSize + length);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        case kMusicEventType_MIDIRawData: {
            std::uint32_t length;
            std::memcpy(&length, p, sizeof length);
            const std::uint8_t* data = p + kMIDIRawDataHeaderSize;
            // Undoes what the reader did: a leading F0 becomes the event's status and leaves the
            // count. F0 7E F7 is written as F0 02 7E F7, while other data goes whole behind F7.
            const bool exclusive = length > 0 && data[0] == 0xF0;
            Bytes bytes{static_cast<std::uint8_t>(exclusive ? 0xF0 : 0xF7)};
            appendQuantity(bytes, exclusive ? length - 1 : length);
            bytes.insert(bytes.end(), data + (exclusive ? 1 : 0), data + length);
            timed.push_back({tick, 1, std::move(bytes)});
            break;
        }
        default: break;
        }
    }
    // The sort must be stable so that messages of equal tick and order keep the track's order,
    // such as a program change ahead of its note.
    std::stable_sort(timed.begin(), timed.end(), [](const TimedBytes& a, const TimedBytes& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    Bytes payload;
    std::uint64_t previous = 0;
    for (const auto& event : timed) {
        // 0x0FFFFFFF is the most that four quantity bytes can hold, which is also the most the
        // reader accepts.
        appendQuantity(payload, static_cast<std::uint32_t>(std::min<std::uint64_t>(event.tick - previous, 0x0FFFFFFF)));
        previous = event.tick;
        payload.insert(payload.end(), event.bytes.begin(), event.bytes.end());
    }
    // Never earlier than the last message, so the subtraction below cannot wrap. A longer track
    // length becomes silence before the end event.
    const std::uint64_t endTick = std::max(previous, tickOf(track.length));
    appendQuantity(payload, static_cast<std::uint32_t>(std::min<std::uint64_t>(endTick - previous, 0x0FFFFFFF)));
    payload.insert(payload.end(), {0xFF, 0x2F, 0x00});
    Bytes chunk{'M', 'T', 'r', 'k'};
    appendBigEndian(chunk, static_cast<std::uint32_t>(payload.size()), 4);
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    return chunk;
}

} // namespace

OSStatus MusicSequenceFileCreateData(MusicSequence sequence, MusicSequenceFileTypeID fileType, MusicSequenceFileFlags,
                                     std::int16_t resolution, std::vector<std::uint8_t>* outData) {
    // A resolution that is not negative keeps the header's top bit clear, which marks it as ticks
    // per quarter note. Zero selects 480. The output is assigned only at the end, so an error
    // leaves it alone.
    if (sequence == nullptr || outData == nullptr || resolution < 0) return kMusicSequenceErr_Param;
    if (fileType != kMusicSequenceFile_MIDIType) return kAudioToolboxErr_InvalidSequenceType;
    const std::uint16_t ticks = resolution == 0 ? 480 : static_cast<std::uint16_t>(resolution);
    std::lock_guard guard(sequence->lock);
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // The extra one is the tempo track, written first because a format-1 file keeps its tempo map
    // there and the loader looks for it there.
    appendBigEndian(file, static_cast<std::uint32_t>(sequence->tracks.size() + 1), 2);
    appendBigEndian(file, ticks, 2);
    const Bytes tempo = trackChunk(*sequence->tempoTrack, ticks);
    file.insert(file.end(), tempo.begin(), tempo.end());
    for (const auto& track : sequence->tracks) {
        const Bytes chunk = trackChunk(*track, ticks);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    *outData = std::move(file);
    return noErr;
}
