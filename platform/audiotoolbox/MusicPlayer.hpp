#pragma once

// The platform's music player in its C shape: plays a music sequence on a thread of its
// own, each track to its destination (an instrument unit through `MusicDeviceMIDIEvent`,
// or a MIDI endpoint in packets stamped with each event's due host time), with per-track
// loops and a play-rate scalar. Control thread, unless a call says otherwise.

#include "platform/audiotoolbox/MusicSequence.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"

struct OpaqueMusicPlayer;
using MusicPlayer = OpaqueMusicPlayer*;

OSStatus NewMusicPlayer(MusicPlayer* outPlayer);
// Stops the player first.
OSStatus DisposeMusicPlayer(MusicPlayer player);
OSStatus MusicPlayerSetSequence(MusicPlayer player, MusicSequence sequence);
OSStatus MusicPlayerGetSequence(MusicPlayer player, MusicSequence* outSequence);
// The play position in beats: set while stopped or playing; read from any thread.
OSStatus MusicPlayerSetTime(MusicPlayer player, MusicTimeStamp time);
OSStatus MusicPlayerGetTime(MusicPlayer player, MusicTimeStamp* outTime);
OSStatus MusicPlayerPreroll(MusicPlayer player);
// Starts from the play position; fails with kAudioToolboxErr_NoSequence without a sequence.
OSStatus MusicPlayerStart(MusicPlayer player);
// Stops, ending every note the player has started.
OSStatus MusicPlayerStop(MusicPlayer player);
OSStatus MusicPlayerIsPlaying(MusicPlayer player, bool* outIsPlaying);
// A positive, finite rate; 1 plays at the tempo map's speed.
OSStatus MusicPlayerSetPlayRateScalar(MusicPlayer player, double scaleRate);
OSStatus MusicPlayerGetPlayRateScalar(MusicPlayer player, double* outScaleRate);

// The instrument unit behind a node number, for tracks sent to that node. A node without
// a unit plays nowhere.
OSStatus MusicSequenceSetNodeUnit(MusicSequence sequence, AUNode node, AudioUnit unit);
