// SNEAKHEAD, SNEAKRAIL, SNAKEDISH, SNAKEDISH2 and SNAKESTATUE: see
// snake_fire.h. The flame helpers here serve the awning and the torch cup
// too (fire28_common.h).
#include "src/stg28/snake_fire.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg28/stg28_data.h"
#include "src/stg28/fire28_common.h"

namespace stg28 {

// ---- The flame helpers of the stage's burning kinds ----

uint32_t FlameFrameOf(const Task* task) {
    return task != nullptr ? uint32_t(task->spare[0] & 0xFFFFFFFFu) % kFire28FlameFrames : 0;
}

void Fire28StartFrame(Task* task) {
    const float r = float(crt::rand()) / 32768.0f * float(kFire28FlameFrames);
    task->spare[0] = uintptr_t(uint32_t(crt::FloatToInt(r)) % kFire28FlameFrames);
}

void Fire28AdvanceFrame(Task* task) {
    const uint32_t f = FlameFrameOf(task);
    task->spare[0] = uintptr_t(f + 1 >= kFire28FlameFrames ? 0 : f + 1);
}

float Fire28RangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kFire28DefaultRange2;
}

bool Fire28BeginLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    return CheckRangeOut(task, Fire28RangeSquared(task)) == 0;
}

bool Fire28InRange(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    return CheckRangeOut(task, Fire28RangeSquared(task)) == 0;
}

bool Fire28FirstPlayerWithin(const VxVector& p, float distance) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const float dx = player->pos.x - p.x, dy = player->pos.y - p.y, dz = player->pos.z - p.z;
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

void Fire28Crackle(uint32_t owner, const VxVector& p) {
    if (Fire28FirstPlayerWithin(p, kFlameCrackleDistance))
        PlaySoundEffectTimedAt(owner, &p, kFlameCrackleEffect, 1, kFlameCrackleVolume, kFlameCrackleFrames);
}

// The stage's one flame pack (red), shared with its fire pot.
VxTexlist* Fire28FlameList() { return FindStagePackTexlist(FlamePackName(FireStage::Stage28, 2)); }

void Fire28BeginFlames() { BeginFlameMaterial(FlameMaterial::LightFogOff, Fire28FlameList()); }
void Fire28EndFlames() { EndFlameMaterial(FlameMaterial::LightFogOff); }

int32_t Fire28CameraAngleY() {
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    return camera != nullptr ? camera->angleY : 0;
}

void Fire28FaceCamera(int32_t objectAngleY) {
    const int32_t turn = Fire28CameraAngleY() - objectAngleY;
    if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
}

VxChunkModel* Fire28Chunk(Stg28Data item) {
    VxObject* n = Stg28Finds().ChunkNode(item);
    return n != nullptr ? n->chunkModel() : nullptr;
}

void Fire28UseTexlist(Stg28Data item) {
    if (VxTexlist* list = Stg28Finds().Texlist(item)) vxSetTexlist(list);
}

void Fire28DrawBillboard(VxChunkModel* model, uint32_t frame, float half) {
    if (model != nullptr) {
        SetFlameTextureNumber(model, frame);
        vxDrawChunkModel(model);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, half, 0.0f);
    vxDrawPlainBox3D(half * 0.6f, half, 0.5f, kFire28PlainFlame);
    vxPopMatrix();
}

void Fire28DrawChunk(VxChunkModel* model, float hx, float hy, float hz) {
    if (model != nullptr) {
        vxDrawChunkModel(model);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, kFire28PlainBody);
    vxPopMatrix();
}

const VxObject* Fire28LandTemplate(Stg28Data item) {
    StageItemFinds<Stg28Data>& f = Stg28Finds();
    if (const void* o = f.Overridden(item)) return static_cast<const VxObject*>(o);
    const VxObject* node = f.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        f.SayMissing(item, " is not a land template: the piece stands without its solid\n");
        return nullptr;
    }
    return node;
}

LandObjectNode* Fire28TakeSolid(Task* task, Stg28Data templateItem, uint32_t attributes, uint32_t clearFlags,
                                const VxVector& at, int32_t ax, int32_t ay, int32_t az) {
    if (task == nullptr || task->userWork != nullptr) return nullptr;
    const VxObject* templ = Fire28LandTemplate(templateItem);
    if (templ == nullptr) return nullptr;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 28: no free land node; a solid piece stands without its solid\n");
        return nullptr;
    }
    PlaceSolidNode(&n->node, templ, task->objectWork);
    n->node.flags &= ~clearFlags;
    n->node.pos[0] = at.x;
    n->node.pos[1] = at.y;
    n->node.pos[2] = at.z;
    n->node.ang[0] = ax;
    n->node.ang[1] = ay;
    n->node.ang[2] = az;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    n->user = 0;
    if (AddDynamicCollision(attributes, task, &n->node) != 0) {
        FreeLandObject(n);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    return n;
}

void Fire28NearSolid(Task* task, float radius) {
    LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags = uint16_t(o->flags | kFire28NearFlag);
    else o->flags = uint16_t(o->flags & ~kFire28NearFlag);
}

CollisionShape Fire28Shape(uint8_t form, uint8_t mask, uint8_t strength, uint32_t flags, VxVector centre, float a,
                           float b, float c, int32_t angleZ) {
    return {0, form, mask, strength, flags, centre, a, b, c, 0, 0, angleZ};
}

int32_t Fire28Choice(float value, uint32_t choices) {
    // NaN and values past the int range come back as INT32_MIN; read unsigned,
    // every value picks one of the choices.
    if (choices == 0) return 0;
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(value))) % choices);
}

bool Fire28PushAt(const ObjectWork* o, float lift) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + lift, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

namespace {

// ---- SNEAKHEAD and SNEAKRAIL ----

void SneakPieceLoad(Task* task, bool head) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    if (head) {
        task->exec = &SneakHeadExec;
        task->display = &SneakHeadDisplay;
        task->display3 = &SneakHeadFlameDisplay;
        const CollisionShape shapes[2] = {
            Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, {-kSneakHeadFlameX, kSneakHeadFlameY, 0}, 4.0f, 13.0f),
            Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, {kSneakHeadFlameX, kSneakHeadFlameY, 0}, 4.0f, 13.0f),
        };
        CollisionInit(task, shapes, 2, kFire28Class);
        o->ang.x = 0;
        o->ang.z = 0;
    } else {
        task->exec = &SneakRailExec;
        task->display = &SneakRailDisplay;
    }
    task->destructor = &FreeTaskLandObject;
    Fire28TakeSolid(task, head ? Stg28Data::SnakeHeadTemplate : Stg28Data::SnakeRailTemplate,
                    head ? kSneakHeadAttribute : kSneakRailAttribute, head ? kFire28LowTwo : kFire28LowThree, o->pos, 0,
                    o->ang.y, 0);
    if (head) Fire28StartFrame(task);
}

void DishLoad(Task* task, bool second) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = second ? &SnakeDish2Exec : &SnakeDishExec;
    task->display = second ? &SnakeDish2Display : &SnakeDishDisplay;
    task->display3 = second ? &SnakeDish2FlameDisplay : &SnakeDishFlameDisplay;
    task->destructor = &EmptyFunction;
    o->ang.x = 0;
    o->ang.z = 0;
    constexpr uint8_t kArm = kShapeTiltedCylinder;
    CollisionShape shapes[10] = {
        Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, {0, kSnakeDishFlameShapeY, 0}, 25.0f, 30.0f),
        Fire28Shape(kShapeCylinder, 0x77, 0x0C, 0x2000, {0, 56.34f, 0}, 35.0f, 7.5f),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {73.2643f, 90.7332f, 0}, 12.0f, 31.5f, 0.0f, -0x33E8),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {-73.2643f, 90.7332f, 0}, 12.0f, 31.5f, 0.0f, 0x33E8),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {129.7395f, 69.4049f, 0}, 12.0f, 43.25f, 0.0f, 0x227D),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {-129.7395f, 69.4049f, 0}, 12.0f, 43.25f, 0.0f, -0x227D),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {124.1292f, -0.3042f, 0}, 12.0f, 53.0f, 0.0f, -0x1ACF),
        Fire28Shape(kArm, 0x77, 0x0C, 0x2000, {-124.1292f, -0.3042f, 0}, 12.0f, 53.0f, 0.0f, 0x1ACF),
        Fire28Shape(kShapeCylinder, 0x77, 0x0C, 0x2000, {89.8929f, -286.273f, 0}, 15.0f, 250.0f),
        Fire28Shape(kShapeCylinder, 0x77, 0x0C, 0x2000, {-89.8929f, -286.273f, 0}, 15.0f, 250.0f),
    };
    if (second) {
        const float s = o->scale.x + 1.0f;
        for (int i = 0; i < 8; ++i) {
            shapes[i].centre.x *= s;
            shapes[i].centre.y *= s;
            shapes[i].centre.z *= s;
            shapes[i].a *= s;
            shapes[i].b *= s;
        }
    }
    CollisionInit(task, shapes, second ? 8 : 10, kFire28Class);
    Fire28StartFrame(task);
}

void DishRun(Task* task, bool second) {
    if (!Fire28InRange(task)) return;
    const ObjectWork* o = task->objectWork;
    CollisionRegister(task);
    const float s = second ? o->scale.x + 1.0f : 1.0f;
    const VxVector p = {o->pos.x, o->pos.y + kSnakeDishSoundUp * s, o->pos.z};
    Fire28Crackle(SoundOwnerKey(task), p);
    Fire28AdvanceFrame(task);
}

void DishDraw(Task* task, bool second) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!Fire28PushAt(o, 0.0f)) return;
    const Stg28Data model = second ? Stg28Data::SnakeDish2 : Stg28Data::SnakeDish;
    Fire28UseTexlist(second ? Stg28Data::SnakeDish2Texlist : Stg28Data::SnakeDishTexlist);
    VxChunkModel* m = Fire28Chunk(model);
    if (second) {
        const float s = o->scale.x + 1.0f;
        if (m != nullptr) DrawChunkModelUniformScaled(m, s);
        else Fire28DrawChunk(nullptr, 35.0f * s, 30.0f * s, 35.0f * s);
    } else {
        Fire28DrawChunk(m, 35.0f, 30.0f, 35.0f);
    }
    vxPopMatrix();
}

void DishFlameDraw(Task* task, bool second) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!Fire28PushAt(o, 0.0f)) return;
    VxMatrix* m = vxCurrentMatrix();
    if (second) {
        const float s = o->scale.x + 1.0f;
        vxScale(m, s, s, s);
    }
    vxTranslate(m, 0.0f, kSnakeDishBillboardUp, 0.0f);
    Fire28FaceCamera(o->ang.y);
    Fire28BeginFlames();
    Fire28DrawBillboard(Fire28Chunk(Stg28Data::FlameBillboard), FlameFrameOf(task), 15.0f);
    Fire28EndFlames();
    vxPopMatrix();
}

}  // namespace

int32_t SnakeStatueDesign(float parameterZ) { return Fire28Choice(parameterZ, uint32_t(kSnakeStatueDesigns)); }

void SneakHeadSoundPoints(const VxVector& at, int32_t angleY, VxVector* first, VxVector* second) {
    const float ox = kSneakHeadSoundSide * vxCos(angleY), oz = -kSneakHeadSoundSide * vxSin(angleY);
    if (first != nullptr) *first = {at.x + ox, at.y + kSneakHeadSoundUp, at.z + oz};
    if (second != nullptr) *second = {at.x - ox, at.y + kSneakHeadSoundUp, at.z - oz};
}

void LoadSneakHead(Task* task) { SneakPieceLoad(task, true); }
void LoadSneakRail(Task* task) { SneakPieceLoad(task, false); }

void SneakHeadExec(Task* task) {
    if (!Fire28InRange(task)) return;
    Fire28NearSolid(task, kSneakHeadNear);
    CollisionRegister(task);
    VxVector a{}, b{};
    SneakHeadSoundPoints(task->objectWork->pos, task->objectWork->ang.y, &a, &b);
    Fire28Crackle(SoundOwnerKey(task), a);
    Fire28Crackle(SoundOwnerKey(task) + 1u, b);
    Fire28AdvanceFrame(task);
}

void SneakHeadDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!Fire28PushAt(task->objectWork, 0.0f)) return;
    Fire28UseTexlist(Stg28Data::SnakeHeadTexlist);
    Fire28DrawChunk(Fire28Chunk(Stg28Data::SnakeHead), 60.0f, 25.0f, 30.0f);
    vxPopMatrix();
}

void SneakHeadFlameDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxChunkModel* billboard = Fire28Chunk(Stg28Data::FlameBillboard);
    if (!Fire28PushAt(o, 0.0f)) return;
    Fire28BeginFlames();
    for (const float x : {-kSneakHeadFlameX, kSneakHeadFlameX}) {
        if (vxPushMatrix() == 0) break;
        vxTranslate(vxCurrentMatrix(), x, kSneakHeadFlameY, 0.0f);
        Fire28FaceCamera(o->ang.y);
        Fire28DrawBillboard(billboard, FlameFrameOf(task), 10.0f);
        vxPopMatrix();
    }
    Fire28EndFlames();
    vxPopMatrix();
}

void SneakRailExec(Task* task) {
    if (!Fire28InRange(task)) return;
    Fire28NearSolid(task, kSneakRailNear);
}

void SneakRailDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!Fire28PushAt(task->objectWork, 0.0f)) return;
    Fire28UseTexlist(Stg28Data::SnakeRailTexlist);
    Fire28DrawChunk(Fire28Chunk(Stg28Data::SnakeRail), 30.0f, 5.0f, 10.0f);
    vxPopMatrix();
}

void LoadSnakeDish(Task* task) { DishLoad(task, false); }
void SnakeDishExec(Task* task) { DishRun(task, false); }
void SnakeDishDisplay(Task* task) { DishDraw(task, false); }
void SnakeDishFlameDisplay(Task* task) { DishFlameDraw(task, false); }
void LoadSnakeDish2(Task* task) { DishLoad(task, true); }
void SnakeDish2Exec(Task* task) { DishRun(task, true); }
void SnakeDish2Display(Task* task) { DishDraw(task, true); }
void SnakeDish2FlameDisplay(Task* task) { DishFlameDraw(task, true); }

void LoadSnakeStatue(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &SnakeStatueExec;
    task->display = &SnakeStatueDisplay;
    task->destructor = &FreeTaskLandObject;
    o->ang.x = 0;
    o->ang.z = 0;
    const int32_t d = SnakeStatueDesign(o->scale.z);
    Fire28TakeSolid(task, Stg28Data(int(Stg28Data::SnakeStatueTemplate0) + d), kSnakeStatueAttribute, kFire28LowThree,
                    o->pos, 0, o->ang.y, 0);
}

void SnakeStatueExec(Task* task) {
    if (!Fire28InRange(task)) return;
    Fire28NearSolid(task, kSnakeStatueNear);
}

void SnakeStatueDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t d = SnakeStatueDesign(o->scale.z);
    if (!Fire28PushAt(o, kSnakeStatueLift)) return;
    Fire28UseTexlist(Stg28Data(int(Stg28Data::SnakeStatueTexlist0) + d));
    Fire28DrawChunk(Fire28Chunk(Stg28Data(int(Stg28Data::SnakeStatue0) + d)), 40.0f, 50.0f + 20.0f * float(d), 40.0f);
    vxPopMatrix();
}

}  // namespace stg28
