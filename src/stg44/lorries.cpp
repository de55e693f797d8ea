// Stage 44's lorries and boxes: see lorries.h.
#include "src/stg44/lorries.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "port/qtx_datadll.h"
#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_tint.h"
#include "src/object/o_gemstone.h"
#include "port/vx_chunk.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg44/stg44_data.h"

namespace stg44 {
namespace {

constexpr const char* kLorriesSource = "lorries44";
constexpr int32_t kStage44Loops = 3;
constexpr uint16_t kMoverNearFlag = 0x100;
constexpr uint32_t kMoverDynamicBits = 0x08000001u;  // attribute 1 with bit 27
constexpr uint32_t kMoverDrawBits = 0x2400u;
constexpr float kMoverSmoothing = 0.3f;
constexpr uint32_t kLorryLampWhite = 0xFFFFFFFFu;
constexpr uint32_t kLorryLampOff = 0x00000000u;  // transparent black
constexpr float kLorryLampStep = 11.5f;
constexpr int32_t kLorryLampPeriod = 15;
constexpr uint32_t kMoverShadeBlack = 0xFF000000u;
constexpr uint32_t kPlainCabColour = 0xFFD08020u, kPlainTrailerColour = 0xFF806040u, kPlainBoxColour = 0xFF4060C0u;
constexpr float kPlainMoverHalf = 20.0f;

// The loops taken for the data module now loaded.
struct TakenLoops {
    uint32_t generation = 0;  // the module's generation + 1; 0: not taken
    PathRecord loops[kStage44Loops] = {};
    int32_t stage = 0;
};
TakenLoops gLoops44;

// A loop's total length (the sum of its wrapped segments).
float LoopLength(const PathRecord* path) {
    const auto* p = static_cast<const PathPoint*>(path->points.get());
    const int32_t n = path->count;
    float total = 0.0f;
    for (int32_t i = 0; i < n; ++i) total += vxDistance(&p[i].position, &p[(i + 1) % n].position);
    return total;
}

const PathPoint& LoopSample(const PathRecord* path, int32_t index) {
    const auto* p = static_cast<const PathPoint*>(path->points.get());
    return p[WrapLoopIndex(index, path->count)];
}

int32_t LerpAngle16(int32_t a, int32_t b, float f) {
    const int32_t d = int16_t(uint16_t(uint32_t(b) - uint32_t(a)));
    return a + crt::FloatToInt(float(d) * f);
}

// 0.3 of the 16-bit difference toward the target.
int32_t EaseAngle(int32_t from, int32_t to) {
    const int32_t d = int16_t(uint16_t(uint32_t(to) - uint32_t(from)));
    return int32_t(int16_t(uint16_t(uint32_t(from) + uint32_t(crt::FloatToInt(float(d) * kMoverSmoothing)))));
}

StageItemFinds<Stg44Data>& MoverFinds() { return CurrentStage == 50 ? Stg50Finds() : Stg44Finds(); }

bool IsBox(const Task* task) { return task != nullptr && task->destructor == &BoxDestructor; }

void BuildPose(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
}

// Places a part on its loop: the front sample by the distance, a second one
// `ahead` further; the pose at their midpoint, pitch and bank from the loop's
// angles (held at 0 for a level part), heading from the chord with the pitch
// and bank taken out.
void PlaceOnLoop(Task* mover, float distance, VxVector* direction, float ahead, bool level) {
    LorryWork* w = LorryWorkOf(mover);
    const PathRecord* path = MoverPathOf(mover);
    if (w == nullptr || mover->objectWork == nullptr || !LoopPathWalked(path)) return;
    ObjectWork* o = mover->objectWork;
    VxVector a{}, b{};
    int32_t ax = 0, az = 0, bx = 0, bz = 0;
    AdvanceAlongLoopPath(path, &w->index, &w->fraction, distance, &a, nullptr, &ax, &az);
    int32_t index = w->index;
    float fraction = w->fraction;
    AdvanceAlongLoopPath(path, &index, &fraction, ahead, &b, nullptr, &bx, &bz);
    VxVector d = {b.x - a.x, b.y - a.y, b.z - a.z};
    if (direction != nullptr) {
        *direction = d;
        vxNormalize(direction);
    }
    o->pos = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    int32_t tx = level ? 0 : LerpAngle16(ax, bx, 0.5f);
    int32_t tz = level ? 0 : LerpAngle16(az, bz, 0.5f);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, -tz);
    vxRotateX(&m, -tx);
    VxVector turned;
    vxTransformVector(&d, &turned, &m);
    const int32_t ty = Atan2Angle(turned.x, turned.z);
    if (distance == 0.0f) {
        o->ang = {tx, ty, tz};
    } else {
        o->ang.x = EaseAngle(o->ang.x, tx);
        o->ang.y = EaseAngle(o->ang.y, ty);
        o->ang.z = EaseAngle(o->ang.z, tz);
    }
}

// The part's body from its template: the template's copy (flags' low two
// bits cleared) at the part's pose, entered in the dynamic collision list.
void TakeBody(Task* task, LorryWork* w, Stg44Data item) {
    StageItemFinds<Stg44Data>& finds = MoverFinds();
    const VxObject* node = finds.Node(item);
    if (node != nullptr && finds.Overridden(item) == nullptr && !RidingPlatformTemplateSound(node)) {
        finds.SayMissing(item, " is not a sound land node: the mover is not solid\n");
        node = nullptr;
    }
    const ObjectWork* o = task->objectWork;
    if (node != nullptr) {
        w->body = *node;
        w->body.flags &= ~0x3u;
        w->body.child = nullptr;
        w->body.sibling = nullptr;
    }
    w->body.pos[0] = o->pos.x;
    w->body.pos[1] = o->pos.y;
    w->body.pos[2] = o->pos.z;
    w->body.ang[0] = o->ang.x;
    w->body.ang[1] = o->ang.y;
    w->body.ang[2] = o->ang.z;
    if (w->body.model != nullptr) {
        const uint32_t attributes = kMoverDynamicBits | GetLandRadiusClass(LandModelRadius(&w->body) + 15.0f);
        w->collided = AddDynamicCollision(attributes, task, &w->body) != 0 ? 1u : 0u;
    }
}

// Load steps 1-4 shared by the lorry's parts and the boxes.
bool LoadMoverPart(Task* task, uint32_t bytes, TaskCallback load, float start, Stg44Data frontItem,
                   Stg44Data backItem) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    auto* w = static_cast<LorryWork*>(CallocTagged(1, bytes, kLorriesSource, __LINE__));
    if (w == nullptr) return false;  // tried again next frame
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ObjectWork* o = task->objectWork;
    const bool front = o->nextAction == kMoverFront;
    w->index = 0;
    w->fraction = 0.0f;
    if (load == &ObjectBox) PlaceBoxOnLoopPath(task, front ? start : 0.0f, nullptr);
    else PlaceLorryOnLoopPath(task, front ? start : 0.0f, nullptr);
    if (front) {
        if (Task* back = CreateChildTask(kTaskWorkObject | kTaskWorkAux, load, task)) {
            ObjectWork* bo = back->objectWork;
            bo->nextAction = kMoverBack;
            bo->character = o->character;
            bo->pos = o->pos;
            bo->ang = o->ang;
            back->spare[1] = task->spare[1];
            back->exec(back);
            if (o->character != 0) {
                if (Task* piece = CreateGemstonePieceObject(back, &bo->pos, int32_t(o->character) - 1))
                    if (piece->objectWork != nullptr) piece->objectWork->character = 255;
            }
        }
    }
    TakeBody(task, w, front ? frontItem : backItem);
    return true;
}

// The ride record: for each player, the change of the part's angles and the
// move of a point riding with the part at the player's position.
void WriteRideRecord(Task* task, const VxMatrix& before, const VxAngle3& oldAngles, const VxMatrix& after) {
    const ObjectWork* o = task->objectWork;
    VxMatrix inverse;
    if (vxInvertMatrixTo(&before, &inverse) == 0) return;
    for (int32_t p = 0; p < 2; ++p) {
        LandCarryRecord* r = LandCarryOf(task, p);
        if (r == nullptr || PlayerObjectWorks[p] == nullptr) continue;
        const VxVector at = PlayerObjectWorks[p]->pos;
        VxVector local, moved;
        vxTransformPoint(&inverse, &local, &at);
        vxTransformPoint(const_cast<VxMatrix*>(&after), &moved, &local);
        r->angleChange = {int32_t(int16_t(uint16_t(uint32_t(o->ang.x) - uint32_t(oldAngles.x)))),
                          int32_t(int16_t(uint16_t(uint32_t(o->ang.y) - uint32_t(oldAngles.y)))),
                          int32_t(int16_t(uint16_t(uint32_t(o->ang.z) - uint32_t(oldAngles.z))))};
        r->positionChange = {moved.x - at.x, moved.y - at.y, moved.z - at.z};
    }
}

// The riding piece (the part's first child, when it is one): state 4, a
// silent piece asked again.
Task* RidingPiece(Task* task) {
    Task* child = task->child;
    if (child == nullptr || child->objectWork == nullptr || child->objectWork->character != 255) return nullptr;
    return child;
}

void KeepPieceRiding(Task* task) {
    Task* piece = RidingPiece(task);
    if (piece == nullptr) return;
    piece->objectWork->action = kGemOriginRiding;
    if (piece->objectWork->nextAction == kGemPhaseSilent) piece->objectWork->nextAction = kGemPhaseAsking;
}

// The common end of both execs: the new pose, the piece's seat, the ride
// record, the body's pose and the near flag.
void FinishMoverStep(Task* task, LorryWork* w, const VxMatrix& before, const VxAngle3& oldAngles, bool seatsPiece,
                     const VxVector& seat, float near) {
    ObjectWork* o = task->objectWork;
    if (w->body.model == nullptr) return;
    VxMatrix after;
    BuildPose(o, &after);
    if (seatsPiece)
        if (Task* piece = RidingPiece(task)) vxTransformPoint(&after, &piece->objectWork->pos, &seat);
    WriteRideRecord(task, before, oldAngles, after);
    w->body.pos[0] = o->pos.x;
    w->body.pos[1] = o->pos.y;
    w->body.pos[2] = o->pos.z;
    w->body.ang[0] = o->ang.x;
    w->body.ang[1] = o->ang.y;
    w->body.ang[2] = o->ang.z;
    if (IsPlayerNearPoint(&o->pos, near) != 0) o->flags |= kMoverNearFlag;
    else o->flags &= uint16_t(~kMoverNearFlag);
}

void ReleaseMoverPart(Task* task) {
    LorryWork* w = LorryWorkOf(task);
    if (w == nullptr) return;
    if (w->collided != 0) RemoveDynamicCollision(task, &w->body);
    if (IsBox(task)) {
        auto* box = reinterpret_cast<BoxWork*>(w);
        if (box->shadeReady != 0) ReleaseTopDownProjectionTarget(&box->shade);
    }
    FreeTagged(w, kLorriesSource, __LINE__);
    task->velocityWork = nullptr;
}

Task* CreateMover(Task* manager, TaskCallback load, const PathRecord* path, uint8_t piece) {
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkAux, load, manager);
    if (t == nullptr) return nullptr;
    t->objectWork->nextAction = kMoverFront;
    t->objectWork->character = piece;
    t->spare[1] = reinterpret_cast<uintptr_t>(path);
    return t;
}

bool PushPartPose(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    return true;
}

void DrawMoverMesh(Stg44Data item, uint32_t plain) {
    if (VxMeshModel* model = MoverFinds().Mesh(item)) epDrawModel(model);
    else vxDrawPlainBox3D(kPlainMoverHalf, kPlainMoverHalf * 0.5f, kPlainMoverHalf, plain);
}

// The box's chunk model, plain or in black for its shade.
void DrawBoxChunk(bool black) {
    VxObject* node = MoverFinds().ChunkNode(Stg44Data::MoverBoxShow);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    const uint32_t plain = black ? kMoverShadeBlack : kPlainBoxColour;
    if (model == nullptr) vxDrawPlainBox3D(kPlainMoverHalf, kPlainMoverHalf * 0.5f, kPlainMoverHalf, plain);
    else if (black) DrawChunkModelColoured(kMoverShadeBlack, model);
    else vxDrawChunkModel(model);
}

}  // namespace

// ---- The loop walk

int32_t WrapLoopIndex(int32_t index, int32_t count) {
    if (count <= 0) return 0;
    const int32_t r = index % count;
    return r < 0 ? r + count : r;
}

bool LoopPathWalked(const PathRecord* path) {
    if (path == nullptr || (path->kind & 0x7FFF) != 1 || path->count < 1 || path->points == nullptr) return false;
    const float total = LoopLength(path);
    return std::isfinite(total) && total > 0.0f;
}

int32_t AdvanceAlongLoopPath(const PathRecord* path, int32_t* index, float* fraction, float distance,
                             VxVector* position, VxVector* chord, int32_t* angleX, int32_t* angleZ) {
    if (index == nullptr || fraction == nullptr || !LoopPathWalked(path) || !std::isfinite(distance)) return 0;
    const float total = LoopLength(path);
    const int32_t n = path->count;
    int32_t i = *index;
    float f = *fraction;
    if (!(f >= 0.0f)) f = 0.0f;  // also NaN
    if (f > 1.0f) f = 1.0f;
    // Whole turns round the loop change no sample.
    float d = std::fabs(distance);
    if (d >= total) d = std::fmod(d, total);
    if (distance > 0.0f) {
        for (int32_t guard = 0; guard <= 2 * n + 1; ++guard) {
            const float length = vxDistance(&LoopSample(path, i).position, &LoopSample(path, i + 1).position);
            const float left = (1.0f - f) * length;
            if (length > 0.0f && d <= left) {
                f += d / length;
                break;
            }
            d -= left;  // a segment of length 0 counts as passed
            i = int32_t(uint32_t(i) + 1u);
            f = 0.0f;
        }
    } else if (distance < 0.0f) {
        for (int32_t guard = 0; guard <= 2 * n + 1; ++guard) {
            const float length = vxDistance(&LoopSample(path, i).position, &LoopSample(path, i + 1).position);
            const float left = f * length;
            if (length > 0.0f && d <= left) {
                f -= d / length;
                break;
            }
            d -= left;
            i = int32_t(uint32_t(i) - 1u);
            f = 1.0f;
        }
    }
    if (f < 0.0f) f = 0.0f;
    *index = i;
    *fraction = f;
    const PathPoint& a = LoopSample(path, i);
    const PathPoint& b = LoopSample(path, i + 1);
    if (position != nullptr)
        *position = {a.position.x + (b.position.x - a.position.x) * f, a.position.y + (b.position.y - a.position.y) * f,
                     a.position.z + (b.position.z - a.position.z) * f};
    if (chord != nullptr)
        *chord = {b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z};
    if (angleX != nullptr) *angleX = LerpAngle16(a.angleX, b.angleX, f);
    if (angleZ != nullptr) *angleZ = LerpAngle16(a.angleY, b.angleY, f);
    return 0;
}

// ---- The movers

LorryWork* LorryWorkOf(const Task* task) {
    if (task == nullptr || (task->destructor != &LorryDestructor && task->destructor != &BoxDestructor)) return nullptr;
    return reinterpret_cast<LorryWork*>(task->velocityWork);
}

const PathRecord* MoverPathOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const PathRecord*>(task->spare[1]) : nullptr;
}

const PathRecord* StageLoopPath(int32_t i) {
    const int32_t stage = CurrentStage == 50 ? 50 : 44;
    const int32_t loops = stage == 50 ? 1 : kStage44Loops;
    if (i < 0 || i >= loops) return nullptr;
    StageItemFinds<Stg44Data>& finds = MoverFinds();
    const uint32_t generation = DataModuleGeneration() + 1;
    if (gLoops44.generation != generation || gLoops44.stage != stage || finds.Overridden(Stg44Data::LoopPaths)) {
        gLoops44 = TakenLoops{};
        gLoops44.generation = generation;
        gLoops44.stage = stage;
        const auto* rows =
            static_cast<const PathRecord*>(finds.Record(Stg44Data::LoopPaths, uint32_t(sizeof(PathRecord) * loops)));
        const bool own = finds.Overridden(Stg44Data::LoopPaths) != nullptr;
        for (int32_t k = 0; rows != nullptr && k < loops; ++k) {
            const PathRecord& r = rows[k];
            const bool inside = r.points != nullptr && r.count > 0 &&
                                (own || InsideDataModule(r.points.get(), sizeof(PathPoint) * size_t(r.count)));
            if (inside && LoopPathWalked(&r)) gLoops44.loops[k] = r;
            else finds.SayMissing(Stg44Data::LoopPaths, " holds a loop that is not walked\n");
        }
    }
    return gLoops44.loops[i].count > 0 ? &gLoops44.loops[i] : nullptr;
}

void MoverManagerExec(Task* task) {
    if (task == nullptr || task->child != nullptr) return;
    if (Task* a = CreateMover(task, &ObjectLorry, StageLoopPath(0), 3)) a->exec(a);
    if (Task* b = CreateMover(task, &ObjectLorry, StageLoopPath(1), 2)) b->exec(b);
    CreateMover(task, &ObjectBox, StageLoopPath(2), 1);
}

void Stage50MoverManagerExec(Task* task) {
    if (task == nullptr || task->child != nullptr) return;
    if (Task* a = CreateMover(task, &ObjectLorry, StageLoopPath(0), 3)) a->exec(a);
}

void PlaceLorryOnLoopPath(Task* mover, float distance, VxVector* direction) {
    PlaceOnLoop(mover, distance, direction, kLorryChord, false);
}

void PlaceBoxOnLoopPath(Task* mover, float distance, VxVector* direction) {
    PlaceOnLoop(mover, distance, direction, kBoxChord, true);
}

int32_t FoldLorryLamp(int32_t e) {
    e &= 7;
    return e > 4 ? 8 - e : e;
}

void ObjectLorry(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->destructor = &LorryDestructor;  // marks the record's kind for LorryWorkOf
    if (!LoadMoverPart(task, sizeof(LorryWork), &ObjectLorry, kLorryCabStart, Stg44Data::LorryCab,
                       Stg44Data::LorryTrailer)) {
        task->destructor = &EmptyFunction;
        return;
    }
    task->exec = &LorryExec;
    task->display = &LorryDisplay;
}

void LorryExec(Task* task) {
    LorryWork* w = LorryWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == kMoverStart) o->action = kMoverRunning;
    if (o->action != kMoverRunning) return;
    o->spare = uint16_t(o->spare + 1);
    if (IsPlayerNearPoint(&o->pos, kMoverHearing) != 0) {
        PlaySoundEffectTimed(kMoverRollEffect, SoundOwnerKey(w), 1, 10, 30);
        if (o->spare % kLorryHornPeriod == 0) PlaySoundEffectTimed(kLorryHornEffect, SoundOwnerKey(task), 1, -10, 60);
        KeepPieceRiding(task);
    }
    VxMatrix before;
    BuildPose(o, &before);
    const VxAngle3 oldAngles = o->ang;
    PlaceLorryOnLoopPath(task, w->speed, nullptr);
    w->speed = kLorrySpeed;
    FinishMoverStep(task, w, before, oldAngles, o->nextAction == kMoverBack, kTrailerPieceSeat, kLorryNear);
}

void LorryDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPartPose(o)) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kMoverDrawBits;
    if (o->nextAction == kMoverBack) {
        DrawMoverMesh(Stg44Data::LorryTrailerShow, kPlainTrailerColour);
    } else {
        const uint32_t blend = vxRenderState != nullptr ? vxRenderState->materialB : 0;
        if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(blend, 4, 5);  // the normal code
        DrawMoverMesh(Stg44Data::LorryCabShow, kPlainCabColour);
        const uint32_t frame = StageFrameCounter;
        const int32_t e = int32_t((frame / uint32_t(kLorryLampPeriod)) & 7u);
        const float fade = 0.5f - float(frame % uint32_t(kLorryLampPeriod)) / float(kLorryLampPeriod);
        const float t = fade > 0.0f ? 2.0f * fade : 0.0f;
        if (VxMeshModel* lamp = MoverFinds().Mesh(Stg44Data::LorryLamp)) {
            VxMatrix* m = vxCurrentMatrix();
            const VxMatrix pose = *m;
            vxTranslate(m, 0.0f, 0.0f, kLorryLampStep * float(FoldLorryLamp(e + 1)));
            epDrawModel(lamp);
            *m = pose;
            vxTranslate(m, 0.0f, 0.0f, kLorryLampStep * float(FoldLorryLamp(e)));
            epDrawModelTinted(lamp, LerpColor(kLorryLampOff, kLorryLampWhite, t));
            *m = pose;
        }
        if (vxRenderState != nullptr) vxRenderState->materialB = blend;
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void LorryDestructor(Task* task) { ReleaseMoverPart(task); }

void ObjectBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->destructor = &BoxDestructor;
    if (!LoadMoverPart(task, sizeof(BoxWork), &ObjectBox, kBoxStart, Stg44Data::MoverBox, Stg44Data::MoverBox)) {
        task->destructor = &EmptyFunction;
        return;
    }
    auto* box = reinterpret_cast<BoxWork*>(LorryWorkOf(task));
    InitTopDownProjectionTarget(kBoxShadeSize, &box->shade);
    box->shadeReady = 1;
    task->exec = &BoxExec;
    task->display = &BoxDisplay;
    task->preDisplay = &BoxShadePass;
}

void BoxExec(Task* task) {
    LorryWork* w = LorryWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == kMoverStart) o->action = kMoverRunning;
    if (o->action != kMoverRunning) return;
    if (IsPlayerNearPoint(&o->pos, kMoverHearing) != 0) {
        PlaySoundEffectTimed(kMoverRollEffect, SoundOwnerKey(w), 1, 0, 30);
        KeepPieceRiding(task);
    }
    VxMatrix before;
    BuildPose(o, &before);
    const VxAngle3 oldAngles = o->ang;
    PlaceBoxOnLoopPath(task, w->speed, nullptr);
    float s = (w->speed + kBoxSpeedGain) * kBoxSpeedDrag;
    w->speed = s < kBoxMinSpeed ? kBoxMinSpeed : s > kBoxMaxSpeed ? kBoxMaxSpeed : s;
    FinishMoverStep(task, w, before, oldAngles, o->nextAction == kMoverBack, kBoxPieceSeat, kBoxNear);
}

void BoxDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushPartPose(o)) return;
    DrawBoxChunk(false);
    vxPopMatrix();
}

void BoxShadePass(Task* task) {
    auto* box = reinterpret_cast<BoxWork*>(LorryWorkOf(task));
    if (box == nullptr || box->shadeReady == 0 || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!BeginTopDownProjection(&box->shade, kBoxShadeHalfWidth, kBoxShadeHeight, 0.0f, &o->pos)) return;
    if (PushPartPose(o)) {
        DrawBoxChunk(true);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 2, kBoxShadeRange, &box->shade.binding, nullptr, &box->shade.projection);
}

void BoxDestructor(Task* task) { ReleaseMoverPart(task); }

}  // namespace stg44
