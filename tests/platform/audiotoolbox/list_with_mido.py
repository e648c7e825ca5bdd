#!/usr/bin/python3
"""Lists what a standard MIDI file holds, as read by mido, in the shape a music
sequence loaded from it takes:

    resolution <ticks per quarter>
    tempo <beats> <bpm>
    timesig <beats> <numerator> <denominator power>
    track
    note <beats> <channel> <note> <velocity> <duration beats>
    channel <beats> <status> <data1> <data2>
    sysex <beats> <bytes in hex, F0 first>

Tempo and time signatures of every track go to the tempo listing; the first track of a
format-1 file that holds no channel or system-exclusive data is the tempo track itself.
Notes pair note-ons with the first open note-off of their channel and key; a note left
open ends with its track.
"""

import sys

import mido


def beats(tick, division):
    return '%.6f' % (tick / division)


def main():
    f = mido.MidiFile(sys.argv[1])
    division = f.ticks_per_beat
    lines = ['resolution %d' % division]
    tempo_lines = []
    tracks = []
    for index, track in enumerate(f.tracks):
        tick = 0
        events = []
        open_notes = {}
        has_data = False
        for message in track:
            tick += message.time
            if message.is_meta:
                if message.type == 'set_tempo':
                    bpm = 120.0 if message.tempo == 0 else 60e6 / message.tempo
                    tempo_lines.append((tick, 'tempo %s %.6f' % (beats(tick, division), bpm)))
                elif message.type == 'time_signature':
                    power = message.denominator.bit_length() - 1
                    tempo_lines.append((tick, 'timesig %s %d %d' % (beats(tick, division), message.numerator, power)))
                continue
            has_data = True
            if message.type == 'sysex':
                events.append(['sysex %s F0%sF7' % (beats(tick, division), bytes(message.data).hex().upper())])
            elif message.type == 'note_on' and message.velocity > 0:
                entry = [None, tick, message]
                open_notes.setdefault((message.channel, message.note), []).append(entry)
                events.append(entry)
            elif message.type in ('note_on', 'note_off'):
                waiting = open_notes.get((message.channel, message.note))
                if waiting:
                    entry = waiting.pop(0)
                    entry[0] = tick - entry[1]
            else:
                raw = message.bytes() + [0]
                events.append(['channel %s %d %d %d' % (beats(tick, division), raw[0], raw[1], raw[2] if len(raw) > 3 else 0)])
        if f.type == 1 and index == 0 and not has_data:
            continue
        listed = ['track']
        for entry in events:
            if len(entry) == 1:
                listed.append(entry[0])
                continue
            duration, start, message = entry
            if duration is None:
                duration = tick - start
            listed.append('note %s %d %d %d %.3f' % (beats(start, division), message.channel, message.note,
                                                    message.velocity, duration / division))
        tracks.append(listed)
    tempo_lines.sort(key=lambda pair: pair[0])
    lines += [line for _, line in tempo_lines]
    for listed in tracks:
        lines += listed
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
