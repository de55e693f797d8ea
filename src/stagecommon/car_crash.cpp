#include "src/stagecommon/car_crash.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/object/earth_shake.h"
#include "src/object/ef_particles.h"
#include "src/object/o_trail.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"

const CrashPart* (*TruckCrashDebrisPart)(int32_t row) = nullptr;

namespace {

const char kCarCrashSource[] = "..\\..\\src\\stagecommon\\car_crash";

// The crash sound's owner keys, taken in turn (opaque values of our own).
constexpr uint32_t kCrashSoundKeys[6] = {0x43524101u, 0x43524102u, 0x43524103u, 0x43524104u, 0x43524105u, 0x43524106u};
int32_t gNextCrashKey = 0;

// The player number a collision partner belongs to, or -1.
int32_t PlayerOfPartner(Task* partner) {
    if (partner == nullptr) return -1;
    if (partner->objectWork != nullptr && partner->objectWork->kind == 5) return partner->objectWork->nextAction;
    for (Task* t = partner; t != nullptr; t = t->parent) {
        if (t->objectWork == nullptr) continue;
        const uint8_t k = t->objectWork->kind;
        if (k >= 1 && k <= 4 && t->userWork != nullptr) return reinterpret_cast<PlayerWork*>(t->userWork)->playerNumber;
    }
    return -1;
}

// The kind a known player's hit gives (without the no-push rule).
int32_t KindOfPlayerHit(Task* car, int32_t player) {
    const PlayerWork* work = player >= 0 && player < 2 ? PlayerWorks[player] : nullptr;
    const ObjectWork* object = player >= 0 && player < 2 ? PlayerObjectWorks[player] : nullptr;
    if (work != nullptr && object != nullptr && (work->characterId == 0 || work->characterId == 1)) {
        if (object->action >= 61 && object->action <= 68)
            return (work->upgrades & (kPlayerUpgradeHeroFlameRing | kPlayerUpgradeRivalFlameRing)) != 0 ? 2 : 1;
        if (object->action == 4) return 0;
    }
    return CollisionNextHitByPartnerKind(car, 7) != nullptr ? 1 : -1;
}

void RotateYX(VxVector* v, int32_t yaw, int32_t pitch) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxRotateX(&m, pitch);
    VxVector out{};
    vxTransformVector(v, &out, &m);
    *v = out;
}

// ---- The wreck's frames ----

// World <-> the floor's frame (turned by the floor's Y, then X angle).
void FloorMatrix(const CarWreckWork* w, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxRotateY(m, w->floorAngle[1]);
    vxRotateX(m, w->floorAngle[0]);
}
void ToFloor(const CarWreckWork* w, const VxVector& v, VxVector* out) {
    VxMatrix m;
    FloorMatrix(w, &m);
    vxTransposeRotation(&m);
    vxTransformVector(&v, out, &m);
}
void FromFloor(const CarWreckWork* w, const VxVector& v, VxVector* out) {
    VxMatrix m;
    FloorMatrix(w, &m);
    vxTransformVector(&v, out, &m);
}
void TurnYXZ(const VxAngle3& a, const VxVector& v, VxVector* out) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, a.y);
    vxRotateX(&m, a.x);
    vxRotateZ(&m, a.z);
    vxTransformVector(&v, out, &m);
}

void ReadSurfaces(Task* task) {
    CarWreckWork* w = CarWreckWorkOf(task);
    ObjectWork* o = task->objectWork;
    LandSurroundQuery q{};
    q.point = {o->pos.x, o->pos.y + 15.0f, o->pos.z};
    if (w->floorSeen) {
        q.point.x += w->velocity.x;
        q.point.z += w->velocity.z;
    }
    FindSurroundingSurfaces(&q);
    w->probe = q.point;
    for (int i = 0; i < 6; ++i) w->surfaces[i] = q.hits[i];
    const LandSurfaceHit& floor = q.hits[kLandMinusY];
    w->floorSeen = floor.found != 0;
    if (!floor.found) return;
    w->floorPoint = {o->pos.x, floor.value, o->pos.z};
    VxVector n{0.0f, 1.0f, 0.0f}, t{};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, floor.angleZ);
    vxRotateX(&m, floor.angleX);
    vxTransformVector(&n, &t, &m);
    const double h = std::sqrt(double(t.x) * t.x + double(t.z) * t.z);
    w->floorAngle[1] = h > 0.01 ? Atan2Angle3Places(t.x, t.z) : 0;
    w->floorAngle[0] = Atan2Angle3Places(h, t.y);
    w->floorAngle[2] = 0;
}

int32_t Pull(int32_t d, int32_t near, float far) {
    if (std::abs(d) <= near) return d < -2 ? -2 : (d > 2 ? 2 : 0);
    return int32_t(float(d) * far);
}
int32_t S16(int32_t v) { return int32_t(int16_t(v)); }
bool FlippedAbout(int32_t spin, int32_t angle, int32_t floorAngle) {
    return uint16_t(spin * 15 + angle - floorAngle + 16384) > 32768;
}

bool IsTruckWreck(const ObjectWork* o) { return o->nextAction == kWreckTruckFade; }

void CutLife(Task* task, int32_t to) {
    const ObjectWork* o = task->objectWork;
    int32_t& life = CarWreckLife(task);
    if (o->spare == 0 && CarWreckWorkOf(task)->frame > 5 && life > to) life = to;
}

void LandingSound(const ObjectWork* o, float impact, int32_t effect) {
    if (impact <= 0.2f) return;
    int32_t volume = int32_t((impact - 0.2f) * 2.0f - 20.0f);
    if (volume > 5) volume = 5;
    volume += IsTruckWreck(o) ? 20 : 30;
    PlaySoundEffectAt(&o->pos, effect, uint32_t(reinterpret_cast<uintptr_t>(o)), 0, volume);
}

// Stage 13's floor response.
void FloorStage13(Task* task, const CarKind* kind) {
    ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    const int32_t crash = o->action;
    VxVector rel{o->pos.x - w->floorPoint.x, o->pos.y - w->floorPoint.y, o->pos.z - w->floorPoint.z};
    VxVector p{}, v{};
    ToFloor(w, rel, &p);
    ToFloor(w, w->velocity, &v);
    VxVector corner{}, c{};
    TurnYXZ(o->ang, VxVector{kind->pushHalfWidth, 0.0f, kind->pushHalfLength}, &corner);
    ToFloor(w, corner, &c);
    const float e = std::fabs(c.y) + kind->pushHalfHeight;
    if (p.y < e) {
        CutLife(task, 25);
        p.y = e;
        const float i = std::fabs(v.y);
        LandingSound(o, i, 0x0005);
        if (c.y < 0.0f && e <= 20.0f) {
            CutLife(task, 5);
            const float f = crash == 2 ? 0.4f : 0.1f;
            v = {v.x * f, i * f, v.z * f};
        } else {
            const float least = crash == 0 ? 0.3f : 0.8f;
            v.y = 0.6f * i < least ? least : 0.6f * i;
            if (crash != 0) {
                for (int32_t& s : w->spin) s /= 10;
                int32_t dX = S16(o->ang.x - w->floorAngle[0]);
                const bool flipped = FlippedAbout(w->spin[0], o->ang.x, w->floorAngle[0]);
                if (flipped) dX = S16(dX - 32768);
                const int32_t dY = S16(o->ang.y - w->floorAngle[1]);
                const int32_t dZ = flipped ? S16(o->ang.z) : S16(o->ang.z - 32768);
                w->spin[0] -=
                    Pull(dX, 60, 1.0f / 30.0f) + int32_t((crt::Rand01() - 0.5f) * 1.5f * kDegreesToAngle3PlacesF);
                w->spin[1] -=
                    Pull(dY, 60, 1.0f / 30.0f) + int32_t((crt::Rand01() - 0.5f) * 0.1f * kDegreesToAngle3PlacesF);
                if (w->spin[2] >= -1535 && w->spin[2] <= 1535)
                    w->spin[2] -=
                        Pull(dZ, 60, 1.0f / 30.0f) + int32_t((crt::Rand01() - 0.5f) * 1.5f * kDegreesToAngle3PlacesF);
            }
        }
    }
    if (p.y < 1.0f && std::abs(w->spin[0]) < 128 && std::abs(w->spin[1]) < 128 && std::abs(w->spin[2]) < 128 &&
        std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.3f)
        v = {0.0f, 0.0f, 0.0f};
    VxVector back{};
    FromFloor(w, p, &back);
    o->pos = {w->floorPoint.x + back.x, w->floorPoint.y + back.y, w->floorPoint.z + back.z};
    FromFloor(w, v, &w->velocity);
    if (c.y < 0.0f) {
        const bool settle =
            crash != 0 ? (p.y < e + 8.0f && v.y <= 0.2f) : (o->spare != 0 || (p.y < e + 1.0f && v.y <= 0.2f));
        if (settle) {
            for (int32_t& s : w->spin) s = int32_t(float(s) * 0.96f);
            int32_t dX = S16(o->ang.x - w->floorAngle[0]);
            if (FlippedAbout(w->spin[0], o->ang.x, w->floorAngle[0])) dX = S16(dX - 32768);
            const int32_t dY = S16(o->ang.y - w->floorAngle[1]);
            int32_t dZ = S16(o->ang.z);
            if (FlippedAbout(w->spin[2], o->ang.z, 0)) dZ = S16(dZ - 32768);
            w->spin[0] -= Pull(dX, 160, 0.0125f);
            o->ang.y -= Pull(dY, 40, 0.05f);
            w->spin[2] -= Pull(dZ, 160, 0.0125f);
        }
    }
}

// Stage 17's floor response.
void FloorStage17(Task* task, const CarKind* kind) {
    ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    const int32_t crash = o->action;
    VxVector rel{o->pos.x - w->floorPoint.x, o->pos.y - w->floorPoint.y, o->pos.z - w->floorPoint.z};
    VxVector p{}, v{};
    ToFloor(w, rel, &p);
    ToFloor(w, w->velocity, &v);
    VxVector corner{}, c{}, upWorld{}, u{};
    TurnYXZ(o->ang, VxVector{kind->pushHalfWidth + 5.0f, 0.0f, kind->pushHalfLength + 8.0f}, &corner);
    ToFloor(w, corner, &c);
    TurnYXZ(o->ang, VxVector{0.0f, 1.0f, 0.0f}, &upWorld);
    ToFloor(w, upWorld, &u);
    const float hy = kind->pushHalfHeight * u.y;
    const float e = std::sqrt(c.y * c.y + hy * hy);
    const bool upsideDown = u.y < 0.0f;
    if (p.y < e) {
        CutLife(task, 25);
        p.y = e + 0.11f;
        const float i = std::fabs(v.y);
        if (v.y < 0.0f) LandingSound(o, i, 0x0002);
        if (upsideDown) {
            if (v.y < 0.0f) {
                CutLife(task, 5);
                const float f = crash == 2 ? 0.4f : 0.15f;
                v = {v.x * f, i * f, v.z * f};
            }
            for (int32_t& s : w->spin) s = int32_t(float(s) * 0.995f);
        } else if (v.y >= 0.0f) {
            for (int32_t& s : w->spin) s = int32_t(float(s) * 0.995f);
        } else {
            const float least = crash == 0 ? 0.38f : 1.0f;
            v.y = 0.6f * i < least ? least : 0.6f * i;
            if (crash != 0) {
                for (int32_t& s : w->spin) s /= 10;
                const int32_t xp = S16(w->spin[0] * 15 + o->ang.x - w->floorAngle[0]);
                const int32_t zp = S16(w->spin[2] * 15 + o->ang.z);
                const auto turnX = [&](int32_t d) {
                    o->ang.x += int32_t(float(d) / 90.0f);
                    w->spin[0] += int32_t(float(d) / 35.0f);
                };
                const auto turnZ = [&](int32_t d) {
                    o->ang.z += int32_t(float(d) / 90.0f);
                    w->spin[2] += int32_t(float(d) / 35.0f);
                };
                if (std::fabs(vxCos(xp)) < std::fabs(vxCos(zp))) {
                    const bool xFlipped = xp < -16384 || xp > 16384;
                    int32_t dX = S16(w->floorAngle[0] - o->ang.x);
                    if (xFlipped) dX = S16(dX - 32768);
                    turnX(dX);
                    turnZ(S16(xFlipped ? -o->ang.z : 32768 - o->ang.z));
                } else {
                    const bool zFlipped = !(zp >= -16384 && zp <= 16384);
                    turnZ(S16(zFlipped ? 32768 - o->ang.z : -o->ang.z));
                    int32_t dX = S16(w->floorAngle[0] - o->ang.x);
                    if (!zFlipped) dX = S16(dX + 32768);
                    turnX(dX);
                }
                o->ang.y -= int32_t(float(S16(o->ang.y - w->floorAngle[1])) * 0.05f);
            }
        }
    }
    if (p.y < 1.0f && u.y < -0.9f && std::abs(w->spin[0]) < 128 && std::abs(w->spin[1]) < 128 &&
        std::abs(w->spin[2]) < 128 && std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.3f)
        v = {0.0f, 0.0f, 0.0f};
    VxVector back{};
    FromFloor(w, p, &back);
    o->pos = {w->floorPoint.x + back.x, w->floorPoint.y + back.y, w->floorPoint.z + back.z};
    FromFloor(w, v, &w->velocity);
    if (upsideDown) {
        const bool settle = crash != 0 ? p.y < e + 3.5f : (o->spare != 0 || p.y < e + 2.0f);
        if (settle) {
            for (int32_t& s : w->spin) s = int32_t(float(s) * 0.95f);
            int32_t dX = S16(w->floorAngle[0] - o->ang.x);
            if (FlippedAbout(w->spin[0], o->ang.x, w->floorAngle[0])) dX = S16(dX - 32768);
            o->ang.x += int32_t(float(dX) / 70.0f);
            w->spin[0] += int32_t(float(dX) * 0.0125f);
            o->ang.y -= int32_t(float(S16(o->ang.y - w->floorAngle[1])) * 0.05f);
            const int32_t zp = S16(w->spin[2] * 15 + o->ang.z);
            const int32_t dZ = S16((zp >= -16384 && zp <= 16384) ? -o->ang.z : 32768 - o->ang.z);
            o->ang.z += int32_t(float(dZ) / 70.0f);
            w->spin[2] += int32_t(float(dZ) * 0.0125f);
        }
    }
}

void Walls(Task* task) {
    ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    for (int32_t met = SetBackFromSteepWalls(&o->pos, &w->velocity, w->surfaces); met > 0; --met) {
        if (w->stage == 17) {
            w->spin[0] += int32_t((crt::Rand01() - 0.5f) * 1.5f * kDegreesToAngle3PlacesF);
            w->spin[1] += int32_t((crt::Rand01() - 0.5f) * 0.1f * kDegreesToAngle3PlacesF);
            w->spin[2] += int32_t((crt::Rand01() - 0.5f) * 1.5f * kDegreesToAngle3PlacesF);
        }
    }
}

void TruckShove(Task* task) {
    ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    VxVector local{};
    if (!IsInTruckBox(CurrentTruck, &o->pos, &local)) return;
    if (45.0f - std::fabs(local.y) <= 210.0f - std::fabs(local.z) && local.y >= 0.0f) local.y = 45.0f;
    else local.z = 210.0f;
    const ObjectWork* t = CurrentTruck->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, t->pos.x, t->pos.y, t->pos.z);
    vxRotateY(&m, t->ang.y);
    vxRotateX(&m, t->ang.x);
    vxRotateZ(&m, t->ang.z);
    VxVector world{};
    vxTransformPoint(&m, &world, &local);
    o->pos.x = world.x;
    o->pos.z = world.z;
    if (world.y > o->pos.y) o->pos.y = world.y;
    if (crt::Rand01() < 0.03f) {
        w->spin[1] = -w->spin[1];
        w->spin[2] = -w->spin[2];
    } else if (std::fabs(vxSin(o->ang.x)) < 0.8f) {
        const int32_t d = int32_t(3.0f * vxCos(o->ang.x) * kDegreesToAngle3PlacesF);
        w->spin[0] += vxSin(o->ang.x) > 0.0f ? d : -d;
    }
}

void FreeWreckNow(Task* task) {
    if (task->setEntry != nullptr)
        task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

VxMeshModel* ModelOf(const VxObject* node) {
    return node != nullptr ? static_cast<VxMeshModel*>(node->model) : nullptr;
}
float KindRadius(const CarKind* k) {
    if (const VxMeshModel* m = ModelOf(k->nearBody)) return m->r;
    return std::sqrt(k->pushHalfWidth * k->pushHalfWidth + k->pushHalfHeight * k->pushHalfHeight +
                     k->pushHalfLength * k->pushHalfLength);
}
VxVector KindCentre(const CarKind* k) {
    if (const VxMeshModel* m = ModelOf(k->nearBody)) return {m->center[0], m->center[1], m->center[2]};
    return {0.0f, k->pushHalfHeight, 0.0f};
}

// Draws the wreck's body at the current matrix (the wreck's pose).
void DrawWreckBody(const Task* task, const CarKind* kind, uint32_t tint, bool tinted) {
    const VxVector centre = KindCentre(kind);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), -centre.x, -centre.y, -centre.z);
    const VxObject* body = tinted ? kind->overlay : kind->nearBody;
    if (body == nullptr) {
        DrawCarBox(kind->pushHalfWidth, kind->pushHalfHeight, kind->pushHalfLength, 0xFF808080u,
                   tinted ? tint : 0xFFFFFFFFu);
    } else {
        if (kind->nearTexlist != nullptr) vxSetTexlist(kind->nearTexlist);
        if (!tinted) {
            epDrawModel(ModelOf(body));
        } else {
            epDrawModelTinted(ModelOf(body), tint);
            if (body->child != nullptr) {
                for (const VxObject* axle : {body->child, body->child->sibling}) {
                    if (axle == nullptr || axle->model == nullptr) continue;
                    vxPushMatrix();
                    vxTranslate(vxCurrentMatrix(), axle->pos[0], axle->pos[1], axle->pos[2]);
                    vxRotateX(vxCurrentMatrix(), CarWreckWorkOf(task)->frame * 240);
                    epDrawModelTinted(ModelOf(axle), tint);
                    vxPopMatrix();
                }
            }
        }
    }
    vxPopMatrix();
}

}  // namespace

int32_t GetCarHitter(Task* car, int32_t* crashKind, int32_t toucher) {
    int32_t kind = kCrashNone, player = -1;
    bool unknownHit = false;
    CollisionResetHitIterator();
    if (CollisionHit* hit = CollisionNextPlayerHit(car); hit != nullptr && hit->partner != nullptr) {
        player = PlayerOfPartner(hit->partner);
        kind = KindOfPlayerHit(car, player);
        if (player < 0) unknownHit = true;
    } else if (CollisionNextClass1Hit(car) != nullptr) {
        kind = kCrashLight;
    } else if (car->objectWork != nullptr && (car->objectWork->flags & 0x4) != 0) {
        kind = kCrashStrong;
    } else if (toucher >= 0) {
        player = toucher;
        kind = KindOfPlayerHit(car, player);
    } else if (CollisionGetHitCount(car) > 0) {
        unknownHit = true;
    }
    if (kind < 0) {
        if (player < 0 && unknownHit) kind = kCrashHeavy;
        else if (player >= 0 && car->objectWork != nullptr && (car->objectWork->nextAction & kCarNoPush) != 0)
            kind = kCrashHeavy;
    }
    *crashKind = kind;
    return player;
}

void CrashCar(Task* car, int32_t crashKind, int32_t player, bool byTruck, int32_t stage) {
    ObjectWork* o = car->objectWork;
    const CarKind* kind = CarKindOf(car);
    if (o == nullptr || kind == nullptr) return;
    VxVector thrown{-0.5f, 2.3f, -0.01f};
    RotateYX(&thrown, o->ang.y, o->ang.x / 2);
    if (byTruck) {
        const VxVector& tv = CurrentTruckVelocity;
        const float truckSpeed = std::sqrt(tv.x * tv.x + tv.y * tv.y + tv.z * tv.z);
        if (crt::Rand01() < 0.3f && CameraObjectWork != nullptr) {
            VxVector d{CameraObjectWork->pos.x - o->pos.x, CameraObjectWork->pos.y - o->pos.y,
                       CameraObjectWork->pos.z - o->pos.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 0.0f) {
                const float push = crt::Rand01() * (truckSpeed * 0.3f + 2.0f) / len;
                thrown = {thrown.x + d.x * push, thrown.y + d.y * push, thrown.z + d.z * push};
            }
        }
        const float f = crt::Rand01() < 0.3f ? 0.9f + crt::Rand01() * 0.5f : 0.92f;
        thrown = {thrown.x + tv.x * f, thrown.y + tv.y * f, thrown.z + tv.z * f};
        thrown.y += crt::Rand01() < 0.2f ? 1.2f : 0.2f + crt::Rand01();
        thrown.x += (crt::Rand01() - 0.5f) * 2.0f;
        thrown.y += (crt::Rand01() - 0.5f) * 2.0f;
        thrown.z += (crt::Rand01() - 0.5f) * 2.0f;
        if (CurrentTruck != nullptr && CurrentTruck->objectWork != nullptr) {
            VxVector side{1.0f, 0.0f, 0.0f};
            const ObjectWork* t = CurrentTruck->objectWork;
            TurnYXZ(t->ang, VxVector{1.0f, 0.0f, 0.0f}, &side);
            thrown = {thrown.x + side.x, thrown.y + side.y, thrown.z + side.z};
        }
        // Road-side debris flies off with the car.
        if (crt::Rand01() < 0.5f && TruckCrashDebrisPart != nullptr) {
            for (int32_t attempt = 0; attempt < 2; ++attempt) {
                const int32_t row = int32_t(crt::Rand01() * 100.0f) % kRoadsideRowsTotal;
                if (row >= kRoadsideDebrisRows) continue;
                const CrashPart* part = TruckCrashDebrisPart(row);
                if (part == nullptr) continue;
                const VxVector offset{10.0f, 15.0f, 10.0f};
                const VxAngle3 angles{0, o->ang.y, 0};
                VxVector v{tv.x * 1.5f, tv.y * 1.5f, tv.z * 1.5f};
                if (CameraObjectWork != nullptr) {
                    VxVector d{CameraObjectWork->pos.x - o->pos.x, CameraObjectWork->pos.y - o->pos.y,
                               CameraObjectWork->pos.z - o->pos.z};
                    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    if (len > 0.0f) {
                        const float push = crt::Rand01() * (truckSpeed * 0.5f + 1.0f) / len;
                        v = {v.x + d.x * push, v.y + d.y * push, v.z + d.z * push};
                    }
                }
                const float r1 = crt::Rand01(), r2 = crt::Rand01(), r3 = crt::Rand01(), r4 = crt::Rand01();
                v = {v.x + r1 - 0.5f, v.y + r2 + 3.0f * r3, v.z + r4 - 0.5f};
                CreateCrashPiece(0, part, &offset, &o->pos, &angles, &v, attempt == 0 ? 300 : 330);
            }
        }
    } else {
        const PlayerVelocityWork* pv = player >= 0 && player < 2 ? PlayerVelocityWorks[player] : nullptr;
        if (pv != nullptr) {
            const VxVector& v = PlayerVelocityOf(const_cast<PlayerVelocityWork*>(pv))->velocity;
            thrown = {thrown.x + v.x * 0.9f, thrown.y + v.y * 0.9f + 0.38f, thrown.z + v.z * 0.9f};
        } else {
            thrown.y += 0.63f;
        }
        if (crashKind == kCrashLight) thrown.y *= 0.7f;
    }
    if (player >= 0 && player < 2 && !byTruck) {
        AddScore(20);
        ObjectWork* po = PlayerObjectWorks[player];
        if (po != nullptr) {
            VxVector centre = po->pos;
            float radius = 0.0f;
            if (po->collision != nullptr && po->collision->shapes != nullptr && po->collision->shapeCount > 0) {
                CollisionShapeCenter(po, &po->collision->shapes[0], &centre);
                radius = po->collision->shapes[0].a;
            }
            VxVector d{o->pos.x - centre.x, o->pos.y - centre.y, o->pos.z - centre.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float s = len > 0.0f ? (radius + 5.0f) / len : 0.0f;
            const VxVector at{centre.x + d.x * s, centre.y + d.y * s, centre.z + d.z * s};
            CreateFlashKind(&at, 6.0f, 0);
        }
        if (PlayerVelocityWorks[player] != nullptr) {
            const VxVector v = PlayerVelocityOf(PlayerVelocityWorks[player])->velocity;
            SetPlayerVelocity(player, v.x * 0.8f, v.y * 0.8f + 0.6f, v.z * 0.8f);
        }
    }
    // Who wrecked the car, in the debug output.
    char line[112];
    if (byTruck)
        std::snprintf(line, sizeof line, "car wrecked by the truck at %.0f %.0f %.0f\n", double(o->pos.x),
                      double(o->pos.y), double(o->pos.z));
    else if (player >= 0 && player < 2)
        std::snprintf(line, sizeof line, "car wrecked by player %d (crash kind %d) at %.0f %.0f %.0f, score %d\n",
                      int(player), int(crashKind), double(o->pos.x), double(o->pos.y), double(o->pos.z),
                      int(LiveCounters.score));
    else
        std::snprintf(line, sizeof line, "car wrecked (crash kind %d) at %.0f %.0f %.0f\n", int(crashKind),
                      double(o->pos.x), double(o->pos.y), double(o->pos.z));
    win::OutputDebugString(line);
    CreateCarWreck(kind, &o->pos, &o->ang, &thrown, &o->pos, &o->ang, crashKind, byTruck ? 100 : 0,
                   stage == 17 ? 17 : 13);
    const uint32_t key = kCrashSoundKeys[gNextCrashKey];
    gNextCrashKey = (gNextCrashKey + 1) % 6;
    PlaySoundEffectTimedAt(key, &o->pos, (crt::rand() & 1) != 0 ? 0x0004 : 0x0003, 0, 60, 80);
    car->display = nullptr;
    car->display3 = nullptr;
    car->sortedDisplay = nullptr;
    car->display4 = nullptr;
    car->display5 = nullptr;
    car->preDisplay = nullptr;
    if (car->setEntry != nullptr)
        car->setEntry->flags = uint16_t(car->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
    car->exec = &FreeTask;
    CreateEsShakeRad(&o->pos, 300.0f, 0.3f);
}

CarWreckWork* CarWreckWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<CarWreckWork*>(task->velocityWork) : nullptr;
}
int32_t& CarWreckLife(Task* task) { return reinterpret_cast<int32_t&>(task->spare[1]); }

Task* CreateCarWreck(const CarKind* kind, const VxVector* position, const VxAngle3* angles, const VxVector* velocity,
                     const VxVector* floorPoint, const VxAngle3* floorAngles, int32_t crashKind, int32_t truckFlag,
                     int32_t stage) {
    if (kind == nullptr || position == nullptr || angles == nullptr || velocity == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &ObjectCarCrashExec, "ObjectCarCrashExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    auto* w = static_cast<CarWreckWork*>(CallocTagged(1, sizeof(CarWreckWork), kCarCrashSource, 1));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return nullptr;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    ObjectWork* o = task->objectWork;
    const bool truck = truckFlag != 0 && stage != 17;
    o->action = uint8_t(crashKind < 0 ? 2 : crashKind);
    w->freezeAtCreation = ObjectFreezeFlag;
    w->stage = stage == 17 ? 17 : 13;
    VxVector centre{};
    TurnYXZ(*angles, KindCentre(kind), &centre);
    o->pos = {position->x + centre.x, position->y + centre.y, position->z + centre.z};
    o->ang = *angles;
    w->velocity = *velocity;
    w->floorPoint = floorPoint != nullptr ? *floorPoint : *position;
    const VxAngle3 fa = floorAngles != nullptr ? *floorAngles : *angles;
    w->floorAngle[0] = fa.x;
    w->floorAngle[1] = fa.y;
    w->floorAngle[2] = fa.z;
    task->display = &CarWreckDisplay;
    task->preDisplay = &CarWreckShadowDisplay;
    task->destructor = &CarWreckDestructor;
    InitTopDownProjectionTarget(kWreckShadowSize, &w->shadow);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(const_cast<CarKind*>(kind));

    // Whole half turns over the flight, so it comes down on its roof.
    VxVector u{}, g{};
    {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateX(&m, -angles->x);
        vxRotateY(&m, -angles->y);
        const VxVector gravity{0.0f, -0.1f, 0.0f};
        vxTransformVector(velocity, &u, &m);
        vxTransformVector(&gravity, &g, &m);
    }
    int32_t n = g.y != 0.0f ? int32_t(-(u.y / (0.5f * g.y))) : 1;
    if (n < 1) n = 1;
    int32_t hx = 0, hy = 0, hz = 1;
    if ((kind->flags & kCarKindLarge) == 0) {
        hx = int32_t(crt::Rand01() * 3.0f);
        hy = int32_t(crt::Rand01() * 2.5f);
        hz = int32_t(crt::Rand01() * 2.0f);
        if ((hx + hz) % 2 == 0) {
            if (hx == 0) hx = 1;
            else if (crt::Rand01() < 0.5f) ++hx;
            else ++hz;
        }
    }
    if (o->action == 0) {
        w->spin[0] = 0;
        w->spin[1] = 0;
        w->spin[2] = (crt::Rand01() < 0.5f ? 32768 : -32768) / n;
    } else {
        if (crt::Rand01() < 0.5f) hx = -hx;
        if (crt::Rand01() < 0.5f) hz = -hz;
        w->spin[0] = (hx * 32768 - int32_t(crt::Rand01() * 15.0f * kDegreesToAngle3PlacesF) - 1024) / n;
        w->spin[1] = (hy * 65536 - int32_t(crt::Rand01() * 10.0f * kDegreesToAngle3PlacesF)) / n;
        w->spin[2] = (hz * 32768 - int32_t(crt::Rand01() * 15.0f * kDegreesToAngle3PlacesF) - 1024) / n;
    }
    const int32_t list = (!truck && (kind->flags & kCarKindCommonList) == 0) ? 5 : 4;
    if (kind->shapes != nullptr && kind->shapeCount > 0)
        CollisionInit(task, kind->shapes + kind->shapeCount, kind->shapeCount, list);
    CarWreckLife(task) = truck ? kWreckTruckLife : kWreckPlayerLife;
    o->nextAction = uint8_t(truck ? kWreckTruckFade : kWreckPlayerFade);
    ReadSurfaces(task);
    return task;
}

void ObjectCarCrashExec(Task* task) {
    ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || w == nullptr || kind == nullptr) return;
    if (w->stage != 17) {
        if (ObjectFreezeFlag) {
            if (w->freezeAtCreation == 0) return;
        } else {
            w->freezeAtCreation = 0;
        }
    }
    const bool truck = IsTruckWreck(o);
    const float speed =
        std::sqrt(w->velocity.x * w->velocity.x + w->velocity.y * w->velocity.y + w->velocity.z * w->velocity.z);
    if (!truck && speed > 0.39f) {
        const VxVector v{w->velocity.x * 0.7f, w->velocity.y * 0.7f, w->velocity.z * 0.7f};
        if (w->velocity.y > 0.0f && crt::Rand01() < 0.03f) {
            SpawnSmokePuffOffset(&o->pos, &v, 10.0f, 15.0f);
        } else if (crt::Rand01() < 0.1f) {
            const float r1 = crt::Rand01(), r2 = crt::Rand01(), r3 = crt::Rand01();
            const VxVector at{o->pos.x + (r1 - 0.5f) * 11.0f, o->pos.y + (r2 - 0.5f) * 11.0f,
                              o->pos.z + (r3 - 0.5f) * 11.0f};
            SpawnSmokePuffOffset(&at, &v, 10.0f, 10.0f);
        }
    }
    int32_t& life = CarWreckLife(task);
    if (life > 0) {
        --life;
        if (life == 0 && o->spare == 0) o->spare = 1;
    }
    const int32_t clock = int32_t(o->spare) + life;
    const bool read = !truck ? clock % 4 == 0 : (w->unseen > 3 ? clock % 32 == 0 : clock % 8 == 0);
    if (read) ReadSurfaces(task);
    w->velocity.y -= 0.1f;
    o->pos = {o->pos.x + w->velocity.x, o->pos.y + w->velocity.y, o->pos.z + w->velocity.z};
    Walls(task);
    o->ang.x += w->spin[0];
    o->ang.y += w->spin[1];
    o->ang.z += w->spin[2];
    if (w->stage == 17) FloorStage17(task, kind);
    else FloorStage13(task, kind);
    if (w->stage != 17 && w->unseen < 3 && CurrentTruck != nullptr) TruckShove(task);
    if (w->unseen >= 20) {
        FreeWreckNow(task);
        return;
    }
    if (o->spare != 0) {
        ++o->spare;
        if (o->spare > o->nextAction) {
            FreeWreckNow(task);
            return;
        }
    }
    CollisionRegister(task);
    ++w->frame;
}

uint32_t CarWreckFadeColour(const Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->spare == 0) return 0;
    const int32_t f = o->spare, fadeLength = o->nextAction;
    float a = f >= fadeLength ? 0.0f : 1.0f - (float(f) / float(fadeLength)) * (IsTruckWreck(o) ? 0.9f : 0.92f);
    if (a <= 0.05f) return 0;
    int32_t g = int32_t(a * 255.0f);
    if (g < 0) g = 0;
    if (g > 255) g = 255;
    return (uint32_t(g) << 24) | (uint32_t(128 + g / 2) << 16) | (uint32_t(g) << 8) | uint32_t(g);
}

void CarWreckDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || w == nullptr || kind == nullptr || vxCurrentMatrix() == nullptr) return;
    float depth = 0.0f;
    const int32_t inView = GetViewDepth(&o->pos, KindRadius(kind) + 30.0f, &depth);
    const bool truck = IsTruckWreck(o);
    const bool drawn =
        truck ? (inView && depth <= 700.0f && (o->spare == 0 || depth >= 15.0f)) : (inView && depth <= 1000.0f);
    if (!drawn) {
        ++w->unseen;
        return;
    }
    w->unseen = 0;
    uint32_t colour = 0;
    if (o->spare != 0) {
        colour = CarWreckFadeColour(task);
        if (colour == 0) return;
    }
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxRotateZ(vxCurrentMatrix(), o->ang.z);
    DrawWreckBody(task, kind, colour, o->spare != 0);
    vxPopMatrix();
}

void CarWreckShadowDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    CarWreckWork* w = CarWreckWorkOf(task);
    const CarKind* kind = CarKindOf(task);
    if (o == nullptr || w == nullptr || kind == nullptr || w->shadow.texture == nullptr) return;
    if (!BeginTopDownProjection(&w->shadow, KindRadius(kind) + 10.0f, 1.0f, 0.0f, &o->pos)) return;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxRotateZ(vxCurrentMatrix(), o->ang.z);
    DrawWreckBody(task, kind, 0, false);
    vxPopMatrix();
    EndTopDownProjection();
}

void CarWreckDestructor(Task* task) {
    task->auxWork = nullptr;  // the kind table's row
    if (CarWreckWork* w = CarWreckWorkOf(task)) ReleaseTopDownProjectionTarget(&w->shadow);
    FreeTaskWorkSlot(task, &task->velocityWork);
}
