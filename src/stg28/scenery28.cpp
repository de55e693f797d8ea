// TORCHCUP, WEED, EYE, SPIDERWEB, WINDMILL, SHIP and LIGHT: see scenery28.h.
#include "src/stg28/scenery28.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg28/fire28_common.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {

namespace {

constexpr uint32_t kWeedPlainSwayFrames = 30;
constexpr uint32_t kShipPlainFrames = 60;
// The half size (at scale 1) of the plain square a missing web model is drawn as.
constexpr float kWebPlainHalf = 20.0f;
constexpr uint32_t kWindmillDrawBits = 0x2400u;

float SceneryS(const ObjectWork* o) { return o->scale.x + 1.0f; }

// The nodes of a tree (0 when a node of the data module's tree lies outside
// it); the program's own trees are taken as they are.
uint32_t Scenery28TreeNodes(const VxObject* root, bool own) { return CountModuleTreeNodes(root, own, 4096, nullptr); }

VxObject* Scenery28Tree(Stg28Data item) {
    StageItemFinds<Stg28Data>& finds = Stg28Finds();
    VxObject* node = finds.Node(item);
    if (node == nullptr) return nullptr;
    if (Scenery28TreeNodes(node, finds.Overridden(item) != nullptr) == 0) {
        finds.SayMissing(item, " has a node outside the data module: the still model is drawn\n");
        return nullptr;
    }
    return node;
}

const VxMotion* Scenery28Motion(Stg28Data item, const VxObject* tree) {
    if (tree == nullptr) return nullptr;
    StageItemFinds<Stg28Data>& finds = Stg28Finds();
    const bool own = finds.Overridden(item) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(finds.Record(item, sizeof(VxMotion)));
    if (motion == nullptr) return nullptr;
    if (motion->frameCount == 0) {
        finds.SayMissing(item, " has no frames: the still model is drawn\n");
        return nullptr;
    }
    if (own) return motion;
    if (!MotionKeysInsideDataModule(motion, Scenery28TreeNodes(tree, false))) {
        finds.SayMissing(item, " is not a motion of its tree: the still model is drawn\n");
        return nullptr;
    }
    return motion;
}

int DrawScenery28Part(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

bool PushAtTurnedYXZ(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    return true;
}

// ---- WEED ----

int32_t WeedDesign(const ObjectWork* o) { return Fire28Choice(o->scale.z, 2); }
uint32_t& SwayFrameOf(Task* task) { return TaskSpareWord32(task, 0); }

const VxShapeMotion* WeedShape(int32_t d, const VxObject* tree) {
    return reinterpret_cast<const VxShapeMotion*>(Scenery28Motion(Stg28Data(int(Stg28Data::WeedShape0) + d), tree));
}

uint32_t WeedSwayFrames(int32_t d) {
    VxObject* tree = Scenery28Tree(Stg28Data(int(Stg28Data::WeedTree0) + d));
    const VxShapeMotion* shape = WeedShape(d, tree);
    return shape != nullptr ? shape->frameCount : kWeedPlainSwayFrames;
}

// ---- SHIP ----

float ShipFrameOf(const Task* task) {
    const uint32_t bits = uint32_t(task->spare[0] & 0xFFFFFFFFu);
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
void SetShipFrame(Task* task, float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    task->spare[0] = uintptr_t(bits);
}
int32_t ShipDesign(const ObjectWork* o) { return Fire28Choice(o->scale.z, 2); }

uint32_t ShipFrames(int32_t d) {
    VxObject* tree = Scenery28Tree(Stg28Data(int(Stg28Data::Ship0) + d));
    const VxMotion* motion = Scenery28Motion(Stg28Data(int(Stg28Data::ShipMotion0) + d), tree);
    return motion != nullptr ? motion->frameCount : kShipPlainFrames;
}

// ---- WINDMILL ----

uint16_t BladeTurnOf(const Task* task) { return uint16_t(task->spare[0] & 0xFFFFu); }
void SetBladeTurn(Task* task, uint16_t t) { task->spare[0] = uintptr_t(t); }

}  // namespace

int32_t ShipVolumeAt(float distance) {
    if (distance <= kShipFullVolumeWithin) return kShipFullVolume;
    return crt::FloatToInt((kShipHearing - distance) / 2000.0f * 110.0f - 25.0f);
}

int32_t Scenery28Choice(float value, uint32_t choices) { return Fire28Choice(value, choices); }

StageLight ObjLightTemplate(int32_t k) {
    static const float kColours[kLightTemplates][3] = {{1.0f, 0.75f, 1.0f}, {1.0f, 1.0f, 0.5f}, {1.0f, 0.85f, 0.25f}};
    const int c = k >= 0 && k < kLightTemplates ? k : 0;
    return {{0.3f, 0.1f, 1.0f}, 100.0f, 0.3f, {kColours[c][0], kColours[c][1], kColours[c][2]}};
}

// ---- TORCHCUP ----

void LoadTorchCup(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &TorchCupExec;
    task->display = &TorchCupDisplay;
    task->display3 = &TorchCupFlameDisplay;
    task->destructor = &EmptyFunction;
    o->ang.x = 0;
    o->ang.z = 0;
    const float s = SceneryS(o);
    const CollisionShape shapes[2] = {
        Fire28Shape(kShapeCapsule, 0x70, 0x22, 0x400, {0, kTorchCupFlameShapeY * s, 0}, 25.0f * s, 35.0f),
        Fire28Shape(kShapeCylinder, 0xFF, 0x0C, 0x2000, {0, 15.0f * s, 0}, 30.0f * s, 15.0f * s),
    };
    CollisionInit(task, shapes, 2, kFire28Class);
    Fire28StartFrame(task);
}

void TorchCupExec(Task* task) {
    if (!Fire28InRange(task)) return;
    const ObjectWork* o = task->objectWork;
    const VxVector p = {o->pos.x, o->pos.y + kTorchCupSoundUp * SceneryS(o), o->pos.z};
    if (Fire28FirstPlayerWithin(p, kTorchCupSoundDistance))
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, kFlameCrackleEffect, 1, kFlameCrackleVolume,
                               kFlameCrackleFrames);
    CollisionRegister(task);
    Fire28AdvanceFrame(task);
}

void TorchCupDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float s = SceneryS(o);
    if (!Fire28PushAt(o, 0.0f)) return;
    Fire28UseTexlist(Stg28Data::TorchCupTexlist);
    if (VxChunkModel* cup = Fire28Chunk(Stg28Data::TorchCup)) DrawChunkModelUniformScaled(cup, s);
    else Fire28DrawChunk(nullptr, 30.0f * s, 15.0f * s, 30.0f * s);
    vxPopMatrix();
}

void TorchCupFlameDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float s = SceneryS(o);
    if (!Fire28PushAt(o, 0.0f)) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, kTorchCupBillboardUp * s, 0.0f);
    Fire28FaceCamera(o->ang.y);
    Fire28BeginFlames();
    VxChunkModel* flame = Fire28Chunk(Stg28Data::TorchCupFlame);
    if (flame != nullptr) {
        SetFlameTextureNumber(flame, FlameFrameOf(task));
        DrawChunkModelUniformScaled(flame, s);
    } else {
        Fire28DrawBillboard(nullptr, 0, 12.0f * s);
    }
    Fire28EndFlames();
    vxPopMatrix();
}

// ---- WEED ----

int32_t WeedIsTouched(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return 0;
    const ObjectWork* o = task->objectWork;
    const float s = SceneryS(o);
    const float k = WeedDesign(o) == 1 ? 2.0f : 1.0f;
    const float r = 4.0f * s * k, h = 2.0f * s * k;
    const VxVector& p = player->pos;
    if (p.y < o->pos.y - 25.0f || p.y > o->pos.y + h) return 0;
    const float dx = p.x - o->pos.x, dz = p.z - o->pos.z;
    return dx * dx + dz * dz < r * r ? 1 : 0;
}

void LoadWeed(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    task->exec = &WeedExec;
    task->display = &WeedDisplay;
    task->destructor = &EmptyFunction;
    SwayFrameOf(task) = 0;
}

void WeedExec(Task* task) {
    if (!Fire28InRange(task)) return;
    const ObjectWork* o = task->objectWork;
    const float speed = o->scale.y + 1.0f;
    uint32_t& frame = SwayFrameOf(task);
    if (frame == 0) {
        const ObjectWork* player = PlayerObjectWorks[0];
        const PlayerWork* pw = PlayerWorks[0];
        if (player != nullptr && pw != nullptr && WeedIsTouched(task) != 0 && (player->flags & 0x3u) != 0 &&
            pw->localSpeed.x > kWeedSwayMinSpeed)
            frame = uint32_t(crt::FloatToInt(speed));
    } else {
        frame = uint32_t(crt::FloatToInt(speed + float(frame)));
        if (frame >= WeedSwayFrames(WeedDesign(o))) frame = 0;
    }
}

void WeedDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t d = WeedDesign(o);
    const float s = SceneryS(o);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    Fire28UseTexlist(Stg28Data(int(Stg28Data::WeedTexlist0) + d));
    const uint32_t frame = SwayFrameOf(task);
    VxObject* tree = frame != 0 ? Scenery28Tree(Stg28Data(int(Stg28Data::WeedTree0) + d)) : nullptr;
    const VxMotion* motion = Scenery28Motion(Stg28Data(int(Stg28Data::WeedMotion0) + d), tree);
    const VxShapeMotion* shape = WeedShape(d, tree);
    if (motion != nullptr) {
        vxScale(m, s, s, s);
        vxDrawShapeMotion(motion, shape, tree, float(frame), &DrawScenery28Part, 0);
    } else if (VxChunkModel* still = Fire28Chunk(Stg28Data(int(Stg28Data::Weed0) + d))) {
        DrawChunkModelUniformScaled(still, s);
    } else {
        Fire28DrawChunk(nullptr, 3.0f * s, 2.0f * s, 3.0f * s);
    }
    vxPopMatrix();
}

// ---- EYE ----

void LoadEye(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &EyeExec;
    task->display = &EyeDisplay;
    task->destructor = &FreeTaskLandObject;
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(&m, o->ang.x);
    if (o->ang.z != 0) vxRotateZ(&m, o->ang.z);
    int32_t x = 0, y = 0, z = 0;
    MatrixToAnglesZXY(&m, &x, &y, &z);
    Fire28TakeSolid(task, Stg28Data::EyeTemplate, kEyeAttribute, kFire28LowTwo, o->pos, x, y, z);
}

void EyeExec(Task* task) {
    if (!Fire28InRange(task)) return;
    Fire28NearSolid(task, kEyeNear);
}

void EyeDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!PushAtTurnedYXZ(task->objectWork)) return;
    Fire28UseTexlist(Stg28Data::EyeTexlist);
    Fire28DrawChunk(Fire28Chunk(Stg28Data::Eye), 10.0f, 6.0f, 4.0f);
    // A screen-facing frame at the eye for the glow.
    VxMatrix* m = vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    vxTranslate(m, 0.0f, 0.0f, -20.0f);
    BeginFlameMaterial(FlameMaterial::LightFogOff, Stg28Finds().Texlist(Stg28Data::EyeGlowTexlist));
    if (VxChunkModel* glow = Fire28Chunk(Stg28Data::EyeGlow)) vxDrawChunkModel(glow);
    EndFlameMaterial(FlameMaterial::LightFogOff);
    vxPopMatrix();
}

// ---- SPIDERWEB ----

void LoadSpiderWeb(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    task->exec = CheckRangeOutExec;
    task->display = &SpiderWebDisplay;
    task->destructor = &EmptyFunction;
}

void SpiderWebDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!PushAtTurnedYXZ(o)) return;
    Fire28UseTexlist(Stg28Data::WebTexlist);
    // Without its model the web is a plain square of its scale (the miss
    // said once by the look-up).
    if (VxChunkModel* web = Fire28Chunk(Stg28Data::Web)) DrawChunkModelUniformScaled(web, SceneryS(o));
    else vxDrawPlainBox3D(kWebPlainHalf * SceneryS(o), kWebPlainHalf * SceneryS(o), 0.5f, kFire28PlainBody);
    vxPopMatrix();
}

// ---- WINDMILL ----

void LoadWindmill(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &WindmillExec;
    task->display = &WindmillDisplay;
    task->destructor = &FreeTaskLandObject;
    SetBladeTurn(task, uint16_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * 65535.0f)));
    o->spare = uint16_t(uint32_t(o->ang.z) & 0xFFFFu);
    o->ang.z = 0;
    const float p = o->scale.x;
    const VxVector at = {o->pos.x + p * vxCos(o->ang.y), o->pos.y, o->pos.z - p * vxSin(o->ang.y)};
    Fire28TakeSolid(task, Stg28Data::WindmillTemplate, kWindmillAttribute, kFire28LowTwo, at, BladeTurnOf(task),
                    o->ang.y, 0);
    const CollisionShape shapes[3] = {
        Fire28Shape(kShapeBox, 0x77, 0x0C, 0x2000, {0, 0, 0}, 100.0f, 0.175f, 0.175f),
        Fire28Shape(kShapeSphere, 0x77, 0x0C, 0x2000, {100.0f, 0, 0}, 10.0f, 0.0f),
        Fire28Shape(kShapeSphere, 0x77, 0x0C, 0x2000, {-100.0f, 0, 0}, 10.0f, 0.0f),
    };
    CollisionInit(task, shapes, 3, kFire28Class);
}

void WindmillExec(Task* task) {
    if (!Fire28InRange(task)) return;
    ObjectWork* o = task->objectWork;
    const uint16_t t = BladeTurnOf(task);
    if (LandObjectNode* n = TaskLandObject(task)) n->node.ang[0] = t;
    Fire28NearSolid(task, kWindmillNear);
    CollisionRegister(task);
    SetBladeTurn(task, uint16_t(t + o->spare));
}

void WindmillDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kWindmillDrawBits;
    if (Fire28PushAt(o, 0.0f)) {
        Fire28UseTexlist(Stg28Data::WindmillTowerTexlist);
        Fire28DrawChunk(Fire28Chunk(Stg28Data::WindmillTower), 15.0f, 60.0f, 15.0f);
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->scale.x, 0.0f, 0.0f);
        const uint16_t t = BladeTurnOf(task);
        if (t != 0) vxRotateX(m, t);
        Fire28UseTexlist(Stg28Data::WindmillBladesTexlist);
        if (VxChunkModel* blades = Fire28Chunk(Stg28Data::WindmillBlades)) vxDrawChunkModel(blades);
        else vxDrawPlainBox3D(2.0f, 100.0f, 8.0f, kFire28PlainBody);
        vxPopMatrix();
    }
    VxDrawFlags = saved;
}

// ---- SHIP ----

void LoadShip(Task* task) {
    if (!Fire28BeginLoad(task)) return;
    task->exec = &ShipExec;
    task->display = &ShipDisplay;
    task->destructor = &EmptyFunction;
    SetShipFrame(task, 0.0f);
}

void ShipExec(Task* task) {
    if (!Fire28InRange(task)) return;
    const ObjectWork* o = task->objectWork;
    if (const ObjectWork* player = PlayerObjectWorks[0]) {
        const float dx = player->pos.x - o->pos.x, dy = player->pos.y - o->pos.y, dz = player->pos.z - o->pos.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < kShipHearing) {
            const int32_t volume = ShipVolumeAt(d);
            PlaySoundEffectTimed(kShipEffect, SoundOwnerKey(task), 1, volume, 15);
            SetSoundEffectVolume(volume, kShipEffect, SoundOwnerKey(task));
        }
    }
    const float count = float(ShipFrames(ShipDesign(o)));
    float frame = ShipFrameOf(task) + (o->scale.y + 1.0f) * kShipAnimationStep;
    if (frame > count - 1.0f) frame = 0.0f;
    else if (frame < 0.0f) frame = count - 1.0f;
    SetShipFrame(task, frame);
}

void ShipDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t d = ShipDesign(o);
    const float s = SceneryS(o);
    if (!Fire28PushAt(o, 0.0f)) return;
    VxMatrix* m = vxCurrentMatrix();
    Fire28UseTexlist(Stg28Data(int(Stg28Data::ShipTexlist0) + d));
    const Stg28Data treeItem = Stg28Data(int(Stg28Data::Ship0) + d);
    VxObject* tree = Scenery28Tree(treeItem);
    const VxMotion* motion = Scenery28Motion(Stg28Data(int(Stg28Data::ShipMotion0) + d), tree);
    vxScale(m, s, s, s);
    if (tree == nullptr) {
        vxTranslate(m, 0.0f, 20.0f, 0.0f);
        vxDrawPlainBox3D(60.0f, 20.0f, 20.0f, kFire28PlainBody);
    } else {
        // The first model's bounding radius grows with the ship for the draw.
        VxChunkModel* first = tree->chunkModel();
        const bool own = Stg28Finds().Overridden(treeItem) != nullptr;
        const bool scaleRadius = first != nullptr && (own || InsideDataModule(first, sizeof(VxChunkModel)));
        const float radius = scaleRadius ? first->r : 0.0f;
        if (scaleRadius) first->r = radius * s;
        vxSetMotionModelCallback(&DrawScenery28Part);
        if (motion != nullptr) {
            vxSetMotion(motion, ShipFrameOf(task));
            vxDrawMotionTree(tree);
        } else {
            vxWalkObjectTree(tree, &DrawScenery28Part);
        }
        vxSetMotionModelCallback(nullptr);
        if (scaleRadius) first->r = radius;
    }
    vxPopMatrix();
}

// ---- LIGHT ----

void LoadObjLight(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const float reach = task->objectWork->scale.x;
    if (CheckRangeOut(task, reach * reach) != 0) return;
    task->exec = &ObjLightExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void ObjLightExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const float reach = o->scale.x;
    if (CheckRangeOut(task, reach * reach) != 0) return;
    const StageLight templ = ObjLightTemplate(Fire28Choice(o->scale.z, uint32_t(kLightTemplates)));
    const VxVector at = o->pos;
    for (int32_t p = 0; p < 2; ++p)
        if (StageLight* e = AddObjectLightForPlayer(p, &at, &templ, reach)) JitterObjectLight(e);
}

}  // namespace stg28
