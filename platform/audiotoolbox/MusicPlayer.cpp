/*
 * Plays a music sequence in real time. While a player runs, its thread wakes about every
 * millisecond, turns the host clock into a beat and sends the events between the last beat handled
 * and this one to audio units and MIDI endpoints. A note goes out as a note-on, and its note-off
 * waits in `offs` until its beat comes. The position is counted from an anchor of beat, sequence
 * seconds and host time, which is set anew when the time or rate changes. Where both locks are
 * needed, the player's mutex is taken before the sequence's lock.
 */
#include "platform/audiotoolbox/MusicPlayer.hpp"

#include "platform/audiotoolbox/MusicSequenceStore.hpp"
#include "platform/audiounit/MusicDevice.hpp"
#include "platform/coremidi/MIDIServices.hpp"
#include "platform/foundation/HostClock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace {

// An event goes out at the first wake after its beat, so this sets how late it usually is.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

// Either member or both may be set; `send` serves each on its own.
struct Destination {
    AudioUnit unit = nullptr;
    MIDIEndpointRef endpoint = 0;
};

// The release owed for a note-on already sent. Its beat is on the player's timeline, with any loop
// shift included.
struct PendingOff {
    MusicTimeStamp beat;
    Destination destination;
    std::uint8_t channel, note, velocity;
};

// Goes through the sequence's tempo, so equal spans of beats can last different times.
double secondsFor(MusicSequence sequence, MusicTimeStamp beats) {
    double seconds = 0;
    MusicSequenceGetSecondsForBeats(sequence, beats, &seconds);
    return seconds;
}

} // namespace

struct OpaqueMusicPlayer {
    std::mutex mutex;
    // Lets `MusicPlayerStop` cut the thread's wait short.
    std::condition_variable wake;
    std::thread thread;
    MusicSequence sequence = nullptr;
    // Stays true until a stop has joined the thread and sent the last releases.
    bool playing = false;
    bool stopRequested = false;
    double rate = 1;
    MusicTimeStamp time = 0;       // the position while stopped
    MusicTimeStamp startBeat = 0;  // where the current run started
    double startSeconds = 0;       // the sequence's seconds at startBeat
    std::uint64_t startHost = 0;   // the host time at startBeat
    MusicTimeStamp lastBeat = 0;   // the end of what has been sent
    std::vector<PendingOff> offs;
    struct Due {
        MusicTimeStamp beat;
        // Points into the track's event list, so it holds only under the sequence's lock;
        // `dispatch` empties `due` before letting go of it.
        const MusicSequenceEvent* event;
        Destination destination;
    };
    std::vector<Due> due; // the span's events of every track, gathered before sending
    MIDIClientRef client = 0;
    MIDIPortRef port = 0;

    // Callers hold `mutex`.
    MusicTimeStamp beatNow() const {
        if (!playing) return time;
        // Host ticks count as nanoseconds. Half a second after the anchor at rate 2, this is
        // 500,000,000 * 1e-9 * 2 = 1 second of the sequence, which at 120 beats a minute is 2
        // beats.
        const double elapsed = static_cast<double>(mach_absolute_time() - startHost) * 1e-9 * rate;
        MusicTimeStamp beats = startBeat;
        MusicSequenceGetBeatsForSeconds(sequence, startSeconds + elapsed, &beats);
        return beats;
    }
    // The inverse of `beatNow`: at rate 2, a beat 1 sequence second past the anchor falls
    // 500,000,000 ns after `startHost`. A beat before the anchor, as can follow a rate change, is
    // clamped to `startHost`, because a negative value must not be cast to unsigned.
    std::uint64_t hostFor(MusicTimeStamp beat) const {
        const double seconds = (secondsFor(sequence, beat) - startSeconds) / rate;
        return startHost + static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e9);
    }
    // The three anchor fields change together. `lastBeat` is left alone, so a caller that jumps
    // must set it too.
    void rebase(MusicTimeStamp beat) {
        startBeat = beat;
        startSeconds = secondsFor(sequence, beat);
        startHost = mach_absolute_time();
    }

    // A unit gets channel messages only, at once and with absent data bytes as 0. An endpoint gets
    // any message, stamped with the host time of its beat.
    void send(const Destination& to, MusicTimeStamp beat, const std::uint8_t* bytes, std::size_t count) {
        if (to.unit != nullptr && count >= 1 && count <= 3 && bytes[0] < 0xF0)
            MusicDeviceMIDIEvent(to.unit, bytes[0], count > 1 ? bytes[1] : 0, count > 2 ? bytes[2] : 0, 0);
        if (to.endpoint != 0 && port != 0) {
            // The spare 64 bytes hold the list and packet headers. If the message still did not
            // fit, the add would return null and nothing would be sent.
            std::vector<std::uint8_t> buffer(count + 64);
            auto* list = reinterpret_cast<MIDIPacketList*>(buffer.data());
            MIDIPacket* packet = MIDIPacketListInit(list);
            if (MIDIPacketListAdd(list, buffer.size(), packet, hostFor(beat), count, bytes) != nullptr)
                MIDISend(port, to.endpoint, list);
        }
    }

    void sendEvent(const MusicSequenceEvent& event, MusicTimeStamp beat, const Destination& to) {
        // Releases due by then go first, so every destination hears the messages in time order.
        releaseOffs([&](const PendingOff& off) { return off.beat <= beat; });
        const std::uint8_t* p = event.payload.data();
        if (event.type == kMusicEventType_MIDINoteMessage) {
            MIDINoteMessage note;
            // Copied because the payload is plain bytes with no promise of alignment for the
            // struct.
            std::memcpy(&note, p, sizeof note);
            const std::uint8_t on[3] = {static_cast<std::uint8_t>(0x90 | note.channel), note.note, note.velocity};
            send(to, beat, on, 3);
            // A note at beat 4 lasting 0.5 is released at 4.5. A negative duration counts as 0,
            // and such a note is released within the same dispatch.
            offs.push_back({beat + std::max(0.0f, note.duration), to, note.channel, note.note, note.releaseVelocity});
        } else if (event.type == kMusicEventType_MIDIChannelMessage) {
            const std::uint8_t kind = p[0] & 0xF0;
            // Program change and channel pressure carry one data byte, the other channel messages
            // two.
            send(to, beat, p, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
        } else if (event.type == kMusicEventType_MIDIRawData && to.endpoint != 0) {
            std::uint32_t length;
            std::memcpy(&length, p, sizeof length);
            // The payload starts with its length and the bytes follow the header. The unit is left
            // out of the destination, so raw data reaches endpoints only.
            if (length > 0) send({nullptr, to.endpoint}, beat, p + kMIDIRawDataHeaderSize, length);
        }
    }

    // Sends the events of [from, to) of one track, through its loop.
    void playTrack(const OpaqueMusicTrack& track, MusicTimeStamp from, MusicTimeStamp to, const Destination& dest) {
        // `lo` and `hi` are in the track's own beats and `shift` moves them to the player's
        // timeline. The binary search needs events sorted by time. An event at `lo` is taken and
        // one at `hi` is not, so adjoining spans neither repeat nor lose any.
        auto sendSpan = [&](MusicTimeStamp lo, MusicTimeStamp hi, MusicTimeStamp shift) {
            auto at = std::lower_bound(track.events.begin(), track.events.end(), lo,
                                       [](const MusicSequenceEvent& e, MusicTimeStamp t) { return e.time < t; });
            for (; at != track.events.end() && at->time < hi; ++at) due.push_back({at->time + shift, &*at, dest});
        };
        const double loop = track.loopInfo.loopDuration;
        if (loop <= 0) {
            sendSpan(from, to, 0);
            return;
        }
        // One turn per pass of the loop that the span touches. With a loop of 4 and the span [7.5,
        // 8.5), k = 1 takes track beats [3.5, 4) shifted by 4, and k = 2 takes [0, 0.5) shifted by
        // 8. Events at or past the loop's length are not reached.
        for (auto k = static_cast<std::int64_t>(std::floor(from / loop)); k * loop < to; ++k) {
            if (k < 0) continue;
            // A count of 2 plays passes 0 and 1, then the track is silent; 0 repeats without end.
            if (track.loopInfo.numberOfLoops > 0 && k >= track.loopInfo.numberOfLoops) break;
            const double base = static_cast<double>(k) * loop;
            sendSpan(std::max(from, base) - base, std::min(to, base + loop) - base, base);
        }
    }

    void dispatch(MusicTimeStamp from, MusicTimeStamp to) {
        // Written this way round, the test also turns away a NaN.
        if (!(to > from)) return;
        std::lock_guard guard(sequence->lock);
        for (const auto& track : sequence->tracks) {
            // Events of a muted track are passed over, not kept for later. Notes it has already
            // started still get their releases from `offs`.
            if (track->muted) continue;
            Destination dest;
            if (track->destNode != 0) {
                const auto unit = sequence->nodeUnits.find(track->destNode);
                if (unit != sequence->nodeUnits.end()) dest.unit = unit->second;
            }
            dest.endpoint = track->destEndpoint;
            if (dest.unit == nullptr && dest.endpoint == 0) continue;
            playTrack(*track, from, to, dest);
        }
        // Every track's events of the span, in time order (ties in track order).
        std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.beat < b.beat; });
        for (const Due& d : due) sendEvent(*d.event, d.beat, d.destination);
        due.clear();
        // Sends the releases that fall after the span's last event, or in a span with no events.
        releaseOffs([&](const PendingOff& off) { return off.beat <= to; });
    }

    // Sends the pending releases that `isDue` picks, in order of beat, and closes the gaps in
    // place. `kept` never passes `i`, so no entry is overwritten before it has been looked at.
    template <class Predicate>
    void releaseOffs(Predicate isDue) {
        std::stable_sort(offs.begin(), offs.end(),
                         [](const PendingOff& a, const PendingOff& b) { return a.beat < b.beat; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < offs.size(); ++i) {
            const PendingOff& off = offs[i];
            if (!isDue(off)) {
                offs[kept++] = off;
                continue;
            }
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0x80 | off.channel), off.note, off.velocity};
            send(off.destination, off.beat, bytes, 3);
        }
        offs.resize(kept);
    }

    // Holds the mutex except during the wait, so the player's other calls get in between two
    // dispatches. An early wake only makes the next span shorter.
    void run() {
        std::unique_lock lock(mutex);
        while (!stopRequested) {
            const MusicTimeStamp now = beatNow();
            dispatch(lastBeat, now);
            // If the beat now reads lower than before, the mark stays, so nothing already sent is
            // sent again.
            lastBeat = std::max(lastBeat, now);
            wake.wait_for(lock, kPollInterval);
        }
    }
};

OSStatus NewMusicPlayer(MusicPlayer* outPlayer) {
    if (outPlayer == nullptr) return kMusicSequenceErr_Param;
    *outPlayer = new OpaqueMusicPlayer();
    return noErr;
}

OSStatus DisposeMusicPlayer(MusicPlayer player) {
    if (player == nullptr) return kMusicSequenceErr_Param;
    // Joins the thread, which uses the player and must have ended before the delete.
    MusicPlayerStop(player);
    if (player->port != 0) MIDIPortDispose(player->port);
    if (player->client != 0) MIDIClientDispose(player->client);
    delete player;
    return noErr;
}

OSStatus MusicPlayerSetSequence(MusicPlayer player, MusicSequence sequence) {
    if (player == nullptr) return kMusicSequenceErr_Param;
    // Stopping first sends the pending releases while the old sequence, which gives their times,
    // is still set. The player only keeps the handle and does not dispose of the sequence.
    MusicPlayerStop(player);
    std::lock_guard guard(player->mutex);
    player->sequence = sequence;
    player->time = 0;
    return noErr;
}

OSStatus MusicPlayerGetSequence(MusicPlayer player, MusicSequence* outSequence) {
    if (player == nullptr || outSequence == nullptr) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    *outSequence = player->sequence;
    return player->sequence ? noErr : kAudioToolboxErr_NoSequence;
}

OSStatus MusicPlayerSetTime(MusicPlayer player, MusicTimeStamp time) {
    if (player == nullptr || !std::isfinite(time)) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    player->time = std::max(0.0, time);
    if (player->playing) {
        // Releases all sounding notes before the jump: after going from beat 100 back to 0, a note
        // would otherwise sound until its old release beat came round again. It precedes `rebase`
        // so that their times come from the old anchor.
        player->releaseOffs([](const PendingOff&) { return true; });
        player->rebase(player->time);
        player->lastBeat = player->time;
    }
    return noErr;
}

OSStatus MusicPlayerGetTime(MusicPlayer player, MusicTimeStamp* outTime) {
    if (player == nullptr || outTime == nullptr) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    *outTime = player->beatNow();
    return noErr;
}

OSStatus MusicPlayerPreroll(MusicPlayer player) { return player == nullptr ? kMusicSequenceErr_Param : noErr; }

OSStatus MusicPlayerStart(MusicPlayer player) {
    if (player == nullptr) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    if (player->sequence == nullptr) return kAudioToolboxErr_NoSequence;
    // A second thread must not be assigned over one still running, which would end the process.
    if (player->playing) return noErr;
    // The port is made at the first start that finds a track with an endpoint, then kept until
    // disposal. Without a port the player still runs and `send` skips endpoints.
    if (player->port == 0) {
        std::lock_guard sequenceGuard(player->sequence->lock);
        const bool toEndpoint = std::any_of(player->sequence->tracks.begin(), player->sequence->tracks.end(),
                                            [](const auto& t) { return t->destEndpoint != 0; });
        if (toEndpoint && MIDIClientCreateWithBlock("Music Player", &player->client, nullptr) == noErr)
            MIDIOutputPortCreate(player->client, "Music Player Output", &player->port);
    }
    player->rebase(player->time);
    // Spans include their first beat, so an event exactly at the start position is played.
    player->lastBeat = player->time;
    player->playing = true;
    player->stopRequested = false;
    player->thread = std::thread([player] { player->run(); });
    return noErr;
}

OSStatus MusicPlayerStop(MusicPlayer player) {
    if (player == nullptr) return kMusicSequenceErr_Param;
    std::thread thread;
    {
        std::lock_guard guard(player->mutex);
        if (!player->playing) return noErr;
        player->stopRequested = true;
        // Taken out under the lock but joined outside it, because the thread needs the mutex to
        // leave its wait and see the request.
        thread = std::move(player->thread);
    }
    player->wake.notify_all();
    thread.join();
    std::lock_guard guard(player->mutex);
    // `playing` is still true here, so this reads the clock; once it is false, `beatNow` returns
    // this stored time.
    player->time = player->beatNow();
    {
        std::lock_guard sequenceGuard(player->sequence->lock);
        // Whatever their beat, the remaining releases go out now, as no thread is left to send
        // them later.
        player->releaseOffs([](const PendingOff&) { return true; });
    }
    player->playing = false;
    return noErr;
}

OSStatus MusicPlayerIsPlaying(MusicPlayer player, bool* outIsPlaying) {
    if (player == nullptr || outIsPlaying == nullptr) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    *outIsPlaying = player->playing;
    return noErr;
}

OSStatus MusicPlayerSetPlayRateScalar(MusicPlayer player, double scaleRate) {
    if (player == nullptr || !(scaleRate > 0) || !std::isfinite(scaleRate)) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    // Anchors at the current beat before the rate changes, so time already played keeps its old
    // rate. At 120 beats a minute, one second at rate 1 and one at rate 2 reach beat 2 + 4 = 6;
    // without this it would be 8.
    if (player->playing) player->rebase(player->beatNow());
    player->rate = scaleRate;
    return noErr;
}

OSStatus MusicPlayerGetPlayRateScalar(MusicPlayer player, double* outScaleRate) {
    if (player == nullptr || outScaleRate == nullptr) return kMusicSequenceErr_Param;
    std::lock_guard guard(player->mutex);
    *outScaleRate = player->rate;
    return noErr;
}

OSStatus MusicSequenceSetNodeUnit(MusicSequence sequence, AUNode node, AudioUnit unit) {
    // Node 0 is refused because `dispatch` reads it as a track with no node.
    if (sequence == nullptr || node == 0) return kMusicSequenceErr_Param;
    std::lock_guard guard(sequence->lock);
    // `dispatch` looks units up under the same lock, so a change counts from its next span. Remove
    // a unit with null before disposing of it, or its tracks would still send to it.
    if (unit == nullptr) sequence->nodeUnits.erase(node);
    else sequence->nodeUnits[node] = unit;
    return noErr;
}
