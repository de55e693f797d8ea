#include "src/stagecommon/flying_papers.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"

namespace {

const char kPaperSource[] = "..\\..\\src\\stagecommon\\flying_papers";

Task* gPaperTask = nullptr;
FlyingPaper* gPaperList = nullptr;

// Dust at the first landing: its size factor, the stage's default and the
// smaller one.
constexpr float kPaperDustFactor = 1.0f;
constexpr float kPaperSmallDustFactor = 0.9f;
// The trail puff's size.
constexpr float kPaperTrailSize = 2.0f;
// The draw state of a fading paper: the sorted-pass material bits with
// blending forced on, by source alpha over inverse source alpha unless the
// paper's own chunks name other blend codes. Forced blending alone would take
// whatever codes the last drawn model left (zero and zero at the start of a
// frame: the paper vanishes).
constexpr uint32_t kPaperFadeDrawBits = 0x2C00;
constexpr uint32_t kPaperSourceAlpha = 4, kPaperInverseSourceAlpha = 5;
constexpr uint32_t kPaperFadeBlendWord = (kPaperSourceAlpha << 11) | (kPaperInverseSourceAlpha << 8);
constexpr uint32_t kPaperBlendDirty = 8;

float NodeSize(const VxObject* node) {
    if (node == nullptr || node->model == nullptr) return 1.0f;
    return node->chunkModel()->r;
}

int32_t SpinStep(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }

void FreePaper(FlyingPaper* paper) { FreeTagged(paper, kPaperSource, __LINE__); }

// The effect task, made when there is none (null when it or its work record
// cannot be had).
Task* PaperTask() {
    if (gPaperTask != nullptr) return gPaperTask;
    Task* task = CreateTask(3, &FlyingPaperExec, "EfKtPaper3DExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->display = &FlyingPaperDisplay;
    task->destructor = &FlyingPaperDestroy;
    gPaperTask = task;
    return task;
}

}  // namespace

Task* FlyingPaperTask() { return gPaperTask; }
FlyingPaper* FlyingPaperList() { return gPaperList; }

int32_t FlyingPaperCount() {
    int32_t n = 0;
    for (const FlyingPaper* p = gPaperList; p != nullptr; p = p->next) ++n;
    return n;
}

FlyingPaper* AddFlyingPaper(const VxVector* start, const VxAngle3* angles, float floorY, const VxVector* velocity,
                            const VxVector* spin, VxObject* node, VxTexlist* texlist) {
    if (start == nullptr || angles == nullptr || velocity == nullptr) return nullptr;
    if (PaperTask() == nullptr) return nullptr;
    auto* paper = static_cast<FlyingPaper*>(CallocTagged(1, sizeof(FlyingPaper), kPaperSource, __LINE__));
    if (paper == nullptr) return nullptr;
    // The node's offset from the paper's centre, turned by the source's
    // angles (Z, then Y, then X) about the start point.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, start->x, start->y, start->z);
    vxRotateZ(&m, angles->z);
    vxRotateY(&m, angles->y);
    vxRotateX(&m, angles->x);
    const VxVector offset = node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : VxVector{};
    vxTransformPoint(&m, &paper->position, &offset);
    paper->alpha = 1.0f;
    paper->flags = kPaperSpawnFlags;
    paper->life = static_cast<int16_t>(kPaperLifeBase + crt::FloatToInt(crt::Rand01() * kPaperLifeRandom));
    if (spin != nullptr) {
        paper->spin[0] = spin->x;
        paper->spin[1] = spin->y;
        paper->spin[2] = spin->z;
    } else {
        const float x = (crt::Rand01() - 0.5f) * kPaperSpinRandomX;
        const float y = (crt::Rand01() - 0.5f) * kPaperSpinRandomY;
        const float z = (crt::Rand01() - 0.5f) * kPaperSpinRandomZ;
        paper->spin[0] = float(crt::FloatToInt(x * kDegreesToAngleF));
        paper->spin[1] = float(crt::FloatToInt(y * kDegreesToAngleF));
        paper->spin[2] = float(crt::FloatToInt(z * kDegreesToAngleF));
    }
    paper->velocity = *velocity;
    paper->angle[0] = angles->x;
    paper->angle[1] = angles->y;
    paper->angle[2] = angles->z;
    paper->node = node;
    paper->texlist = texlist;
    paper->floorY = floorY;
    paper->next = gPaperList;
    gPaperList = paper;
    return paper;
}

bool StepFlyingPaper(FlyingPaper* p) {
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    if (p->position.y <= p->floorY) {
        p->velocity.x *= 0.99f;
        p->velocity.z *= 0.99f;
        if ((p->flags & kPaperPassFloor) == 0) {
            p->position.y = p->floorY;
            if (std::fabs(p->velocity.y) < kPaperRestSpeed) {
                // At rest: it lies where it is and fades.
                p->velocity.y = 0.0f;
                p->velocity.x *= 0.6f;
                p->velocity.z *= 0.6f;
                p->spin[0] = p->spin[1] = p->spin[2] = 0.0f;
                p->alpha = p->alpha < kPaperFadeStep ? 0.0f : p->alpha - kPaperFadeStep;
            } else {
                p->velocity.y *= -0.6f;
                for (float& s : p->spin) s *= 0.6f;
            }
        } else {
            p->velocity.y *= 0.99f;
        }
        if ((p->flags & kPaperLandingDust) != 0) {
            const float size = NodeSize(p->node);
            const float factor = (p->flags & kPaperSmallPuffs) != 0 ? kPaperSmallDustFactor : kPaperDustFactor;
            const VxVector still{0.0f, 0.0f, 0.0f};
            SpawnExplosionParticleSlow(&p->position, &still, size * factor, size + 1.0f);
            p->flags = static_cast<uint16_t>(p->flags & ~kPaperLandingDust);
        }
        if ((p->flags & kPaperVanishOnLand) != 0) p->alpha = 0.0f;
    } else {
        if ((p->flags & kPaperTrail) != 0 && crt::Rand01() < 0.1f) {
            const VxVector v{p->velocity.x * 0.7f, p->velocity.y * 0.7f, p->velocity.z * 0.7f};
            SpawnSmokePuffOffset(&p->position, &v, kPaperTrailSize, 0.0f);
        }
        if ((p->flags & kPaperFlutter) != 0 && crt::Rand01() < 0.05f) {
            p->velocity.x += (crt::Rand01() - 0.5f) * 0.6f;
            p->velocity.z += (crt::Rand01() - 0.5f) * 0.6f;
        }
        p->velocity.x *= 0.99f;
        p->velocity.y = p->velocity.y * 0.99f - 0.02f;
        p->velocity.z *= 0.99f;
    }
    for (int i = 0; i < 3; ++i) {
        p->angle[i] += SpinStep(p->spin[i]);
        p->spin[i] *= 0.99f;
    }
    if (p->life > 0) --p->life;
    else p->alpha -= kPaperFadeStep;
    return p->alpha > 0.0f;
}

void FlyingPaperExec(Task*) {
    FlyingPaper** link = &gPaperList;
    while (*link != nullptr) {
        FlyingPaper* p = *link;
        if (StepFlyingPaper(p)) {
            link = &p->next;
            continue;
        }
        *link = p->next;
        FreePaper(p);
    }
}

void FlyingPaperDisplay(Task*) {
    if (gPaperList == nullptr || vxCurrentMatrix() == nullptr) return;
    for (FlyingPaper* p = gPaperList; p != nullptr; p = p->next) {
        if (p->node == nullptr || p->node->model == nullptr) continue;
        VxChunkModel* model = p->node->chunkModel();
        if (vxPushMatrix() == 0) return;
        if (p->texlist != nullptr) vxSetTexlist(p->texlist);
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p->position.x, p->position.y, p->position.z);
        vxRotateZ(m, p->angle[2]);
        vxRotateY(m, p->angle[1]);
        vxRotateX(m, p->angle[0]);
        vxTranslate(m, -p->node->pos[0], -p->node->pos[1], -p->node->pos[2]);
        if (p->alpha < 1.0f) {
            // Blended as a fading lane, the previous state put back.
            const uint32_t savedFlags = VxDrawFlags;
            const uint8_t savedBlend = VxForceBlend;
            const uint32_t savedBlendWord = VxChunkBlendWord;
            VxDrawFlags |= kPaperFadeDrawBits;
            VxForceBlend = 1;
            VxChunkBlendWord = kPaperFadeBlendWord;
            VxChunkDirty |= kPaperBlendDirty;
            if ((p->flags & kPaperVertexAlpha) != 0) {
                int32_t a = crt::FloatToInt(p->alpha * 255.0f);
                a = a < 0 ? 0 : (a > 255 ? 255 : a);
                DrawChunkModelTinted((uint32_t(a) << 24) | 0x00FFFFFFu, model);
            } else {
                vxDrawChunkModel(model);
            }
            VxForceBlend = savedBlend;
            VxDrawFlags = savedFlags;
            VxChunkBlendWord = savedBlendWord;
            VxChunkDirty |= kPaperBlendDirty;
        } else {
            vxDrawChunkModel(model);
        }
        vxPopMatrix();
    }
}

void FlyingPaperDestroy(Task* task) {
    FlyingPaper* p = gPaperList;
    gPaperList = nullptr;
    while (p != nullptr) {
        FlyingPaper* next = p->next;
        FreePaper(p);
        p = next;
    }
    if (gPaperTask == task) gPaperTask = nullptr;
}
