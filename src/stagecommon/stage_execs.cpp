#include "src/stagecommon/stage_execs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_sound.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/object/o_trail.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/say_once.h"
#include "src/stagecommon/flying_papers.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/warp_sequence.h"

namespace {}  // namespace

// ---------------------------------------------------------------------------
// Lamps and sirens

void FlickerExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        o->scale.z = std::min(o->scale.z + 0.25f, 1.0f);
    } else if (o->action == 1) {
        o->scale.z = std::max(o->scale.z - 0.25f, 0.0f);
    }
    if (o->spare != 0) {
        --o->spare;
        return;
    }
    // The counter ran out: the phase flips.
    const float r = crt::Rand01();
    if (o->action == 0) {
        o->action = 1;
        o->spare = static_cast<uint16_t>(1 + crt::FloatToInt(2.0f * r));
    } else {
        o->action = 0;
        o->spare = static_cast<uint16_t>(1 + crt::FloatToInt(100.0f * r));
    }
}

void SirenExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->objectWork->spare = static_cast<uint16_t>(task->objectWork->spare + 0x460);
    CollisionRegister(task);
}

// ---------------------------------------------------------------------------
// Road props

const ModelObjectEntry* ModelObjectEntryOf(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->velocityWork == nullptr) return nullptr;
    const auto* table = reinterpret_cast<const ModelObjectTable*>(task->velocityWork);
    const int32_t row = crt::FloatToInt(task->objectWork->scale.x);
    // A row outside the table (also a scale that is no number) is no row.
    if (table->rows == nullptr || row < 0 || static_cast<uint32_t>(row) >= table->count) return nullptr;
    return &table->rows[row];
}

bool BeginModelObjectDraw(Task* task, const ModelObjectEntry** out) {
    const ModelObjectEntry* entry = ModelObjectEntryOf(task);
    const ObjectWork* o = task->objectWork;
    if (entry == nullptr || o == nullptr || vxCurrentMatrix() == nullptr || vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    if (task->spare[1] != 0) {
        vxMultiplyMatrix(m, m, reinterpret_cast<const VxMatrix*>(task->spare[1]));
    } else {
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
    }
    if (entry->texlist != nullptr) vxSetTexlist(entry->texlist);
    *out = entry;
    return true;
}

void RegisterModelObjectIfSolid(Task* task) {
    if (task->objectWork != nullptr && task->objectWork->collision != nullptr) CollisionRegister(task);
}

void StepModelObjectCounter(ObjectWork* o) {
    if (++o->action >= 6) {
        o->action = 0;
        o->spare = uint16_t((o->spare + 1) & 0xFF);
    }
}

float ReadSlotFloat(const void* slot) {
    float f = 0.0f;
    std::memcpy(&f, slot, sizeof f);
    return f;
}

void WriteSlotFloat(void* slot, float f) {
    std::memset(slot, 0, sizeof(void*));
    std::memcpy(slot, &f, sizeof f);
}

void SwingModelObjectStep(Task* task) {
    float position = ReadSlotFloat(&task->auxWork);
    float speed = ReadSlotFloat(&task->userWork) * 0.99f + 0.008f;
    position += speed;
    if (position > 1.0f) {
        position = 1.0f;
        speed = -0.7f * std::fabs(speed);
    } else if (position < 0.0f) {
        position = 0.0f;
        speed = 0.7f * std::fabs(speed);
    }
    WriteSlotFloat(&task->auxWork, position);
    WriteSlotFloat(&task->userWork, speed);
}

void PuffSwingSmoke(const ObjectWork* o) {
    if (!(crt::Rand01() < 0.3f)) return;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    const VxVector local{0.0f, 26.0f, 0.0f};
    VxVector at{};
    vxTransformPoint(&m, &at, &local);
    const VxVector up{0.0f, 1.0f, 0.0f};
    SpawnSmokePuffOffset(&at, &up, 2.0f + 6.0f * crt::Rand01(), 0.0f);
}

float ViewerDistanceOf(const VxVector& p) {
    VxMatrix* view = vxCurrentMatrix();
    if (view == nullptr) return 0.0f;
    VxVector eye{};
    vxTransformPoint(view, &eye, &p);
    return std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z);
}

void ModelObjectExecNoRange(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ModelObjectEntry* row = ModelObjectEntryOf(task);
    if (row != nullptr && row->hit != nullptr) {
        row->hit(task, task->objectWork, row);
    } else if (task->objectWork->collision != nullptr) {
        CollisionRegister(task);
    }
}

void ModelObjectExec(Task* task) {
    if (task == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ModelObjectExecNoRange(task);
}

const ModelObjectEntry* SetupModelObject(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->velocityWork == nullptr) return nullptr;
    const auto* table = reinterpret_cast<const ModelObjectTable*>(task->velocityWork);
    if (table->rows == nullptr || table->count == 0) return nullptr;
    ObjectWork* o = task->objectWork;
    task->exec = &ModelObjectExec;
    task->destructor = &ModelObjectDestroy;
    // Scale x is clamped to the table's range and written back, so the exec
    // and the display pick the same entry; the entry is its whole part.
    const float last = static_cast<float>(table->count - 1);
    if (!(o->scale.x >= 0.0f)) o->scale.x = 0.0f;  // below 0, or no number
    if (o->scale.x > last) o->scale.x = last;
    const int32_t index = crt::FloatToInt(o->scale.x);
    const ModelObjectEntry* entry = &table->rows[index];
    if (entry->shapes != nullptr && entry->shapeCount > 0 && o->collision == nullptr) {
        const bool twice = (entry->flags & kModelObjectDoubleShapes) != 0;
        const auto count = static_cast<int32_t>(twice ? entry->shapeCount * 2 : entry->shapeCount);
        CollisionInit(task, entry->shapes, count, 4);
        if (twice && o->collision != nullptr) {
            for (int32_t i = static_cast<int32_t>(entry->shapeCount); i < count; ++i) CollisionDisableShape(task, i);
        }
    }
    task->display = entry->display;
    if (task->setEntry != nullptr) o->nextAction = task->setEntry->savedByte;
    return entry;
}

void ModelObjectDestroy(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
}

// ---------------------------------------------------------------------------
// The board

void BoardFollowExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* board = task->objectWork;
    const int32_t p = board->nextAction;
    if (p >= kPlayerSlotCount) return;
    const ObjectWork* rider = PlayerObjectWorks[p];
    if (rider == nullptr) return;
    const PlayerWork* work = PlayerWorks[p];
    const int16_t motion = work != nullptr ? work->motion.current : -1;
    if (motion >= kBoardMotionFirst && motion <= kBoardMotionLast) {
        board->pos = rider->pos;
        board->ang.x = rider->ang.x;
        board->ang.z = rider->ang.z;
        board->ang.y = 0x8000 - rider->ang.y;
        if (task->velocityWork != nullptr) {
            float* v = reinterpret_cast<float*>(task->velocityWork->data);
            if (PlayerVelocityWorks[p] != nullptr) {
                const VxVector& rv = PlayerVelocityOf(PlayerVelocityWorks[p])->velocity;
                v[0] = rv.x;
                v[1] = rv.y;
                v[2] = rv.z;
            }
            if (work->motion.state > 2) {
                // Words 7 and 8: the rider's motion and frame.
                const int32_t m = motion;
                std::memcpy(&v[6], &m, sizeof m);
                v[7] = work->motion.frame;
            }
        }
        board->action = 1;
        return;
    }
    if (board->action == 1) board->action = 2;
    if (board->action == 2) {
        RollObjectStep(task);
        CheckRangeOutDefault(task);
    }
}

// ---------------------------------------------------------------------------
// Turntable riders

namespace {
// The land object record a rider child keeps in its user-work slot begins
// with its land node.
VxObject* RiderLandNode(Task* task) {
    return task->userWork != nullptr ? reinterpret_cast<VxObject*>(task->userWork) : nullptr;
}
}  // namespace

void FollowTurntable(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Task* parent = task->parent;
    if (parent == nullptr || parent->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const ObjectWork* po = parent->objectWork;
    o->pos = po->pos;
    o->ang = po->ang;
    o->scale = po->scale;
    if (VxObject* node = RiderLandNode(task)) node->ang[1] = static_cast<int32_t>(parent->spare[1]);
    o->flags = static_cast<uint16_t>((o->flags & ~0x100u) | (po->flags & 0x100u));
}

// ---------------------------------------------------------------------------
// Butterflies and the upright warp pad

void MoveButterfly(ButterflyEntry* entry) {
    if (entry == nullptr || entry->owner == nullptr || entry->owner->objectWork == nullptr) return;
    const ObjectWork* flock = entry->owner->objectWork;
    // The entry's clock: its phase plus the stage's frame counter, in 32-bit
    // wrapping arithmetic; the products are angles of which only the low 16
    // bits count.
    const uint32_t t = uint32_t(entry->phase) + StageFrameCounter;
    const float amplitude = float(flock->ang.x);
    const float h = flock->scale.x;
    const float height = vxSin(int32_t(t * uint32_t(entry->heightRate))) * h * 0.333f + h * 0.667f;
    const int32_t pitch = int16_t(crt::FloatToInt(amplitude * vxSin(int32_t(uint32_t(entry->pitchRate) * t))));
    const int32_t yaw = int16_t(crt::FloatToInt(amplitude * vxSin(int32_t(t * uint32_t(entry->yawRate)))));
    // (0, height, 0) turned about X, then about Y, then moved to the centre.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, flock->pos.x, flock->pos.y, flock->pos.z);
    vxRotateY(&m, yaw);
    vxRotateX(&m, pitch);
    const VxVector local = {0.0f, height, 0.0f};
    VxVector now;
    vxMatrixTransform(&m, &now, &local, 0);
    const VxVector before = entry->position;
    entry->position = now;
    VectorToAnglesXY(&entry->angleX, now.x - before.x, now.y - before.y, now.z - before.z, &entry->angleY);
}

void ObjectButterflyExec(Task* task) {
    if (task == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // A flock holds at most a few dozen; the bound keeps a broken list finite.
    constexpr int kMostEntries = 4096;
    auto* entry = reinterpret_cast<ButterflyEntry*>(task->userWork);
    for (int i = 0; entry != nullptr && i < kMostEntries; ++i, entry = entry->next) MoveButterfly(entry);
}

void ObjectWarpExec(Task* task) { RunWarpSequence(task, kWarpUprightPad); }

// ---------------------------------------------------------------------------
// Engine sound

int32_t CarEnginePitch(float change) {
    const float c = std::clamp(change, -6.5f, 6.5f);
    const float pitch = -(c / 6.5f) * 16384.0f;
    return std::clamp(crt::FloatToInt(pitch), -16383, 16383);
}

void CarEngineSoundLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->objectWork->nextAction == 0 && CheckRangeOutDefault(task) != 0) return;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->objectWork->action = 0;
    task->exec = &CarEngineSoundExec;
}

void CarEngineSoundExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0 && CheckRangeOutDefault(task) != 0) return;
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffectTimedAt(owner, &o->pos, 7, 1, 0, 10);
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    VxVector eye = camera->eye;
    const float d = vxDistance(&o->pos, &eye);
    o->scale.y = o->scale.x;  // the previous frame's distance
    o->scale.x = d;
    SetSoundEffectPitch(CarEnginePitch(o->scale.x - o->scale.y), -1, owner);
}

// ---------------------------------------------------------------------------
// Two-player start music

namespace stagecommon {

const char* BattleStreamName = nullptr;
int32_t BattleMusicPhase = kBattleMusicPhase, BattleMusicStep = kBattleMusicStep;
bool BattleMusicStopsInLaterPhases = false;

namespace {
constexpr int16_t kSequenceFadeIn = 7;
constexpr int16_t kSequencePlay = 16;

bool BothPlayersInStartPose() {
    for (int p = 0; p < 2; ++p)
        if (PlayerObjectWorks[p] == nullptr || PlayerObjectWorks[p]->action != kPlayerActionScriptedPose) return false;
    return true;
}
}  // namespace

void BgmStart(Task*) {
    if (SequenceState == kSequencePlay) {
        if (!BothPlayersInStartPose()) return;
        const int32_t s = PoseEffect2PPhase, f = PoseEffect2PFrame;
        if (s == BattleMusicPhase && f == BattleMusicStep) {
            FadeInBgm(0);
            if (BattleStreamName != nullptr) RequestBgm(BattleStreamName);
        } else if (s < BattleMusicPhase || (s == BattleMusicPhase && f < BattleMusicStep) ||
                   (BattleMusicStopsInLaterPhases && s > BattleMusicPhase)) {
            StopBgm();
        }
        return;
    }
    if (SequenceState == kSequenceFadeIn && QTXSoundPlayerTable::Exists() &&
        QTXSoundPlayerTable::GetInstance()->slots[kStreamSlotMusic] != nullptr)
        StopStreamPlayer(kStreamSlotMusic);
}

}  // namespace stagecommon

// ---------------------------------------------------------------------------
// Shared water

VxVector SharedSeaOffset{0.0f, 0.0f, 0.0f};
VxTexlist* SharedSeaTexlist = nullptr;
VxChunkModel* SharedWaterModel = nullptr;

// StepSharedWaterRipples, UpdateWaterRipplesShared and DrawRippledWaterSurface
// live with the water surface (water_surface.cpp).

void DrawSharedSea(Task*) {
    vxFogSettings.enable = 0;
    vxApplyFog();
    vxPushMatrix();
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const VxView& view = CameraBlocks[cam].view;
    const VxVector eye{view.px, 0.0f, view.pz};
    vxTranslateTop(&eye);
    vxTranslateTop(&SharedSeaOffset);
    if (SharedSeaTexlist != nullptr) vxSetTexlist(SharedSeaTexlist);
    DrawRippledWaterSurface();
    vxPopMatrix();
    vxFogSettings.enable = 1;
    vxApplyFog();
}

// ---------------------------------------------------------------------------
// Crash pieces

namespace {
constexpr const char* kCrashSource = "crash_piece";

CrashPieceWork* CrashWork(const Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<CrashPieceWork*>(task->velocityWork)
                                                            : nullptr;
}
int32_t& CrashLife(Task* task) { return reinterpret_cast<int32_t&>(task->spare[1]); }
// Up to 3 degrees a frame either way: (random 0..1 - 0.5) x 6 degrees.
int32_t RandomSpin() { return crt::FloatToInt((crt::Rand01() - 0.5f) * 6.0f * kDegreesToAngleF); }

// World <-> the floor's frame (turned by the floor's Y, then X angle).
void CrashFloorMatrix(const CrashPieceWork* w, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxRotateY(m, w->floorAngleY);
    vxRotateX(m, w->floorAngleX);
}
void ToCrashFloor(const CrashPieceWork* w, const VxVector& v, VxVector* out) {
    VxMatrix m;
    CrashFloorMatrix(w, &m);
    vxTransposeRotation(&m);
    vxTransformVector(&v, out, &m);
}
void FromCrashFloor(const CrashPieceWork* w, const VxVector& v, VxVector* out) {
    VxMatrix m;
    CrashFloorMatrix(w, &m);
    vxTransformVector(&v, out, &m);
}

// The surfaces round the piece (ahead of it by ten frames when it moves).
void ProbeCrashSurfaces(Task* task, CrashPieceWork* w) {
    const ObjectWork* o = task->objectWork;
    const VxVector& v = w->velocity;
    const bool moving = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
    LandSurroundQuery& q = w->probe;
    q = LandSurroundQuery{};
    q.point = moving ? VxVector{o->pos.x + v.x * 10.0f, o->pos.y + v.y * 10.0f, o->pos.z + v.z * 10.0f} : o->pos;
    q.point.y += 15.0f;
    FindSurroundingSurfaces(&q);
    const LandSurfaceHit& floor = q.hits[kLandMinusY];
    w->hasFloor = floor.found != 0;
    if (!floor.found) return;
    w->floorPoint = {q.point.x, floor.value, q.point.z};
    // The floor's normal from its slope angles.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, floor.angleZ);
    vxRotateX(&m, floor.angleX);
    const VxVector up{0.0f, 1.0f, 0.0f};
    VxVector n{};
    vxTransformVector(&up, &n, &m);
    const double h = std::sqrt(double(n.x) * n.x + double(n.z) * n.z);
    w->floorAngleY = h > 0.01 ? Atan2Angle3Places(n.x, n.z) : 0;
    w->floorAngleX = Atan2Angle3Places(h, n.y);
}

}  // namespace

int32_t SetBackFromSteepWalls(VxVector* position, VxVector* velocity, const LandSurfaceHit* hits) {
    struct Wall {
        int dir;
        float* position;
        float* velocity;
        float VxVector::*axis;
        bool negative;
    };
    const Wall walls[4] = {{kLandMinusX, &position->x, &velocity->x, &VxVector::x, true},
                           {kLandPlusX, &position->x, &velocity->x, &VxVector::x, false},
                           {kLandMinusZ, &position->z, &velocity->z, &VxVector::z, true},
                           {kLandPlusZ, &position->z, &velocity->z, &VxVector::z, false}};
    int32_t met = 0;
    for (const Wall& wall : walls) {
        const LandSurfaceHit& s = hits[wall.dir];
        if (!s.found || (s.attributes & 0x1000) != 0) continue;
        const float n = s.normal.*wall.axis;
        if (wall.negative ? !(n > 0.9f) : !(n < -0.9f)) continue;
        const bool passed = wall.negative ? *wall.position < s.value : *wall.position > s.value;
        if (!passed) continue;
        *wall.position = s.value;
        const float size = std::fabs(*wall.velocity) * 0.7f;
        *wall.velocity = wall.negative ? size : -size;
        ++met;
    }
    return met;
}

namespace {

// The floor bounce, in the floor's frame.
void CrashFloor(Task* task, CrashPieceWork* w) {
    ObjectWork* o = task->objectWork;
    const VxVector rel{o->pos.x - w->floorPoint.x, o->pos.y - w->floorPoint.y, o->pos.z - w->floorPoint.z};
    VxVector p{}, v{}, turned{}, c{};
    ToCrashFloor(w, rel, &p);
    ToCrashFloor(w, w->velocity, &v);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    vxRotateZ(&m, o->ang.z);
    vxTransformVector(&w->centreOffset, &turned, &m);
    ToCrashFloor(w, turned, &c);
    const float extent = std::fabs(c.y);
    const float lifted = p.y;
    if (p.y < extent) {
        int32_t& life = CrashLife(task);
        if (o->spare == 0 && w->frame > 5 && life > kCrashPieceLandedLife) life = kCrashPieceLandedLife;
        p.y = extent;
        v = {v.x * 0.5f, std::fabs(v.y) * 0.5f, v.z * 0.5f};
        for (int32_t& s : w->spin) s /= 2;
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (std::abs(w->spin[0]) <= 127 && std::abs(w->spin[1]) <= 127 && std::abs(w->spin[2]) <= 127 && speed < 0.3f)
            v = {0.0f, 0.0f, 0.0f};
    } else {
        v = {v.x * 0.995f, v.y * 0.995f, v.z * 0.995f};
        for (int32_t& s : w->spin) s = int32_t(float(s) * 0.995f);
    }
    // Only the lift moves the piece: turned back and added to its position (a
    // round trip through a floor point far below would cost precision).
    if (p.y != lifted) {
        VxVector back{};
        FromCrashFloor(w, VxVector{0.0f, p.y - lifted, 0.0f}, &back);
        o->pos = {o->pos.x + back.x, o->pos.y + back.y, o->pos.z + back.z};
    }
    FromCrashFloor(w, v, &w->velocity);
}

void FreeCrashPieceNow(Task* task) {
    if (task->setEntry != nullptr)
        task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

float CrashModelRadius(const CrashPieceWork* w) {
    return w->node != nullptr && w->node->model != nullptr ? w->node->meshModel()->r : 0.0f;
}
}  // namespace

Task* CreateCrashPiece(int32_t part, const CrashPart* record, const VxVector* centreOffset, const VxVector* carPosition,
                       const VxAngle3* carAngles, const VxVector* velocity, int32_t life) {
    if (record == nullptr || record->node == nullptr || carPosition == nullptr || carAngles == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &ObjectCrashObjExec, "ObjectCrashObjExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    auto* w = static_cast<CrashPieceWork*>(CallocTagged(1, sizeof(CrashPieceWork), kCrashSource, __LINE__));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return task;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ObjectWork* o = task->objectWork;
    // The part node's position under the car's placement.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, carPosition->x, carPosition->y, carPosition->z);
    vxRotateY(&m, carAngles->y);
    vxRotateX(&m, carAngles->x);
    vxRotateZ(&m, carAngles->z);
    const VxVector local{record->node->pos[0], record->node->pos[1], record->node->pos[2]};
    vxTransformPoint(&m, &o->pos, &local);
    o->ang = *carAngles;
    for (int32_t& s : w->spin) s = RandomSpin();
    if (velocity != nullptr) w->velocity = *velocity;
    w->part = int16_t(part);
    w->node = record->node;
    w->texlist = record->texlist;
    if (centreOffset != nullptr) w->centreOffset = *centreOffset;
    w->floorPoint = {o->pos.x, o->pos.y - 10000.0f, o->pos.z};
    task->display = &ObjectCrashObjDisplay;
    task->destructor = &ObjectCrashObjDestroy;
    CollisionShape sphere{};
    sphere.form = kShapeSphere;
    sphere.classMask = 0x77;
    sphere.strength = 0x55;
    sphere.flags = 0x400;
    sphere.a = 0.7f * vxVectorLength(&w->centreOffset);
    if (CollisionInit(task, &sphere, 1, 4) != 0) {
        CollisionCalcRadius(task);
        w->collisionOn = 1;
    }
    CrashLife(task) = life;
    return task;
}

void ObjectCrashObjExec(Task* task) {
    CrashPieceWork* w = CrashWork(task);
    if (task == nullptr || task->objectWork == nullptr) return;
    if (w == nullptr) {
        // A piece that never got its record ends quietly.
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    int32_t& life = CrashLife(task);
    if (o->spare != 0) o->spare = uint16_t(o->spare + 1);
    if (life != 0) {
        --life;
        if (life == 0 && o->spare == 0) o->spare = 1;
    }
    if ((int32_t(o->spare) + life) % 32 == 0) ProbeCrashSurfaces(task, w);
    w->velocity.y -= kCrashPieceGravity;
    o->pos = {o->pos.x + w->velocity.x, o->pos.y + w->velocity.y, o->pos.z + w->velocity.z};
    SetBackFromSteepWalls(&o->pos, &w->velocity, w->probe.hits);
    o->ang.x += w->spin[0];
    o->ang.y += w->spin[1];
    o->ang.z += w->spin[2];
    CrashFloor(task, w);
    if (w->unseen >= kCrashPieceUnseenFrames || o->spare > kCrashPieceFadeFrames) {
        FreeCrashPieceNow(task);
        return;
    }
    if (w->collisionOn) CollisionRegister(task);
    ++w->frame;
}

float CrashPieceAlpha(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0.0f;
    const int32_t fade = std::min<int32_t>(task->objectWork->spare, kCrashPieceFadeFrames);
    if (fade == 0) return 1.0f;
    return 1.0f - (static_cast<float>(fade) / kCrashPieceFadeFrames) * 0.8f;
}

uint32_t CrashPieceFadeColour(const Task* task) {
    const float a = CrashPieceAlpha(task);
    if (!(a > 0.01f)) return 0;
    const uint32_t g = uint32_t(std::clamp(crt::FloatToInt(a * 255.0f), 0, 255));
    return (g << 24) | ((128u + g / 2u) << 16) | (g << 8) | g;
}

int32_t CrashPieceFade(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->spare : 0;
}
int32_t CrashPieceLife(const Task* task) { return task != nullptr ? int32_t(task->spare[1]) : 0; }

void ObjectCrashObjDisplay(Task* task) {
    CrashPieceWork* w = CrashWork(task);
    if (w == nullptr || task->objectWork == nullptr || vxCurrentMatrix() == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const bool fading = o->spare != 0;
    float depth = 0.0f;
    const bool inView = GetViewDepth(&o->pos, CrashModelRadius(w) + 30.0f, &depth) != 0 && depth <= kCrashPieceFarDepth;
    if (!inView) {
        ++w->unseen;
        return;
    }
    w->unseen = 0;
    if (fading && depth < 10.0f) return;
    uint32_t colour = 0;
    if (fading) {
        colour = CrashPieceFadeColour(task);
        if (colour == 0) return;
    }
    if (w->node == nullptr || w->node->model == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (fading) epDrawModelTinted(w->node->meshModel(), colour);
    else epDrawModel(w->node->meshModel());
    vxPopMatrix();
}

void ObjectCrashObjDestroy(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---------------------------------------------------------------------------
// Papers and dust

void SpawnFlyingPaper(const VxVector* start, const VxAngle3* angles, float floorY, const VxVector* velocity,
                      const VxVector* spin, VxObject* node, VxTexlist* texlist) {
    AddFlyingPaper(start, angles, floorY, velocity, spin, node, texlist);
}

void LiftDustRing(Task* task, float size, float density) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    // 3 units straight above the position (an upward offset is the same
    // whatever the Y angle).
    const VxVector centre{o->pos.x, o->pos.y + 3.0f, o->pos.z};
    const VxAngle3 angles{0, o->ang.y, 0};
    SpawnSmokePuffRectOutlineNear(&centre, 18.0f, 18.0f, &angles, size, density, 0.1f);
}

// ---------------------------------------------------------------------------
// Tinted scaled chunk draw

namespace {
// Words of the shared scratch chunk the tint copies into.
constexpr uint32_t kTintScratchWords = 16384;

// A coloured-vertex chunk the tint can take: its size (and the end word after
// it) fits the scratch chunk and the end marker follows it.
bool TintableChunk(const int32_t* chunk) {
    if (chunk == nullptr || (chunk[0] & 0xFF) != kVxChunkVertexColorPos) return false;
    const uint32_t size = static_cast<uint32_t>(chunk[0]) >> 16;
    if (size + 2 > kTintScratchWords) return false;
    return (chunk[1 + size] & 0xFF) == kVxChunkEnd;
}
}  // namespace

void DrawChunkModelTintedScaled(VxObject* node, float scale) {
    if (node == nullptr || node->model == nullptr) return;
    VxChunkModel* model = node->chunkModel();
    vxPushMatrix();
    vxScaleTop(scale, scale, scale);
    const float radius = model->r;
    model->r = radius * scale;
    if (TintableChunk(model->vlist)) {
        DrawChunkModelTinted(kScaledChunkTint, model);
    } else {
        vxDrawChunkModel(model);
    }
    model->r = radius;
    vxPopMatrix();
}
