// Stage 21's fires, chimney, lamp and torch: see fires.h. The flame material
// and the flame's texture frame are the common fire code's
// (src/stagecommon/fire_kinds.h).
#include "src/stg21/fires.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/main_gc.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg21/stg21_data.h"

namespace stg21 {

const Stg21FireRecord kStg21FireRecords[kStg21Fires] = {
    // FIRE4
    {{0.0f, 6.0f, 0.0f}, 7.0f, 0, 12.0f, 1, {0.0f, 7.0f, 0.0f}, 0.5f},
    // FIRE2
    {{0.0f, 20.0f, 0.0f}, 20.0f, 0, 40.0f, 0, {0.0f, 36.0f, 0.0f}, 2.5f},
    // WALL FIRE
    {{0.0f, 5.0f, 3.0f}, 6.0f, 0, 10.0f, 0, {0.0f, 5.0f, 5.0f}, 0.5f},
    // FIRE3
    {{0.0f, 35.0f, 0.0f}, 7.5f, 1, 40.0f, 0, {0.0f, 35.0f, 0.0f}, 0.5f},
};

const StageLight kTorchLight = {{0.3f, 0.1f, 1.0f}, 100.0f, 0.2f, {1.0f, 0.75f, 0.25f}};

namespace {

constexpr const char* FrkStg21FlamePack = "stg21_fire";

uint32_t& FrSpareWord(Task* task) { return TaskSpareWord32(task, 0); }
float FrFireK(const ObjectWork* o) { return o->scale.x + 1.0f; }

float FrRowRange2(const Task* task, float fallback) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : fallback;
}

float FrRandomUnit() { return float(crt::rand()) / 32768.0f; }

bool FrPlayerZeroWithin(const VxVector& p, float distance) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return false;
    const float dx = player->pos.x - p.x, dy = player->pos.y - p.y, dz = player->pos.z - p.z;
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

void FrCrackle(Task* task) {
    const VxVector p = Stg21FireSoundPoint(task);
    if (FrPlayerZeroWithin(p, kStg21CrackleDistance))
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, kStg21CrackleEffect, 1, kStg21CrackleVolume,
                               kStg21CrackleFrames);
}

void FrLoadFire(Task* task, Stg21Fire fire, float range2) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FrRowRange2(task, range2)) != 0) return;
    task->spare[1] = uintptr_t(fire);
    task->exec = &Stg21FireExec;
    task->display = &Stg21FireDisplay;
    task->display3 = &Stg21FlameDisplay;
    task->destructor = &EmptyFunction;
    const Stg21FireRecord& r = kStg21FireRecords[int(fire)];
    const float k = FrFireK(task->objectWork);
    CollisionShape shapes[2] = {};
    shapes[0] = {0,
                 kShapeSphere,
                 0x77,
                 0x22,
                 0x400u,
                 {r.sphereCentre.x * k, r.sphereCentre.y * k, r.sphereCentre.z * k},
                 r.sphereRadius * k,
                 0.0f,
                 0.0f,
                 0,
                 0,
                 0};
    int32_t count = 1;
    if (r.stand != 0) {
        shapes[1] = {0,
                     kShapeCylinder,
                     0xFF,
                     0x0C,
                     0x2000u,
                     {0.0f, kFire3StandHeight * k, 0.0f},
                     kFire3StandRadius * k,
                     kFire3StandHeight * k,
                     0.0f,
                     0,
                     0,
                     0};
        count = 2;
    }
    CollisionInit(task, shapes, count, 4);
    if (r.crackleAtLoad != 0) FrCrackle(task);
    FrSpareWord(task) = uint32_t(crt::FloatToInt(FrRandomUnit() * float(kStg21FlameFrames))) % kStg21FlameFrames;
}

VxChunkModel* FrChunkModelOf(Stg21Data item) {
    VxObject* n = Stg21Finds().ChunkNode(item);
    return n != nullptr ? static_cast<VxChunkModel*>(n->model.get()) : nullptr;
}

Stg21Data FrOffset(Stg21Data first, int32_t i) { return Stg21Data(int(first) + i); }

bool FrObjectMatrix(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    return true;
}

// The current matrix keeps its position and loses its rotation (and scale):
// what is drawn next faces the camera.
void FrFaceCamera() {
    VxMatrix* m = vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
}

VxTexlist* FrFlameList() {
    if (VxTexlist* list = Stg21Finds().Texlist(Stg21Data::FlameTexlist, kStg21FlameFrames)) return list;
    return FindStagePackTexlist(FrkStg21FlamePack);
}

// The additive draw of a camera-facing piece at the current matrix, k x size
// (a plain square where the data lacks the model).
void FrDrawAdditive(VxChunkModel* model, VxTexlist* list, float scale, float plainHalf, uint32_t plainColour) {
    BeginFlameMaterial(FlameMaterial::Full, list);
    if (model != nullptr) {
        DrawChunkModelUniformScaled(model, scale);
    } else {
        const float h = plainHalf * scale;
        vxTranslate(vxCurrentMatrix(), 0.0f, h, 0.0f);
        vxDrawPlainBox3D(h, h, 0.5f, plainColour);
    }
    EndFlameMaterial(FlameMaterial::Full);
}

void FrDrawPlainOrScaled(VxChunkModel* model, float k, float half, float height, uint32_t colour) {
    if (model != nullptr) {
        DrawChunkModelUniformScaled(model, k);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, height * k, 0.0f);
    vxDrawPlainBox3D(half * k, height * k, half * k, colour);
    vxPopMatrix();
}

}  // namespace

Stg21Fire Stg21FireOf(const Task* task) {
    const uintptr_t f = task != nullptr ? task->spare[1] : 0;
    return f < uintptr_t(kStg21Fires) ? Stg21Fire(f) : Stg21Fire::Fire4;
}

uint32_t Stg21FlameFrame(const Task* task) { return task != nullptr ? uint32_t(task->spare[0]) : 0; }
uint32_t ChimneyPuffFrame(const Task* task) { return task != nullptr ? uint32_t(task->spare[0]) : 0; }

VxVector Stg21FireSoundPoint(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const float k = FrFireK(o);
    return {o->pos.x, o->pos.y + kStg21FireRecords[int(Stg21FireOf(task))].soundHeight * k, o->pos.z};
}

void ObjectFire4(Task* task) { FrLoadFire(task, Stg21Fire::Fire4, kFireRange2); }
void ObjectFire2(Task* task) { FrLoadFire(task, Stg21Fire::Fire2, kFireRange2); }
void ObjectFire3(Task* task) { FrLoadFire(task, Stg21Fire::Fire3, kFireRange2); }
void ObjectWallFire(Task* task) { FrLoadFire(task, Stg21Fire::WallFire, 168100.0f); }

void Stg21FireExec(Task* task) {
    if (CheckRangeOut(task, FrRowRange2(task, kFireRange2)) != 0) return;
    CollisionRegister(task);
    if (kStg21FireRecords[int(Stg21FireOf(task))].crackleAtLoad == 0) FrCrackle(task);
    uint32_t& f = FrSpareWord(task);
    f = f + 1 >= kStg21FlameFrames ? 0 : f + 1;
}

void Stg21FireDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !FrObjectMatrix(o)) return;
    const int fire = int(Stg21FireOf(task));
    if (VxTexlist* list = Stg21Finds().Texlist(FrOffset(Stg21Data::FireBaseTexlist, fire))) vxSetTexlist(list);
    FrDrawPlainOrScaled(FrChunkModelOf(FrOffset(Stg21Data::FireBase, fire)), FrFireK(o), 6.0f, 2.0f,
                        kStg21FirePlainBase);
    vxPopMatrix();
}

void Stg21FlameDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int fire = int(Stg21FireOf(task));
    const Stg21FireRecord& r = kStg21FireRecords[fire];
    VxChunkModel* flame = FrChunkModelOf(FrOffset(Stg21Data::FireFlame, fire));
    SetFlameTextureNumber(flame, Stg21FlameFrame(task));
    if (!FrObjectMatrix(o)) return;
    const float k = FrFireK(o);
    VxMatrix* m = vxCurrentMatrix();
    vxScale(m, k, k, k);
    vxTranslate(m, r.flameOffset.x, r.flameOffset.y, r.flameOffset.z);
    FrFaceCamera();
    FrDrawAdditive(flame, FrFlameList(), k * r.flameSize, 8.0f, kStg21FirePlainFlame);
    vxPopMatrix();
}

// ---- The chimney ----

void ObjectChimney(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FrRowRange2(task, kChimneyRange2)) != 0) return;
    task->exec = &ChimneyExec;
    task->display = &ChimneyDisplay;
    task->display3 = &ChimneyPuffDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->action = 0;
    FrSpareWord(task) = 0;
}

void ChimneyExec(Task* task) {
    if (CheckRangeOut(task, FrRowRange2(task, kChimneyRange2)) != 0) return;
    ObjectWork* o = task->objectWork;
    uint32_t& frame = FrSpareWord(task);
    if (o->action == 1 && (GlobalFrameCounter & 1u) == 0) {
        if (frame + 1 >= kChimneyPuffFrames) {
            o->action = 0;
            frame = 0;
        } else {
            ++frame;
        }
    }
    // Tested after a puff ends: the next may start on the same frame.
    if (o->action == 0 && FrRandomUnit() < kChimneyPuffChance) {
        o->action = 1;
        frame = 0;
    }
}

void ChimneyDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !FrObjectMatrix(o)) return;
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    const int32_t f = int32_t(ChimneyPuffFrame(task) % kChimneyPuffFrames);
    const bool puffing = o->action == 1;
    const Stg21Data model = puffing ? FrOffset(Stg21Data::ChimneyPuffBody, f) : Stg21Data::ChimneyModel;
    const Stg21Data list = puffing ? FrOffset(Stg21Data::ChimneyPuffBodyTexlist, f) : Stg21Data::ChimneyTexlist;
    if (VxTexlist* l = finds.Texlist(list)) vxSetTexlist(l);
    FrDrawPlainOrScaled(FrChunkModelOf(model), FrFireK(o), 20.0f, 150.0f, kStg21PlainChimney);
    vxPopMatrix();
}

void ChimneyPuffDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != 1 || !FrObjectMatrix(o)) return;
    const float k = FrFireK(o);
    vxTranslate(vxCurrentMatrix(), 0.0f, k * kChimneyPuffHeight, 0.0f);
    FrFaceCamera();
    const int32_t f = int32_t(ChimneyPuffFrame(task) % kChimneyPuffFrames);
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    FrDrawAdditive(FrChunkModelOf(FrOffset(Stg21Data::ChimneyPuff, f)),
                   finds.Texlist(FrOffset(Stg21Data::ChimneyPuffTexlist, f)), k, 10.0f + 2.0f * float(f),
                   kStg21PlainPuff);
    vxPopMatrix();
}

// ---- The lamp ----

void ObjectSwingLamp(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, FrRowRange2(task, kFireRange2)) != 0) return;
    task->exec = CheckRangeOutExec;
    task->display = &SwingLampDisplay;
    task->destructor = &EmptyFunction;
    FrSpareWord(task) = uint32_t(crt::FloatToInt(FrRandomUnit() * 65536.0f));
}

void SwingLampDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !FrObjectMatrix(o)) return;
    const int32_t t = int32_t(FrSpareWord(task) + GlobalFrameCounter);
    VxMatrix* m = vxCurrentMatrix();
    const int32_t pitch = crt::FloatToInt(vxSin(t * 64) * float(kLampPitch));
    vxRotateX(m, ((pitch - kLampPitchBase) ^ 0x8000) & 0xFFFF);
    const int32_t yaw = crt::FloatToInt(vxSin(t * 128) * float(kLampYaw));
    if (yaw != 0) vxRotateY(m, yaw);
    StageItemFinds<Stg21Data>& finds = Stg21Finds();
    VxChunkModel* lamp = FrChunkModelOf(Stg21Data::LampModel);
    const float k = FrFireK(o);
    // The flame's additive state, the fog left as it stood.
    const uint8_t fog = vxFogSettings.enable;
    BeginFlameMaterial(FlameMaterial::Full, finds.Texlist(Stg21Data::LampTexlist));
    if (fog != 0) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
    if (lamp != nullptr) {
        const float r = lamp->r;
        lamp->r = r * k;
        vxScale(m, k, k, k);
        if (lamp->vlist != nullptr && (lamp->vlist[0] & 0xFF) == kVxChunkVertexColorPos)
            DrawChunkModelColoured(kLampTint, lamp);
        else vxDrawChunkModel(lamp);
        lamp->r = r;
    } else {
        vxTranslate(m, 0.0f, 6.0f * k, 0.0f);
        vxDrawPlainBox3D(5.0f * k, 6.0f * k, 5.0f * k, kStg21PlainLamp);
    }
    EndFlameMaterial(FlameMaterial::Full);
    vxPopMatrix();
}

// ---- The torch ----

void ObjectTorch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const float reach = task->objectWork->scale.x;
    if (CheckRangeOut(task, reach * reach) != 0) return;
    task->exec = &TorchExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
}

void TorchExec(Task* task) {
    const float reach = task->objectWork->scale.x;
    if (CheckRangeOut(task, reach * reach) != 0) return;
    const VxVector at = task->objectWork->pos;
    for (int32_t p = 0; p < 2; ++p)
        if (StageLight* e = AddObjectLightForPlayer(p, &at, &kTorchLight, reach)) JitterObjectLight(e);
}

}  // namespace stg21
