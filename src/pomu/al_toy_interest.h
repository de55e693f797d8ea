// The toy sequences the play rows queue: going to watch the TV or listen to
// the radio from a spot in front of (behind) the set, riding the rocking
// horse, knocking on the box, and drawing on the ground. These are the plain
// forms: each walks the creature to the toy, reaches out to it and stays with
// it a while.
#pragma once
#include <cstdint>

struct Task;

// Frames a creature watches, listens or rides at most.
constexpr int32_t kToyInterestFrames = 600;

// Walks to the set, reaches out to it (which switches it on), walks to a spot
// to watch (listen) from, turns to the set and watches (listens) until 600
// frames are over or the set's field (201, 202) no longer touches. The
// creature's registry entry targets the set. 1 when there is no set or no
// spot (nothing changes), else 0.
int32_t AL_TvToySequence(Task* task);
int32_t AL_RadioToySequence(Task* task);
// Walks to the horse, reaches out to it (it starts rocking) and rides:
// creature and horse are linked both ways for 600 frames, then the link is
// cleared. 1 when the horse is no registered toy (nothing changes), else 0.
int32_t AL_HorseToySequence(Task* task, Task* horse);
// Walks to the box and reaches out to it; then the default behaviour. 1 when
// the box is no registered toy (nothing changes), else 0.
int32_t AL_BoxToySequence(Task* task, Task* box);
// Drawing on the ground is not there yet: starts nothing and returns 0.
int32_t AL_StartDrawing(Task* task);

// The watching and listening behaviours that end the TV and radio sequences.
int32_t AL_BehaviorWatchTv(Task* task);
int32_t AL_BehaviorListenRadio(Task* task);
// Rides the horse it targets: links both ways, stays 600 frames, unlinks.
int32_t AL_BehaviorRideHorse(Task* task);
