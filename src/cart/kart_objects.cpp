// The kart courses' objects: see kart_objects.h.
#include "src/cart/kart_objects.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_barrier.h"
#include "src/object/o_ring.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

const KartObjectModels* KartObjectModelOverride = nullptr;

namespace {

constexpr const char* kKobjSource = "Cart/ModeMain/o_JumpPanel";
constexpr float kKobjCullSquared = kKartObjectCullReach * kKartObjectCullReach;
constexpr uint32_t kKobjRampAttributes = 0x20000001u;

// The shapes: a ring or balloon sphere (class 5) and a panel sphere (class 4),
// neither pushing a kart nor pushed by one (refusing class-3 pushers).
const CollisionShape kKobjRingShape = {0, kShapeSphere, 0x20, 0, 0, {0.0f, 0.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kKobjBalloonShape = {0, kShapeSphere, 0x20, 0, 0, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0};
const CollisionShape kKobjPanelShape = {0, kShapeSphere, 0x20, 0, 0, {0.0f, 2.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0};

template <class T>
T* KobjModuleRecord(const char* name) {
    void* p = QTX_GetDataDllSymbol(name);
    return p != nullptr && DataModuleSpan(p).Holds(sizeof(T)) ? static_cast<T*>(p) : nullptr;
}

template <class T>
T* KobjStageRecord(int32_t index) {
    const void* p = FindStageTable(StageTable::KartJumpPanel, index);
    return p != nullptr && DataModuleSpan(p).Holds(sizeof(T)) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}

// The kart a touching task drives: only the mode's karts count.
KartWork* KobjKartOf(Task* partner) {
    if (partner == nullptr) return nullptr;
    for (Task* k : KartMode.karts)
        if (k == partner) return KartWorkOf(partner);
    return nullptr;
}

bool KobjIsPlayer(const KartWork* w) { return w->spawn.player != 0 && w->pad >= 0 && w->pad < kKartPlayers; }

// The karts that touched the task in the last pass, each once.
int32_t KobjTouchingKarts(Task* task, Task* (&out)[kKartSlots]) {
    const CollisionRecord* r = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (r == nullptr) return 0;
    int32_t n = 0;
    for (const CollisionHit& h : r->hits) {
        if (h.partnerShape == 0xFF || h.partner == nullptr || KobjKartOf(h.partner) == nullptr) continue;
        bool seen = false;
        for (int32_t i = 0; i < n; ++i) seen = seen || out[i] == h.partner;
        if (!seen && n < kKartSlots) out[n++] = h.partner;
    }
    return n;
}

float KobjSquaredFrom(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// True when the current viewport's camera is 2000 units or more away.
bool KobjCulled(const ObjectWork* o) { return KartSquaredFromEye(o->pos) >= kKobjCullSquared; }

// The range rows' test: a player's kart within the placement's unload range
// keeps the object (the kart mode has no player objects for the placement
// manager to measure from); otherwise the placement manager's own test.
bool KobjOutOfRange(Task* task) {
    const float range = task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
    for (Task* k : KartMode.karts) {
        const KartWork* w = KartWorkOf(k);
        if (w != nullptr && KobjIsPlayer(w) && k->objectWork != nullptr &&
            KobjSquaredFrom(k->objectWork->pos, task->objectWork->pos) <= range)
            return false;
    }
    return CheckRangeOut(task, range) != 0;
}

VxVector KobjTurnY(int32_t yaw, const VxVector& v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    VxVector out;
    vxTransformVector(&v, &out, &m);
    return out;
}

void KobjAddCharge(KartWork* w, int32_t charge) { w->boostCharge += charge; }

// Places the current matrix at the object: translate, then angles z, x, y.
void KobjPlace(const VxVector& at, const VxAngle3& ang) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    if (ang.z != 0) vxRotateZ(m, ang.z);
    if (ang.x != 0) vxRotateX(m, ang.x);
    if (ang.y != 0) vxRotateY(m, ang.y);
}

void KobjSetCourseTexlist(const KartObjectModels& m) {
    if (m.courseTexlist != nullptr) vxSetTexlist(m.courseTexlist);
}

// ---- Rings

void KobjRingDestructor(Task*) {}

void KobjRingTouched(Task* task) {
    Task* karts[kKartSlots] = {};
    const int32_t n = KobjTouchingKarts(task, karts);
    if (n == 0) return;
    task->objectWork->action = kKartRingTaken;
    // The first toucher takes it; a rival's touch gives nothing.
    KartWork* w = KartWorkOf(karts[0]);
    if (!KobjIsPlayer(w)) return;
    AddRings(w->pad, 1);
    PlaySoundEffect(kKartRingSound, 0, 0, 0);
    KobjAddCharge(w, 1);
}

// ---- Balloons

void KobjBalloonContent(KartWork* w, int32_t content, Task* kart) {
    const int32_t k = int32_t(StageFrameCounter % 3u);
    const int32_t p = w->pad;
    switch (content) {
        case 1:
        case 2:
        case 3: {
            const int32_t extra = kKartBalloonRings[content - 1];
            AddRings(p, kKartBalloonRings[k]);
            KobjAddCharge(w, extra);
            AddRings(p, extra);
            break;
        }
        case 4: GiveInvincibility(kart); break;
        default: {
            const int32_t r = crt::FloatToInt(float(crt::rand()) / 32768.0f * 4.0f);
            if (r == 3) {
                GiveInvincibility(kart);
            } else if (r >= 0 && r < 3) {
                AddRings(p, kKartBalloonRings[r]);
                KobjAddCharge(w, kKartBalloonRings[r]);
            }
            break;
        }
    }
}

void KobjBalloonTouched(Task* task) {
    Task* karts[kKartSlots] = {};
    if (KobjTouchingKarts(task, karts) == 0) return;
    ObjectWork* o = task->objectWork;
    o->action = kKartBalloonPop;
    o->spare = 0;
    Task* kart = karts[0];
    KartWork* w = KartWorkOf(kart);
    if (w->pad < 0) return;  // a rival gets nothing
    if (w->spawn.player != 0) {
        Vibrate(w->slot, 48, 0, 1);
        KobjBalloonContent(w, o->ang.x, kart);
    }
    PlaySoundEffect(kKartBalloonSound, 0, 0, 0);
}

void KobjBalloonExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (o->action != kKartBalloonPop && !KartNearAnyPlayerCamera(o->pos, kKobjCullSquared)) return;
    switch (o->action) {
        case kKartBalloonStart:
            if (o->collision == nullptr) CollisionInit(task, &kKobjBalloonShape, 1, 5);
            task->display = DrawItemBalloon;
            [[fallthrough]];
        case kKartBalloonFromZero:
            o->scale = {0.0f, 0.0f, 0.0f};
            o->action = kKartBalloonGrow;
            break;
        case kKartBalloonGrow:
            o->scale.x += 1.0f / 30.0f;
            o->scale.y += 1.0f / 30.0f;
            o->scale.z += 1.0f / 30.0f;
            if (o->scale.x >= 1.0f) o->action = kKartBalloonShown;
            break;
        case kKartBalloonShown: {
            o->character = uint8_t(o->character + 1);
            // 1.40625 degrees a count: 256 angle units, a whole turn in 256.
            const int32_t a = int32_t(o->character) * 256;
            o->scale = {1.0f + 0.02f * vxSin(a), 1.0f, 1.0f + 0.02f * vxCos(a)};
            KobjBalloonTouched(task);
            CollisionRegister(task);
            break;
        }
        case kKartBalloonPop:
            ++o->spare;
            o->scale.x += 0.03f;
            o->scale.y += 0.03f;
            o->scale.z += 0.03f;
            if (o->spare >= 60) {
                o->action = kKartBalloonHidden;
                o->spare = uint16_t(kKartObjectHideFrames);
            }
            break;
        case kKartBalloonHidden:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) o->action = kKartBalloonFromZero;
            break;
        case kKartBalloonRemove: task->exec = FreeTask; break;
        default: break;
    }
}

// ---- Panels: the cooldown in scale z

void KobjPanelTouches(Task* task, const VxVector& launch) {
    ObjectWork* o = task->objectWork;
    o->scale.z = o->scale.z > 1.0f ? o->scale.z - 1.0f : 0.0f;
    Task* karts[kKartSlots] = {};
    const int32_t n = KobjTouchingKarts(task, karts);
    const VxVector v = KobjTurnY(o->ang.y, launch);
    for (int32_t i = 0; i < n; ++i) {
        KartWork* w = KartWorkOf(karts[i]);
        LaunchKart(karts[i], &v);
        if (w->spawn.player != 0) Vibrate(w->slot, 15, 0, 4);
        if (o->scale.z == 0.0f && PlayKartSound(karts[i], 0) != 0) o->scale.z = float(kKartPanelSoundGap);
    }
    CollisionRegister(task);
}

uint32_t gKobjPlateScroll = 0;

void KobjDashExec(Task* task) {
    if (task->objectWork == nullptr || KobjOutOfRange(task)) return;
    KobjPanelTouches(task, {0.0f, 0.0f, -task->objectWork->scale.x});
    gKobjPlateScroll = (gKobjPlateScroll + 60u) & 0x3FFFu;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.dashPlate != nullptr) ScrollModelTexture(nullptr, m.dashPlate, 0.0f, float(gKobjPlateScroll));
}

// The jump panel's ramp copy, in the velocity-work slot while entered.
struct KobjRamp {
    VxObject copy;
    uint32_t entered;
};

void KobjJumpDestructor(Task* task) {
    auto* ramp = reinterpret_cast<KobjRamp*>(task->velocityWork);
    if (ramp == nullptr) return;
    if (ramp->entered != 0) RemoveDynamicCollision(task, &ramp->copy);
    FreeTaskWorkSlot(task, &task->velocityWork);
}

void KobjJumpExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjOutOfRange(task)) return;
    KobjPanelTouches(task, {0.0f, o->scale.y, o->scale.x});
}

// ---- Decorations

void KobjDrawPoster(const KartObjectModels& m, int32_t poster) {
    if (m.poster == nullptr) return;
    const int32_t index = poster >= 0 && poster < 4 ? poster : 0;
    SetModelTexture(nullptr, kKartPosterTextures[index], m.poster, kKartPosterTag);
    KobjSetCourseTexlist(m);
    vxDrawChunkObject(m.poster);
}

void KobjSignboardExec(Task* task) {
    if (task->objectWork != nullptr) KobjOutOfRange(task);
}

void KobjSkyBalloonDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    VxObject* model = o->scale.x < 1.0f ? m.ringBalloon : m.soapBalloon;
    if (model == nullptr || !vxPushMatrix()) return;
    KobjPlace(o->pos, o->ang);
    KobjSetCourseTexlist(m);
    vxDrawChunkObject(model);
    vxPopMatrix();
}

void KobjLineDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.line == nullptr || !vxPushMatrix()) return;
    KobjPlace({o->pos.x, o->pos.y + 0.2f, o->pos.z}, o->ang);
    vxScale(vxCurrentMatrix(), o->scale.x, o->scale.y, o->scale.z);
    vxDrawChunkObject(m.line);
    vxPopMatrix();
}

void KobjRangeExec(Task* task) {
    if (task->objectWork != nullptr) KobjOutOfRange(task);
}

// ---- The invincibility sparkle: the kart's slot in the kind byte

KartWork* KobjMutekiKart(const ObjectWork* o, Task** task) {
    const int32_t slot = o->kind;
    Task* kart = slot < kKartSlots ? KartMode.karts[slot] : nullptr;
    if (task != nullptr) *task = kart;
    return KartWorkOf(kart);
}

uint8_t gKobjSavedFog = 0;
void KobjFogOff() {
    gKobjSavedFog = vxFogSettings.enable;
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void KobjFogBack() {
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = gKobjSavedFog;
    vxApplyFog();
}

// A quad in the (x, y) plane of the current matrix, textured from the barrier
// list's texture when it is loaded, else in its colour alone.
void KobjQuad(float x0, float y0, float x1, float y1, uint32_t colour, int32_t texture) {
    if (BarrierTexturesLoaded() && texture >= 0 && uint32_t(texture) < BarrierTexlist.count &&
        BarrierTexlist.textures[texture].entry != nullptr) {
        vxSetTexlist(&BarrierTexlist);
        vxSetTextureNum(texture);
        const VxTexturedVertex3D q[4] = {
            {x0, y1, 0, 0, 0, colour}, {x1, y1, 0, 1, 0, colour}, {x0, y0, 0, 0, 1, colour}, {x1, y0, 0, 1, 1, colour}};
        vxSetTexturedVertexFormat();
        vxDrawTexturedStrip3D(q, 4);
        return;
    }
    const VxColoredVertex3D q[4] = {{x0, y1, 0, colour}, {x1, y1, 0, colour}, {x0, y0, 0, colour}, {x1, y0, 0, colour}};
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(q, 4);
}

void KobjSparkleDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    Task* kart = nullptr;
    if (KobjMutekiKart(o, &kart) == nullptr || kart->objectWork == nullptr) return;
    const VxVector& at = kart->objectWork->pos;
    KobjFogOff();
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, at.x, at.y, at.z);
        vxRotateY(m, o->ang.y);
        vxRotateX(m, o->ang.x);
        vxBeginPolygon3D(1);
        KobjQuad(-0.6f, 6.0f, 0.6f, 16.0f, 0xFFFFFFFFu, int32_t(kBarrierTexMuteki + MutekiRayTexture(o->action)));
        vxPopMatrix();
    }
    KobjFogBack();
}

void KobjMutekiDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    Task* kart = nullptr;
    if (KobjMutekiKart(o, &kart) == nullptr || kart->objectWork == nullptr) return;
    const VxVector& at = kart->objectWork->pos;
    KobjFogOff();
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, at.x, at.y, at.z);
        if (const VxVector* eye = KartCurrentEye()) {
            // Facing the camera.
            vxRotateY(m, crt::FloatToInt(std::atan2(eye->x - at.x, eye->z - at.z) * kAngleUnitsPerRadianF));
        }
        vxBeginPolygon3D(1);
        KobjQuad(-12.0f, -10.0f, 12.0f, 14.0f, 0x80FFFFFFu, int32_t(kBarrierTexMutekiBall));
        vxPopMatrix();
    }
    KobjFogBack();
}

}  // namespace

KartObjectModels CurrentKartObjectModels() {
    if (KartObjectModelOverride != nullptr) return *KartObjectModelOverride;
    KartObjectModels m{};
    m.ring = FindCommonModel(CommonModel::RingNear);
    m.balloon = FindCommonModel(CommonModel::Balloon);
    m.dashPanel = KobjModuleRecord<VxObject>("object_dash_dash_p_dash_p");
    m.dashPlate = KobjModuleRecord<VxObject>("object_dash_plate1_plate1");
    m.jumpPanel = KobjStageRecord<VxObject>(0);
    m.jumpRamp = KobjStageRecord<VxObject>(1);
    m.poster = KobjModuleRecord<VxObject>("object_poster_body_body");
    m.ringBalloon = KobjModuleRecord<VxObject>("object_cartobj_balloon_ring_balloon_ring");
    m.soapBalloon = KobjModuleRecord<VxObject>("object_cartobj_balloon_soap_balloon_soap");
    m.line = KobjModuleRecord<VxObject>("object_cart_obj_line_line");
    m.courseTexlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
    return m;
}

// ---- Rings

Task* CreateCartRing(const VxVector* position) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, CartRingExec, "CartRingExec");
    if (t == nullptr) return nullptr;
    if (position != nullptr) t->objectWork->pos = *position;
    return t;
}

void LoadKartRing(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = CartRingExec;
    CartRingExec(task);
}

void CartRingExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    switch (o->action) {
        case kKartRingStart:
            task->display = DrawCartRing;
            task->destructor = KobjRingDestructor;
            if (o->collision == nullptr) CollisionInit(task, &kKobjRingShape, 1, 5);
            o->action = kKartRingGrowFromZero;
            break;
        case kKartRingGrowFromZero:
            o->scale.x = 0.0f;
            o->action = kKartRingShown;
            break;
        case kKartRingShown:
            o->scale.x = o->scale.x + 1.0f / 30.0f < 1.0f ? o->scale.x + 1.0f / 30.0f : 1.0f;
            KobjRingTouched(task);
            CollisionRegister(task);
            break;
        case kKartRingTaken:
            SpawnRingCollectSparkle(task);
            o->action = kKartRingHidden;
            o->spare = uint16_t(kKartObjectHideFrames);
            break;
        case kKartRingHidden:
            if (o->spare > 0) --o->spare;
            if (o->spare == 0) o->action = kKartRingGrowFromZero;
            break;
        case kKartRingRemove: task->exec = FreeTask; return;
        default: break;
    }
    o->ang.y += 364;
}

void DrawCartRing(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action != kKartRingShown || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.ring == nullptr || !vxPushMatrix()) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(mtx, o->ang.y);
    vxScale(mtx, o->scale.x, o->scale.x, o->scale.x);
    vxDrawChunkModel(m.ring);
    vxPopMatrix();
}

void LoadKartRingGroup(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxVector at = o->pos;
    // The count comes from the placement; a negative one places nothing.
    const int32_t count = o->ang.x > 0 ? (o->ang.x < 256 ? o->ang.x : 256) : 0;
    for (int32_t i = 0; i < count; ++i) {
        CreateCartRing(&at);
        at = {at.x + o->scale.x, at.y + o->scale.y, at.z + o->scale.z};
    }
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = FreeTask;
}

// ---- Balloons

void LoadKartBalloon(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = KobjBalloonExec;
    KobjBalloonExec(task);
}

void DrawItemBalloon(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action == kKartBalloonHidden || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.balloon == nullptr || !vxPushMatrix()) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(mtx, o->ang.y);
    vxScale(mtx, o->scale.x, o->scale.y, o->scale.z);
    if (o->action == kKartBalloonPop) {
        const float alpha = (60.0f - float(o->spare)) / 60.0f;
        const uint32_t flags = VxDrawFlags;
        const uint8_t blend = VxForceBlend;
        float saved[4];
        for (int i = 0; i < 4; ++i) saved[i] = VxColorOverride[i];
        SetMaterialColorOffset(alpha - 1.0f, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
        VxForceBlend = 1;
        vxDrawChunkModel(m.balloon);
        VxForceBlend = blend;
        VxDrawFlags = flags;
        for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
    } else {
        vxDrawChunkModel(m.balloon);
    }
    vxPopMatrix();
}

// ---- Panels

void LoadKartDashPanel(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || KobjOutOfRange(task)) return;
    task->display = DrawDashPanel;
    task->destructor = EmptyFunction;
    if (task->objectWork->collision == nullptr) CollisionInit(task, &kKobjPanelShape, 1, 4);
    task->objectWork->scale.z = 0.0f;
    task->exec = KobjDashExec;
}

void DrawDashPanel(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if ((m.dashPanel == nullptr && m.dashPlate == nullptr) || !vxPushMatrix()) return;
    KobjPlace(o->pos, o->ang);
    KobjSetCourseTexlist(m);
    if (m.dashPanel != nullptr) vxDrawChunkObject(m.dashPanel);
    if (m.dashPlate != nullptr) vxDrawChunkObject(m.dashPlate);
    vxPopMatrix();
}

void LoadKartJumpPanel(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || KobjOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    task->display = DrawJumpPanel;
    task->destructor = KobjJumpDestructor;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.jumpRamp != nullptr && task->velocityWork == nullptr) {
        auto* ramp = static_cast<KobjRamp*>(CallocTagged(1, sizeof(KobjRamp), kKobjSource, __LINE__));
        if (ramp != nullptr) {
            std::memcpy(&ramp->copy, m.jumpRamp, sizeof(VxObject));
            ramp->copy.flags &= ~3u;
            ramp->copy.ang[0] = 0;
            ramp->copy.ang[1] = o->ang.y;
            ramp->copy.ang[2] = 0;
            ramp->copy.pos[0] = o->pos.x;
            ramp->copy.pos[1] = o->pos.y;
            ramp->copy.pos[2] = o->pos.z;
            task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(ramp);
            // A full list leaves the panel launching but without its ramp.
            ramp->entered = AddDynamicCollision(kKobjRampAttributes, task, &ramp->copy) == 0 ? 1u : 0u;
        }
    }
    if (o->collision == nullptr) CollisionInit(task, &kKobjPanelShape, 1, 4);
    o->scale.z = 0.0f;
    task->exec = KobjJumpExec;
}

void DrawJumpPanel(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.jumpPanel == nullptr || !vxPushMatrix()) return;
    KobjPlace(o->pos, o->ang);
    KobjSetCourseTexlist(m);
    vxDrawChunkObject(m.jumpPanel);
    vxPopMatrix();
}

// ---- Signboards and decorations

void LoadKartSignboard(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || KobjOutOfRange(task)) return;
    task->objectWork->scale.x = float(crt::FloatToInt(float(crt::rand()) / 32768.0f * 4.0f));
    task->display = DrawSignboard;
    task->exec = KobjSignboardExec;
}

void DrawSignboard(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || KobjCulled(o)) return;
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.poster == nullptr || !vxPushMatrix()) return;
    KobjPlace(o->pos, o->ang);
    KobjDrawPoster(m, crt::FloatToInt(o->scale.x));
    vxPopMatrix();
}

void DrawKartDecoration(const void* slotRecord, int32_t poster) {
    if (slotRecord == nullptr) return;
    float at[3];
    int32_t yaw = 0;
    std::memcpy(at, slotRecord, sizeof at);
    std::memcpy(&yaw, static_cast<const uint8_t*>(slotRecord) + 12, 4);
    const KartObjectModels m = CurrentKartObjectModels();
    if (m.poster == nullptr || !vxPushMatrix()) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, at[0], at[1], at[2]);
    if (yaw != 0) vxRotateY(mtx, yaw);
    KobjDrawPoster(m, poster);
    vxPopMatrix();
}

void LoadKartSkyBalloon(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || KobjOutOfRange(task)) return;
    task->display = KobjSkyBalloonDisplay;
    task->exec = KobjRangeExec;
}

void LoadKartLine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || KobjOutOfRange(task)) return;
    task->objectWork->scale = {1.0f, 1.0f, 1.0f};
    task->display = KobjLineDisplay;
    task->exec = KobjRangeExec;
}

// ---- The invincibility sparkle

Task* StartKartMuteki(Task* kart) {
    const KartWork* w = KartWorkOf(kart);
    if (w == nullptr || w->slot < 0 || w->slot >= kKartSlots) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, KartMutekiExec, "Muteki");
    if (t == nullptr) return nullptr;
    t->objectWork->kind = uint8_t(w->slot);
    t->display = KobjMutekiDisplay;
    return t;
}

void KartMutekiExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const KartWork* w = KobjMutekiKart(o, nullptr);
    if (w == nullptr || w->invincible == 0) {
        task->exec = FreeTask;
        return;
    }
    o->flags = uint16_t(o->flags + 1);
    const int32_t children = (o->flags & 1) != 0 ? 1 : 2;
    for (int32_t i = 0; i < children; ++i) {
        Task* child = CreateChildTask(kTaskWorkObject, MutekiRayExec, task);
        if (child == nullptr) continue;
        child->objectWork->ang.x = crt::FloatToInt(float(crt::rand()) / 32768.0f * 65536.0f);
        child->objectWork->ang.y = crt::FloatToInt(float(crt::rand()) / 32768.0f * 65536.0f);
        child->objectWork->kind = o->kind;
        child->display = KobjSparkleDisplay;
    }
}
