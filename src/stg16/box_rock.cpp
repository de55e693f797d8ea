// Stage 16's boxes and floating rocks: see box_rock.h.
#include "src/stg16/box_rock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg16/scenery.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"

// The box's body fills the sample box (30 across, 30 high); the rock's is a
// sphere of radius 12 at its centre, scaled with the rock.
const CollisionShape kBoxBody16 = {0, kShapeBox, 0x70, 0x0C, 0x2000, {0.0f, 15.0f, 0.0f}, 15.0f, 15.0f, 15.0f, 0, 0, 0};
const CollisionShape kRockBody16 = {0,     kShapeSphere, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f},
                                    12.0f, 0.0f,         0.0f, 0,    0,      0};

namespace {

// The rocks' bob and spin clocks start at a random step of a 16-bit span.
constexpr float kRockPhaseSpan = 65536.0f;

constexpr int32_t kBodyClass16 = 4;
constexpr uint32_t kBoxSolidAttributes = 0x40000001u;
constexpr float kBoxNearRadius = 36.0f;
constexpr uint16_t kBoxNearFlag = 0x100;
// The box's burst: speed, spin, the start velocity and the pieces' flags
// (a smoke trail, gone on landing).
constexpr float kBoxPieceSpeed = 0.8f, kBoxPieceSpin = 0.4f;
constexpr VxVector kBoxPieceVelocity = {0.0f, 0.7f, 0.0f};
constexpr uint32_t kBoxPieceFlags = 80;
constexpr uint32_t kRockPieceCapacity = 64;
constexpr uint32_t kBoxPieceCapacity = 64;
// The rock's burst: dust and the push away from the hitter.
constexpr float kRockPush = 0.25f;
constexpr float kRockDustSize = 8.0f, kRockDustSpeed = 30.0f;
// The pieces fall by their size class as the flying rocks do; they spin like
// a size-3 rock and their spin is damped each step.
constexpr float kPieceMass[5] = {0.096f, 0.0405f, 0.012f, 0.0050625f, 0.002592f};
constexpr float kPieceLift[5] = {0.16f, 0.09f, 0.04f, 0.0225f, 0.0144f};
constexpr float kPieceSpinFactor = 2.0f;
constexpr float kPieceSpinDamping = 0.98f;
constexpr float kPieceDrag = 0.995f;

float Random16() { return float(crt::rand()) / 32768.0f; }

bool HasRequest(const ObjectWork* o) { return o->nextAction != kNoStateRequest; }

// A pending request becomes the state.
void TakeStateRequest(ObjectWork* o) {
    if (!HasRequest(o)) return;
    o->action = o->nextAction;
    o->nextAction = kNoStateRequest;
}

// The first player hit whose partner is a treasure hunter attacking: the
// player's number, or -1.
int32_t BreakingPlayer(Task* task) {
    const CollisionRecord* record = task->objectWork->collision;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0) return -1;
    CollisionResetHitIterator();
    for (const CollisionHit* hit = CollisionNextPlayerHit(task); hit != nullptr; hit = CollisionNextPlayerHit(task)) {
        if (IsPlayerBreakingPot(hit->partner) == 0) continue;
        return GetPlayerNumberOfTask(hit->partner);
    }
    return -1;
}

void SetSavedByte(Task* task, uint8_t value) {
    if (task->setEntry != nullptr) task->setEntry->savedByte = value;
}

// The chunk model drawn scaled, or a plain box of half size `half` centred
// `lift` above the origin.
void DrawChunkOrBox(VxChunkModel* model, float scale, float half, float lift, uint32_t colour) {
    if (model != nullptr) {
        DrawModelScaled(model, scale);
        return;
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, lift * scale, 0.0f);
    vxDrawPlainBox3D(half * scale, half * scale, half * scale, colour);
}

// ---- BOX ----

const CrashPiece* BoxPieceRows(int32_t* count) {
    *count = 0;
    StageItemFinds<Stg16Data>& finds = Stg16Finds();
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(
        finds.CountedTable(Stg16Data::BoxPieces, sizeof(CrashPiece), kBoxPieceCapacity, &rows));
    if (pieces == nullptr || rows < uint32_t(kBoxPieces)) {
        if (pieces != nullptr) finds.SayMissing(Stg16Data::BoxPieces, " has fewer than five pieces: none fly\n");
        return nullptr;
    }
    if (finds.Overridden(Stg16Data::BoxPieces) == nullptr) {
        for (int32_t i = 0; i < kBoxPieces; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                finds.SayMissing(Stg16Data::BoxPieces, " has a piece outside the data module: none fly\n");
                return nullptr;
            }
        }
    }
    *count = kBoxPieces;
    return pieces;
}

void BoxBreak(Task* task) {
    ObjectWork* o = task->objectWork;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    int32_t count = 0;
    if (const CrashPiece* pieces = BoxPieceRows(&count))
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count, kBoxPieceSpeed, kBoxPieceSpin, floor, &kBoxPieceVelocity,
                           kBoxPieceFlags);
    FreeTaskLandObject(task);
    SetSavedByte(task, 1);
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffect(kBoxBreakSound, owner, 0, 0);
    SetSoundEffectVolume(kBoxBreakVolume, -1, owner);
}

void BoxWhole(Task* task) {
    ObjectWork* o = task->objectWork;
    if (LandObjectNode* n = TaskLandObject(task)) {
        const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
        if (IsPlayerNearPoint(&at, kBoxNearRadius) != 0) o->flags = uint16_t(o->flags | kBoxNearFlag);
        else o->flags = uint16_t(o->flags & ~kBoxNearFlag);
    }
    const int32_t player = BreakingPlayer(task);
    if (player >= 0) {
        BoxBreak(task);
        o->nextAction = 1;
        Vibrate(player, kBoxVibration, 0, kBoxVibrationStrength);
    }
    if (o->collision != nullptr) CollisionRegister(task);
}

// ---- ROCK ----

void FreeRockBlocks(Task* task, RockWork* w) {
    if (w == nullptr) return;
    if (w->current != nullptr) FreeTagged(w->current, __FILE__, __LINE__);
    if (w->previous != nullptr) FreeTagged(w->previous, __FILE__, __LINE__);
    FreeTagged(w, __FILE__, __LINE__);
    if (task != nullptr && reinterpret_cast<RockWork*>(task->userWork) == w) task->userWork = nullptr;
}

// The rock's pose from its position and angles: translated, then turned
// about Z, Y and X.
void BuildRockPose(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
}

const RockPieceRow* RockPieceRows() {
    StageItemFinds<Stg16Data>& finds = Stg16Finds();
    uint32_t rows = 0;
    const auto* table = static_cast<const RockPieceRow*>(
        finds.CountedTable(Stg16Data::RockPieces, sizeof(RockPieceRow), kRockPieceCapacity, &rows));
    if (table == nullptr) return nullptr;
    if (rows < uint32_t(kRockPieces)) {
        finds.SayMissing(Stg16Data::RockPieces, " has fewer than eight pieces: the rock breaks without them\n");
        return nullptr;
    }
    return table;
}

int32_t PieceClassIndex(int32_t sizeClass) { return sizeClass >= 1 && sizeClass <= 5 ? sizeClass - 1 : 2; }

// Eight dust bursts, thrown away from the hitter's side.
void RockBurstDust(const ObjectWork* o, int32_t bearing, float s) {
    for (int32_t i = 0; i < kRockPieces; ++i) {
        const float size = (1.0f + 0.25f * Random16()) * kRockDustSize * s;
        const float speed = (1.0f + 0.2f * Random16()) * kRockDustSpeed * s;
        const int32_t yaw = bearing + crt::FloatToInt((120.0f + 120.0f * Random16()) * kDegreesToAngleF);
        const int32_t pitch = crt::FloatToInt(60.0f * Random16() * kDegreesToAngleF);
        const float c = vxCos(pitch);
        const VxVector velocity = {vxSin(yaw) * c * speed, vxSin(pitch) * speed, vxCos(yaw) * c * speed};
        SpawnBrownDust(&o->pos, &velocity, size);
    }
}

void RockBurst(Task* task, RockWork* w, int32_t player) {
    const ObjectWork* o = task->objectWork;
    const ObjectWork* hitter = player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
    const int32_t bearing = hitter != nullptr ? Atan2Angle(hitter->pos.x - o->pos.x, hitter->pos.z - o->pos.z) : 0;
    const float s = RockScale(o->scale.x);
    RockBurstDust(o, bearing, s);
    const VxVector push = {-kRockPush * vxSin(bearing), 0.0f, -kRockPush * vxCos(bearing)};
    const RockPieceRow* rows = RockPieceRows();
    for (int32_t i = 0; i < kRockPieces; ++i) {
        RockPiece& p = w->pieces[i];
        const VxVector offset = rows != nullptr ? rows[i].offset : VxVector{0.0f, 0.0f, 0.0f};
        const VxVector scaled = {offset.x * s, offset.y * s, offset.z * s};
        VxVector now, before;
        vxMatrixTransform(w->current, &now, &scaled, 0);
        vxMatrixTransform(w->poseReady != 0 ? w->previous : w->current, &before, &scaled, 0);
        p.position = now;
        p.velocity = {now.x - before.x + push.x, now.y - before.y + push.y, now.z - before.z + push.z};
        p.acceleration = {0.0f, 0.0f, 0.0f};
        p.angle[0] = o->ang.x;
        p.angle[1] = o->ang.y;
        p.angle[2] = o->ang.z;
        constexpr float kAxisSpin[3] = {640.0f, 128.0f, 96.0f};
        for (int a = 0; a < 3; ++a)
            p.spin[a] = crt::FloatToInt((1.0f - Random16() * 0.1f) * kPieceSpinFactor * kAxisSpin[a]);
    }
}

void RockWhole(Task* task, RockWork* w) {
    ObjectWork* o = task->objectWork;
    const uint32_t clock = uint32_t(w->phase) + StageFrameCounter;
    // Spin.
    const float a = float(clock * 16u) * w->spinAmplitude * 0.1f;
    const float d = vxCos(crt::FloatToInt(a)) * 0.03f + 0.06f;
    w->spin[0] = crt::FloatToInt(d * 384.0f);
    w->spin[1] = crt::FloatToInt(d * 32.0f);
    w->spin[2] = crt::FloatToInt(d * 64.0f);
    o->ang.x += w->spin[0];
    o->ang.y += w->spin[1];
    o->ang.z += w->spin[2];
    // Bob.
    const int32_t h = int32_t(clock % uint32_t(RockBobPeriod(o->scale.z)));
    o->pos.y = w->home.y + RockBobHeight(h, o->scale.y, o->scale.z);
    // A treasure hunter's attack.
    const int32_t player = BreakingPlayer(task);
    if (player >= 0) {
        EnemyWork* place = o->spare != kNoHidingPlace ? GetEnemyWork(task) : nullptr;
        if (place != nullptr && GetSetObjectSavedByte(task) == 0) EnemyDefeated(o, place);
        SetSavedByte(task, 1);
        o->nextAction = 1;
        o->character = 0;
        RockBurst(task, w, player);
        const uint32_t owner = SoundOwnerKey(o);
        PlaySoundEffect(kRockBreakSound, owner, 0, 0);
        int32_t volume = 0;
        if (const void* v = Stg16Finds().Record(Stg16Data::RockVolume, sizeof(int32_t)))
            std::memcpy(&volume, v, sizeof volume);
        SetSoundEffectVolume(volume, -1, owner);
        Vibrate(player, kRockVibration, 0, kRockVibrationStrength);
    }
    if (o->collision != nullptr) CollisionRegister(task);
}

void RockBroken(Task* task, RockWork* w) {
    ObjectWork* o = task->objectWork;
    const RockPieceRow* rows = RockPieceRows();
    for (int32_t i = 0; i < kRockPieces; ++i) {
        RockPiece& p = w->pieces[i];
        const int32_t c = PieceClassIndex(rows != nullptr ? rows[i].sizeClass : 3);
        p.acceleration.y = 0.06f * kPieceLift[c] / kPieceMass[c] - 0.08f;
        p.velocity.x = (p.velocity.x + p.acceleration.x) * kPieceDrag;
        p.velocity.y = (p.velocity.y + p.acceleration.y) * kPieceDrag;
        p.velocity.z = (p.velocity.z + p.acceleration.z) * kPieceDrag;
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        for (int a = 0; a < 3; ++a) {
            p.spin[a] = crt::FloatToInt(float(p.spin[a]) * kPieceSpinDamping);
            p.angle[a] += p.spin[a];
        }
    }
    if (o->character < 255) ++o->character;
    if (o->character >= kRockGoneStep) {
        if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
        task->exec = &FreeTask;
    }
}

void DrawRockPieces(const RockWork* w, int32_t argb, float s) {
    const RockPieceRow* rows = RockPieceRows();
    for (int32_t i = 0; i < kRockPieces; ++i) {
        const RockPiece& p = w->pieces[i];
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p.position.x, p.position.y, p.position.z);
        vxRotateZ(m, p.angle[2]);
        vxRotateY(m, p.angle[1]);
        vxRotateX(m, p.angle[0]);
        const VxObject* node = rows != nullptr ? rows[i].model.get() : nullptr;
        auto* model = node != nullptr ? static_cast<VxChunkModel*>(node->model.get()) : nullptr;
        if (model != nullptr &&
            (Stg16Finds().Overridden(Stg16Data::RockPieces) != nullptr ||
             (InsideDataModule(node, sizeof(VxObject)) && InsideDataModule(model, sizeof(VxChunkModel))))) {
            DrawModelScaledTinted(argb, model, s);
        } else {
            vxDrawPlainBox3D(3.0f * s, 3.0f * s, 3.0f * s, argb == kNoTint ? kRockPlainColour16 : uint32_t(argb));
        }
        vxPopMatrix();
    }
}

}  // namespace

// ---- BOX ----

void ObjectBox16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &BoxExec16;
    task->display = &BoxDisplay16;
    task->destructor = &FreeTaskLandObject;
    o->nextAction = kNoStateRequest;
    if (GetSetObjectSavedByte(task) != 0) {
        // Broken before: shown broken, neither solid nor hit.
        o->action = 1;
        return;
    }
    o->action = 0;
    if (task->userWork == nullptr) {
        const VxVector unit = {1.0f, 1.0f, 1.0f};
        Stg16AddSolid(task, Stg16SolidTemplate(Stg16Data::BoxSolid), VxAngle3{0, o->ang.y, 0}, unit,
                      kBoxSolidAttributes);
    }
    CollisionInit(task, Stg16Shapes(Stg16Data::BoxShape, &kBoxBody16, 1), 1, kBodyClass16);
}

void BoxExec16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    TakeStateRequest(o);
    if (o->action == 0) BoxWhole(task);
}

void BoxDisplay16(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    const bool broken = o->action != 0;
    VxChunkModel* model = Stg16ChunkModel(broken ? Stg16Data::BoxBroken : Stg16Data::BoxModel);
    if (model != nullptr) {
        vxDrawChunkModel(model);
    } else {
        const float high = broken ? 4.0f : 15.0f;
        vxTranslate(m, 0.0f, high, 0.0f);
        vxDrawPlainBox3D(15.0f, high, 15.0f, broken ? kBoxBrokenPlainColour16 : kBoxPlainColour16);
    }
    vxPopMatrix();
}

// ---- ROCK ----

int32_t RockBobPeriod(float scaleZ) {
    float f = scaleZ + 1.0f;
    if (f == 0.0f) f = 0.1f;
    // Any f below 0.25 would give a period of 0 steps: the rock then rests.
    return std::max(1, crt::FloatToInt(4.0f * std::fabs(f)));
}

float RockBobHeight(int32_t step, float scaleY, float scaleZ) {
    float f = scaleZ + 1.0f;
    if (f == 0.0f) f = 0.1f;
    const float h = float(step);
    const float M = 0.05f * (scaleY + 1.0f) * f;
    if (h < f) return M * (h / f) * (h / f);
    if (h < 2.0f * f) return 2.0f * M - M * ((2.0f * f - h) / f) * ((2.0f * f - h) / f);
    if (h < 3.0f * f) return 2.0f * M - M * ((h - 2.0f * f) / f) * ((h - 2.0f * f) / f);
    return M * ((4.0f * f - h) / f) * ((4.0f * f - h) / f);
}

RockWork* RockWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<RockWork*>(task->userWork) : nullptr;
}

RockWork* RockAlloc(Task* task) {
    if (task == nullptr || task->userWork != nullptr) return nullptr;
    auto* w = static_cast<RockWork*>(CallocTagged(1, sizeof(RockWork), __FILE__, __LINE__));
    if (w == nullptr) return nullptr;
    w->current = static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), __FILE__, __LINE__));
    w->previous = static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), __FILE__, __LINE__));
    if (w->current == nullptr || w->previous == nullptr) {
        FreeRockBlocks(nullptr, w);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    return w;
}

void ObjectRock16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    RockWork* w = RockAlloc(task);
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = &RockExec16;
    task->display = &RockDisplay16;
    task->display3 = &RockFadeDisplay16;
    task->destructor = &RockDestructor16;
    o->action = 0;
    o->nextAction = kNoStateRequest;
    o->character = 0;
    w->home = o->pos;
    w->spinAmplitude = (0.9f + 0.2f * Random16()) * (o->scale.z + 1.0f);
    w->phase = crt::FloatToInt(Random16() * kRockPhaseSpan);
    BuildRockPose(o, w->current);
    const CollisionShape* shape = Stg16Shapes(Stg16Data::RockShape, &kRockBody16, 1);
    CollisionShape scaled = *shape;
    const float s = RockScale(o->scale.x);
    scaled.a *= s;
    scaled.b *= s;
    scaled.c *= s;
    CollisionInit(task, &scaled, 1, kBodyClass16);
    o->spare = uint16_t(o->ang.y & 0xFF);
    // A hiding place whose record cannot be had leaves the exec FreeTask:
    // the rock goes.
    if (o->spare != kNoHidingPlace) AllocEnemyWorkWithId(task);
}

void RockExec16(Task* task) {
    RockWork* w = RockWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    TakeStateRequest(o);
    if (o->action == 0) RockWhole(task, w);
    else RockBroken(task, w);
    vxCopyMatrix(w->previous, w->current);
    w->poseReady = 1;
    BuildRockPose(o, w->current);
    if (EnemyWork* place = GetEnemyWork(task)) {
        place->home = o->pos;
        EnemySavePosition(place, o);
    }
}

void RockDisplay16(Task* task) {
    const RockWork* w = RockWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    const float s = RockScale(o->scale.x);
    if (o->action == 0) {
        if (vxPushMatrix() == 0) return;
        VxMatrix m;
        vxMultiplyMatrix(vxCurrentMatrix(), &m, w->current);
        *vxCurrentMatrix() = m;
        DrawChunkOrBox(Stg16ChunkModel(Stg16Data::RockModel), s, 12.0f, 0.0f, kRockPlainColour16);
        vxPopMatrix();
        return;
    }
    if (o->character < kRockFadeStep) DrawRockPieces(w, kNoTint, s);
}

void RockFadeDisplay16(Task* task) {
    const RockWork* w = RockWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr || o->action == 0 || o->character < kRockFadeStep) return;
    const float alpha =
        std::clamp(float(kRockGoneStep - o->character) / float(kRockGoneStep - kRockFadeStep), 0.0f, 1.0f);
    const uint32_t a = uint32_t(crt::FloatToInt(alpha * 255.0f));
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    DrawRockPieces(w, int32_t((a << 24) | 0x00FFFFFFu), RockScale(o->scale.x));
    VxDrawFlags = saved;
}

void RockDestructor16(Task* task) {
    if (task == nullptr) return;
    FreeRockBlocks(task, reinterpret_cast<RockWork*>(task->userWork));
    task->userWork = nullptr;
    // The hiding place: its held effect and its count; the sounds of the rock.
    EnemyDestructor(task);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(SoundOwnerKey(task->objectWork));
}
