#include "src/stg13/road_fixtures.h"

#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/o_carry.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg13/stg13_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr const char* kRoadFixturesSource = "road_fixtures";

bool FixtureTableUsable(const StaticObjectTable* table) {
    return table != nullptr && table->rows != nullptr && table->count > 0 && table->count <= kStaticTableCapacity;
}

// A kind table from the data: its rows, their shapes, texture lists and
// models inside the module's image, the models sound trees.
bool FixtureTableSound(const StaticObjectTable* table) {
    if (!InsideDataModule(table, sizeof(StaticObjectTable)) || !FixtureTableUsable(table) ||
        !InsideDataModule(table->rows, table->count * sizeof(StaticObjectRow)))
        return false;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    for (uint32_t i = 0; i < table->count; ++i) {
        const StaticObjectRow& row = table->rows[i];
        if (row.shapes != nullptr &&
            (row.shapeCount > 64 || !InsideDataModule(row.shapes, row.shapeCount * sizeof(CollisionShape))))
            return false;
        if (row.object != nullptr &&
            (!InsideDataModule(row.object, sizeof(VxObject)) || LandCheckNodeTree(row.object, base, size, false) == 0))
            return false;
        if (row.texlist != nullptr && !InsideDataModule(row.texlist, sizeof(VxTexlist))) return false;
    }
    return true;
}

const StaticObjectTable* TakeFixtureTable(Stg13FixtureData which) {
    const char* name = Stg13FixtureDataName(which);
    const auto* table = static_cast<const StaticObjectTable*>(FindStageData(name));
    if (table == nullptr) return nullptr;  // the miss is said by the lookup
    if (FixtureTableSound(table)) return table;
    static bool said[2] = {false, false};
    SayOnce(said[which == Stg13FixtureData::TrbackTable ? 1 : 0],
            which == Stg13FixtureData::TrbackTable ? "stage 13: the backdrop table has no usable rows\n"
                                                   : "stage 13: the arrow sign table has no usable rows\n");
    return nullptr;
}

const StaticObjectTable* FixtureTableOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<const StaticObjectTable*>(task->velocityWork) : nullptr;
}

VxMatrix* KeptMatrix(const Task* task) { return reinterpret_cast<VxMatrix*>(static_cast<uintptr_t>(task->spare[1])); }

// One node's own transforms on the current matrix (translation, rotation in
// the node's order, scale).
void ApplyNode(const VxObject* node) {
    VxMatrix* m = vxCurrentMatrix();
    if ((node->flags & kVxNodeNoTranslate) == 0) vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    if ((node->flags & (kVxNodeNoRotate | kVxNodeQuaternion)) == 0) {
        const VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
        vxRotateAngle3(&a, static_cast<int>(node->flags & kVxNodeRotateYXZ));
    }
    if ((node->flags & kVxNodeNoScale) == 0) vxScaleTop(node->scl[0], node->scl[1], node->scl[2]);
}

void DrawFixtureNodeModel(const VxObject* node) {
    if (node != nullptr && node->model != nullptr && (node->flags & kVxNodeNoDraw) == 0) epDrawModel(node->meshModel());
}

void DrawNodeModelTinted(const VxObject* node, uint32_t colour) {
    if (node != nullptr && node->model != nullptr && (node->flags & kVxNodeNoDraw) == 0)
        epDrawModelTinted(node->meshModel(), colour);
}

// Fog off for the draws that glow; the stored setting comes back after.
struct FogOff {
    uint8_t saved;
    FogOff() : saved(vxFogSettings.enable) {
        vxFogSettings.enable = 0;
        if (vxFogSettings.lock == 0) vxApplyFog();
    }
    ~FogOff() {
        vxFogSettings.enable = saved;
        if (vxFogSettings.lock == 0) vxApplyFog();
    }
};

// Select, push and place a static object; the caller draws; then pop.
bool BeginStaticDraw(Task* task, const StaticObjectRow** rowOut) {
    const StaticObjectRow* row = StaticObjectRowOf(task);
    const ObjectWork* o = task->objectWork;
    if (row == nullptr || o == nullptr || row->object == nullptr) return false;
    if (vxPushMatrix() == 0) return false;
    if (row->texlist != nullptr) vxSetTexlist(row->texlist);
    VxMatrix* m = vxCurrentMatrix();
    if (task->spare[1] != 0) {
        vxMultiplyMatrix(m, m, KeptMatrix(task));
    } else {
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
    }
    *rowOut = row;
    return true;
}

// The base model of a row: the whole tree, or only the root's model.
void DrawBase(const StaticObjectRow* row) {
    if ((row->flags & kStaticNoBase) != 0) return;
    if ((row->flags & kStaticObjectTree) != 0) {
        epDrawObject(row->object);
        return;
    }
    if (vxPushMatrix() == 0) return;
    ApplyNode(row->object);
    DrawFixtureNodeModel(row->object);
    vxPopMatrix();
}

VxObject* FixtureModel(Stg13FixtureData which) { return FindStageModelNode(Stg13FixtureDataName(which)); }

// A sky object's or the fan's model: the node is kept in the task's
// velocity-work slot (stage data: the destructor forgets it).
VxObject* NodeOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<VxObject*>(task->velocityWork) : nullptr;
}

bool LoadModelled(Task* task, VxObject* node, TaskCallback exec, TaskCallback display) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return false;
    if (node == nullptr) {
        // No model in this tree: the placement keeps to its range.
        task->exec = CheckRangeOutExec;
        return false;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    task->exec = exec;
    task->display = display;
    task->destructor = ForgetBorrowedWorkSlots;
    return true;
}

void LoadPic(Task* task, Stg13FixtureData model, Stg13FixtureData texlist, uint32_t flags) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxObject* node = FixtureModel(model);
    auto* list = static_cast<VxTexlist*>(FindStageData(Stg13FixtureDataName(texlist)));
    if (list != nullptr && !InsideDataModule(list, sizeof(VxTexlist))) list = nullptr;
    VxMeshModel* mesh = node != nullptr ? node->meshModel() : nullptr;
    SetupPickableObject(task, list, mesh, kPicValue, flags);
}

}  // namespace

// ---------------------------------------------------------------------------
// Static kind-table objects

void ObjectSarrow(Task* task) { ObjectStaticObject(task, TakeFixtureTable(Stg13FixtureData::SarrowTable)); }
void ObjectTrback(Task* task) { ObjectStaticObject(task, TakeFixtureTable(Stg13FixtureData::TrbackTable)); }

void ObjectStaticObject(Task* task, const StaticObjectTable* table) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (!FixtureTableUsable(table)) {
        task->exec = CheckRangeOutExec;
        return;
    }
    // The row, checked against the table's count here where it is read.
    uint32_t index = static_cast<uint32_t>(o->ang.x & 0xFF);
    if (index > table->count - 1) index = table->count - 1;
    o->ang.x = static_cast<int32_t>((static_cast<uint32_t>(o->ang.x) & ~0xFFu) | index);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(const_cast<StaticObjectTable*>(table));
    task->exec = &ObjectStaticObjectExec;
    task->destructor = &ObjectStaticObjectDestroy;
    const StaticObjectRow& row = table->rows[index];
    if (row.shapes != nullptr && row.shapeCount > 0)
        CollisionInit(task, row.shapes, static_cast<int32_t>(row.shapeCount), 4);
    switch (row.display) {
        case kStaticDisplaySign: task->display = &ObjectStaticSignDisplay; break;
        case kStaticDisplayBackdrop: task->display = &ObjectStaticBackdropDisplay; break;
        default: task->display = nullptr; break;
    }
    task->spare[1] = 0;
    if ((row.flags & kStaticKeepMatrix) != 0) {
        auto* m = static_cast<VxMatrix*>(AllocTagged(sizeof(VxMatrix), kRoadFixturesSource, __LINE__));
        if (m != nullptr) {
            vxTranslationMatrix(m, o->pos.x, o->pos.y, o->pos.z);
            vxRotateY(m, o->ang.y);
            task->spare[1] = reinterpret_cast<uintptr_t>(m);
        }
    }
    o->nextAction = task->setEntry != nullptr ? task->setEntry->savedByte : 0;
    o->action = 1;
}

const StaticObjectRow* StaticObjectRowOf(const Task* task) {
    const StaticObjectTable* table = FixtureTableOf(task);
    if (!FixtureTableUsable(table) || task->objectWork == nullptr) return nullptr;
    const uint32_t index = static_cast<uint32_t>(task->objectWork->ang.x & 0xFF);
    return index < table->count ? &table->rows[index] : nullptr;
}

void ObjectStaticObjectExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (o->collision != nullptr) CollisionRegister(task);
    // Shown while player 0 stands in the box about the placement.
    o->action = 1;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    float x = 0.0f, z = 0.0f;
    RotateOffsetY(static_cast<int16_t>(-o->ang.y), dx, dz, &x, &z);
    if (std::fabs(x) < kSignBoxHalfX && std::fabs(dy) < kSignBoxHalfY && std::fabs(z) < kSignBoxHalfZ) o->action = 0;
}

void ObjectStaticObjectDestroy(Task* task) {
    if (task->spare[1] != 0) {
        FreeTagged(reinterpret_cast<void*>(static_cast<uintptr_t>(task->spare[1])), kRoadFixturesSource, __LINE__);
        task->spare[1] = 0;
    }
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

float SignLampBrightness(uint32_t t, int lamp) {
    const uint32_t phase = t % kSignChaseCycle;
    const int k = static_cast<int>(phase / kSignChaseStep);
    const uint32_t e = phase % kSignChaseStep;
    const int lit = kSignLamps - 1 - k;
    const int after = (lit + 1) % kSignLamps;
    if (lamp == lit) return e >= kSignChaseFade ? 1.0f : static_cast<float>(e) / static_cast<float>(kSignChaseFade);
    if (lamp == after && e < kSignChaseFade)
        return static_cast<float>(kSignChaseFade - e) / static_cast<float>(kSignChaseFade);
    return 0.0f;
}

uint32_t SignLampColour(float b) {
    const float c = b < 0.0f ? 0.0f : b > 1.0f ? 1.0f : b;
    const uint32_t v = static_cast<uint32_t>(c * 255.0f);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

void ObjectStaticSignDisplay(Task* task) {
    if (task->objectWork == nullptr || task->objectWork->action != 0) return;
    const StaticObjectRow* row = nullptr;
    if (!BeginStaticDraw(task, &row)) return;
    DrawBase(row);
    // The three lamps: the sign's first child and its siblings.
    ApplyNode(row->object);
    const VxObject* lamp = row->object->child;
    for (int i = 0; i < kSignLamps && lamp != nullptr; ++i, lamp = lamp->sibling) {
        const float b = SignLampBrightness(GlobalFrameCounter, i);
        if (!(b * 255.0f >= 1.0f)) continue;  // below the least drawable brightness
        if (vxPushMatrix() == 0) break;
        ApplyNode(lamp);
        DrawNodeModelTinted(lamp, SignLampColour(b));
        vxPopMatrix();
    }
    vxPopMatrix();
}

void ObjectStaticBackdropDisplay(Task* task) {
    const StaticObjectRow* row = nullptr;
    if (!BeginStaticDraw(task, &row)) return;
    vxScale(vxCurrentMatrix(), task->objectWork->scale.y, task->objectWork->scale.z, 1.0f);
    DrawBase(row);
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Props

void ObjectPic13(Task* task) { LoadPic(task, Stg13FixtureData::Pic13Model, Stg13FixtureData::Pic13Texlist, 0x34); }
void ObjectPic14(Task* task) { LoadPic(task, Stg13FixtureData::Pic14Model, Stg13FixtureData::Pic14Texlist, 0x4); }

// ---------------------------------------------------------------------------
// Fan

namespace {
CollisionShape FanShape() {
    CollisionShape s{};
    s.form = kShapeCylinder;
    s.classMask = 0x77;
    s.centre = {0.0f, 20.0f, 0.0f};
    s.a = 15.0f;
    s.b = 20.0f;
    return s;
}
}  // namespace

void ObjectFan(Task* task) {
    if (task == nullptr) return;
    if (!LoadModelled(task, FixtureModel(Stg13FixtureData::FanModel), &ObjectFanExec, &ObjectFanDisplay)) return;
    const CollisionShape shape = FanShape();
    CollisionInit(task, &shape, 1, 4);
}

void ObjectFanExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (o->collision != nullptr) CollisionRegister(task);
    if (WorldFrozen()) return;
    o->spare = static_cast<uint16_t>(o->spare + kFanTurn);
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kFanEffect, 1, 0, kFanEffectFrames);
}

void ObjectFanDisplay(Task* task) {
    VxObject* housing = NodeOf(task);
    const ObjectWork* o = task->objectWork;
    if (housing == nullptr || o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    ApplyNode(housing);
    DrawFixtureNodeModel(housing);
    if (const VxObject* rotor = housing->child) {
        if (vxPushMatrix() != 0) {
            ApplyNode(rotor);
            vxRotateY(vxCurrentMatrix(), o->spare);
            DrawFixtureNodeModel(rotor);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Wind zones

void ObjectWind(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->objectWork->nextAction = 0;
    task->objectWork->spare = 0;
    task->objectWork->kind = 0;
    task->exec = &ObjectWindExec;
}

void ObjectWind2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->objectWork->nextAction = 1;
    task->objectWork->spare = 0;
    task->objectWork->kind = 0;
    task->exec = &ObjectWindExec;
}

int32_t WindTimer(const ObjectWork* wind, int32_t player) {
    if (wind == nullptr) return 0;
    return player == 0 ? wind->spare : wind->kind;
}

void ObjectWindExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    for (int p = 0; p < 2; ++p) {
        if ((ObjectFreezeFlag & (1u << p)) != 0) continue;
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        int32_t timer = p == 0 ? o->spare : o->kind;
        const PlayerVelocityWork* v = PlayerVelocityWorks[p];
        const float rise = v != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(v))->velocity.y : 0.0f;
        if (IsInWindBox(o, &player->pos) != 0 && rise <= 1.0f) {
            if (timer == 0) Vibrate(p, kWindVibrateValue, kWindVibrateFrames, kWindVibrateStrength);
            timer = kWindFrames;
        }
        if (timer > 0) {
            PushPlayerToAction8(p, 0.0f, kWindPush, 0.0f);
            --timer;
        }
        if (p == 0) o->spare = static_cast<uint16_t>(timer);
        else o->kind = static_cast<uint8_t>(timer);
    }
}

// ---------------------------------------------------------------------------
// Airship

void ObjectAirship(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const bool large = task->objectWork->scale.x >= 1.0f;
    LoadModelled(task, FixtureModel(large ? Stg13FixtureData::AirshipLarge : Stg13FixtureData::AirshipSmall),
                 &ObjectAirshipExec, &ObjectAirshipDisplay);
    task->objectWork->spare = 0;
}

void ObjectAirshipExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (!WorldFrozen()) o->spare = static_cast<uint16_t>(o->spare + static_cast<uint32_t>(o->ang.x));
}

void ObjectAirshipDisplay(Task* task) {
    VxObject* hull = NodeOf(task);
    const ObjectWork* o = task->objectWork;
    if (hull == nullptr || o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    ApplyNode(hull);
    DrawFixtureNodeModel(hull);
    if (const VxObject* gondola = hull->child) {
        if (vxPushMatrix() != 0) {
            VxMatrix* g = vxCurrentMatrix();
            vxTranslate(g, gondola->pos[0], gondola->pos[1], gondola->pos[2]);
            const int32_t rock = static_cast<int32_t>(vxSin(o->spare) * 30.0f * kDegreesToAngleF);
            vxRotateZ(g, gondola->ang[2] + rock);
            vxScaleTop(gondola->scl[0], gondola->scl[1], gondola->scl[2]);
            {
                FogOff off;
                DrawFixtureNodeModel(gondola);
            }
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Lamp sign

void ObjectLampSign(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!LoadModelled(task, FixtureModel(Stg13FixtureData::LampSignModel), &ObjectLampSignExec, &ObjectLampSignDisplay))
        return;
    task->destructor = &ObjectLampSignDestroy;
    ObjectWork* o = task->objectWork;
    o->nextAction = 0;
    o->kind = 0;
    o->action = 0;
    o->spare = 0;
    task->spare[1] = WordOfFloat(0.0f);
}

void ObjectLampSignExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (WorldFrozen()) return;
    o->spare = static_cast<uint16_t>(o->spare + static_cast<uint32_t>(o->ang.x));
    float flash = FloatOfWord(task->spare[1]);
    if (++o->kind > 30) {
        o->kind = 0;
        flash = 0.0f;
        if (o->action == 0) {
            if (o->nextAction + 1 > kLampSignLamps) {
                o->nextAction = 0;
                o->action = 1;
            } else {
                ++o->nextAction;
            }
        } else if (o->nextAction == 0) {
            o->nextAction = kLampSignLamps + 1;
        } else {
            o->nextAction = 0;
            o->action = 0;
        }
    }
    flash += 0.12f;
    if (flash > 1.0f) flash = 1.0f;
    task->spare[1] = WordOfFloat(flash);
}

void ObjectLampSignDisplay(Task* task) {
    VxObject* board = NodeOf(task);
    const ObjectWork* o = task->objectWork;
    if (board == nullptr || o == nullptr) return;
    VxVector view{};
    vxTransformPointTop(&o->pos, &view);
    if (view.z > kLampSignBehind) return;  // well behind the camera
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, static_cast<int32_t>(static_cast<uint16_t>(o->ang.y + o->spare)));
    ApplyNode(board);
    DrawFixtureNodeModel(board);
    const VxObject* lamp = board->child;
    for (int i = 0; i < kLampSignLamps && lamp != nullptr; ++i, lamp = lamp->sibling) {
        if (vxPushMatrix() == 0) break;
        ApplyNode(lamp);
        if (i < o->nextAction) {
            FogOff off;
            DrawFixtureNodeModel(lamp);
        } else {
            DrawNodeModelTinted(lamp, kLampSignUnlit);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

void ObjectLampSignDestroy(Task* task) {
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->spare[1] = 0;
}

int32_t LampSignCount(const Task* task) { return task && task->objectWork ? task->objectWork->nextAction : 0; }
int32_t LampSignMode(const Task* task) { return task && task->objectWork ? task->objectWork->action : 0; }
float LampSignFlash(const Task* task) { return task != nullptr ? FloatOfWord(task->spare[1]) : 0.0f; }
