// Stage 45's turning platform "KAITEN": see stg45.h.
//
// The platform turns by the clock alone: its yaw is s x T + Y angle (s the
// X angle, negated by bit 0 of the Z angle; T the global frame counter), so
// two platforms of equal settings turn in step and a reloaded one resumes at
// the clock's angle. Each frame it writes each player's ride record (the
// turn of that player's offset about the centre); a player standing on it
// is carried by it. Its main collision tree lives with the task, the second
// with the child, which follows the parent (FollowTurntable).
#include <string>

#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/turn_platforms.h"
#include "src/stg45/stg45.h"
#include "src/stg45/stg45_data.h"

namespace {

constexpr int32_t kKaitenHum = 1, kKaitenCrackle = 2;
constexpr int32_t kKaitenSoundFrames = 15, kKaitenSoundPriority = 1, kKaitenSoundVolume = 25;
constexpr uint32_t kKaitenPlainColour = 0xFF7C6448u;
constexpr uint32_t kKaitenDrawControl = 0x2400u;
constexpr float kKaitenPlainHalf = 100.0f, kKaitenPlainThick = 6.0f;

float KaitenRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : 1000000.0f;
}

float KaitenSize(const ObjectWork& o) { return o.scale.x + 1.0f; }

// A collision tree of the stage's data: taken when its model lies whole in
// the data module (a program's record as it is); else the part has no solid
// body, said once.
const VxObject* KaitenLandTemplate(Stg45Data item) {
    StageItemFinds<Stg45Data>& f = Stg45Finds();
    if (const void* own = f.Overridden(item)) return static_cast<const VxObject*>(own);
    const VxObject* node = f.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        f.SayMissing(item, " is not a land template: the platform part stands without its solid body\n");
        return nullptr;
    }
    return node;
}

// A land node from the tree at the task's place, entered in the dynamic
// list, kept in the user-work slot.
void KaitenTakeNode(Task* task, Stg45Data item, uint32_t flags, int32_t yaw) {
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const VxObject* tree = KaitenLandTemplate(item);
    n->node = tree != nullptr ? *tree : VxObject{};
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    const float size = KaitenSize(*o);
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = size;
    n->node.ang[0] = 0;
    n->node.ang[1] = yaw;
    n->node.ang[2] = 0;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->user = 0;
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    if (n->node.model != nullptr) AddDynamicCollision(flags, task, &n->node);
}

}  // namespace

namespace stg45 {

// The platform turns as the compound's turntable does.
int32_t KaitenTurn(const ObjectWork& placed) { return desert::TurntableStep(placed); }

int32_t KaitenYaw(const ObjectWork& placed, uint32_t frame) { return desert::TurntableAngle(placed, frame); }

void ObjectKaiten(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, KaitenRange(task)) != 0) return;
    if (CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectKaitenChild, task) == nullptr) return;
    task->display = &ObjectKaitenDisplay;
    task->exec = &ObjectKaitenExec;
    task->destructor = &FreeTaskLandObject;
    const int32_t yaw = KaitenYaw(*task->objectWork, GlobalFrameCounter);
    TaskSpareWord32(task, 1) = uint32_t(yaw);
    KaitenTakeNode(task, Stg45Data::PlatformLand, kKaitenCollision, yaw);
}

void ObjectKaitenChild(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr ||
        task->parent->objectWork == nullptr)
        return;
    const ObjectWork* po = task->parent->objectWork;
    ObjectWork* o = task->objectWork;
    o->pos = po->pos;
    o->scale = po->scale;
    task->display = &EmptyFunction;
    task->exec = &FollowTurntable;
    task->destructor = &FreeTaskLandObject;
    KaitenTakeNode(task, Stg45Data::PlatformPartLand, kKaitenPartCollision, int32_t(TaskSpareWord32(task->parent, 1)));
}

void ObjectKaitenExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, KaitenRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t turn = KaitenTurn(*o);
    const int32_t yaw = KaitenYaw(*o, GlobalFrameCounter);
    TaskSpareWord32(task, 1) = uint32_t(yaw);
    // Each player's offset from the centre turned by this frame's step.
    for (int32_t p = 0; p < 2; ++p) {
        LandCarryRecord* r = LandCarryOf(task, p);
        if (r == nullptr) continue;
        float dx = 0.0f, dz = 0.0f;
        if (const ObjectWork* w = PlayerObjectWorks[p]) {
            dx = w->pos.x - o->pos.x;
            dz = w->pos.z - o->pos.z;
        }
        float x = dx, z = dz;
        RotateOffsetY(int16_t(turn), dx, dz, &x, &z);
        r->angleChange = {0, -turn, 0};
        r->positionChange = {x - dx, 0.0f, z - dz};
    }
    VxVector at = o->pos;
    if (LandObjectNode* n = TaskLandObject(task)) {
        n->node.ang[1] = yaw;
        at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    }
    if (IsPlayerNearPoint(&at, KaitenSize(*o) * kKaitenNearPerSize + kKaitenNearExtra) != 0)
        o->flags = uint16_t(o->flags | kKaitenNearFlag);
    else o->flags = uint16_t(o->flags & ~kKaitenNearFlag);
    const VxVector q = {o->pos.x, o->pos.y + KaitenSize(*o) * 10.0f, o->pos.z};
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimedAt(key, &q, kKaitenHum, kKaitenSoundPriority, kKaitenSoundVolume, kKaitenSoundFrames);
    bool near = false;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* w = PlayerObjectWorks[p];
        if (w == nullptr) continue;
        const float ex = w->pos.x - q.x, ey = w->pos.y - q.y, ez = w->pos.z - q.z;
        near = near || ex * ex + ey * ey + ez * ez < kKaitenCrackleReach * kKaitenCrackleReach;
    }
    if (near)
        PlaySoundEffectTimedAt(key + 1, &q, kKaitenCrackle, kKaitenSoundPriority, kKaitenSoundVolume,
                               kKaitenSoundFrames);
}

void ObjectKaitenDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<Stg45Data>& f = Stg45Finds();
    const int32_t yaw = int32_t(TaskSpareWord32(task, 1));
    const float size = KaitenSize(*o);
    const uint32_t oldFlags = VxDrawFlags;
    VxDrawFlags |= kKaitenDrawControl;
    VxObject* glow = f.ChunkNode(Stg45Data::Glow);
    if (glow != nullptr) SetChunkFirstTexture(glow->chunkModel(), GlobalFrameCounter & 15u);
    if (vxPushMatrix() == 0) {
        VxDrawFlags = oldFlags;
        return;
    }
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (yaw != 0) vxRotateY(vxCurrentMatrix(), yaw);
    if (VxMeshModel* mesh = f.Mesh(Stg45Data::PlatformMesh)) {
        desert::DrawSpinningMesh(mesh, f.Texlist(Stg45Data::PlatformTexlist), o->pos, yaw, kKaitenLightRadius, size);
    } else if (vxPushMatrix() != 0) {
        vxScaleTop(size, size, size);
        vxDrawPlainBox3D(kKaitenPlainHalf, kKaitenPlainThick, kKaitenPlainHalf, kKaitenPlainColour);
        vxPopMatrix();
    }
    // The glow faces the camera: the view-space point without rotation.
    if (glow != nullptr && vxPushMatrix() != 0) {
        desert::DrawSpinningGlow(glow->chunkModel(), f.Texlist(Stg45Data::GlowTexlist), size);
        vxPopMatrix();
    }
    vxPopMatrix();
    VxDrawFlags = oldFlags & ~kKaitenDrawControl;
}

}  // namespace stg45
