// Stage 21's great pillars, their debris, the opaque blast and the blast
// shake: see pillars.h.
#include "src/stg21/pillars.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg21/charges.h"
#include "src/stg21/stg21_data.h"

namespace stg21 {

uint8_t PillarChargeSkipByte = 0;

namespace {

constexpr const char* kPillarSource = "..\\..\\src\\stg21\\pillars";

// The fall without a motion in the data: the top turns a quarter over toward
// its front by the impact frame, over 147 frames in all.
constexpr uint32_t PlkPlainFallFrames = 147;
constexpr uint32_t PlkLeastFallFrames = 2;
constexpr float PlkPlainPillarHalf = 24.0f, PlkPlainPillarHeight = 30.0f;

// The crush shape of the top.
const CollisionShape PlkTopShape = {0,           kShapeCapsule, 0x77, 0x22, 0x400u, kPillarTopCentre,
                                    kPillarTopA, kPillarTopB,   0.0f, 0,    0,      0};
constexpr int32_t PlkTopCollisionClass = 4;

float& PlFallFrame(Task* pillar) { return *reinterpret_cast<float*>(&TaskSpareWord32(pillar, 0)); }
// The frame before this step's collapse (negative: no collapse ran this step).
float& PlSteppedFrom(Task* pillar) { return *reinterpret_cast<float*>(&TaskSpareWord32(pillar, 1)); }

uint8_t& PlRequestedAction(ObjectWork* o) { return o->nextAction; }

// The fall motion when it fits the top's one node (or an override), else null.
const VxMotion* PlFallMotion() {
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    const auto* motion = static_cast<const VxMotion*>(finds.Record(Stg21Data::PillarFallMotion, sizeof(VxMotion)));
    if (motion == nullptr) return nullptr;
    if (finds.Overridden(Stg21Data::PillarFallMotion) != nullptr)
        return motion->frameCount >= PlkLeastFallFrames ? motion : nullptr;
    static const VxMotion* checked = nullptr;
    if (checked == motion) return motion;
    if (motion->frameCount < PlkLeastFallFrames || !MotionKeysInsideDataModule(motion, 1)) {
        finds.SayMissing(Stg21Data::PillarFallMotion,
                         " is not a motion of one node: the pillar falls by a plain turn\n");
        return nullptr;
    }
    checked = motion;
    return motion;
}

uint32_t PlFallFrames() {
    const VxMotion* m = PlFallMotion();
    return m != nullptr ? m->frameCount : PlkPlainFallFrames;
}

const VxObject* PlLandTemplate(Stg21Data item) {
    StageItemFinds<Stg21Data>& f = Stg21Finds();
    if (const void* o = f.Overridden(item)) return static_cast<const VxObject*>(o);
    const VxObject* node = f.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        f.SayMissing(item, " is not a land template: the pillar stands without its solid\n");
        return nullptr;
    }
    return node;
}

// A node copied from the template at the pillar (scale 1, angles (0, yaw, 0)),
// on the dynamic list with flags 1; kept in the user-work slot.
void PlTakeLand(Task* task, Stg21Data item) {
    const VxObject* templ = PlLandTemplate(item);
    if (templ == nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 21: no free land node; a pillar stands without its solid\n");
        return;
    }
    const ObjectWork* o = task->objectWork;
    PlaceSolidNode(&n->node, templ, o);
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    n->user = 0;
    if (AddDynamicCollision(1, task, &n->node) == 0) task->userWork = reinterpret_cast<TaskUserWork*>(n);
    else FreeLandObject(n);
}

void PlReplaceLand(Task* task, Stg21Data item) {
    if (LandObjectNode* n = TaskLandObject(task)) {
        RemoveDynamicCollision(task, &n->node);
        FreeLandObject(n);
        task->userWork = nullptr;
    }
    PlTakeLand(task, item);
}

VxVector PlLandPosition(const Task* task) {
    if (const LandObjectNode* n = TaskLandObject(task)) return {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    return task->objectWork->pos;
}

float PlSinOf(int32_t yaw) { return vxSin(yaw); }
float PlCosOf(int32_t yaw) { return vxSin(yaw + 0x4000); }

void PillarSound(const VxVector& at, int32_t effect, int32_t volume) { PlaySoundEffectAt(&at, effect, 0, 0, volume); }

// On the frame where f <= N < f + 1.
bool PlCrosses(float f, float n) { return f <= n && n < f + 1.0f; }

void PillarWait(Task* task) {
    ObjectWork* o = task->objectWork;
    if (PillarChargeSkipByte != 0) {
        if ((o->ang.x & 0x0F) != 0) PlRequestedAction(o) = kPillarFalling;
        return;
    }
    if (CountStageDynamitesInGroup(o->ang.z & 0xFF) != 0) return;
    const VxVector point = {o->pos.x + PlSinOf(o->ang.y) * 20.0f, o->pos.y + 40.0f,
                            o->pos.z + PlCosOf(o->ang.y) * 20.0f};
    CreateOpaqueExplosion(point, kPillarBlastStart, kPillarBlastEnd, kPillarBlastFrames);
    ShakeCameraByBlast(point, 60.0f);
    SpawnPillarDebris(task, point);
    if (task->setEntry != nullptr) task->setEntry->flags = uint16_t(task->setEntry->flags | kPillarFallenSavedFlag);
    PlRequestedAction(o) = kPillarFalling;
}

void PillarCollapse(Task* task) {
    ObjectWork* o = task->objectWork;
    float& f = PlFallFrame(task);
    PlSteppedFrom(task) = f;
    const VxVector& p = o->pos;
    if (PlCrosses(f, 30.0f)) {
        ShakeCameraByBlast(p, 65.0f);
        PillarSound(p, 7, 120);
    }
    if (PlCrosses(f, 54.0f)) PillarSound(p, 7, 60);
    if (PlCrosses(f, 70.0f)) PillarSound(p, 0, 120);
    if (PlCrosses(f, kPillarImpactFrame)) {
        const VxVector ahead = {p.x - PlSinOf(o->ang.y) * kPillarImpactReach, p.y,
                                p.z - PlCosOf(o->ang.y) * kPillarImpactReach};
        ShakeCameraByBlast(ahead, 70.0f);
        PillarSound(p, 7, 120);
        PlReplaceLand(task, Stg21Data::PillarFallen);
    }
    if (PlCrosses(f, 134.0f)) {
        ShakeCameraByBlast(p, 65.0f);
        PillarSound(p, 7, 120);
    }
    if (PlCrosses(f, 146.0f)) PillarSound(p, 7, 60);
    const float last = float(PlFallFrames() - 1);
    f += 1.0f;
    if (f >= last) {
        f = last;
        PlRequestedAction(o) = kPillarFallen;
    }
}

// The top's transform at the pillar's fall frame.
void PlTopTransform(Task* top) {
    Task* pillar = top->parent;
    if (pillar == nullptr || pillar->objectWork == nullptr) return;
    const ObjectWork* po = pillar->objectWork;
    const float frame = PlFallFrame(pillar);
    VxAngle3 angles{};
    VxVector pos{}, scale{1.0f, 1.0f, 1.0f};
    VxMotionQuat quat{};
    if (const VxMotion* motion = PlFallMotion()) {
        static VxObject plainNode = [] {
            VxObject n{};
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
            return n;
        }();
        const VxObject* node = Stg21Finds().MeshNode(Stg21Data::PillarTop);
        VxMotionSlot* saved = vxCurrentMotionSlot;
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(motion, frame);
        vxEvalMotionNode(node != nullptr ? node : &plainNode, &angles, &quat, &pos, &scale);
        vxCurrentMotionSlot = saved;
    } else {
        const float t = frame >= kPillarImpactFrame ? 1.0f : frame / kPillarImpactFrame;
        angles.x = -crt::FloatToInt(t * t * float(0x4000));
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, po->pos.x, po->pos.y, po->pos.z);
    vxRotateY(&m, po->ang.y);
    vxTranslate(&m, pos.x, pos.y, pos.z);
    vxRotateZ(&m, angles.z);
    vxRotateY(&m, angles.y);
    vxRotateX(&m, angles.x);
    ObjectWork* o = top->objectWork;
    o->pos = {m.m[0][3], m.m[1][3], m.m[2][3]};
    MatrixToAnglesYXZ(&m, &o->ang.x, &o->ang.y, &o->ang.z);
}

void PlDrawPillarMesh(Stg21Data item, float plainHeight) {
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    if (VxTexlist* list = finds.Texlist(Stg21Data::PillarTexlist)) vxSetTexlist(list);
    if (VxMeshModel* mesh = finds.Mesh(item)) {
        vxDrawMeshModel(mesh);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, plainHeight, 0.0f);
    vxDrawPlainBox3D(PlkPlainPillarHalf, plainHeight, PlkPlainPillarHalf, kPillarPlainColour);
    vxPopMatrix();
}

float PlRandomUnit() { return float(crt::rand()) / 32768.0f; }

int32_t PlRandomSpin() {
    const int32_t spin = crt::FloatToInt((0.8f + 0.4f * PlRandomUnit()) * 896.0f);
    return PlRandomUnit() < 0.5f ? -spin : spin;
}

int32_t PlViewCameraYaw() {
    const int index = CurrentViewportIndex == 1 ? 1 : 0;
    const CameraState* camera = CameraStates[index];
    return camera != nullptr ? camera->angleY : 0;
}

VxChunkModel* PlDebrisModel(Stg21Data item) {
    VxObject* n = Stg21Finds().ChunkNode(item);
    return n != nullptr ? static_cast<VxChunkModel*>(n->model.get()) : nullptr;
}

}  // namespace

float PillarFallFrame(const Task* pillar) { return pillar != nullptr ? PlFallFrame(const_cast<Task*>(pillar)) : 0.0f; }

// ---- The pillar ----

void ObjectFallingPillar(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    Task* top = CreateChildTask(kTaskWorkObject, &ObjectPillarTopExec, task);
    if (top == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    top->display = &ObjectPillarTopDisplay;
    CollisionInit(top, &PlkTopShape, 1, PlkTopCollisionClass);
    task->exec = &ObjectFallingPillarExec;
    task->display = &ObjectFallingPillarDisplay;
    task->destructor = &FreeTaskLandObject;
    ObjectWork* o = task->objectWork;
    o->action = kPillarWaiting;
    PlSteppedFrom(task) = -1.0f;
    const bool fallen = task->setEntry != nullptr && (task->setEntry->flags & kPillarFallenSavedFlag) != 0;
    if (fallen) {
        PlRequestedAction(o) = kPillarFallen;
        PlFallFrame(task) = float(PlFallFrames() - 1);
    } else {
        PlRequestedAction(o) = kPillarWaiting;
        PlFallFrame(task) = 0.0f;
    }
    PlTakeLand(task, fallen ? Stg21Data::PillarFallen : Stg21Data::PillarStanding);
    PlTopTransform(top);
}

void ObjectFallingPillarExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    PlSteppedFrom(task) = -1.0f;
    if (PlRequestedAction(o) != kPillarNoRequest) {
        o->action = PlRequestedAction(o);
        PlRequestedAction(o) = kPillarNoRequest;
    }
    switch (o->action) {
        case kPillarWaiting: PillarWait(task); break;
        case kPillarFalling: PillarCollapse(task); break;
        default: break;
    }
    const VxVector at = PlLandPosition(task);
    if (IsPlayerNearPoint(&at, kPillarNearRadius) != 0) o->flags = uint16_t(o->flags | kPillarNearFlag);
    else o->flags = uint16_t(o->flags & ~kPillarNearFlag);
}

void ObjectFallingPillarDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const uint32_t savedFlags = VxDrawFlags;
    if (o->action == kPillarFallen) VxDrawFlags |= 0x2400u;
    const VxAngle3 angles = {0, o->ang.y, 0};
    const LandObjectNode* land = TaskLandObject(task);
    EnableNearPointLights(&o->pos, land != nullptr ? LandModelRadius(&land->node) : kPillarTopLightRadius);
    SetPointLightTransform(&o->pos, &angles);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    // Broken from the step the blast goes off.
    const bool whole = o->action == kPillarWaiting && o->nextAction != kPillarFalling && o->nextAction != kPillarFallen;
    PlDrawPillarMesh(whole ? Stg21Data::PillarBase : Stg21Data::PillarBaseBroken,
                     whole ? PlkPlainPillarHeight : PlkPlainPillarHeight * 0.5f);
    DisablePointLights();
    VxDrawFlags = savedFlags;
    vxPopMatrix();
}

// ---- The top ----

void ObjectPillarTopExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    PlTopTransform(task);
    Task* pillar = task->parent;
    const float from = PlSteppedFrom(pillar);
    if (pillar->objectWork->action == kPillarFalling && from >= 0.0f && PlCrosses(from, kPillarImpactFrame))
        CollisionRegister(task);
}

void ObjectPillarTopDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || task->parent == nullptr || vxPushMatrix() == 0) return;
    const uint32_t savedFlags = VxDrawFlags;
    if (task->parent->objectWork->action == kPillarFallen) VxDrawFlags |= 0x2400u;
    EnableNearPointLights(&o->pos, kPillarTopLightRadius);
    SetPointLightTransform(&o->pos, &o->ang);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    if (VxTexlist* list = finds.Texlist(Stg21Data::PillarTexlist)) vxSetTexlist(list);
    if (VxMeshModel* mesh = finds.Mesh(Stg21Data::PillarTop)) {
        vxDrawMeshModel(mesh);
    } else {
        // A column standing on the break, up to the crush shape's top.
        vxTranslate(m, 0.0f, kPillarTopCentre.y, 0.0f);
        vxDrawPlainBox3D(PlkPlainPillarHalf, kPillarTopB, PlkPlainPillarHalf, kPillarPlainColour);
    }
    DisablePointLights();
    VxDrawFlags = savedFlags;
    vxPopMatrix();
}

// ---- The debris ----

PillarDebrisPiece* PillarDebrisOf(const Task* debris) {
    return debris != nullptr ? reinterpret_cast<PillarDebrisPiece*>(debris->userWork) : nullptr;
}

int32_t PillarDebrisLive(const Task* debris) {
    return debris != nullptr ? int32_t(TaskSpareWord32(const_cast<Task*>(debris), 1)) : 0;
}

Task* SpawnPillarDebris(Task* pillar, const VxVector& point) {
    if (pillar == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject, &PillarDebrisExec, pillar);
    if (t == nullptr) return nullptr;
    t->display = &PillarDebrisDisplay;
    t->destructor = &PillarDebrisDestroy;
    auto* pieces = static_cast<PillarDebrisPiece*>(
        CallocTagged(kPillarDebrisPieces, sizeof(PillarDebrisPiece), kPillarSource, 400));
    if (pieces == nullptr) {
        t->exec = &FreeTask;
        return t;
    }
    t->userWork = reinterpret_cast<TaskUserWork*>(pieces);
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    VxTexlist* smallList = finds.Texlist(Stg21Data::DebrisSmallTexlist);
    VxTexlist* largeList = finds.Texlist(Stg21Data::DebrisLargeTexlist);
    const int32_t cameraYaw = PlViewCameraYaw();
    for (int i = 0; i < kPillarDebrisPieces; ++i) {
        PillarDebrisPiece& p = pieces[i];
        const int32_t yaw =
            (crt::FloatToInt(vxSin(crt::FloatToInt(PlRandomUnit() * 32768.0f - 16384.0f)) * 16384.0f) + cameraYaw) ^
            0x8000;
        const int32_t pitch =
            crt::FloatToInt(vxSin(crt::FloatToInt(PlRandomUnit() * 32768.0f - 16384.0f)) * 7168.0f) + 5120;
        VxMatrix r;
        vxIdentityMatrix(&r);
        vxRotateY(&r, yaw);
        vxRotateX(&r, pitch);
        const VxVector out = {0.0f, 0.0f, -22.5f * (0.9f + 0.2f * PlRandomUnit())};
        VxVector offset;
        vxTransformPoint(&r, &offset, &out);
        p.position = {point.x + offset.x, point.y + offset.y, point.z + offset.z};
        const VxVector speed = {0.0f, 0.0f, -1.6f * (0.9f + 0.2f * PlRandomUnit())};
        vxTransformPoint(&r, &p.velocity, &speed);
        for (int a = 0; a < 3; ++a) p.angle[a] = crt::FloatToInt(PlRandomUnit() * 65536.0f);
        for (int a = 0; a < 3; ++a) p.spin[a] = PlRandomSpin();
        const float u = (0.85f + 0.3f * PlRandomUnit()) * 0.55f;
        p.scale.x = u * (0.9f + 0.2f * PlRandomUnit());
        p.scale.y = u * (0.9f + 0.2f * PlRandomUnit());
        p.scale.z = u * (0.9f + 0.2f * PlRandomUnit());
        p.age = 0;
        p.life = kPillarDebrisLife;
        p.active = 1;
        if (PlRandomUnit() < 0.425f) {
            p.model = PlDebrisModel(Stg21Data(int(Stg21Data::DebrisSmall) + (crt::rand() & 1)));
            p.texlist = smallList;
        } else {
            p.model = PlDebrisModel(Stg21Data(int(Stg21Data::DebrisLarge) + int(uint32_t(crt::rand()) % 3u)));
            p.texlist = largeList;
            p.velocity = {p.velocity.x * 1.275f, p.velocity.y * 1.275f, p.velocity.z * 1.275f};
            p.scale = {p.scale.x * 0.8f, p.scale.y * 0.8f, p.scale.z * 0.8f};
        }
    }
    TaskSpareWord32(t, 1) = uint32_t(kPillarDebrisPieces);
    return t;
}

void PillarDebrisExec(Task* task) {
    PillarDebrisPiece* pieces = PillarDebrisOf(task);
    if (pieces == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    int32_t live = int32_t(TaskSpareWord32(task, 1));
    for (int i = 0; i < kPillarDebrisPieces; ++i) {
        PillarDebrisPiece& p = pieces[i];
        if (p.active == 0) continue;
        for (int a = 0; a < 3; ++a) p.angle[a] += p.spin[a];
        p.position = {p.position.x + p.velocity.x, p.position.y + p.velocity.y, p.position.z + p.velocity.z};
        p.velocity.x *= 0.98f;
        p.velocity.z *= 0.98f;
        p.velocity.y = (p.velocity.y - 0.08f) * 0.98f;
        for (int a = 0; a < 3; ++a) p.spin[a] = crt::FloatToInt(float(p.spin[a]) * 0.99f);
        ++p.age;
        if (p.age >= p.life) {
            p.active = 0;
            --live;
        }
    }
    TaskSpareWord32(task, 1) = uint32_t(live);
    if (live <= 0) task->exec = &FreeTask;
}

void PillarDebrisDisplay(Task* task) {
    PillarDebrisPiece* pieces = PillarDebrisOf(task);
    if (pieces == nullptr) return;
    const uint32_t savedFlags = VxDrawFlags;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    // The strips blend by the tinted vertex alpha while the pieces fade.
    const uint32_t savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    VxDrawFlags |= kVxDrawStripOverride;
    VxStripFlagOrMask |= uint32_t(kVxStripBlend) << 8;
    for (int i = 0; i < kPillarDebrisPieces; ++i) {
        const PillarDebrisPiece& p = pieces[i];
        if (p.active == 0 || p.life <= 0) continue;
        const float d = float(p.age) / float(p.life);
        const float e = 1.0f - d;
        const float alpha = d < kPillarDebrisOpaqueShare ? 1.0f : std::fmin(e * 4.0f, 1.0f);
        const uint32_t a = uint32_t(crt::FloatToInt(std::fmax(alpha, 0.0f) * 255.0f));
        const uint32_t g = uint32_t(crt::FloatToInt(std::fmax(e, 0.0f) * 255.0f));
        const uint32_t argb = (a << 24) | (g << 16) | (g << 8) | g;
        if (vxPushMatrix() == 0) break;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p.position.x, p.position.y, p.position.z);
        if (p.angle[2] != 0) vxRotateZ(m, p.angle[2]);
        if (p.angle[1] != 0) vxRotateY(m, p.angle[1]);
        if (p.angle[0] != 0) vxRotateX(m, p.angle[0]);
        if (p.texlist != nullptr) vxSetTexlist(p.texlist);
        if (p.model != nullptr) {
            DrawChunkModelScaledTinted(&p.scale, int32_t(argb), p.model);
        } else {
            vxDrawPlainBox3D(4.0f * p.scale.x, 4.0f * p.scale.y, 4.0f * p.scale.z,
                             (argb & 0xFF000000u) | (((kPillarDebrisPlainColour & 0xFF) * g / 255) * 0x010101u));
        }
        vxPopMatrix();
    }
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    VxDrawFlags = savedFlags;
}

void PillarDebrisDestroy(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kPillarSource, 520);
    task->userWork = nullptr;
}

// ---- The blast and its shake ----

Task* CreateOpaqueExplosion(const VxVector& point, float startSize, float endSize, int32_t frames) {
    Task* t = CreateGolemExplosion(point, startSize, endSize, frames);
    if (t != nullptr) t->name = "EffectOpaqueExplosionExec";
    return t;
}

void ShakeCameraByBlast(const VxVector& point, float strength) {
    const ObjectWork* p = PlayerObjectWorks[0];
    float d = 0.0f;
    if (p != nullptr) {
        const float dx = p->pos.x - point.x, dy = p->pos.y - point.y, dz = p->pos.z - point.z;
        d = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    if (d > 1.0f) strength = strength / d;
    const int32_t vibration = d <= 10.0f ? 18 : crt::FloatToInt(18.0f / (d / 10.0f));
    CameraBlock& c = CameraBlocks[0];
    if (c.shakeState == 0 || c.shakeTimer <= 0 || strength >= c.shakeAmplitude) {
        c.shakeState = 1;
        c.shakeTimer = 3;
        c.shakeAmplitude = strength;
        Vibrate(0, 20, 1, vibration);
    }
}

}  // namespace stg21
