#!/usr/bin/python3
"""Writes standard MIDI files with mido into a folder, and beside each one a
".expected" listing of what mido reads back from it:

    header <format> <tracks> <division>
    track <name or ->
    channel <tick> <bytes in hex>
    meta <tick> <type> <payload in hex>
    sysex <tick> <payload in hex, without F0 and F7>
"""

import sys
from pathlib import Path

import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack


def track_of(name, messages):
    track = MidiTrack()
    if name is not None:
        track.append(MetaMessage('track_name', name=name, time=0))
    track.extend(messages)
    return track


def notes(channel, first_note, count, step):
    messages = []
    for i in range(count):
        note = first_note + i
        messages.append(Message('note_on', channel=channel, note=note, velocity=64 + i, time=step if i else 0))
        messages.append(Message('note_off', channel=channel, note=note, velocity=0, time=step))
    return messages


def format0_480():
    f = MidiFile(type=0, ticks_per_beat=480)
    f.tracks.append(track_of('Lead', [
        MetaMessage('set_tempo', tempo=500000, time=0),
        MetaMessage('time_signature', numerator=3, denominator=4, time=0),
        Message('program_change', channel=2, program=17, time=0),
        Message('control_change', channel=2, control=7, value=100, time=0),
        *notes(2, 60, 4, 240),
        # running status across note-ons with velocity 0 as note-offs
        Message('note_on', channel=2, note=70, velocity=90, time=120),
        Message('note_on', channel=2, note=70, velocity=0, time=120),
        Message('pitchwheel', channel=2, pitch=-2000, time=10),
        Message('aftertouch', channel=2, value=33, time=10),
        Message('polytouch', channel=2, note=70, value=12, time=10),
        Message('note_on', channel=2, note=72, velocity=80, time=0x0FFFFFF),
        Message('note_off', channel=2, note=72, velocity=0, time=1),
    ]))
    return f


def format1_96():
    f = MidiFile(type=1, ticks_per_beat=96)
    f.tracks.append(track_of('Tempo', [
        MetaMessage('set_tempo', tempo=600000, time=0),
        MetaMessage('time_signature', numerator=4, denominator=4, time=0),
        MetaMessage('set_tempo', tempo=700000, time=384),
        MetaMessage('time_signature', numerator=6, denominator=8, time=0),
        MetaMessage('key_signature', key='E', time=96),
    ]))
    f.tracks.append(track_of('Piano', [
        Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0),
        *notes(0, 48, 8, 48),
        Message('sysex', data=[0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00], time=12),
        *notes(0, 36, 2, 96),
    ]))
    f.tracks.append(track_of('Bass', [
        MetaMessage('instrument_name', name='Fretless', time=0),
        *notes(1, 28, 6, 96),
        MetaMessage('marker', text='Bridge', time=5),
        *notes(1, 40, 3, 24),
    ]))
    return f


def format1_960_long_names():
    f = MidiFile(type=1, ticks_per_beat=960)
    f.tracks.append(track_of('T' * 200, [MetaMessage('set_tempo', tempo=400000, time=0)]))
    f.tracks.append(track_of('Strings ' + 'x' * 300, [
        MetaMessage('lyrics', text='la ' * 60, time=0),
        *notes(5, 60, 12, 960),
        MetaMessage('text', text='y' * 130, time=7),
        *notes(5, 80, 2, 480),
    ]))
    f.tracks.append(track_of(None, notes(9, 36, 5, 240)))
    return f


def smpte_25_40():
    f = MidiFile(type=0, ticks_per_beat=-6360)  # 0xE728: 25 frames per second, 40 ticks per frame
    f.tracks.append(track_of('Timecode', notes(0, 64, 3, 40)))
    return f


FIXTURES = {
    'format0_480.mid': format0_480,
    'format1_96.mid': format1_96,
    'format1_960_long_names.mid': format1_960_long_names,
    'smpte_25_40.mid': smpte_25_40,
}


def listing(path):
    f = MidiFile(str(path))
    lines = ['header %d %d %d' % (f.type, len(f.tracks), f.ticks_per_beat & 0xFFFF)]
    for track in f.tracks:
        lines.append('track %s' % (track.name if track.name else '-'))
        tick = 0
        for message in track:
            tick += message.time
            if message.is_meta:
                raw = message.bytes()
                # FF, type, length quantity, payload
                at = 2
                while raw[at] & 0x80:
                    at += 1
                payload = bytes(raw[at + 1:])
                lines.append('meta %d %d %s' % (tick, raw[1], payload.hex().upper() or '-'))
            elif message.type == 'sysex':
                lines.append('sysex %d %s' % (tick, bytes(message.data).hex().upper()))
            else:
                lines.append('channel %d %s' % (tick, bytes(message.bytes()).hex().upper()))
    return '\n'.join(lines) + '\n'


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in FIXTURES.items():
        path = folder / name
        make().save(str(path))
        (folder / (name + '.expected')).write_text(listing(path))
    print('\n'.join(FIXTURES))


if __name__ == '__main__':
    main()
