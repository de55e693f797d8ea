// Flying debris: one manager task owns the list of every flying piece.
#include "src/object/crash3d.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_asioto.h"
#include "src/object/stage_lights.h"
#include "src/kernel/particlecore.h"

CrashDebrisSettingsRecord CrashDebrisSettings = {0.989f, 0.089f, 160, 55.0f};
Task* CrashDebrisManager = nullptr;

namespace {

constexpr const char* kDebrisTag = "ef_crash3D";

CrashDebris* DebrisHead = nullptr;
int32_t DebrisCounted = 0;

// Local axes of a gravity class: world axis index + 1, negative for negated.
constexpr int8_t kGravityAxisTable[6][3] = {
    {2, 1, 3}, {-2, 1, 3}, {1, 2, 3}, {1, -2, 3}, {3, 2, 1}, {3, -2, 1},
};

float Axis(const VxVector& v, int idx) { return idx == 0 ? v.x : (idx == 1 ? v.y : v.z); }
void SetAxis(VxVector& v, int idx, float f) {
    if (idx == 0) v.x = f;
    else if (idx == 1) v.y = f;
    else v.z = f;
}

VxVector ToLocal(const VxVector& w, int32_t cls) {
    VxVector l{};
    for (int i = 0; i < 3; ++i) {
        const int8_t a = kGravityAxisTable[cls][i];
        const float f = Axis(w, (a < 0 ? -a : a) - 1);
        SetAxis(l, i, a < 0 ? -f : f);
    }
    return l;
}

VxVector ToWorld(const VxVector& l, int32_t cls) {
    VxVector w{};
    for (int i = 0; i < 3; ++i) {
        const int8_t a = kGravityAxisTable[cls][i];
        const float f = Axis(l, i);
        SetAxis(w, (a < 0 ? -a : a) - 1, a < 0 ? -f : f);
    }
    return w;
}

// The centre and radius of a piece's model.
void ModelSphere(const void* model, uint32_t flags, VxVector* centre, float* radius) {
    *centre = {0.0f, 0.0f, 0.0f};
    *radius = 0.0f;
    if (model == nullptr) return;
    if ((flags & kCrashMeshModel) != 0) {
        const auto* m = static_cast<const VxMeshModel*>(model);
        *centre = {m->center[0], m->center[1], m->center[2]};
        *radius = m->r;
    } else {
        const auto* m = static_cast<const VxChunkModel*>(model);
        *centre = {m->center[0], m->center[1], m->center[2]};
        *radius = m->r;
    }
}

float PieceRadius(const CrashDebris* d) {
    VxVector c;
    float r;
    ModelSphere((d->flags & kCrashMeshModel) != 0 ? static_cast<const void*>(d->mesh) : d->chunk, d->flags, &c, &r);
    return r;
}

bool EnsureManager() {
    if (CrashDebrisManager != nullptr) return true;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, EfCrash3DExec, "EfCrash3DExec");
    if (t == nullptr) return false;
    t->display = DrawCrashDebris;
    t->destructor = FreeCrashDebrisList;
    CrashDebrisManager = t;
    return true;
}

// A new piece at the head of the list: life, fade and flags set, the rest zero.
CrashDebris* NewPiece(uint32_t flags) {
    if (!EnsureManager()) return nullptr;
    auto* d = static_cast<CrashDebris*>(CallocTagged(1, sizeof(CrashDebris), kDebrisTag, __LINE__));
    if (d == nullptr) return nullptr;
    d->life = static_cast<int32_t>(crt::Rand01() * CrashDebrisSettings.lifeRange) + CrashDebrisSettings.lifeBase;
    d->fade = 1.0f;
    d->flags = flags | (ParticleFreeze != 0 ? kCrashFrozenSpawn : 0u);
    d->next = DebrisHead;
    DebrisHead = d;
    return d;
}

void SetModel(CrashDebris* d, void* model, VxTexlist* texlist) {
    d->texlist = texlist;
    if ((d->flags & kCrashMeshModel) != 0) d->mesh = static_cast<VxMeshModel*>(model);
    else d->chunk = static_cast<VxChunkModel*>(model);
}

// The common random spins, scaled per axis.
void RandomSpins(CrashDebris* d, float sx, float sy, float sz) {
    if ((d->flags & kCrashNoSpinX) == 0) d->spinX = std::trunc((crt::Rand01() - 0.5f) * sx * kDegreesToAngle5PlacesF);
    if ((d->flags & kCrashNoSpinY) == 0) d->spinY = std::trunc((crt::Rand01() - 0.5f) * sy * kDegreesToAngle5PlacesF);
    if ((d->flags & kCrashNoSpinZ) == 0) d->spinZ = std::trunc((crt::Rand01() - 0.5f) * sz * kDegreesToAngle5PlacesF);
}

VxVector Normalised(VxVector v) {
    vxNormalize(&v);
    return v;
}

enum class SpinKind { Plain, BySize };

void SpawnRows(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count, float speed,
               float spread, float floor, const VxVector* base, uint32_t flags, SpinKind spin, float radius) {
    if (position == nullptr || pieces == nullptr || count <= 0) return;
    VxMatrix object;
    vxIdentityMatrix(&object);
    if ((flags & kCrashNoObjectFrame) == 0) {
        vxTranslate(&object, position->x, position->y, position->z);
        vxRotateY(&object, angleY);
    }
    for (int32_t i = 0; i < count; ++i) {
        const CrashPiece& row = pieces[i];
        CrashDebris* d = NewPiece(flags);
        if (d == nullptr) return;
        SetModel(d, row.model, row.texlist);
        d->floor = floor;
        VxVector centre;
        float r;
        ModelSphere(row.model, flags, &centre, &r);
        if (spin == SpinKind::BySize) {
            float m = radius > 0.0f ? 1.0f - r / radius : 0.0f;
            m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
            RandomSpins(d, 0.4f * m, 0.24f * m, 0.2f * m);
        } else {
            RandomSpins(d, 0.1f, 0.06f, 0.05f);
        }
        VxMatrix m = object;
        vxTranslate(&m, row.offset.x, row.offset.y, row.offset.z);
        vxRotateZYX(row.angZ, &m, row.angY, row.angX);
        vxTransformPoint(&m, &d->position, &centre);
        MatrixToAnglesZXY(&m, &d->angX, &d->angY, &d->angZ);
        const VxVector dir =
            Normalised({d->position.x - position->x, d->position.y - position->y, d->position.z - position->z});
        if ((flags & kCrashNoObjectFrame) != 0) {
            d->velocity = {dir.x * speed, dir.y * speed, dir.z * speed};
            d->velocity.x += (crt::Rand01() - 0.5f) * 2.0f * spread;
            d->velocity.y += (crt::Rand01() - 0.5f) * 2.0f * spread;
            d->velocity.z += (crt::Rand01() - 0.5f) * 2.0f * spread;
        } else {
            const float s = speed + spread * crt::Rand01();
            d->velocity = {dir.x * s, dir.y * s, dir.z * s};
        }
        if (base != nullptr) {
            d->velocity.x += base->x;
            d->velocity.y += base->y;
            d->velocity.z += base->z;
        }
    }
}

void SmokeAt(const CrashDebris* d, const VxVector& velocity, bool burst) {
    const float r = PieceRadius(d);
    const float size = r * ((d->flags & kCrashBigSmoke) != 0 ? 0.9f : 0.3f);
    if (burst) {
        SpawnExplosionParticleSlow(&d->position, &velocity, size, r + 1.0f);
    } else if ((d->flags & kCrashGravityRelative) != 0) {
        SpawnSmokePuffOffsetGravity(&d->position, &velocity, size, r + 1.0f);
    } else {
        SpawnSmokePuffOffset(&d->position, &velocity, size, r + 1.0f);
    }
}

// One piece's step (steps 2 to 7).
void StepPiece(CrashDebris* d) {
    const CrashDebrisSettingsRecord& s = CrashDebrisSettings;
    const bool relative = (d->flags & kCrashGravityRelative) != 0;
    int32_t cls = static_cast<int32_t>(d->flags & kCrashGravityClassMask);
    if (cls > 5) cls = 2;
    VxVector p = relative ? ToLocal(d->position, cls) : d->position;
    VxVector v = relative ? ToLocal(d->velocity, cls) : d->velocity;
    if (!relative && (d->flags & kCrashForceFields) != 0) {
        ForceFieldResult field{};
        SumForceFields(&field, &d->position);
        if ((field.flags & 2) != 0) {
            v.x += (field.vector.x - v.x) * 0.2f;
            v.y += (field.vector.y - v.y) * 0.2f;
            v.z += (field.vector.z - v.z) * 0.2f;
        }
    }
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
    bool burst = false;
    bool puff = false;
    if (p.y <= d->floor) {
        v.x *= s.damping;
        v.z *= s.damping;
        if ((d->flags & (kCrashSinkThroughFloor | kCrashNoGravity)) != 0) {
            v.y *= s.damping;
        } else {
            p.y = d->floor;
            if (std::fabs(v.y) >= 5.0f * s.gravity) {
                v.y = -0.6f * v.y;
                d->spinX *= 0.6f;
                d->spinY *= 0.6f;
                d->spinZ *= 0.6f;
            } else {
                v.y = 0.0f;
                v.x *= 0.6f;
                v.z *= 0.6f;
                d->spinX = d->spinY = d->spinZ = 0.0f;
                d->fade = d->fade < 0.05f ? 0.0f : d->fade - 0.05f;
            }
        }
        if ((d->flags & kCrashSmokeOnLanding) != 0) {
            d->flags &= ~kCrashSmokeOnLanding;
            burst = true;
        }
        if ((d->flags & kCrashVanishOnLanding) != 0) d->fade = 0.0f;
    } else {
        if ((d->flags & kCrashSmokeTrail) != 0 && crt::Rand01() < 0.1f) puff = true;
        const VxVector puffVelocity = {v.x * 0.7f, v.y * 0.7f, v.z * 0.7f};
        v.x *= s.damping;
        v.z *= s.damping;
        v.y = v.y * s.damping - ((d->flags & kCrashNoGravity) != 0 ? 0.0f : s.gravity);
        d->position = relative ? ToWorld(p, cls) : p;
        if (puff) SmokeAt(d, relative ? ToWorld(puffVelocity, cls) : puffVelocity, false);
    }
    d->position = relative ? ToWorld(p, cls) : p;
    d->velocity = relative ? ToWorld(v, cls) : v;
    if (burst) SmokeAt(d, VxVector{0.0f, 0.0f, 0.0f}, true);
    d->angX += static_cast<int32_t>(d->spinX * kDegreesToAngle5PlacesF);
    d->angY += static_cast<int32_t>(d->spinY * kDegreesToAngle5PlacesF);
    d->angZ += static_cast<int32_t>(d->spinZ * kDegreesToAngle5PlacesF);
    d->spinX *= s.damping;
    d->spinY *= s.damping;
    d->spinZ *= s.damping;
    d->life -= 1;
}

// Draws a type-35 chunk model with every vertex white and alpha = fade.
void DrawFadedVertexAlpha(VxChunkModel* model, float fade) {
    const int32_t* vlist = model->vlist;
    if (vlist == nullptr || (vlist[0] & 0xFFFF) != kVxChunkVertexColorPos || fade >= 1.0f) {
        vxDrawChunkModel(model);
        return;
    }
    int32_t alpha = static_cast<int32_t>(fade * 255.0f);
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    DrawChunkModelColoured((static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu, model);
}

}  // namespace

CrashDebris* CrashDebrisList() { return DebrisHead; }

int32_t GetGravityAxisClass() {
    const VxVector& g = Gravity.direction;
    if (g.z < -0.9f) return 4;
    if (g.z > 0.9f) return 5;
    if (g.y < -0.9f) return 2;
    if (g.y > 0.9f) return 3;
    return g.x < -0.9f ? 0 : 1;
}

int32_t GetCrashDebrisCount() { return CrashDebrisManager != nullptr ? DebrisCounted : 0; }

void EfCrash3DExec(Task* task) {
    const bool frozen = ParticleFreeze != 0;
    int32_t counted = 0;
    CrashDebris** link = &DebrisHead;
    while (*link != nullptr) {
        CrashDebris* d = *link;
        ++counted;
        if (!frozen) d->flags &= ~kCrashFrozenSpawn;
        if (!frozen || (d->flags & kCrashFrozenSpawn) != 0) StepPiece(d);
        if (d->fade <= 0.0f) {
            *link = d->next;
            FreeTagged(d, kDebrisTag, __LINE__);
            continue;
        }
        if (d->life < 10) d->fade = d->fade < 0.1f ? 0.0f : d->fade - 0.1f;
        link = &d->next;
    }
    DebrisCounted = counted;
    if (task->objectWork != nullptr)
        task->objectWork->spare = static_cast<uint16_t>(counted > 0xFFFF ? 0xFFFF : counted);
    if (DebrisHead == nullptr) FreeTask(task);
}

void DrawCrashDebris(Task* task) {
    (void)task;
    for (CrashDebris* d = DebrisHead; d != nullptr; d = d->next) {
        const bool mesh = (d->flags & kCrashMeshModel) != 0;
        if (mesh ? d->mesh == nullptr : d->chunk == nullptr) continue;
        if (vxPushMatrix() == 0) continue;
        if (d->texlist != nullptr) vxSetTexlist(d->texlist);
        vxTranslateMatrix(nullptr, d->position.x, d->position.y, d->position.z);
        if (d->angZ != 0) vxRotateZTop(d->angZ, nullptr);
        if (d->angY != 0) vxRotateYTop(d->angY, nullptr);
        if (d->angX != 0) vxRotateXTop(d->angX, nullptr);
        const bool fading = d->fade < 1.0f;
        const uint32_t savedFlags = VxDrawFlags;
        const uint32_t savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
        float savedColour[4];
        std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
        if (fading) {
            VxColorOverride[0] = d->fade;
            VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
            VxDrawFlags = (VxDrawFlags | kVxDrawColorReplace | kVxDrawStripOverride) &
                          ~static_cast<uint32_t>(kVxDrawColorAdd | 0x200u);
            VxStripFlagAndMask = 0xFF;
            VxStripFlagOrMask = 0xA00;
        }
        VxVector centre;
        float r;
        ModelSphere(mesh ? static_cast<const void*>(d->mesh) : d->chunk, d->flags, &centre, &r);
        vxTranslateMatrix(nullptr, -centre.x, -centre.y, -centre.z);
        if ((d->flags & kCrashStageLight3) != 0) SetStageLight(3);
        if ((d->flags & kCrashVertexAlphaFade) != 0 && fading && !mesh) {
            DrawFadedVertexAlpha(d->chunk, d->fade);
        } else if (mesh) {
            vxDrawMeshModel(d->mesh);
        } else {
            vxDrawChunkModel(d->chunk);
        }
        if ((d->flags & kCrashStageLight3) != 0) SetStageLight(StageLightIndexes.objectIndex);
        if (fading) {
            std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
            VxDrawFlags = savedFlags;
            VxStripFlagAndMask = savedAnd;
            VxStripFlagOrMask = savedOr;
        }
        vxPopMatrix();
    }
}

void FreeCrashDebrisList(Task* task) {
    CrashDebris* d = DebrisHead;
    DebrisHead = nullptr;
    while (d != nullptr) {
        CrashDebris* next = d->next;
        FreeTagged(d, kDebrisTag, __LINE__);
        d = next;
    }
    DebrisCounted = 0;
    if (CrashDebrisManager == task) CrashDebrisManager = nullptr;
}

void Crash3DSpawnPiece(const VxVector* position, int32_t mode, const VxVector* scale, int32_t angleY, float speed,
                       float floor, void* model, VxTexlist* texlist, uint32_t flags) {
    if (position == nullptr) return;
    flags &= ~kCrashGravityClassMask;
    if ((flags & kCrashGravityRelative) != 0) {
        const int32_t cls = GetGravityAxisClass();
        flags |= static_cast<uint32_t>(cls);
        if ((cls & 1) != 0) floor = -floor;
    }
    CrashDebris* d = NewPiece(flags);
    if (d == nullptr) return;
    SetModel(d, model, texlist);
    d->floor = floor;
    RandomSpins(d, 0.1f, 0.06f, 0.05f);
    if (mode == 1) {
        const int32_t k1 = static_cast<int32_t>((crt::Rand01() - 0.5f) * 72.0f);
        const int32_t k2 = static_cast<int32_t>((crt::Rand01() - 0.5f) * 72.0f);
        d->angX = k1 * 0x4000;
        d->angY = angleY + k2 * 0x4000;
    } else {
        d->angX = static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 65536.0f);
        d->angY = static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 65536.0f);
    }
    d->angZ = 0;
    int32_t d1, d2;
    if (mode == 1) {
        d1 = static_cast<int32_t>((crt::Rand01() - 0.5f) * -180.0f) * 16384 +
             static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 30.0f * kDegreesToAngle5PlacesF);
        d2 = static_cast<int32_t>((crt::Rand01() - 0.5f) * -180.0f) * 16384 +
             static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 30.0f * kDegreesToAngle5PlacesF);
    } else {
        d1 = static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 65536.0f);
        d2 = static_cast<int32_t>((crt::Rand01() * 2.0f - 1.0f) * 65536.0f);
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    if ((flags & kCrashNoObjectFrame) == 0) {
        vxTranslate(&m, position->x, position->y, position->z);
        vxRotateY(&m, angleY);
    }
    if (scale != nullptr) vxScale(&m, scale->x, scale->y, scale->z);
    vxRotateY(&m, d1);
    vxRotateX(&m, d2);
    vxTranslate(&m, 0.0f, 1.0f, 0.0f);
    VxVector centre;
    float r;
    ModelSphere(model, flags, &centre, &r);
    vxTransformPoint(&m, &d->position, &centre);
    const VxVector dir =
        Normalised({d->position.x - position->x, d->position.y - position->y, d->position.z - position->z});
    d->velocity = {dir.x * speed, dir.y * speed, dir.z * speed};
}

void Crash3DSpawnPieces(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count, float speed,
                        float spread, float floor, const VxVector* baseVelocity, uint32_t flags) {
    SpawnRows(angleY, position, pieces, count, speed, spread, floor, baseVelocity, flags, SpinKind::Plain, 0.0f);
}

void Crash3DSpawnPiecesBySize(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count,
                              float speed, float spread, float floor, const VxVector* baseVelocity, uint32_t flags,
                              float radius) {
    SpawnRows(angleY, position, pieces, count, speed, spread, floor, baseVelocity, flags, SpinKind::BySize, radius);
}

void Crash3DSpawnPiecesScatter(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count,
                               float speed, float spread, float floor, const VxVector* baseVelocity, uint32_t flags,
                               float radius) {
    SpawnRows(angleY, position, pieces, count, speed, spread, floor, baseVelocity, flags,
              radius < 0.1f ? SpinKind::Plain : SpinKind::BySize, radius);
}

void Crash3DSpawnPieceAngled(const VxVector* position, int32_t angX, int32_t angY, int32_t angZ, float floor,
                             const VxVector* velocity, const VxVector* spin, void* model, VxTexlist* texlist,
                             uint32_t flags) {
    if (position == nullptr) return;
    CrashDebris* d = NewPiece(flags);
    if (d == nullptr) return;
    SetModel(d, model, texlist);
    d->floor = floor;
    if (spin != nullptr) {
        d->spinX = std::trunc(spin->x);
        d->spinY = std::trunc(spin->y);
        d->spinZ = std::trunc(spin->z);
    } else {
        RandomSpins(d, 0.1f, 0.06f, 0.05f);
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, position->x, position->y, position->z);
    vxRotateZYX(angZ, &m, angY, angX);
    VxVector centre;
    float r;
    ModelSphere(model, flags, &centre, &r);
    vxTransformPoint(&m, &d->position, &centre);
    d->angX = angX;
    d->angY = angY;
    d->angZ = angZ;
    if (velocity != nullptr) d->velocity = *velocity;
}
