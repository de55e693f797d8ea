// Stage 22's transport tubes: the controllers, their hatches, mouths, covers
// and rings.
#include "src/stg22/tube.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg22/stg22_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

namespace {

constexpr int32_t kMaxPolylinePoints = 4096;

// The tube records: the Part's numbers, with the polylines from the stage data.
TubeRecord TubeRecords[kTubeCount] = {
    {nullptr, nullptr, 80.0f, 0, 0, {-2081.0f, 479.0f, -400.0f}},
    {nullptr, nullptr, 120.0f, 0, 0, {-6035.0f, -1238.0f, -3205.0f}},
    {nullptr, nullptr, 0.0f, 0x4000, 0x4000, {-10950.0f, -1652.0f, -4374.0f}},
};

// Our own collision shapes for the hatch (its frame), the mouth (its ring and
// floor) and the cover.
const CollisionShape kHatchShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 2.0f, 0.0f}, 16.0f, 2.0f, 16.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 6.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kMouthShapes[3] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 2.0f, 0.0f}, 20.0f, 2.0f, 20.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-20.0f, 20.0f, 0.0f}, 2.0f, 20.0f, 20.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0, 0, {0.0f, 15.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kCoverShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 3.0f, 12.0f, 16.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
};

// The hatch's and the mouth's record in their user-work slot.
struct TubePartRecord {
    VxObject node;
    VxVector centre;
};

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VxVector Scale(const VxVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
VxVector Unit(VxVector v) {
    vxNormalize(&v);
    return v;
}

VxObject* NodeOf(Stg22GravityTubeData which) { return FindStageModelNode(Stg22GravityTubeDataName(which)); }
VxChunkModel* ChunkOf(Stg22GravityTubeData which) {
    VxObject* node = NodeOf(which);
    return node != nullptr ? node->chunkModel() : nullptr;
}
VxTexlist* TubeTexlist() {
    return static_cast<VxTexlist*>(FindStageData(Stg22GravityTubeDataName(Stg22GravityTubeData::TubeTexlist)));
}

// A polyline the tube code can walk: kind 0, at least two points.
bool SoundPolyline(const TubePolyline* line) {
    return line != nullptr && line->kind == 0 && line->count >= 2 && line->count <= kMaxPolylinePoints &&
           line->points != nullptr;
}

// The controller's slots: the segment index in the velocity-work slot and the
// fraction in the user-work slot, values rather than records.
int32_t Segment(const Task* t) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(t->velocityWork)); }
void SetSegment(Task* t, int32_t s) {
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(static_cast<intptr_t>(s));
}
float Fraction(const Task* t) {
    const uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t->userWork));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
void SetFraction(Task* t, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    t->userWork = reinterpret_cast<TaskUserWork*>(static_cast<uintptr_t>(bits));
}

TubeRecord* RecordOf(const Task* controller) {
    const uint32_t index = controller->spare[1];
    return index < static_cast<uint32_t>(kTubeCount) ? &TubeRecords[index] : nullptr;
}

TubePartRecord* PartOf(Task* t) { return reinterpret_cast<TubePartRecord*>(t->userWork); }

// Enables or disables a task's first `count` shapes for players (class-mask
// bits 0-2), or with the disable bit.
void SetShapesPlayerMask(Task* t, int32_t count, bool on) {
    CollisionRecord* c = t != nullptr && t->objectWork != nullptr ? t->objectWork->collision : nullptr;
    if (c == nullptr) return;
    for (int32_t i = 0; i < count && i < c->shapeCount; ++i) {
        if (on) c->shapes[i].classMask |= 0x07;
        else c->shapes[i].classMask &= static_cast<uint8_t>(~0x07u);
    }
}
void SetShapesDisabled(Task* t, int32_t count, bool disabled) {
    CollisionRecord* c = t != nullptr && t->objectWork != nullptr ? t->objectWork->collision : nullptr;
    if (c == nullptr) return;
    for (int32_t i = 0; i < count && i < c->shapeCount; ++i) {
        if (disabled) c->shapes[i].flags |= kShapeDisabled;
        else c->shapes[i].flags &= ~kShapeDisabled;
    }
}

// The loaders' common part: the record, the callbacks, the collision, the
// solid's node and the world centre of its model.
bool LoadTubePart(Task* task, Stg22GravityTubeData solid, const CollisionShape* shapes, int32_t count) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    auto* rec = static_cast<TubePartRecord*>(CallocTagged(1, sizeof(TubePartRecord), __FILE__, __LINE__));
    if (rec == nullptr) return false;
    task->userWork = reinterpret_cast<TaskUserWork*>(rec);
    CollisionInit(task, shapes, count, 4);
    ObjectWork* w = task->objectWork;
    const VxObject* tmpl = NodeOf(solid);
    PlaceSolidNode(&rec->node, tmpl, w);
    const LandCollisionModel* model = LandModelOf(&rec->node);
    if (model != nullptr) AddDynamicCollision(GetLandRadiusClass(model->radius + 15.0f) | 0x1u, task, &rec->node);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, w->pos.x, w->pos.y, w->pos.z);
    vxRotateZYX(w->ang.z, &m, w->ang.y, w->ang.x);
    const VxVector local = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    vxTransformPoint(&m, &rec->centre, &local);
    return true;
}

void ReleaseTubePart(Task* task) {
    TubePartRecord* rec = PartOf(task);
    if (rec == nullptr) return;
    if (rec->node.model != nullptr) RemoveDynamicCollision(task, &rec->node);
    // Clearing the slot keeps FreeTask from freeing the record a second time.
    FreeTaskWorkSlot(task, &task->userWork);
}

void SetSolidFlag(Task* task, float extra, bool allowed) {
    ObjectWork* w = task->objectWork;
    TubePartRecord* rec = PartOf(task);
    bool near = false;
    if (allowed && rec != nullptr) near = IsPlayerNearPoint(&rec->centre, LandModelRadius(&rec->node) + extra) != 0;
    if (near) w->flags |= 0x100;
    else w->flags &= static_cast<uint16_t>(~0x100u);
}

// The hatch frame's matrix: translation, then rotation about x, then y.
void HatchMatrix(const ObjectWork* hw, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, hw->pos.x, hw->pos.y, hw->pos.z);
    vxRotateX(m, hw->ang.x);
    vxRotateY(m, hw->ang.y);
}

void BuildTube(Task* controller, const TubeRecord& rec, const TubePolyline& line) {
    const int32_t n = line.count;
    const VxVector e = line.points[n - 1];
    const VxVector dE = Unit(Sub(e, line.points[n - 2]));
    Task* hatch = CreateChildTask(kTaskWorkObject | kTaskWorkAux, LoadTubeHatch, controller);
    if (hatch == nullptr) return;
    hatch->objectWork->pos = e;
    hatch->objectWork->ang = {dE.y < 0.0f ? 0x8000 : 0, rec.hatchAngleY, 0};
    Task* mouth = CreateChildTask(kTaskWorkObject, LoadTubeMouth, hatch);
    if (mouth != nullptr) {
        mouth->objectWork->pos = rec.mouthPosition;
        mouth->objectWork->ang = {0, rec.mouthAngleY, 0};
    }
    if (!(rec.ringSpacing > 1.0f)) return;
    int32_t segment = 1;
    float fraction = 0.01f;
    for (int32_t made = 0; made < kTubeMaxRings; ++made) {
        VxVector point, dir;
        if (AdvanceAlongPolyline(line, &segment, &fraction, rec.ringSpacing, &point, &dir) != 0) break;
        Task* ring = CreateChildTask(kTaskWorkObject, TubeRingExec, hatch);
        if (ring == nullptr) break;
        ring->display = TubeRingDisplay;
        ObjectWork* rw = ring->objectWork;
        rw->pos = point;
        const float across = std::sqrt(dir.x * dir.x + dir.z * dir.z);
        rw->ang.x = static_cast<int32_t>(-std::atan2(dir.y, across) * kRadiansToAngleF);
        rw->ang.y = static_cast<int32_t>(std::atan2(dir.x, dir.z) * kRadiansToAngleF);
        rw->ang.z = made * 0x1000;
        rw->scale.x = 0.1f;
    }
}

// The cover breaks into six columns of six pieces.
void BreakCover(Task* mouth) {
    const ObjectWork* w = mouth->objectWork;
    VxMatrix frame;
    vxIdentityMatrix(&frame);
    vxTranslate(&frame, w->pos.x, w->pos.y, w->pos.z);
    vxRotateY(&frame, w->ang.y);
    void* models[2] = {ChunkOf(Stg22GravityTubeData::CoverPiece1), ChunkOf(Stg22GravityTubeData::CoverPiece2)};
    VxTexlist* texlist = TubeTexlist();
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t a = -2048 + 1365 * k;
        const float c = vxCos(a), s = vxSin(a);
        for (int32_t j = 0; j < 6; ++j) {
            const VxVector local = {5.0f + 2.0f * c, 15.0f + 3.1f * static_cast<float>(j),
                                    2.0f * s + 5.0f * static_cast<float>(k) - 15.0f};
            VxVector pos;
            vxTransformPoint(&frame, &pos, &local);
            const float up = static_cast<float>(j - 2) * 0.5f + static_cast<float>(crt::rand()) / 32768.0f * 0.3f;
            const VxVector dirLocal = {c, up, s};
            VxVector vel;
            vxTransformVector(&dirLocal, &vel, &frame);
            vel.x += (static_cast<float>(crt::rand()) / 32768.0f - 0.5f) * 0.2f;
            vel.y += (static_cast<float>(crt::rand()) / 32768.0f - 0.5f) * 0.2f;
            vel.z += (static_cast<float>(crt::rand()) / 32768.0f - 0.5f) * 0.2f;
            Crash3DSpawnPieceAngled(&pos, 0, w->ang.y, 0, w->pos.y, &vel, nullptr, models[(j + k) & 1], texlist,
                                    0x12000);
        }
    }
}

// Whether bytes at p lie inside the loaded data module.
bool InsideModule(const void* p, size_t bytes) { return DataModuleSpan(p).Holds(bytes); }

// A polyline of the data module: sound, and its points inside the module.
bool SoundDataPolyline(const TubePolyline* line) {
    return InsideModule(line, sizeof(TubePolyline)) && SoundPolyline(line) &&
           InsideModule(line->points, static_cast<size_t>(line->count) * sizeof(VxVector));
}

}  // namespace

TubeRecord* Stage22TubeRecords() { return TubeRecords; }

VxVector PolylinePoint(const TubePolyline& line, int32_t index, bool* beyond) {
    const int32_t n = line.count;
    if (index >= 0 && index < n) return line.points[index];
    if (beyond != nullptr) *beyond = true;
    if (index < 0) {
        const VxVector d = Unit(Sub(line.points[0], line.points[1]));
        return Add(line.points[0], Scale(d, static_cast<float>(-index) * 100.0f));
    }
    const VxVector d = Unit(Sub(line.points[n - 1], line.points[n - 2]));
    return Add(line.points[n - 1], Scale(d, static_cast<float>(index - n + 1) * 100.0f));
}

int32_t AdvanceAlongPolyline(const TubePolyline& line, int32_t* segment, float* fraction, float distance,
                             VxVector* point, VxVector* direction) {
    bool beyond = false;
    int32_t i = *segment;
    float f = *fraction;
    float x = distance;
    VxVector a{}, b{};
    float length = 0.0f;
    for (;;) {
        a = PolylinePoint(line, i, &beyond);
        b = PolylinePoint(line, i + 1, &beyond);
        length = Length(Sub(b, a));
        float rest = length - length * f;
        if (rest < 0.0f) rest = 0.0f;
        if (rest < x) {
            x -= rest;
            ++i;
            f = 0.0f;
            continue;
        }
        f = length > 0.0f ? 1.0f - (rest - x) / length : 0.0f;
        break;
    }
    if (f < 0.0f) f = 0.0f;
    *segment = i;
    *fraction = f;
    const VxVector seg = Sub(b, a);
    if (point != nullptr) *point = Add(a, Scale(seg, f));
    if (direction != nullptr) *direction = seg;
    return beyond ? 1 : 0;
}

void CreateTubeTransports(Task* manager) {
    static bool saidMissing = false;
    const Stg22GravityTubeData paths[kTubeCount] = {Stg22GravityTubeData::TubePath0, Stg22GravityTubeData::TubePath1,
                                                    Stg22GravityTubeData::TubePath2};
    for (int32_t i = 0; i < kTubeCount; ++i) {
        auto* line = static_cast<const TubePolyline*>(FindStageData(Stg22GravityTubeDataName(paths[i])));
        const bool sound = line != nullptr && SoundDataPolyline(line);
        TubeRecords[i].path = sound ? line : nullptr;
        if (line != nullptr && !sound)
            SayOnce(saidMissing, "stage 22: a tube polyline is not sound; that tube stays idle\n");
        Task* t = CreateChildTask(kTaskWorkObject, InitTubeTransport, manager);
        if (t == nullptr) return;
        t->spare[1] = static_cast<uint32_t>(i);
    }
}

void InitTubeTransport(Task* task) {
    task->exec = TubeTransportExec;
    task->display = EmptyFunction;
    task->destructor = ClearTaskWorkSlots;
    SetSegment(task, 0);
    SetFraction(task, 0.0f);
    task->objectWork->scale.z = 0.0f;
}

int32_t StartTubeRide(Task* controller) {
    if (controller == nullptr || controller->objectWork == nullptr) return 0;
    ObjectWork* w = controller->objectWork;
    if (w->action != 0 || w->spare != 0) return 0;
    w->character = 0;
    w->action = 1;
    SetSegment(controller, 0);
    SetFraction(controller, 0.0f);
    RequestPlayerAction(0, kTubeRideAction, kTubeRideArgument);
    w->scale.z = 0.0f;
    return 1;
}

void TubeTransportExec(Task* task) {
    ObjectWork* w = task->objectWork;
    const TubeRecord* rec = RecordOf(task);
    if (w == nullptr || rec == nullptr || !SoundPolyline(rec->path)) return;
    const TubePolyline& line = *rec->path;
    const int32_t n = line.count;
    const VxVector s = line.points[0];
    const VxVector e = line.points[n - 1];
    const VxVector dE = Unit(Sub(e, line.points[n - 2]));

    if (w->action == 0) {
        const int32_t near = IsPlayerNearPoint(&s, 15.0f);
        if (near != 0) {
            if (w->spare == 0) {
                w->character = static_cast<uint8_t>(near - 1);
                w->action = 1;
                SetSegment(task, 0);
                SetFraction(task, 0.0f);
                RequestPlayerAction(near - 1, kTubeRideAction, kTubeRideArgument);
                w->scale.z = 0.0f;
            } else {
                w->spare = kTubeRearmFrames;
            }
        }
        if (w->spare > 0) --w->spare;
    } else if (w->action == 1) {
        const int32_t player = w->character;
        int32_t segment = Segment(task);
        float fraction = Fraction(task);
        VxVector point;
        const int32_t beyond = AdvanceAlongPolyline(line, &segment, &fraction, w->scale.z, &point, nullptr);
        SetSegment(task, segment);
        SetFraction(task, fraction);
        w->scale.z += 0.1f;
        if (w->scale.z > 15.0f) w->scale.z = 15.0f;
        if (beyond == 0) {
            SetPlayerPosition(player, point.x, point.y, point.z);
        } else {
            Task* hatch = task->child;
            VxVector velocity;
            if (hatch == nullptr || hatch->objectWork == nullptr) {
                const VxVector out = Add(e, Scale(dE, 15.0f));
                SetPlayerPosition(player, out.x, out.y, out.z);
                if (PlayerWorks[player] != nullptr) PlayerWorks[player]->noControlTimer = 10;
                RequestPlayerAction(player, kTubeThrowAction, 0);
                velocity = Scale(dE, 4.1f);
            } else {
                const ObjectWork* hw = hatch->objectWork;
                VxMatrix m;
                HatchMatrix(hw, &m);
                const VxVector local = {0.0f, 10.0f, 0.0f};
                VxVector out;
                vxTransformPoint(&m, &out, &local);
                SetPlayerPosition(player, out.x, out.y, out.z);
                if (PlayerWorks[player] != nullptr) PlayerWorks[player]->noControlTimer = 10;
                RequestPlayerAction(player, kTubeThrowAction, 0);
                const VxVector push = {-0.41f, 4.1f, 0.0f};
                vxTransformVector(&push, &velocity, &m);
                SetPlayerAngles(player, hw->ang.x, hw->ang.y - 0x4000, hw->ang.z);
            }
            SetPlayerVelocity(player, velocity.x, velocity.y, velocity.z);
            w->action = 0;
            w->spare = kTubeRearmFrames;
            const VxVector puff = Add(e, Scale(dE, 15.0f));
            SpawnExplosionParticle(&puff, &velocity, 25.0f);
            if (hatch != nullptr && hatch->objectWork != nullptr) {
                PlaySoundEffect(0x05, SoundOwnerKey(task), 1, 0);
                Vibrate(0, 10, 0, 5);
                hatch->objectWork->action = 3;
                hatch->objectWork->character = 0;
                SetShapesPlayerMask(hatch, 2, false);
            }
        }
    }

    if (task->child == nullptr) BuildTube(task, *rec, line);
}

// ---------------------------------------------------------------------------
// Hatch

void LoadTubeHatch(Task* task) {
    if (!LoadTubePart(task, Stg22GravityTubeData::HatchSolid, kHatchShapes, 2)) return;
    task->exec = TubeHatchExec;
    task->display = TubeHatchDisplay;
    task->destructor = ReleaseTubeHatch;
}

void TubeHatchExec(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->character < 100) ++w->character;
    switch (w->action) {
        case 3:
            w->ang.z += 768;
            if (w->ang.z > 0x4000) {
                w->ang.z = 0x4000;
                ++w->spare;
                if (w->spare > 10) w->action = 4;
            }
            break;
        case 4:
            w->ang.z -= 384;
            if (w->ang.z < 0x2000) {
                PlaySoundEffect(0x16, SoundOwnerKey(task), 1, 0);
                w->ang.z = 0;
                w->action = 0;
            }
            break;
        default:
            w->spare = 0;
            w->ang.z = 0;
            break;
    }
    const bool settled = w->action == 0 && w->character > 10;
    if (settled) SetShapesPlayerMask(task, 2, true);
    CollisionRegister(task);
    SetSolidFlag(task, 15.0f, settled);
}

void TubeHatchLeafAngles(int32_t opening, int32_t* first, int32_t* second) {
    const float q = vxSin(opening);
    if (q <= 0.3f) {
        *first = static_cast<int32_t>(q / 0.3f * 110.0f * kDegreesToAngle5PlacesF);
        *second = 0;
    } else {
        *first = 0x4E38;
        *second = static_cast<int32_t>((q - 0.3f) / 0.7f * 110.0f * kDegreesToAngle5PlacesF);
    }
}

void TubeHatchDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    if (IsViewDepthInRange(&w->pos, 60.0f, 600.0f) == 0) return;
    int32_t first, second;
    TubeHatchLeafAngles(w->ang.z, &first, &second);
    VxTexlist* texlist = TubeTexlist();
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, w->pos.x, w->pos.y, w->pos.z);
    vxRotateXTop(w->ang.x, nullptr);
    vxRotateYTop(w->ang.y, nullptr);
    if (VxChunkModel* frame = ChunkOf(Stg22GravityTubeData::HatchFrame)) vxDrawChunkModel(frame);
    const Stg22GravityTubeData leaves[2] = {Stg22GravityTubeData::HatchLeaf1, Stg22GravityTubeData::HatchLeaf2};
    const int32_t hinge[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        VxObject* leaf = NodeOf(leaves[i]);
        if (leaf == nullptr || leaf->chunkModel() == nullptr) continue;
        if (vxPushMatrix() == 0) break;
        vxTranslateMatrix(nullptr, leaf->pos[0], leaf->pos[1], leaf->pos[2]);
        vxRotateYTop(leaf->ang[1], nullptr);
        vxRotateZTop(hinge[i], nullptr);
        vxDrawChunkModel(leaf->chunkModel());
        vxPopMatrix();
    }
    vxPopMatrix();
}

void ReleaseTubeHatch(Task* task) { ReleaseTubePart(task); }

// ---------------------------------------------------------------------------
// Mouth and cover

void LoadTubeMouth(Task* task) {
    if (!LoadTubePart(task, Stg22GravityTubeData::MouthSolid, kMouthShapes, 3)) return;
    task->exec = TubeMouthExec;
    task->display = TubeMouthDisplay;
    task->destructor = ReleaseTubeMouth;
}

namespace {

void MakeOrEnableCover(Task* mouth) {
    Task* cover = mouth->child;
    if (cover == nullptr) {
        cover = CreateChildCollisionObject(mouth, kCoverShapes, 2, 0);
        if (cover == nullptr) return;
        const ObjectWork* w = mouth->objectWork;
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, w->pos.x, w->pos.y, w->pos.z);
        vxRotateY(&m, w->ang.y);
        const VxVector local = {20.0f, 23.0f, 0.0f};
        vxTransformPoint(&m, &cover->objectWork->pos, &local);
        cover->objectWork->ang = {0, w->ang.y, 0};
    }
    if (cover->objectWork != nullptr && cover->objectWork->collision != nullptr) {
        cover->objectWork->collision->flags |= kCollisionNearList;
        SetShapesDisabled(cover, 2, false);
    }
}

void DisableCover(Task* mouth) {
    Task* cover = mouth->child;
    if (cover == nullptr || cover->objectWork == nullptr || cover->objectWork->collision == nullptr) return;
    cover->objectWork->collision->flags &= static_cast<uint16_t>(~kCollisionNearList);
    SetShapesDisabled(cover, 2, true);
}

float PlayerSpeed(int32_t player) {
    if (PlayerVelocityWorks[player] == nullptr) return 0.0f;
    return Length(PlayerVelocityOf(PlayerVelocityWorks[player])->velocity);
}

}  // namespace

void TubeMouthExec(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->action == 0) {
        if (w->spare < 100) ++w->spare;
        if (w->spare >= 100) {
            MakeOrEnableCover(task);
            SetShapesDisabled(task, 2, false);
            Task* cover = task->child;
            const ObjectWork* p0 = PlayerObjectWorks[0];
            if (cover != nullptr && CollisionNextPlayerHit(cover) != nullptr && p0 != nullptr &&
                PlayerSpeed(0) > 0.5f && p0->action == kTubeCoverBreakAction) {
                AddScore(20);
                PlaySoundEffect(0x03, SoundOwnerKey(task), 1, 0);
                w->action = 5;
                w->spare = 0;
                BreakCover(task);
                BouncePlayerAfterHit(0);
            }
        }
    } else if (w->action == 5) {
        DisableCover(task);
        SetShapesDisabled(task, 2, true);
        ++w->spare;
        if (w->spare > kTubeMouthOpenFrames) {
            w->action = 0;
            w->spare = 0;
        } else if (PlayerObjectWorks[0] != nullptr) {
            const VxVector target = {w->pos.x, w->pos.y + 15.0f, w->pos.z};
            const VxVector v = Sub(target, PlayerObjectWorks[0]->pos);
            const float d = Length(v);
            if (d < 5.0f) {
                Task* controller = task->parent != nullptr ? task->parent->parent : nullptr;
                StartTubeRide(controller);
                w->action = 0;
                w->spare = 0;
                w->flags &= static_cast<uint16_t>(~0x100u);
                CollisionRegister(task);
                return;
            }
            if (w->spare == 35) {
                PlaySoundEffect(0x04, SoundOwnerKey(task), 1, 0);
                Vibrate(0, 10, 0, 5);
            }
            if (w->spare >= 36) PushPlayerToAction8(0, v.x * 0.8f / d, v.y * 0.8f / d, v.z * 0.8f / d);
        }
    }
    SetSolidFlag(task, 30.0f, w->action == 5);
    CollisionRegister(task);
}

namespace {
void DrawCoverCallback(Task* task) {
    VxChunkModel* cover = ChunkOf(Stg22GravityTubeData::Cover);
    if (cover == nullptr || task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* w = task->objectWork;
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, w->pos.x, w->pos.y, w->pos.z);
    vxRotateYTop(w->ang.y, nullptr);
    vxTranslateMatrix(nullptr, 15.0f, 21.0f, 0.0f);
    vxDrawChunkModel(cover);
    vxPopMatrix();
}
}  // namespace

void TubeMouthDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    VxTexlist* texlist = TubeTexlist();
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, w->pos.x, w->pos.y, w->pos.z);
    vxRotateYTop(w->ang.y, nullptr);
    if (VxChunkModel* mouth = ChunkOf(Stg22GravityTubeData::Mouth)) vxDrawChunkModel(mouth);
    if (VxChunkModel* lamp = ChunkOf(Stg22GravityTubeData::MouthLamp1)) {
        const float t = std::fabs(vxSin(static_cast<int32_t>(GlobalFrameCounter * 384u)));
        DrawChunkModelTinted(LerpColor(0xFF101010u, 0xFFFFFFFFu, t), lamp);
    }
    if (VxChunkModel* lamp = ChunkOf(Stg22GravityTubeData::MouthLamp2)) {
        const float t = PeriodicFadeValue(20, 35, 3);
        DrawChunkModelTinted(LerpColor(0xFF101010u, 0xFFFFFFFFu, t), lamp);
    }
    vxPopMatrix();
    const bool whole = !(w->action == 5 && w->spare > 1);
    VxChunkModel* cover = ChunkOf(Stg22GravityTubeData::Cover);
    if (whole && cover != nullptr) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, w->pos.x, w->pos.y, w->pos.z);
        vxRotateY(&m, w->ang.y);
        const VxVector local = {15.0f, 21.0f, 0.0f};
        VxVector at;
        vxTransformPoint(&m, &at, &local);
        epQueueCallback(&at, task, DrawCoverCallback, cover->r + 5.0f);
    }
}

void ReleaseTubeMouth(Task* task) { ReleaseTubePart(task); }

// ---------------------------------------------------------------------------
// Rings

void TubeRingExec(Task* task) {
    ObjectWork* w = task->objectWork;
    w->ang.z += 512;
    float glow = w->scale.x;
    if (IsPlayerNearPoint(&w->pos, 35.0f) != 0) glow += (1.0f - glow) * 0.5f;
    glow *= 0.983f;
    if (glow < 0.1f) glow = 0.1f;
    w->scale.x = glow;
}

void TubeRingDisplay(Task* task) {
    VxChunkModel* ring = ChunkOf(Stg22GravityTubeData::Ring);
    if (ring == nullptr) return;
    const ObjectWork* w = task->objectWork;
    VxTexlist* texlist = TubeTexlist();
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslateMatrix(nullptr, w->pos.x, w->pos.y, w->pos.z);
    vxRotateYTop(w->ang.y, nullptr);
    vxRotateXTop(w->ang.x, nullptr);
    vxRotateZTop(w->ang.z, nullptr);
    int32_t alpha = static_cast<int32_t>(w->scale.x * 255.0f);
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    DrawChunkModelTinted((static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu, ring);
    vxPopMatrix();
}
