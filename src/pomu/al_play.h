// Play: a creature spends its play drive (the drive word at 316) on the TV,
// the radio, a toy it sees, another creature's song or hum, or on playing
// alone. These are rows 9 to 14 of the decision maker (al_decide.h); each
// sets its targets and queues the small behaviours that take the creature
// there, and the two audience behaviours are here.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;

// The intention countdown the toy row waits for.
constexpr int kPlayToyCountdown = 8;
// Fields a touching partner carries: the TV's, the radio's, a song's and a
// hum's.
constexpr int32_t kPlayFieldTv = 201;
constexpr int32_t kPlayFieldRadio = 202;
constexpr int32_t kPlayFieldSong = 167;
constexpr int32_t kPlayFieldHum = 168;

// Rows 9 to 14.
void AL_IntentJoinKind167(Task* task, float* best);
void AL_IntentWatchKind168(Task* task, float* best);
void AL_IntentWatchTv(Task* task, float* best);
void AL_IntentListenRadio(Task* task, float* best);
void AL_IntentPlayWithToy(Task* task, float* best);
void AL_IntentPlayAlone(Task* task, float* best);

// Sits by a singer and cheers while its song field touches, then finishes.
int32_t AL_BehaviorCheerSinger(Task* task);
// Watches a hum for 300 to 600 frames; half the time it cheers the creature up.
int32_t AL_BehaviorWatchShow(Task* task);
// Finishes at once: the creature goes back to its default behaviour.
int32_t AL_BehaviorPlayDone(Task* task);
