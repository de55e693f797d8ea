// Stage 31's platforms: see platforms31.h.
#include "src/stg31/platforms31.h"

#include <cmath>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/riding_platforms.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg31/stg31_data.h"

namespace stg31 {
namespace {

constexpr float kPlatformNear31 = 30.0f;    // a player within the model's radius and this tests the land
constexpr float kPlatformMargin31 = 15.0f;  // added to the radius for the size class
constexpr int32_t kPlatformRiders31 = 2;
constexpr uint32_t kAshibaSolid = 0x08000001u, kFallAshibaSolid = 0x00000001u;
constexpr uint32_t kAshibaDropClear = 0x08000000u;
constexpr uint16_t kPlatformTested = 0x100;
constexpr uint32_t kFallAshibaDrawBits = 0x2400u;
constexpr int32_t kFallAshibaMostPieces = 1024;

bool PlayerThere(int p) { return PlayerTasks[p] != nullptr && PlayerObjectWorks[p] != nullptr; }

// A kind's land template (a node over a land collision model whose tree lies
// whole in the data module, or the program's own record); null, said once,
// when the data has none: the platform is then not solid.
const VxObject* Template31(Stg31Data item) {
    StageItemFinds<Stg31Data>& finds = Stg31Finds();
    VxObject* node = finds.Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (finds.Overridden(item) != nullptr) return node;
    if (!RidingPlatformTemplateSound(node)) {
        finds.SayMissing(item, "a land template whose collision model lies in the data module");
        return nullptr;
    }
    return node;
}

// The size class of the copy's radius + 15 with the kind's solid bits.
uint32_t AshibaAttribute(float radius, bool dropping) {
    const uint32_t a = GetLandRadiusClass(radius + kPlatformMargin31) | kAshibaSolid;
    return dropping ? a - kAshibaDropClear : a;
}

// The node copy at the platform: the template's upright copy (flag bits 0-1
// cleared, angles (0, Y, 0)) entered in the dynamic list; without a template,
// or with the list full, the copy keeps no model.
void EnterCopy(Task* task, VxObject* copy, const VxObject* source, uint32_t solidBase, bool dropping) {
    *copy = VxObject{};
    ObjectWork* o = task->objectWork;
    if (source != nullptr) SceneryUprightCopy(source, copy, o, 0);
    copy->pos[0] = o->pos.x;
    copy->pos[1] = o->pos.y;
    copy->pos[2] = o->pos.z;
    if (copy->model == nullptr) return;
    const float r = SceneryCopyRadius(copy);
    const uint32_t attribute = solidBase == kAshibaSolid ? AshibaAttribute(r, dropping)
                                                         : GetLandRadiusClass(r + kPlatformMargin31) | kFallAshibaSolid;
    if (AddDynamicCollision(attribute, task, copy) != 0) copy->model = nullptr;
}

VxObject* CopyOf(Task* task) { return reinterpret_cast<VxObject*>(task->velocityWork); }

void MarkNear(ObjectWork* o, const VxObject* copy, const VxVector& at, bool allowed) {
    if (copy->model == nullptr) return;
    if (allowed && IsPlayerNearPoint(&at, SceneryCopyRadius(copy) + kPlatformNear31) != 0) o->flags |= kPlatformTested;
    else o->flags &= uint16_t(~kPlatformTested);
}

// The drawn model of an item (a mesh node), or null (drawn as a plain slab).
VxMeshModel* DrawnModel(Stg31Data item) {
    VxObject* node = Stg31Finds().MeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

void UseList(Stg31Data item) {
    if (VxTexlist* list = Stg31Finds().Texlist(item, 1)) vxSetTexlist(list);
}

void DrawOrSlab(VxMeshModel* model, float half) {
    if (model != nullptr) {
        epDrawModel(model);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, -4.0f, 0.0f);
    DrawCarBox(half, 2.0f, half, 0xFF80A060u, 0xFFFFFFFFu);
    vxPopMatrix();
}

// The bridge's own frame: d turned back by the angle y, y set to 0.
VxVector IntoBridge(const ObjectWork* o, const VxVector& world) {
    float x = 0.0f, z = 0.0f;
    RotateOffsetY(int16_t(-o->ang.y), world.x - o->pos.x, world.z - o->pos.z, &x, &z);
    return {x, 0.0f, z};
}

}  // namespace

// ---- ASHIBA ----

int32_t AshibaMode(float parameter1) { return crt::FloatToInt(parameter1) & 3; }

float AshibaSpeed(float parameter2) { return parameter2 > 0.0f ? parameter2 + 0.1f : parameter2 - 0.1f; }

int32_t AshibaHalfPeriod(float parameter3, float speed) {
    const float s = std::fabs(speed);
    if (!(s > 0.0f)) return 0;
    const float h = (std::fabs(parameter3) + 10.0f) / s;
    if (!(h < 1.0e9f)) return 0;
    return crt::FloatToInt(h);
}

float AshibaSlideOffset(float speed, int32_t halfPeriod, uint32_t f) {
    // A half period of 0 frames (a speed beyond the reach) stands at its
    // placement: the period would divide by zero.
    if (halfPeriod <= 0) return 0.0f;
    const uint32_t period = 2u * uint32_t(halfPeriod);
    const uint32_t m = f % period;
    const uint32_t k = speed > 0.0f ? m : period - m;
    return k < uint32_t(halfPeriod) ? speed * float(k) : speed * float(period - k);
}

void LoadAshiba(Task* task) {
    if (SceneryRangeOut(task)) return;
    if (task->child != nullptr) return;
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &CreateAshibaPlatform, task);
    if (child == nullptr || child->objectWork == nullptr) return;
    child->objectWork->pos = task->objectWork->pos;
    child->objectWork->ang = {0, task->objectWork->ang.y, 0};
}

void CreateAshibaPlatform(Task* task) {
    Task* parent = task->parent;
    if (parent == nullptr || parent->objectWork == nullptr) return;
    auto* copy = static_cast<VxObject*>(SceneryAttachWork(task, sizeof(VxObject), __FILE__, __LINE__));
    if (copy == nullptr) return;  // the first exec runs again next frame
    task->exec = &AshibaPlatformExec;
    task->display = &AshibaPlatformDisplay;
    task->destructor = &AshibaPlatformDestructor;
    task->objectWork->action = 0;
    task->objectWork->spare = 0;
    const bool dropping = AshibaMode(parent->objectWork->scale.x) == 2;
    EnterCopy(task, copy, Template31(Stg31Data::AshibaTemplate), kAshibaSolid, dropping);
}

void AshibaPlatformExec(Task* task) {
    Task* parent = task->parent;
    ObjectWork* o = task->objectWork;
    VxObject* copy = CopyOf(task);
    if (parent == nullptr || parent->objectWork == nullptr || copy == nullptr) return;
    const ObjectWork* home = parent->objectWork;
    const VxVector p = home->pos;
    const int16_t y = home->ang.y;
    switch (AshibaMode(home->scale.x)) {
        case 0:
        case 1: {
            const float s = AshibaSpeed(home->scale.y);
            const int32_t h = AshibaHalfPeriod(home->scale.z, s);
            const float offset = AshibaSlideOffset(s, h, StageFrameCounter);
            o->pos = RidingPlatformPoint(p, y, {offset, 0.0f, 0.0f});
            break;
        }
        case 2:
            if (o->spare == 0) {
                if (IsPlayerStandingOnTask(0, task) != 0) o->spare = 1;
                else o->pos = p;
            } else if (o->spare <= kAshibaDropWait) {
                ++o->spare;
            } else {
                o->pos.y -= kAshibaSinkSpeed;
            }
            break;
        default: o->pos = p; break;
    }
    o->ang = {0, y, 0};
    if (copy->model == nullptr) return;
    MoveRidingPlatform(task, copy, o->pos, kPlatformRiders31);
    MarkNear(o, copy, o->pos, true);
}

void AshibaPlatformDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    UseList(Stg31Data::AshibaTexlist);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    DrawOrSlab(DrawnModel(Stg31Data::AshibaModel), 40.0f);
    vxPopMatrix();
}

void AshibaPlatformDestructor(Task* task) {
    if (VxObject* copy = CopyOf(task)) SceneryDropCopy(task, copy);
}

// ---- FALLASHIBA ----

float FallAshibaFront(int32_t c, const VxVector& d) {
    const float l = std::sqrt(d.x * d.x + d.y * d.y + 4.0f * d.z * d.z);
    return float(c) - (100.0f - l) * 1.5f;
}

float FallAshibaPieceHeight(float y, float e) { return y + 0.5f * e - 0.15f * e * e; }

int32_t FallAshibaCollapseFrame(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? int32_t(task->objectWork->spare) : 0;
}

void LoadFallAshiba(Task* task) {
    if (SceneryRangeOut(task)) return;
    auto* copy = static_cast<VxObject*>(SceneryAttachWork(task, sizeof(VxObject), __FILE__, __LINE__));
    if (copy == nullptr) return;  // the loader runs again next frame
    task->exec = &FallAshibaExec;
    task->display = &FallAshibaDisplay;
    task->destructor = &FallAshibaDestructor;
    ObjectWork* o = task->objectWork;
    o->action = 0;
    o->spare = 0;
    o->character = 0;
    EnterCopy(task, copy, Template31(Stg31Data::FallAshibaTemplate), kFallAshibaSolid, false);
}

// Range is tested only by the loader: a bridge once loaded stays, so that
// one collapsing out of sight does not come back whole.
void FallAshibaExec(Task* task) {
    ObjectWork* o = task->objectWork;
    VxObject* copy = CopyOf(task);
    if (copy == nullptr) return;
    if (o->action == 0) {
        // Only player 0 sets the bridge off; without him nothing starts.
        if (PlayerThere(0) && IsPlayerStandingOnTask(0, task) != 0) {
            if (o->character < 0xFF) ++o->character;
            if (o->character > kFallAshibaStandFrames) {
                o->action = 1;
                PlaySoundEffect(kFallAshibaEffect, 0, 0, 0);
                win::OutputDebugString("stg31: the bridge crumbles under player 0\n");
            }
        } else {
            o->character = 0;
        }
    } else {
        ++o->spare;
        if (o->spare > kFallAshibaLastFrame) {
            if (SetObjectSlot* slot = task->setEntry) slot->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
        }
    }
    if (copy->model == nullptr) return;
    MoveRidingPlatform(task, copy, o->pos, 0);
    bool reached = false;
    if (PlayerThere(0)) {
        const VxVector d = IntoBridge(o, PlayerObjectWorks[0]->pos);
        reached = FallAshibaFront(int32_t(o->spare), d) <= 0.0f;
    }
    MarkNear(o, copy, o->pos, reached);
}

void FallAshibaDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const uint32_t kept = VxDrawFlags;
    VxDrawFlags |= kFallAshibaDrawBits;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    const int32_t c = int32_t(o->spare);
    StageItemFinds<Stg31Data>& finds = Stg31Finds();
    VxObject* pieces = c > 0 ? finds.Node(Stg31Data::FallAshibaPieces) : nullptr;
    const bool own = finds.Overridden(Stg31Data::FallAshibaPieces) != nullptr;
    if (pieces == nullptr) {
        UseList(Stg31Data::FallAshibaTexlist);
        DrawOrSlab(DrawnModel(Stg31Data::FallAshibaWhole), 100.0f);
    } else {
        UseList(Stg31Data::FallAshibaPiecesTexlist);
        int32_t walked = 0;
        for (VxObject* n = pieces; n != nullptr && walked < kFallAshibaMostPieces; n = n->sibling.get(), ++walked) {
            if (!own && !InsideDataModule(n, sizeof *n)) break;
            const VxVector at{n->pos[0], n->pos[1], n->pos[2]};
            const float e = FallAshibaFront(c, at);
            const float h = e > 0.0f ? FallAshibaPieceHeight(at.y, e) : at.y;
            if (vxPushMatrix() == 0) continue;
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, at.x, h, at.z);
            if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
            if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
            if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
            // A piece whose model does not lie in the data module is left out.
            if (n->model != nullptr && (own || InsideDataModule(n->model.get(), sizeof(VxMeshModel))))
                epDrawModel(n->meshModel());
            vxPopMatrix();
        }
    }
    VxDrawFlags = kept;
    vxPopMatrix();
}

void FallAshibaDestructor(Task* task) {
    if (VxObject* copy = CopyOf(task)) SceneryDropCopy(task, copy);
}

}  // namespace stg31
