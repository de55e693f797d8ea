// Stage 8's money source and flying bills: see money.h.
#include "src/stg08/money.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_box.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg08/props_data.h"

Task* ShPaperManager = nullptr;
ShPaperRecord* ShPaperList = nullptr;

namespace {

constexpr const char* kSheetTag = "ef_shpaper3D";

float BillRand() { return float(crt::rand()) / 32768.0f; }

// The rotations of a sheet about z, y and x (zero angles skipped) on m.
void TurnSheet(VxMatrix* m, const int32_t ang[3]) {
    if (ang[2] != 0) vxRotateZ(m, ang[2]);
    if (ang[1] != 0) vxRotateY(m, ang[1]);
    if (ang[0] != 0) vxRotateX(m, ang[0]);
}

VxVector ModelCentre(const VxChunkModel* model) {
    return model != nullptr ? VxVector{model->center[0], model->center[1], model->center[2]} : VxVector{0, 0, 0};
}

bool EnsureSheetManager() {
    if (ShPaperManager != nullptr) return true;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &EfShPaper3DExec, "EfShPaper3DExec");
    if (t == nullptr) return false;
    t->display = &ShPaperDisplay;
    t->destructor = &ShPaperDestructor;
    ShPaperManager = t;
    return true;
}

ShPaperRecord* NewSheet(const VxVector* position, const VxAngle3* angles, float floor, const VxVector* velocity,
                        const VxVector* spins, VxChunkModel* model, VxTexlist* texlist) {
    if (!EnsureSheetManager()) return nullptr;
    auto* s = static_cast<ShPaperRecord*>(CallocTagged(1, sizeof(ShPaperRecord), kSheetTag, __LINE__));
    if (s == nullptr) return nullptr;
    s->ang[0] = angles != nullptr ? angles->x : 0;
    s->ang[1] = angles != nullptr ? angles->y : 0;
    s->ang[2] = angles != nullptr ? angles->z : 0;
    // Where the model placed at the point with these angles has its centre.
    VxMatrix m;
    vxIdentityMatrix(&m);
    TurnSheet(&m, s->ang);
    const VxVector centre = ModelCentre(model);
    VxVector turned;
    vxMatrixTransform(&m, &turned, &centre, 1);
    s->position = {position->x + turned.x, position->y + turned.y, position->z + turned.z};
    s->alpha = 1.0f;
    s->flags = kShPaperNewFlags;
    s->life = uint16_t(kShPaperLife + crt::FloatToInt(5.0f * BillRand()));
    if (spins != nullptr) {
        s->spin[0] = spins->x;
        s->spin[1] = spins->y;
        s->spin[2] = spins->z;
    } else {
        s->spin[0] = (BillRand() - 0.5f) * 0.1f * kDegreeUnits;
        s->spin[1] = (BillRand() - 0.5f) * 0.06f * kDegreeUnits;
        s->spin[2] = (BillRand() - 0.5f) * 0.05f * kDegreeUnits;
    }
    s->velocity = *velocity;
    s->floor = floor;
    s->model = model;
    s->texlist = texlist;
    s->next = ShPaperList;
    ShPaperList = s;
    return s;
}

// The alpha one fade step lower, not below 0; a residue below half a step
// (what fifteen steps leave of 1.0 in single precision) is 0.
void FadeStep(ShPaperRecord* s) {
    s->alpha -= kShPaperFade;
    if (s->alpha < 0.5f * kShPaperFade) s->alpha = 0.0f;
}

// The draw of one sheet at the current matrix (placed and centred).
void DrawSheet(const ShPaperRecord* s) {
    if (s->model == nullptr) {
        const uint32_t alpha = uint32_t(crt::FloatToInt(s->alpha * 255.0f)) & 0xFFu;
        DrawCarBox(kBillPlainHalfX, kBillPlainHalfY, kBillPlainHalfZ, kBillPlainColour, (alpha << 24) | 0xFFFFFFu);
        return;
    }
    if ((s->flags & kShPaperFades) != 0) {
        const int32_t* chunk = s->model->vlist;
        if (s->alpha < 1.0f && chunk != nullptr && (chunk[0] & 0xFFFF) == kVxChunkVertexColorPos) {
            const uint32_t alpha = uint32_t(crt::FloatToInt(s->alpha * 255.0f)) & 0xFFu;
            DrawChunkModelTinted((alpha << 24) | 0xFFFFFFu, s->model);
        } else {
            vxDrawChunkModel(s->model);
        }
    } else if (s->spare == nullptr) {
        vxDrawChunkModel(s->model);
    }
}

}  // namespace

// ---- The sheets ----

VxChunkModel* BillModel() { return Stg08PropChunk(Stg08PropItem::BillModel); }
VxTexlist* BillTexlist() { return Stg08PropTexlist(Stg08PropItem::BillTexlist); }

ShPaperRecord* StartShPaper(const VxVector* position, const VxAngle3* angles, float floor, const VxVector* velocity,
                            const VxVector* spins, VxChunkModel* model) {
    if (position == nullptr || velocity == nullptr) return nullptr;
    return NewSheet(position, angles, floor, velocity, spins, model, BillTexlist());
}

int32_t CountShPapers() {
    int32_t n = 0;
    for (const ShPaperRecord* s = ShPaperList; s != nullptr; s = s->next) ++n;
    return n;
}

bool StepShPaper(ShPaperRecord* s) {
    VxVector& p = s->position;
    VxVector& v = s->velocity;
    // 1.
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
    if (p.y <= s->floor) {
        // 2. On the floor.
        v.x *= kShPaperDrag;
        v.z *= kShPaperDrag;
        if ((s->flags & kShPaperRests) == 0) {
            v.y *= kShPaperDrag;
        } else {
            p.y = s->floor;
            if (std::fabs(v.y) < kShPaperStill) {
                v.y = 0.0f;
                v.x *= kShPaperSettle;
                v.z *= kShPaperSettle;
                s->spin[0] = s->spin[1] = s->spin[2] = 0.0f;
                FadeStep(s);
            } else {
                v.y *= kShPaperBounce;
                for (float& spin : s->spin) spin *= kShPaperBounceSpin;
            }
        }
    } else {
        // 3. In flight.
        if ((s->flags & kShPaperFlutters) != 0 && BillRand() < kShPaperFlutterChance) {
            v.x += (BillRand() - 0.5f) * kShPaperFlutter;
            v.z += (BillRand() - 0.5f) * kShPaperFlutter;
        }
        v.x *= kShPaperDrag;
        v.z *= kShPaperDrag;
        v.y = v.y * kShPaperDrag - kShPaperGravity;
    }
    // 4.
    for (int i = 0; i < 3; ++i) {
        s->ang[i] += crt::FloatToInt(s->spin[i] * kDegreeUnits);
        s->spin[i] *= kShPaperDrag;
    }
    // 5.
    if (s->life != 0) --s->life;
    else if (s->alpha > 0.0f) FadeStep(s);
    return s->alpha > 0.0f;
}

void EfShPaper3DExec(Task* task) {
    ShPaperRecord** link = &ShPaperList;
    while (ShPaperRecord* s = *link) {
        if (StepShPaper(s)) {
            link = &s->next;
            continue;
        }
        // 6. Gone.
        *link = s->next;
        FreeTagged(s, kSheetTag, __LINE__);
    }
    if (ShPaperList == nullptr) FreeTask(task);
}

void ShPaperDisplay(Task*) {
    for (const ShPaperRecord* s = ShPaperList; s != nullptr; s = s->next) {
        if (s->model != nullptr && s->texlist != nullptr) vxSetTexlist(s->texlist);
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, s->position.x, s->position.y, s->position.z);
        TurnSheet(m, s->ang);
        const VxVector c = ModelCentre(s->model);
        vxTranslate(m, -c.x, -c.y, -c.z);
        // While it fades the constant alpha carries its alpha.
        const bool fading = s->alpha < 1.0f;
        const uint32_t savedFlags = VxDrawFlags;
        const uint32_t savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
        float savedColour[4];
        std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
        if (fading) {
            VxColorOverride[0] = s->alpha;
            VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
            VxDrawFlags = (VxDrawFlags | kVxDrawColorReplace | kVxDrawStripOverride) &
                          ~static_cast<uint32_t>(kVxDrawColorAdd | 0x200u);
            VxStripFlagAndMask = 0xFF;
            VxStripFlagOrMask = 0xA00;
        }
        DrawSheet(s);
        if (fading) {
            std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
            VxDrawFlags = savedFlags;
            VxStripFlagAndMask = savedAnd;
            VxStripFlagOrMask = savedOr;
        }
        vxPopMatrix();
    }
}

void ShPaperDestructor(Task* task) {
    if (ShPaperManager == task) ShPaperManager = nullptr;
    ShPaperRecord* s = ShPaperList;
    ShPaperList = nullptr;
    while (s != nullptr) {
        ShPaperRecord* next = s->next;
        FreeTagged(s, kSheetTag, __LINE__);
        s = next;
    }
}

// ---- MONEY ----

uint32_t MoneyRustleOwner() { return uint32_t(reinterpret_cast<uintptr_t>(&MoneyExec)); }

void MoneyLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    task->exec = &MoneyExec;
    // The bill's model and list, looked up once.
    task->spare[0] = reinterpret_cast<uintptr_t>(BillModel());
    task->spare[1] = reinterpret_cast<uintptr_t>(BillTexlist());
}

void MoneyExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task)) return;
    const ObjectWork* o = task->objectWork;
    if (BillRand() < kMoneyThrowChance) {
        VxVector local;
        local.x = (BillRand() - 0.5f) * 2.0f * o->scale.x;
        local.y = (BillRand() - 0.5f) * 2.0f * o->scale.y;
        local.z = (BillRand() - 0.5f) * 2.0f * o->scale.z;
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
        VxVector point;
        vxMatrixTransform(&m, &point, &local, 0);
        VxVector spins;
        spins.x = float(crt::FloatToInt((BillRand() - 0.5f) * 0.2f * kDegreeUnits));
        spins.y = float(crt::FloatToInt((BillRand() - 0.5f) * 0.2f * kDegreeUnits));
        spins.z = float(crt::FloatToInt((BillRand() - 0.5f) * 0.2f * kDegreeUnits));
        VxVector velocity;
        velocity.x = BillRand() - 0.5f;
        velocity.y = 2.5f + 0.8f * BillRand();
        velocity.z = BillRand() - 0.5f;
        const VxAngle3 angles = {0, 0, 0};
        NewSheet(&point, &angles, point.y - kMoneyFloorBelow, &velocity, &spins,
                 reinterpret_cast<VxChunkModel*>(task->spare[0]), reinterpret_cast<VxTexlist*>(task->spare[1]));
    }
    PlaySoundEffectTimed(kMoneyRustleEffect, MoneyRustleOwner(), 1, 0, kMoneyRustleFrames);
}
