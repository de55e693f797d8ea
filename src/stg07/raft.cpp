// Stage 7's floating raft: see raft.h.
#include "src/stg07/raft.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_land.h"

namespace {

constexpr float kNoWater = -100000.0f;
constexpr uint32_t kRaftEntryBits = 0x08200001u;
constexpr float kEntryMargin = 5.0f;
constexpr float kRaftNearMargin = 15.0f;
constexpr float kRadiansToUnits = kRadiansToAngle2PlacesF;
constexpr float kLeastRideMove = 0.01f;
constexpr int32_t kRiders = 2;
// The ripple of a splash: its growth per frame, end scale and start size.
constexpr VxVector kRippleGrowth = {0.03f, 0.0f, 11.0f};
constexpr float kRippleStart = 4.5f;
constexpr float kRaftPlainHalf = 20.0f;

float WaterHeightAt(const VxVector* point) { return WaterHeightHook != nullptr ? WaterHeightHook(point) : kNoWater; }

// The landing timers: the word after the flags, a byte a player.
uint8_t Timer(const ObjectWork* o, int32_t player) { return uint8_t(o->spare >> (player * 8)); }
void SetTimer(ObjectWork* o, int32_t player, uint8_t value) {
    const int shift = player * 8;
    o->spare = uint16_t((o->spare & ~(0xFFu << shift)) | (uint32_t(value) << shift));
}

// `local` placed by the angles (about z, y and x) at `origin`.
VxVector PlaceLocal(const VxVector& local, const VxAngle3& angles, const VxVector& origin) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, origin.x, origin.y, origin.z);
    SceneryTurnZYX(&m, angles);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

bool SplashTurn(float before, float now) { return (before >= 0.0f && now < 0.0f) || (before <= 0.0f && now > 0.0f); }

bool templateSaid = false, modelSaid = false;

}  // namespace

const void* RaftDataOverride[kRaftDataCount] = {};

const char* RaftDataName(RaftData data) {
    switch (data) {
        case RaftData::Template: return "korvaleStg07RaftTemplate";
        case RaftData::Model: return "korvaleStg07RaftModel";
        case RaftData::Texlist: return "korvaleStg07RaftTexlist";
    }
    return nullptr;
}

VxObject* RaftTemplate() {
    if (const void* o = RaftDataOverride[int(RaftData::Template)]) return static_cast<VxObject*>(const_cast<void*>(o));
    const char* name = RaftDataName(RaftData::Template);
    VxObject* node = FindStageModelNode(name);
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (node != nullptr && node->model != nullptr && LandCheckNodeTree(node, base, size, true) != 0) return node;
    SayOnce(templateSaid,
            std::string("raft: ") + name + " is missing or not a collision object: the raft is not solid\n");
    return nullptr;
}

VxMeshModel* RaftModel() {
    if (const void* o = RaftDataOverride[int(RaftData::Model)])
        return static_cast<VxObject*>(const_cast<void*>(o))->meshModel();
    const char* name = RaftDataName(RaftData::Model);
    VxObject* node = FindStageModelNode(name);
    if (node != nullptr && node->model != nullptr && InsideDataModule(node->model, sizeof(VxMeshModel)))
        return node->meshModel();
    SayOnce(modelSaid, std::string("raft: ") + name + " is missing: a plain slab stands in\n");
    return nullptr;
}

VxTexlist* RaftTexlist() {
    if (const void* o = RaftDataOverride[int(RaftData::Texlist)]) return static_cast<VxTexlist*>(const_cast<void*>(o));
    return TakeStageTexlist("raft", RaftDataName(RaftData::Texlist), "the raft draws with the current list");
}

VxVector TransformToObjectLocal(const VxVector& point, const VxAngle3& angles, const VxVector& origin) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (angles.x != 0) vxRotateX(&m, -angles.x);
    if (angles.y != 0) vxRotateY(&m, -angles.y);
    if (angles.z != 0) vxRotateZ(&m, -angles.z);
    const VxVector d = {point.x - origin.x, point.y - origin.y, point.z - origin.z};
    VxVector out;
    vxMatrixTransform(&m, &out, &d, 1);
    return out;
}

RaftWork* RaftWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<RaftWork*>(task->velocityWork) : nullptr;
}

uint8_t RaftLandingTimer(const Task* task, int32_t player) {
    if (task == nullptr || task->objectWork == nullptr || player < 0 || player >= kRiders) return 0;
    return Timer(task->objectWork, player);
}

void UkiasibaLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    auto* w = static_cast<RaftWork*>(SceneryAttachWork(task, sizeof(RaftWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &UkiasibaExec;
    task->destructor = &UkiasibaDestructor;
    task->display = &UkiasibaDisplay;
    o->nextAction = 0;
    if (const VxObject* source = RaftTemplate()) {
        w->copy = *source;
        w->copy.flags = (source->flags & ~7u) | 0x20u;
        w->copy.child = nullptr;
        w->copy.sibling = nullptr;
        w->copy.pos[0] = o->pos.x;
        w->copy.pos[1] = o->pos.y;
        w->copy.pos[2] = o->pos.z;
        w->copy.ang[0] = o->ang.x;
        w->copy.ang[1] = o->ang.y;
        w->copy.ang[2] = o->ang.z;
        w->copy.scl[0] = w->copy.scl[1] = w->copy.scl[2] = 1.0f;
        const uint32_t attribute = ModelColliSizeAttribute(SceneryCopyRadius(&w->copy) + kEntryMargin, kRaftEntryBits);
        // A full dynamic list leaves the raft afloat but not solid.
        if (AddDynamicCollision(attribute, task, &w->copy) != 0) w->copy.model = nullptr;
    }
    // The drawn model and its texture list, looked up once.
    task->spare[0] = reinterpret_cast<uintptr_t>(RaftModel());
    task->spare[1] = reinterpret_cast<uintptr_t>(RaftTexlist());
    w->top = o->pos.y + o->scale.y;
    w->bottom = o->pos.y - o->scale.y;
    o->character = kRaftSplashes;
}

void UkiasibaExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    RaftWork* w = RaftWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = task->objectWork;
    const float riseBefore = w->riseSpeed;

    // 1. Riders, and 2. their push.
    bool landed = false;
    for (int32_t p = 0; p < kRiders; ++p) {
        uint8_t timer = Timer(o, p);
        if (timer != 0) --timer;
        float weight = 0.0f;
        if (IsPlayerStandingOnTask(p, task) != 0) {
            weight = timer == 0 ? kRaftLandingWeight : kRaftStandingWeight;
            landed = landed || timer == 0;
            timer = kRaftLandingTimer;
        }
        SetTimer(o, p, timer);
        if (weight == 0.0f) continue;
        VxVector at = TransformToObjectLocal(PlayerObjectWorks[p]->pos, o->ang, o->pos);
        const float g = at.y;
        at.y = 0.0f;
        const float distance = std::sqrt(at.x * at.x + at.z * at.z);
        // Exactly above the origin the push has no direction: none this frame.
        if (distance >= kRaftLeastPushDistance) {
            const float k = (1.0f - g) * weight / distance;
            w->tiltSpeedX += at.x * k;
            w->tiltSpeedZ += at.z * k;
        }
        w->riseSpeed -= g * weight;
    }

    // 3. Float within the band.
    const float h = WaterHeightAt(&o->pos);
    w->tiltX += w->tiltSpeedX;
    w->offset += w->riseSpeed;
    w->tiltZ += w->tiltSpeedZ;
    if (w->top < w->offset + h) {
        w->offset = w->top - h;
        w->tiltSpeedX = w->riseSpeed = w->tiltSpeedZ = 0.0f;
    } else if (w->offset + h < w->bottom) {
        w->offset = w->bottom - h;
        w->tiltSpeedX = w->riseSpeed = w->tiltSpeedZ = 0.0f;
    }

    // 4. Springs: the tilts pull back; below the surface the lift grows with
    // depth until the raft is 5 under it, against its weight.
    w->tiltSpeedX = w->tiltSpeedX * kRaftDamping - w->tiltX * kRaftTiltSpring;
    float s = (w->offset + 5.0f) / 10.0f;
    if (s < 0.0f) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    w->riseSpeed = w->riseSpeed * kRaftDamping - ((1.0f - s) * w->offset * kRaftLiftSpring + kRaftWeight);
    w->tiltSpeedZ = w->tiltSpeedZ * kRaftDamping - w->tiltZ * kRaftTiltSpring;

    // 5. The new height.
    const VxAngle3 oldAngles = o->ang;
    const VxVector oldPos = o->pos;
    o->pos.y = h + w->offset;

    // 6. Splashes at the turns of the bobbing, four after each landing.
    if (landed) {
        o->character = 0;
    } else if (o->character < kRaftSplashes && SplashTurn(riseBefore, w->riseSpeed)) {
        UkiasibaSplash(o->pos, h);
        ++o->character;
    }

    // 7. The angles from the tilts.
    o->ang.z = crt::FloatToInt(std::atan2(-w->tiltX, std::sqrt(w->tiltZ * w->tiltZ + 400.0f)) * -kRadiansToUnits);
    o->ang.x = crt::FloatToInt(std::atan2(-w->tiltZ, 20.0f) * kRadiansToUnits);

    // 8. What this frame's motion does to a point at each player.
    for (int32_t p = 0; p < kRiders; ++p) {
        LandCarryRecord* r = LandCarryOf(task, p);
        if (r == nullptr || PlayerObjectWorks[p] == nullptr) continue;
        const VxVector& at = PlayerObjectWorks[p]->pos;
        const VxVector local = TransformToObjectLocal(at, oldAngles, oldPos);
        const VxVector moved = PlaceLocal(local, o->ang, o->pos);
        const VxVector d = {moved.x - at.x, moved.y - at.y, moved.z - at.z};
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kLeastRideMove) {
            r->angleChange = {0, 0, 0};
            r->positionChange = {0.0f, 0.0f, 0.0f};
            continue;
        }
        r->angleChange = {o->ang.x - oldAngles.x, o->ang.y - oldAngles.y, o->ang.z - oldAngles.z};
        r->positionChange = d;
    }

    // 9. The collision copy follows.
    if (const LandCollisionModel* model = LandModelOf(&w->copy)) {
        w->copy.pos[1] = o->pos.y - model->centre.y;
        w->copy.ang[0] = o->ang.x;
        w->copy.ang[1] = o->ang.y;
        w->copy.ang[2] = o->ang.z;
        const VxVector at = {w->copy.pos[0], w->copy.pos[1], w->copy.pos[2]};
        SceneryMarkNear(o, &w->copy, at, kRaftNearMargin);
    }
}

void UkiasibaSplash(const VxVector& at, float waterHeight) {
    const VxVector where = {at.x, waterHeight, at.z};
    StartWaterRipple(&where, &kRippleGrowth, kRippleStart);
    PlaySoundEffect(kRaftSplashEffect, 0, 0, 0);
}

void UkiasibaDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || RaftWorkOf(task) == nullptr) return;
    if (auto* list = reinterpret_cast<VxTexlist*>(task->spare[1])) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    SceneryPlaceZYX(vxCurrentMatrix(), o);
    if (auto* model = reinterpret_cast<VxMeshModel*>(task->spare[0])) {
        VxDrawFlags |= 0x2400u;
        epDrawModel(model);
        VxDrawFlags &= ~0x2400u;
    } else {
        DrawCarBox(kRaftPlainHalf, 1.0f, kRaftPlainHalf, kRaftPlainColour, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void UkiasibaDestructor(Task* task) {
    RaftWork* w = RaftWorkOf(task);
    if (w == nullptr) return;
    SceneryDropCopy(task, &w->copy);
}
