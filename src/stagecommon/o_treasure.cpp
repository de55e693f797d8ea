// TREASURE and COFFIN: see o_treasure.h.
#include "src/stagecommon/o_treasure.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

const TreasureKind kTreasureKind = {{0.0f, 12.5f, 0.0f}, 10.8f, 12.5f, 10.8f, 36.0f, 8, 0.0f, 0.8f, 0.4f,
                                    {0.0f, 0.7f, 0.0f}};
const TreasureKind kCoffinKind = {{0.0f, 16.0f, 0.0f}, 15.0f, 16.0f, 17.5f, 48.7f, 9, 7.5f, 0.7f, 0.35f,
                                  {0.0f, 0.25f, 0.0f}};

const TreasureLook* TreasureLookOverride[kTreasureSets] = {};

namespace {

constexpr uint32_t kNoRequest = 0xFFFFFFFFu;
constexpr uint32_t kPieceFlags = 0x50;  // vanish on landing, smoke trail
constexpr uint8_t kIntact = 0;
constexpr uint8_t kSmashed = 1;

// The looks the displays draw with, taken at each box's load (the data module
// stays loaded while boxes live), so that a frame's draws look no names up.
TreasureLook gLooks[kTreasureSets] = {};

const char* const kSetNames[kTreasureSets] = {"stage 26 TREASURE", "stage 26 COFFIN", "stage 25 TREASURE"};

TreasureSet SetOf(const Task* task) {
    const uint32_t s = task->spare[0];
    return s < uint32_t(kTreasureSets) ? TreasureSet(s) : TreasureSet::Stage26Treasure;
}

const TreasureLook& LookOf(TreasureSet set) {
    const int i = int(set);
    return TreasureLookOverride[i] != nullptr ? *TreasureLookOverride[i] : gLooks[i];
}

float RangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kTreasureDefaultRangeSquared;
}

bool InsideOrNull(const void* p, size_t bytes) { return p == nullptr || InsideDataModule(p, bytes); }

// A piece table whose rows and the records they point to lie in the data
// module, or null.
const CrashPiece* CheckedPieces(const CrashPiece* table, int32_t count) {
    if (table == nullptr || !InsideDataModule(table, size_t(count) * sizeof(CrashPiece))) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (!InsideOrNull(table[i].model, sizeof(VxChunkModel))) return nullptr;
        if (!InsideOrNull(table[i].texlist, sizeof(VxTexlist))) return nullptr;
    }
    return table;
}

}  // namespace

const TreasureKind& TreasureKindOf(TreasureSet set) {
    return set == TreasureSet::Stage26Coffin ? kCoffinKind : kTreasureKind;
}

TreasureLook TreasureLookNow(TreasureSet set) {
    const int s = int(set) < kTreasureSets ? int(set) : 0;
    if (TreasureLookOverride[s] != nullptr) return *TreasureLookOverride[s];
    static bool said[kTreasureSets][kTreasureLooks * 3 + 1] = {};
    const TreasureKind& kind = TreasureKindOf(set);
    TreasureLook l{};
    for (int c = 0; c < kTreasureLooks; ++c) {
        const VxObject* node = FindStageModelNode(TreasureDataName(set, TreasureData::Model, c));
        if (node != nullptr && node->model != nullptr && InsideDataModule(node->model, sizeof(VxMeshModel)))
            l.model[c] = static_cast<VxMeshModel*>(node->model);
        else
            SayOnce(said[s][c], std::string(kSetNames[s]) + ": look " + std::to_string(c) +
                                    " has no model; a plain box stands in\n");
        auto* texlist = static_cast<VxTexlist*>(FindStageData(TreasureDataName(set, TreasureData::Texlist, c)));
        if (texlist != nullptr && InsideDataModule(texlist, sizeof(VxTexlist))) l.texlist[c] = texlist;
        const auto* pieces =
            static_cast<const CrashPiece*>(FindStageData(TreasureDataName(set, TreasureData::Pieces, c)));
        l.pieces[c] = CheckedPieces(pieces, kind.pieces);
        if (l.pieces[c] == nullptr)
            SayOnce(said[s][kTreasureLooks + c], std::string(kSetNames[s]) + ": look " + std::to_string(c) +
                                                     " has no piece table; it breaks without pieces\n");
    }
    const VxObject* templ = FindStageModelNode(TreasureDataName(set, TreasureData::LandTemplate, 0));
    if (templ != nullptr && templ->model != nullptr && InsideDataModule(templ->model, sizeof(LandCollisionModel)))
        l.landTemplate = templ;
    else
        SayOnce(said[s][kTreasureLooks * 3],
                std::string(kSetNames[s]) + ": no land template; the boxes are not solid\n");
    return l;
}

int32_t TreasureLookIndex(float scaleZ) {
    // NaN and values beyond the int range come back as INT32_MIN; read unsigned,
    // every value gives a remainder 0 to 2.
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(scaleZ))) % uint32_t(kTreasureLooks));
}

int32_t IsTreasureHunterAttacking(const Task* task) {
    const int32_t player = GetPlayerNumberOfTask(task);
    if (player < 0 || player >= kPlayerSlotCount) return 0;
    const PlayerWork* work = PlayerWorks[player];
    const ObjectWork* object = PlayerObjectWorks[player];
    if (work == nullptr || object == nullptr) return 0;
    if (work->characterId != 4 && work->characterId != 5) return 0;
    const uint8_t a = object->action;
    return a == 59 || (a >= 71 && a <= 78) ? 1 : 0;
}

namespace {

void LoadBox(Task* task, TreasureSet set) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    const bool coffin = set == TreasureSet::Stage26Coffin;
    task->spare[0] = uint32_t(set);
    task->exec = coffin ? &ObjectCoffinExec : &ObjectTreasureExec;
    task->display = coffin ? &ObjectCoffinDisplay : &ObjectTreasureDisplay;
    task->destructor = &FreeTaskLandObject;
    ObjectWork* o = task->objectWork;
    task->spare[1] = kNoRequest;
    if (task->setEntry != nullptr && task->setEntry->savedByte != 0) {
        // Smashed before: nothing to draw or hit until the range check frees it.
        o->action = kSmashed;
        return;
    }
    if (TreasureLookOverride[int(set)] == nullptr) gLooks[int(set)] = TreasureLookNow(set);
    const TreasureLook& look = LookOf(set);
    const TreasureKind& kind = TreasureKindOf(set);
    // The user-work slot takes the node only while it is free: a slot the
    // kernel filled belongs to the kernel.
    if (look.landTemplate != nullptr && task->userWork == nullptr) {
        if (LandObjectNode* n = AllocLandObject()) {
            PlaceSolidNode(&n->node, look.landTemplate, o);
            n->node.ang[0] = 0;
            n->node.ang[2] = 0;
            n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
            n->user = 0;
            if (AddDynamicCollision(kTreasureBodyAttributes, task, &n->node) == 0)
                task->userWork = reinterpret_cast<TaskUserWork*>(n);
            else FreeLandObject(n);  // the dynamic list is full: no body
        } else {
            static bool said[kTreasureSets] = {};
            SayOnce(said[int(set)],
                    std::string(kSetNames[int(set)]) + ": no free land node; a box stands without its body\n");
        }
    }
    const CollisionShape shape = {0, kShapeBox, 0x70, 0x0C, 0x2000, kind.centre, kind.a, kind.b, kind.c, 0, 0, 0};
    CollisionInit(task, &shape, 1, 4);
    o->action = kIntact;
}

void ExecBox(Task* task, TaskCallback wait) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    if (task->spare[1] != kNoRequest) {
        o->action = uint8_t(task->spare[1]);
        task->spare[1] = kNoRequest;
    }
    if (o->action == kIntact) wait(task);
}

void WaitBox(Task* task, TaskCallback smash) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const CollisionRecord* record = o->collision;
    if (record != nullptr && (record->flags & kCollisionTouched) != 0) {
        CollisionResetHitIterator();
        for (const CollisionHit* hit = CollisionNextPlayerHit(task); hit != nullptr;
             hit = CollisionNextPlayerHit(task)) {
            if (IsTreasureHunterAttacking(hit->partner) == 0) continue;
            smash(task);
            task->spare[1] = kSmashed;
            return;
        }
    }
    if (LandObjectNode* n = TaskLandObject(task)) {
        const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
        if (IsPlayerNearPoint(&at, TreasureKindOf(SetOf(task)).nearRadius) != 0)
            o->flags = uint16_t(o->flags | kTreasureSolidFlag);
        else o->flags = uint16_t(o->flags & ~kTreasureSolidFlag);
    }
    if (o->collision != nullptr) CollisionRegister(task);
}

void BreakBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const TreasureSet set = SetOf(task);
    const TreasureKind& kind = TreasureKindOf(set);
    const TreasureLook& look = LookOf(set);
    const int32_t c = TreasureLookIndex(o->scale.z);
    const VxVector start = {o->pos.x, o->pos.y + kind.pieceRaise, o->pos.z};
    const float floor = GetFloorBelow(start.x, start.y + 1.0f, start.z, nullptr);
    if (look.pieces[c] != nullptr)
        Crash3DSpawnPieces(o->ang.y, &start, look.pieces[c], kind.pieces, kind.speed, kind.spin, floor,
                           &kind.startVelocity, kPieceFlags);
    if (set == TreasureSet::Stage26Coffin) {
        PlaySoundEffect(kTreasureBreakEffect, 0, 0, 125);
        if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
    } else {
        if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
        PlaySoundEffectTimedAt(uint32_t(reinterpret_cast<uintptr_t>(o)), &o->pos, kTreasureBreakEffect, 1, 127, 80);
    }
    if (task->setEntry != nullptr) task->setEntry->flags &= uint16_t(~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

void DisplayBox(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (o->action != kIntact) return;
    const TreasureSet set = SetOf(task);
    const TreasureLook& look = LookOf(set);
    const int32_t c = TreasureLookIndex(o->scale.z);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (look.model[c] != nullptr) {
        if (look.texlist[c] != nullptr) vxSetTexlist(look.texlist[c]);
        vxDrawMeshModel(look.model[c]);
    } else {
        const TreasureKind& kind = TreasureKindOf(set);
        vxTranslate(m, kind.centre.x, kind.centre.y, kind.centre.z);
        vxDrawPlainBox3D(kind.a, kind.b, kind.c, kTreasurePlainColours[c]);
    }
    vxPopMatrix();
}

}  // namespace

void LoadObjectTreasure(Task* task) { LoadBox(task, TreasureSet::Stage26Treasure); }
void LoadObjectTreasureStage25(Task* task) { LoadBox(task, TreasureSet::Stage25Treasure); }
void LoadObjectCoffin(Task* task) { LoadBox(task, TreasureSet::Stage26Coffin); }

void ObjectTreasureExec(Task* task) { ExecBox(task, &ObjectTreasureWait); }
void ObjectCoffinExec(Task* task) { ExecBox(task, &ObjectCoffinWait); }
void ObjectTreasureWait(Task* task) { WaitBox(task, &BreakTreasure); }
void ObjectCoffinWait(Task* task) { WaitBox(task, &BreakCoffin); }
void BreakTreasure(Task* task) { BreakBox(task); }
void BreakCoffin(Task* task) { BreakBox(task); }
void ObjectTreasureDisplay(Task* task) { DisplayBox(task); }
void ObjectCoffinDisplay(Task* task) { DisplayBox(task); }

// The chests and coffins of stages 25 and 26: per set a land template and,
// per look, a model node, a texture list and a piece table.
const char* TreasureDataName(TreasureSet set, TreasureData data, int32_t look) {
    static char name[56];
    const char* prefix = set == TreasureSet::Stage26Coffin     ? "korvaleStg26Coffin"
                         : set == TreasureSet::Stage25Treasure ? "korvaleStg25Treasure"
                                                               : "korvaleStg26Treasure";
    const int l = look >= 0 && look < kTreasureLooks ? int(look) : 0;
    switch (data) {
        case TreasureData::Model: std::snprintf(name, sizeof name, "%sModel%d", prefix, l); return name;
        case TreasureData::Texlist: std::snprintf(name, sizeof name, "%sTexlist%d", prefix, l); return name;
        case TreasureData::Pieces: std::snprintf(name, sizeof name, "%sPieces%d", prefix, l); return name;
        case TreasureData::LandTemplate: std::snprintf(name, sizeof name, "%sLand", prefix); return name;
    }
    return nullptr;
}
