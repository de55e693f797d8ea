// Shows and their audiences: the dance, music and song shows a creature puts
// on, the performing behaviours (dances with their props and music cues,
// instrument pieces, songs), the joining rows and the watchers.
#include "src/pomu/al_show.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/object/plain_square.h"
#include "src/player/move_work.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

const void* AL_DancePropOverride[2] = {};

namespace {

constexpr float kAlShowWinScore = 0.99f;
constexpr float kAlShowFieldRadius = 20.0f;
constexpr float kAlShowSpotAhead = 8.0f;
constexpr int32_t kAlShowSoundPriority = 110;
constexpr int32_t kAlShowCheer = 24627;
constexpr int32_t kAlShowCueFlourishVolume = 40;
constexpr int32_t kAlShowCueRepeatVolume = 100;
constexpr int32_t kAlShowCuePeriod = 16;
constexpr int32_t kAlShowFlourishBlend = 10;
constexpr int32_t kAlShowJoinCost = 4000;
constexpr int32_t kAlShowMusicOwnerCost = 3000;
constexpr int32_t kAlShowPropNodes[2] = {4, 11};
constexpr int32_t kAlShowSongSounds[3] = {24694, 24695, 24696};

float AlShowRand() { return crt::Rand01(); }
int32_t AlShowSpan(int32_t n, int32_t m) { return n + crt::FloatToInt(AlShowRand() * float(m - n + 1)); }

// The record bytes of the lessons: 353 instruments, 354 songs, 355 dances.
uint8_t AlShowLessonByte(const PomuData* d, int32_t offset) { return reinterpret_cast<const uint8_t*>(d)[offset]; }

void AlShowBlend(PomuWork* work, int32_t motion, int32_t frames = -1) {
    if (work->motion.table == nullptr) return;
    if (frames < 0) BlendMotionControl(&work->motion, motion);
    else BlendMotionControlFrames(&work->motion, motion, uint16_t(frames));
}
bool AlShowMotionEnded(const PomuWork* work) { return (work->motion.flags & kMotionCtlEnded) != 0; }

void AlShowSound(Task* task, int32_t effect, int32_t volume) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&task->objectWork->pos, effect, 0, kAlShowSoundPriority, volume);
}
void AlShowTimedSound(Task* task, int32_t effect, int32_t frames) {
    if (AL_AreaSteady()) {
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &task->objectWork->pos, effect, kAlShowSoundPriority, 0, frames);
    }
}

// The dance props: the stage data's, else the built-in square (said once).
const char* const* AlShowPropNames() {
    static const char* names[2] = {GardenDancePropName(0), GardenDancePropName(1)};
    return names;
}
StageDataFinds& AlShowPropFinds() {
    static StageDataFinds finds("", "the dance props", AlShowPropNames(), 2, AL_DancePropOverride);
    return finds;
}
VxObject* AlShowProp(int32_t hand) {
    static PlainSquareNode builtIn(0.6f);
    return AlShowPropFinds().ChunkNodeOr(hand, &builtIn.node);
}

// A performance: the field it lives by, its motions (the first is the
// flourish, the others the bases it switches between; a single motion is
// both), its music cue and whether it cheers, holds the props or sings.
struct AlShowAct {
    int32_t field;
    int32_t motions[7];
    int32_t count;
    int32_t cue;  // -1 none
    bool cheer;
    bool props;
    int32_t songPeriod;  // 0: no song sounds
    int32_t songSound;   // -1: one of the three song sounds at random
};

int32_t AlShowBase(const AlShowAct& s, int32_t i) {
    return s.count > 1 ? s.motions[1 + i % (s.count - 1)] : s.motions[0];
}

// scratch: the base in use; subMode: 1 while the flourish runs; timer: the
// frames performed.
int32_t AlShowPerform(Task* task, const AlShowAct& s) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    if (b.mode == 0) {
        b.scratch = 0;
        b.subMode = 0;
        AlShowBlend(work, AlShowBase(s, 0));
        if (s.props) {
            for (int hand = 0; hand < 2; ++hand)
                AL_SetNodeOverrideModel(task, AlShowProp(hand), kAlShowPropNodes[hand]);
        }
        b.mode = 1;
        return kBehaviorContinue;
    }
    if (!AL_TouchesField(task, s.field)) return kBehaviorDone;
    b.timer += 1;
    if (s.songPeriod > 0 && (b.timer - 1) % s.songPeriod == 0) {
        const int32_t sound =
            s.songSound >= 0 ? s.songSound : kAlShowSongSounds[crt::FloatToInt(AlShowRand() * 2.9999f)];
        AlShowTimedSound(task, sound, s.songPeriod);
    }
    if (b.subMode == 0 && s.cue >= 0 && b.timer % kAlShowCuePeriod == 0)
        AlShowSound(task, s.cue, kAlShowCueRepeatVolume);
    if (AlShowMotionEnded(work)) {
        if (AlShowRand() < 0.3f) {
            AlShowBlend(work, s.motions[0], kAlShowFlourishBlend);
            b.subMode = 1;
            if (s.cue >= 0) AlShowSound(task, s.cue, kAlShowCueFlourishVolume);
            if (s.cheer && AlShowRand() < 0.4f) AlShowSound(task, kAlShowCheer, 0);
        } else {
            b.scratch += 1;
            AlShowBlend(work, AlShowBase(s, b.scratch));
            b.subMode = 0;
        }
    }
    return kBehaviorContinue;
}

// A watcher: a pose for 300 to 600 frames, then a new one, while its field
// touches; then the closing motion and the end 180 to 300 frames later.
int32_t AlShowWatch(Task* task, int32_t field, int32_t poseA, int32_t poseB, int32_t closing) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    switch (b.mode) {
        case 0:
            AlShowBlend(work, poseB < 0 || AlShowRand() < 0.5f ? poseA : poseB);
            b.timer = AlShowSpan(300, 600);
            b.mode = 1;
            return kBehaviorContinue;
        case 1:
            if (!AL_TouchesField(task, field)) {
                AlShowBlend(work, closing);
                b.timer = AlShowSpan(180, 300);
                b.mode = 2;
                return kBehaviorContinue;
            }
            if (--b.timer <= 0) b.mode = 0;
            return kBehaviorContinue;
        default: return --b.timer <= 0 ? kBehaviorDone : kBehaviorContinue;
    }
}

// The point 8 units ahead along the creature's facing, at its height.
VxVector AlShowSpot(const ObjectWork* o) {
    return {o->pos.x + kAlShowSpotAhead * vxSin(o->ang.y), o->pos.y, o->pos.z + kAlShowSpotAhead * vxCos(o->ang.y)};
}

// Installs the performance and its field of n to m frames.
void AlShowOpen(Task* task, PomuBehaviorFn behavior, int32_t field, int32_t n, int32_t m) {
    AL_SetBehavior(task, behavior, -1);
    const int32_t lifetime = AlShowSpan(n, m);
    const VxVector spot = AlShowSpot(task->objectWork);
    AL_CreateChildField(lifetime, &spot, task, field, kAlShowFieldRadius);
}

// The creature that carries a field (a child field's owner), or null.
Task* AlShowFieldOwner(Task* field) {
    Task* owner = field != nullptr ? field->parent : nullptr;
    return PomuDataOf(owner) != nullptr ? owner : nullptr;
}

// The MoveWork target: the owner's position, else the field's.
void AlShowTargetOf(Task* task, Task* field, Task* owner) {
    MoveWork* move = GetMoveWork(task);
    Task* at = owner != nullptr ? owner : field;
    if (move != nullptr && at != nullptr && at->objectWork != nullptr) move->target = at->objectWork->pos;
}

// The instrument the owner plays (its current behaviour), -1 for none.
int32_t AlShowInstrumentOf(Task* owner) {
    const PomuBehaviorFn current = AL_CurrentBehavior(owner);
    for (int32_t i = 0; i < kInstrumentCount; ++i) {
        if (current != nullptr && current == AL_InstrumentTable[i]) return i;
    }
    return -1;
}

// The jittered 0.99 above the threshold of the raised play drive.
float AlShowJoinScore(const PomuData* d, int32_t threshold) {
    return AL_JitterScore(kAlShowWinScore * AL_ScoreAbove(AL_BoostedPlay(d), threshold));
}

const AlShowAct kAlShowDances[8] = {
    {kFieldDanceFloor, {351, 352}, 2, 16393, false, true, 0, -1},
    {kFieldDanceFloor, {357, 358, 359}, 3, 16397, false, true, 0, -1},
    {kFieldDanceFloor, {363, 364}, 2, 16391, false, true, 0, -1},
    {kFieldDanceFloor, {353, 354}, 2, 16392, false, true, 0, -1},
    {kFieldDanceFloor, {355}, 1, 16394, false, true, 0, -1},
    {kFieldDanceFloor, {348, 349, 350}, 3, 16399, true, true, 0, -1},
    {kFieldDanceFloor, {361}, 1, 16400, false, true, 0, -1},
    {kFieldDanceFloor, {367, 368}, 2, 16401, false, true, 0, -1},
};
const AlShowAct kAlShowSong = {kFieldSong, {289, 293}, 2, -1, false, false, 181, -1};
const AlShowAct kAlShowSong4 = {kFieldSong, {289, 293, 450}, 3, -1, false, false, 181, -1};
const AlShowAct kAlShowPlays[kInstrumentCount] = {
    {kFieldMusicStage, {369, 370, 371, 372, 373, 374, 375}, 7, -1, false, false, 0, -1},
    {kFieldMusicStage, {377, 378, 379, 380, 381, 382}, 6, -1, false, false, 0, -1},
    {kFieldMusicStage, {387}, 1, -1, false, false, 0, -1},
    {kFieldMusicStage, {388, 389}, 2, -1, false, false, 0, -1},
    {kFieldMusicStage, {312, 313, 314, 315, 316, 317}, 6, -1, false, false, 0, -1},
};
const AlShowAct kAlShowSingAlong = {kFieldSong, {289, 293}, 2, -1, false, false, 181, -1};
const AlShowAct kAlShowHum = {kFieldHum, {289, 293}, 2, -1, false, false, 221, 24700};

}  // namespace

int32_t AL_BehaviorDance0(Task* task) { return AlShowPerform(task, kAlShowDances[0]); }
int32_t AL_BehaviorDance1(Task* task) { return AlShowPerform(task, kAlShowDances[1]); }
int32_t AL_BehaviorDance2(Task* task) { return AlShowPerform(task, kAlShowDances[2]); }
int32_t AL_BehaviorDance3(Task* task) { return AlShowPerform(task, kAlShowDances[3]); }
int32_t AL_BehaviorDance4(Task* task) { return AlShowPerform(task, kAlShowDances[4]); }
int32_t AL_BehaviorDance5(Task* task) { return AlShowPerform(task, kAlShowDances[5]); }
int32_t AL_BehaviorDance6(Task* task) { return AlShowPerform(task, kAlShowDances[6]); }
int32_t AL_BehaviorDance7(Task* task) { return AlShowPerform(task, kAlShowDances[7]); }
int32_t AL_BehaviorSong0(Task* task) { return AlShowPerform(task, kAlShowSong); }
int32_t AL_BehaviorSong1(Task* task) { return AlShowPerform(task, kAlShowSong); }
int32_t AL_BehaviorSong2(Task* task) { return AlShowPerform(task, kAlShowSong); }
int32_t AL_BehaviorSong3(Task* task) { return AlShowPerform(task, kAlShowSong); }
int32_t AL_BehaviorSong4(Task* task) { return AlShowPerform(task, kAlShowSong4); }
int32_t AL_BehaviorPlay0(Task* task) { return AlShowPerform(task, kAlShowPlays[0]); }
int32_t AL_BehaviorPlay1(Task* task) { return AlShowPerform(task, kAlShowPlays[1]); }
int32_t AL_BehaviorPlay2(Task* task) { return AlShowPerform(task, kAlShowPlays[2]); }
int32_t AL_BehaviorPlay3(Task* task) { return AlShowPerform(task, kAlShowPlays[3]); }
int32_t AL_BehaviorPlay4(Task* task) { return AlShowPerform(task, kAlShowPlays[4]); }
int32_t AL_BehaviorSingAlong(Task* task) { return AlShowPerform(task, kAlShowSingAlong); }
int32_t AL_BehaviorHum(Task* task) { return AlShowPerform(task, kAlShowHum); }

int32_t AL_BehaviorWatchDance(Task* task) { return AlShowWatch(task, kFieldDanceFloor, 385, 63, 573); }
int32_t AL_BehaviorWatchMusicA(Task* task) { return AlShowWatch(task, kFieldMusicStage, 385, 63, 573); }
int32_t AL_BehaviorWatchMusicB(Task* task) { return AlShowWatch(task, kFieldMusicStage, 383, -1, 574); }

const PomuBehaviorFn AL_ShowTable[kShowTableSize] = {
    AL_BehaviorDance0, AL_BehaviorDance1, AL_BehaviorDance2, AL_BehaviorDance3, AL_BehaviorDance4, AL_BehaviorDance5,
    AL_BehaviorDance6, AL_BehaviorDance7, AL_BehaviorSong0,  AL_BehaviorSong1,  AL_BehaviorSong2,  AL_BehaviorSong3,
    AL_BehaviorSong4,  AL_BehaviorSong4,  AL_BehaviorSong4,  AL_BehaviorSong4,
};
const PomuBehaviorFn AL_InstrumentTable[kInstrumentCount] = {AL_BehaviorPlay0, AL_BehaviorPlay1, AL_BehaviorPlay2,
                                                             AL_BehaviorPlay3, AL_BehaviorPlay4};

int32_t AL_StartDanceShow(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || AL_TouchesField(task, kFieldDanceFloor)) return 0;
    const int32_t dance = AL_PickSetBit(AlShowLessonByte(d, 355), 8);
    if (dance < 0) return 0;
    AlShowOpen(task, AL_ShowTable[dance], kFieldDanceFloor, 1800, 4200);
    return 1;
}

int32_t AL_StartMusicShow(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || AL_TouchesField(task, kFieldMusicStage)) return 0;
    const int32_t instrument = AL_PickSetBit(AlShowLessonByte(d, 353), kInstrumentCount);
    if (instrument < 0) return 0;
    AlShowOpen(task, AL_InstrumentTable[instrument], kFieldMusicStage, 1800, 4200);
    return 1;
}

int32_t AL_StartSongShow(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr || AL_TouchesField(task, kFieldSong)) return 0;
    const int32_t song = AL_PickSetBit(AlShowLessonByte(d, 354), 5);
    if (song >= 0) {
        AlShowOpen(task, AL_ShowTable[8 + song], kFieldSong, 1500, 3300);
        return 1;
    }
    // Without a song learned, only a creature that knows singing sings.
    if ((uint32_t(d->knowledge) & (1u << 10)) == 0) return 0;
    if (d->alignment >= -0.5f) {
        AlShowOpen(task, AL_BehaviorSingAlong, kFieldSong, 1200, 2400);
        return 1;
    }
    if (AL_TouchesField(task, kFieldHum)) return 0;
    AlShowOpen(task, AL_BehaviorHum, kFieldHum, 1800, 3600);
    return 1;
}

void AL_IntentJoinPerformance(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    Task* field = AL_FieldPartner(task, kFieldDanceFloor);
    if (field == nullptr) return;
    if (!(AlShowJoinScore(d, 1000) > *best)) return;
    Task* owner = AlShowFieldOwner(field);
    const int32_t dance = AL_PickSetBit(AlShowLessonByte(d, 355), 8);
    if (dance < 0) {
        AlShowTargetOf(task, field, owner);
        AL_SetBehavior(task, AL_BehaviorFaceMoveTarget, -1);
        AL_AddBehavior(task, AL_BehaviorSettle);
        AL_AddBehavior(task, AL_BehaviorWatchDance);
    } else {
        AlShowTargetOf(task, field, nullptr);
        AL_SetBehavior(task, AL_BehaviorFaceMoveTarget, -1);
        AL_AddBehavior(task, AL_ShowTable[dance]);
        AL_AddDrive(d, 316, -kAlShowJoinCost);
        AL_AddDrive(d, 318, -kAlShowJoinCost);
        if (owner != nullptr) AL_AddDrive(PomuDataOf(owner), 318, -kAlShowJoinCost);
    }
    *best = kAlShowWinScore;
}

void AL_IntentJoinMusic(Task* task, float* best) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || *best >= 1.0f) return;
    Task* field = AL_FieldPartner(task, kFieldMusicStage);
    if (field == nullptr) return;
    if (!(AlShowJoinScore(d, 2000) > *best)) return;
    Task* owner = AlShowFieldOwner(field);
    const int32_t instrument = owner != nullptr ? AlShowInstrumentOf(owner) : -1;
    AlShowTargetOf(task, field, owner);
    AL_SetBehavior(task, AL_BehaviorFaceMoveTarget, -1);
    // Instrument 0 is only ever watched.
    if (instrument >= 1 && (AlShowLessonByte(d, 353) & (1u << instrument)) != 0) {
        AL_AddBehavior(task, AL_InstrumentTable[instrument]);
        AL_AddDrive(d, 316, -kAlShowJoinCost);
        AL_AddDrive(d, 318, -kAlShowJoinCost);
        AL_AddDrive(PomuDataOf(owner), 318, -kAlShowMusicOwnerCost);
    } else {
        AL_AddBehavior(task, AL_BehaviorSettle);
        AL_AddBehavior(task, AlShowRand() < 0.5f ? AL_BehaviorWatchMusicA : AL_BehaviorWatchMusicB);
    }
    *best = kAlShowWinScore;
}
