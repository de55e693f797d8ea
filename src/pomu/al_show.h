// Shows: a creature that plays alone may put on a dance, a piece on an
// instrument or a song. The show places a field 8 units ahead of the performer
// (a child field of radius 20 that lives for a while); the performance goes on
// while a field of its kind touches the performer. Others touching the field
// join in (the dances they know, the same instrument if they learned it) or
// sit and watch, which spends their play and attention drives and the
// performer's attention drive.
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"

struct Task;

// The show fields.
constexpr int32_t kFieldDanceFloor = 165;
constexpr int32_t kFieldMusicStage = 166;
constexpr int32_t kFieldSong = 167;
constexpr int32_t kFieldHum = 168;

constexpr int kShowTableSize = 16;  // 0-7 the dances, 8 + n song n (12-15 one song)
constexpr int kInstrumentCount = 5;

// Test models in place of the dance props of hands 0 and 1 (VxObject nodes;
// null: the stage data's).
extern const void* AL_DancePropOverride[2];

// The dance and song table and the instrument table (index = lesson bit).
extern const PomuBehaviorFn AL_ShowTable[kShowTableSize];
extern const PomuBehaviorFn AL_InstrumentTable[kInstrumentCount];

// The shows: each installs its behaviour and the field and returns 1; 0 when
// the creature already stands in a field of that kind or knows nothing to
// perform (then nothing is drawn or changed).
int32_t AL_StartDanceShow(Task* task);
int32_t AL_StartMusicShow(Task* task);
int32_t AL_StartSongShow(Task* task);

// Decision rows 7 and 8 (declared with the rows in al_decide.h): join or
// watch a dance (field 165) or a music show (field 166).
void AL_IntentJoinPerformance(Task* task, float* best);
void AL_IntentJoinMusic(Task* task, float* best);

int32_t AL_BehaviorDance0(Task* task);
int32_t AL_BehaviorDance1(Task* task);
int32_t AL_BehaviorDance2(Task* task);
int32_t AL_BehaviorDance3(Task* task);
int32_t AL_BehaviorDance4(Task* task);
int32_t AL_BehaviorDance5(Task* task);
int32_t AL_BehaviorDance6(Task* task);
int32_t AL_BehaviorDance7(Task* task);
int32_t AL_BehaviorSong0(Task* task);
int32_t AL_BehaviorSong1(Task* task);
int32_t AL_BehaviorSong2(Task* task);
int32_t AL_BehaviorSong3(Task* task);
int32_t AL_BehaviorSong4(Task* task);
int32_t AL_BehaviorPlay0(Task* task);
int32_t AL_BehaviorPlay1(Task* task);
int32_t AL_BehaviorPlay2(Task* task);
int32_t AL_BehaviorPlay3(Task* task);
int32_t AL_BehaviorPlay4(Task* task);

// The audience: watchers sit, pose and finish once their field is gone; the
// singers of a kind-167 and a kind-168 song.
int32_t AL_BehaviorWatchDance(Task* task);
int32_t AL_BehaviorWatchMusicA(Task* task);
int32_t AL_BehaviorWatchMusicB(Task* task);
int32_t AL_BehaviorSingAlong(Task* task);
int32_t AL_BehaviorHum(Task* task);
