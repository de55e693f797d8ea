#include "src/pomu/stg_race/race_objects.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/o_generic.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_props.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

RaceTreeTable RaceTrees = {};
int32_t RaceAnswer = 0;
RacePuzzleTables RacePuzzle = {};
Task* RacePitfallTasks[kRacePitfalls] = {};
Task* RacePanelTasks[kRacePanelSlots] = {};
const void* RaceObjectModelOverride[race_object_data::kCount] = {};

namespace {

constexpr const char* kRaceObjTreeSource = "Pomu/stg_race/alo_race_tree";
constexpr const char* kRaceObjTaskSource = "task";
constexpr int32_t kRaceObjPowerStat = 3;
constexpr int32_t kRaceObjRustleSound = 4104;
constexpr int32_t kRaceObjRightSound = 3;
constexpr int32_t kRaceObjWrongSound = 4;
constexpr float kRaceObjItemGravity = -0.05f;

// The panel slot each racer slot was given (-1: none).
int32_t g_racePanelOfSlot[kRaceSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};

// ---- The models: our stage-data items

const char* const* RaceObjNames() {
    static const char* names[race_object_data::kCount] = {};
    static bool built = false;
    if (!built) {
        for (int32_t i = 0; i < race_object_data::kCount; ++i) names[i] = RaceObjectDataName(i);
        built = true;
    }
    return names;
}

StageDataFinds& RaceObjFinds() { return ALR_RaceObjectFinds(); }

VxChunkModel* RaceObjPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// Draws the item's model tree at the current matrix; the built-in shape when
// the item is missing.
void RaceObjDrawItem(int32_t item, VxTexlist* list = ALR_RaceTexlist(0)) {
    VxObject* node = RaceObjFinds().ChunkNode(item);
    if (list != nullptr) vxSetTexlist(list);
    vxResetChunkDrawState();
    if (node != nullptr) vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(RaceObjPlainShape());
}

bool RaceObjPush(const VxVector& pos, int32_t angleY) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, pos.x, pos.y, pos.z);
    if (angleY != 0) vxRotateY(mx, angleY);
    return true;
}

// ---- Common pieces

uint16_t& RaceObjCounter(Task* task) { return task->objectWork->spare; }

bool RaceObjSoundsAllowed() { return !AL_AreaChangePending(); }

// The racer of a hit on a partner whose body shape is a racer's.
Task* RaceObjTouchingRacer(Task* task) {
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextHitByPartnerKind(task, kRaceKindRacerBody);
    return hit != nullptr ? hit->partner : nullptr;
}

// ---- Tree

struct RaceTreeWork {
    ObjectWork object;  // action = state
    int32_t delay;      // frames left before the fruit drops
    int32_t shakeAngle;
    int32_t rustle;  // 1 once the sway rose above 0.95
    float crownAmplitude, trunkAmplitude;
    int32_t crownPhase, trunkPhase;
};

RaceTreeWork* RaceTreeOf(Task* task) { return reinterpret_cast<RaceTreeWork*>(task->objectWork); }

void RaceTreeForget(Task* task) {
    for (int32_t i = 0; i < RaceTrees.count && i < kRaceTreeSlots; ++i) {
        if (RaceTrees.entries[i].tree != task) continue;
        RaceTrees.entries[i].tree = nullptr;
        RaceTrees.entries[i].fruit = nullptr;
        RaceTrees.entries[i].taken = 1;  // an entry without a tree is never picked
    }
}

void RaceTreeDestructor(Task* task) {
    RaceTreeForget(task);
    ALW_Unregister(task);
}

void RaceTreeList(Task* task) {
    // A tree freed by the range check and placed again takes its old entry.
    for (int32_t i = 0; i < RaceTrees.count && i < kRaceTreeSlots; ++i) {
        if (RaceTrees.entries[i].tree == nullptr) {
            RaceTrees.entries[i] = {task, nullptr, 0};
            return;
        }
    }
    if (RaceTrees.count >= kRaceTreeSlots) {
        AL_Say("race: a ninth tree is not listed\n");
        return;
    }
    RaceTrees.entries[RaceTrees.count] = {task, nullptr, 0};
    ++RaceTrees.count;
}

// The creature whose touch field (kind 175, a child of its owner) touches the
// tree this frame; null when none does.
Task* RaceTreeShaker(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->collision == nullptr || (o->collision->flags & kCollisionTouched) == 0) return nullptr;
    for (const CollisionHit& hit : o->collision->hits) {
        if (hit.partnerShape == 0xFF) break;
        const Task* field = hit.partner;
        if (field == nullptr || field->objectWork == nullptr || field->objectWork->collision == nullptr) continue;
        const CollisionRecord* r = field->objectWork->collision;
        if (hit.partnerShape >= r->shapeCount || r->shapes[hit.partnerShape].kind != kFieldTouch) continue;
        ALW_Entry* e = ALW_EntryOf(field->parent);
        if (e != nullptr && e->category == kAlwPomu) return field->parent;
    }
    return nullptr;
}

void RaceTreeExec(Task* task) {
    RaceTreeWork* t = RaceTreeOf(task);
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = &t->object;
    switch (o->action) {
        case 0: {
            Task* owner = RaceTreeShaker(task);
            if (owner == nullptr) break;
            t->delay = ALR_TreeShakeDelay(AL_GetStatPoints(kRaceObjPowerStat, owner));
            o->action = 1;
            break;
        }
        case 1:
            if (--t->delay > 0) {
                t->shakeAngle += 2560;
                break;
            }
            {
                AL_CreateField(kFieldRaceTree, &o->pos, 4.5f, 10);
                const VxVector at = {o->pos.x, o->pos.y + 30.0f, o->pos.z};
                const VxVector v = {0.2f * vxSin(o->ang.y), 0.0f, 0.2f * vxCos(o->ang.y)};
                Task* fruit = ALR_CreateRaceFruit(&at, &v);
                for (int32_t i = 0; i < RaceTrees.count && i < kRaceTreeSlots; ++i)
                    if (RaceTrees.entries[i].tree == task) RaceTrees.entries[i].fruit = fruit;
                o->action = 2;
            }
            break;
        default:
            if (t->shakeAngle > 512) t->shakeAngle -= 512;
            else if (t->shakeAngle < -512) t->shakeAngle += 512;
            else t->shakeAngle = 0;
            break;
    }
    const float s = vxSin(t->shakeAngle - 0x4000) * 0.5f + 0.5f;
    if (s < 0.1f && t->rustle != 0) {
        if (RaceObjSoundsAllowed())
            PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kRaceObjRustleSound, 1, -15, 60);
        t->rustle = 0;
    } else if (s > 0.95f) {
        t->rustle = 1;
    }
    t->crownAmplitude = std::fmin(t->crownAmplitude + s * 0.9f, 14.0f) * 0.98f;
    t->crownPhase += 1824;
    t->trunkAmplitude = std::fmin(t->trunkAmplitude + s * 0.3f, 6.0f) * 0.986f;
    t->trunkPhase += 1536;
    CollisionRegister(task);
}

void RaceTreeDisplay(Task* task) {
    RaceTreeWork* t = RaceTreeOf(task);
    if (!RaceObjPush(t->object.pos, t->object.ang.y)) return;
    SetStageLight(StageLightIndexes.player[0]);
    VxMatrix* mx = vxCurrentMatrix();
    // The sway amplitudes are degrees.
    vxRotateZ(mx, int32_t(vxSin(t->trunkPhase) * t->trunkAmplitude * kDegreesToAngleF));
    RaceObjDrawItem(race_object_data::kTreeTrunk);
    vxRotateX(mx, int32_t(vxSin(t->crownPhase) * t->crownAmplitude * kDegreesToAngleF));
    RaceObjDrawItem(race_object_data::kTreeCrown);
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// ---- Race fruit: the garden's fruit with the race's bites

void RaceFruitExec(Task* task) {
    ObjectWork* o = task->objectWork;
    ALW_Entry* e = ALW_EntryOf(task);
    const bool eating = o->action == 4 && e != nullptr && e->message == 2;
    // The garden's own chewing never comes due: the race counts its bites.
    TaskSpareWord32(task, 1) = 0;
    ALO_FruitExecutor(task);
    if (!eating || o->action != 4) return;
    // The next-action byte counts the frames of a bite (the garden's state
    // changes clear it): a bite on the frame after the count passed 60.
    if (o->nextAction++ <= 60) return;
    o->nextAction = 0;
    const int32_t bites = o->ang.z - 1;
    o->ang.z = bites;
    if (o->collision != nullptr && o->collision->shapeCount > 1) o->collision->shapes[1].a = 0.5f * float(bites);
    if (e != nullptr) ALW_HoldOffsets(e)[0] = 0.5f * float(bites);
    if (bites > 0) return;
    ALW_SendMessage(task, 4);  // the holder's word: eaten
    for (RaceTreeEntry& entry : RaceTrees.entries)
        if (entry.fruit == task) entry.fruit = nullptr;
    FreeTask(task);
}

void RaceFruitDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->ang.z <= 0 || !RaceObjPush(o->pos, o->ang.y)) return;
    const float s = float(o->ang.z) * 0.3f + 0.3f;
    vxScale(vxCurrentMatrix(), s, s, s);
    SetStageLight(StageLightIndexes.player[0]);
    RaceObjDrawItem(race_object_data::kFruit);
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

void RaceFruitDestructor(Task* task) {
    for (RaceTreeEntry& entry : RaceTrees.entries)
        if (entry.fruit == task) entry.fruit = nullptr;
    ALO_ItemDestructor(task);
}

// ---- Pitfalls

constexpr float kRacePitfallZ[kRacePitfalls] = {-543.0f, -550.6f, -558.1f, -565.9f, -573.4f, -581.0f, -588.5f, -596.0f};

void RacePitfallExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == kRacePitfallWaiting) {
        if (Task* racer = RaceObjTouchingRacer(task)) {
            if (crt::Rand01() < 0.75f) {
                if (PomuWork* w = PomuWorkOf(racer)) {
                    w->flags &= ~kPomuFlagCourseCollide;
                    w->flags |= kPomuFlagCourseLand;
                }
                o->action = kRacePitfallTaken;
            } else {
                o->action = kRacePitfallPassed;
            }
        }
    }
    CollisionRegister(task);
}

void RacePitfallDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->action > kRacePitfallPassed || !RaceObjPush(o->pos, 0)) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= 0x2400;
    // The pitfalls take the race stage's own texture list.
    static const char* const kList[1] = {"texlist_al_stg_race_tex"};
    static const void* kNoList[1] = {};
    static StageDataFinds stageList("", "the race stage textures", kList, 1, kNoList);
    RaceObjDrawItem(race_object_data::kPitfallFirst + o->character, stageList.Texlist(0, 1));
    VxDrawFlags = saved;
    vxPopMatrix();
}

void RacePitfallDestructor(Task* task) {
    for (Task*& slot : RacePitfallTasks)
        if (slot == task) slot = nullptr;
}

// ---- The puzzle

VxVector RaceToyHome(int32_t slot) { return {slot < 4 ? 318.0f : 338.0f, 70.05f, -152.5f - 11.5f * float(slot % 4)}; }

void RaceBoardExec(Task* task) { ++TaskSpareWord32(task, 0); }

void RaceBoardDisplay(Task* task) {
    if (TaskSpareWord32(task, 0) % 60 >= 30) return;
    const ObjectWork* o = task->objectWork;
    if (!RaceObjPush(o->pos, o->ang.y)) return;
    RaceObjDrawItem(race_object_data::kBoard);
    const int32_t answer = RaceAnswer >= 0 && RaceAnswer < 4 ? RaceAnswer : 0;
    RaceObjDrawItem(race_object_data::kAskedToyFirst + answer);
    vxPopMatrix();
}

int32_t RacePanelIndex(Task* task) { return task->objectWork->character; }

// The panel's texture (0 lit, 1 right, 2 wrong) on its model, kept in the
// work's next-action byte.
void RacePanelTexture(Task* task, int32_t texture) {
    task->objectWork->nextAction = uint8_t(texture);
    if (VxChunkModel* model = RaceObjFinds().ChunkModel(race_object_data::kPanel)) AL_SetChunkTexture(model, texture);
}

Task* RaceHeldOf(Task* racer) {
    ALW_Entry* e = ALW_EntryOf(racer);
    return e != nullptr && e->partner != nullptr ? e->partner->task : nullptr;
}

void RacePanelExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t i = RacePanelIndex(task);
    uint16_t& n = RaceObjCounter(task);
    if (n < 0xFFFF) ++n;
    switch (o->action) {
        case 0:
            if (n > 1800) o->action = 1;
            break;
        case 1:
            if (RacePuzzle.delivered[i] == 0) break;
            RacePuzzle.delivered[i] = 0;
            RacePanelTexture(task, 0);
            n = 0;
            o->action = 2;
            break;
        case 2: {
            if (n <= 60) break;
            Task* toy = RaceHeldOf(RacePuzzle.panels[i].racer);
            if (toy != nullptr && ALR_KariToyItem(toy) == RaceAnswer) {
                RacePanelTexture(task, 1);
                AL_CreateField(kFieldRacePanel, &o->pos, 3.0f, 10);
                if (RaceObjSoundsAllowed()) PlaySoundEffect(kRaceObjRightSound, SoundOwnerKey(task), 1, 0);
            } else {
                const VxVector above = {o->pos.x, o->pos.y + 30.0f, o->pos.z};
                ALR_CreateFallObject(&above);
                RacePanelTexture(task, 2);
                if (RaceObjSoundsAllowed()) PlaySoundEffect(kRaceObjWrongSound, SoundOwnerKey(task), 1, 0);
            }
            o->action = 3;
            break;
        }
        default:
            if (n == 150) {
                RacePuzzle.panels[i].second = RacePuzzle.panels[i].racer;
                RacePuzzle.panels[i].racer = nullptr;
            }
            if (n > 300) o->action = 1;
            break;
    }
    CollisionRegister(task);
}

void RacePanelDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->action < 2) return;
    if (o->action == 3 && RaceObjCounter(task) % 60 >= 30) return;
    if (!RaceObjPush(o->pos, o->ang.y)) return;
    RaceObjDrawItem(race_object_data::kPanel);
    vxPopMatrix();
}

void RacePanelDestructor(Task* task) {
    for (Task*& slot : RacePanelTasks)
        if (slot == task) slot = nullptr;
}

// ---- Toys: the garden's carried-item states on the race's own record

struct RaceToyWork {
    ObjectWork object;  // action: 0 resting, 1 settling, 2 falling, 3 held
    int32_t item;       // 0 to 3
    int32_t slot;       // 0 to 7
    int32_t frames;
    int32_t held;  // 1 once a holder took it
};

constexpr const char* kRaceToyName = "ALO_RaceKariToy";

RaceToyWork* RaceToyOf(Task* task) {
    if (task == nullptr || task->name != kRaceToyName || task->objectWork == nullptr) return nullptr;
    return reinterpret_cast<RaceToyWork*>(task->objectWork);
}

bool RaceToyHeld(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && e->partner != nullptr && e->partner->partner == e;
}

void RaceToyExec(Task* task) {
    RaceToyWork* t = RaceToyOf(task);
    ObjectWork* o = &t->object;
    ALW_TakeMessage(task);
    if (RaceToyHeld(task)) {
        if (o->action != 3) {
            for (Task*& slot : RacePuzzle.toys)
                if (slot == task) slot = nullptr;
        }
        o->action = 3;
        t->held = 1;
        ALW_Entry* e = ALW_EntryOf(task);
        std::memcpy(&o->pos, e->objectValues, sizeof o->pos);
    } else if (t->held != 0) {
        // Let go without a delivery: a new toy waits at the slot's home.
        const int32_t slot = t->slot;
        FreeTask(task);
        ALR_RespawnKariToy(slot);
        return;
    } else {
        MoveWork* m = GetMoveWork(task);
        switch (o->action) {
            case 0: break;
            case 1:
                if (++t->frames >= 10) o->action = 0;
                break;
            default:
                MoveIntegrate(task);
                MoveCheckLand(task);
                if (m == nullptr || (o->flags & kObjectOnGround) != 0) {
                    if (m != nullptr) m->velocity = {0.0f, 0.0f, 0.0f};
                    t->frames = 0;
                    o->action = 1;
                }
                break;
        }
    }
    CollisionRegister(task);
}

void RaceToyDisplay(Task* task) {
    RaceToyWork* t = RaceToyOf(task);
    if (!RaceObjPush(t->object.pos, t->object.ang.y)) return;
    RaceObjDrawItem(race_object_data::kToyFirst + (t->item & 3));
    vxPopMatrix();
}

void RaceToyDestructor(Task* task) {
    for (Task*& slot : RacePuzzle.toys)
        if (slot == task) slot = nullptr;
    ALW_Unregister(task);
}

// ---- Falling object

void RaceFallExec(Task* task) {
    ObjectWork* o = task->objectWork;
    MoveWork* m = GetMoveWork(task);
    uint16_t& n = RaceObjCounter(task);
    if (o->action == 0) {
        if (m != nullptr && m->velocity.y < 0.0f && RaceObjTouchingRacer(task) != nullptr) {
            m->velocity.y *= -0.6f;
            const int32_t a = int32_t(crt::Rand01() * 65536.0f);
            m->velocity.x = 0.5f * vxSin(a);
            m->velocity.z = 0.5f * vxCos(a);
            n = 0;
            o->action = 1;
        }
    } else if (++n > 60) {
        FreeTask(task);
        return;
    }
    MoveIntegrate(task);
    MoveCheckLand(task);
    CollisionRegister(task);
}

void RaceFallDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (!RaceObjPush(o->pos, o->ang.y)) return;
    static const char* const kName[1] = {"object_race_bot_original_original"};
    static const void* kNone[1] = {};
    static StageDataFinds finds("", "the falling object", kName, 1, kNone);
    VxObject* node = finds.ChunkNode(0);
    vxResetChunkDrawState();
    if (node != nullptr) vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(RaceObjPlainShape());
    vxPopMatrix();
}

// ---- The object list

constexpr uint8_t kRaceRowWork = uint8_t(kTaskWorkObject);
ObjectListRow RaceRow(TaskCallback load, const char* name) { return {kRaceRowWork, 2, 0, 0.0f, load, name}; }

// The course's trigger cubes (goal, stop, edge and ground switches) stand
// wherever the player's character was left: the race suspends it away from
// the course, so they are placed at once and never unloaded.
ObjectListRow g_raceObjectRows[kRaceObjectRows] = {
    RaceRow(ALO_RaceDecoration, "OBJ ETC"),   {kRaceRowWork, 2, kSetRowAlwaysSpawn, 0.0f, ALO_KCube, "K_CUBE"},
    RaceRow(ALO_RaceDecoration, "POMUBOT"),   RaceRow(ALO_RaceBox, "OBJ BOX"),
    RaceRow(ALO_RaceTree, "OBJ TREE"),        RaceRow(ALO_RaceLog, "OBJ LOG"),
    RaceRow(ALO_RaceKani, "OBJ KANI"),        RaceRow(ALO_RacePomuBot, "OBJ BOT"),
    RaceRow(CollisionOnlySphere, "C_SPHERE"), RaceRow(CollisionOnlyCylinder, "C_CYL"),
    RaceRow(CollisionOnlyCube, "C_CUBE"),     RaceRow(CollisionOnlyWall, "WALL_PLANE"),
};
ObjectList g_raceObjectList = {kRaceObjectRows, g_raceObjectRows};

}  // namespace

StageDataFinds& ALR_RaceObjectFinds() {
    static StageDataFinds finds("", "the race course objects", RaceObjNames(), race_object_data::kCount,
                                RaceObjectModelOverride);
    return finds;
}

// ---- Tree table

void ALR_ClearTreeTable() { RaceTrees = RaceTreeTable{}; }

Task* ALR_PickFreeTree() {
    int32_t free[kRaceTreeSlots];
    int32_t n = 0;
    for (int32_t i = 0; i < RaceTrees.count && i < kRaceTreeSlots; ++i)
        if (RaceTrees.entries[i].tree != nullptr && RaceTrees.entries[i].taken == 0) free[n++] = i;
    if (n == 0) return nullptr;
    const int32_t pick = free[int32_t(crt::Rand01() * (float(n) - 0.001f))];
    RaceTrees.entries[pick].taken = 1;
    return RaceTrees.entries[pick].tree;
}

Task* ALR_GetTreeFruit(Task* racer) {
    ALW_Entry* e = ALW_EntryOf(racer);
    if (e == nullptr || e->target == nullptr || e->target->task == nullptr) return nullptr;
    for (int32_t i = 0; i < RaceTrees.count && i < kRaceTreeSlots; ++i)
        if (RaceTrees.entries[i].tree == e->target->task) return RaceTrees.entries[i].fruit;
    return nullptr;
}

int32_t ALR_TreeShakeDelay(int32_t power) { return (13000 - power) / 18; }

void ALO_RaceTree(Task* task) {
    if (task->objectWork == nullptr) {
        task->exec = FreeTask;
        return;
    }
    auto* t = static_cast<RaceTreeWork*>(CallocTagged(1, sizeof(RaceTreeWork), kRaceObjTreeSource, __LINE__));
    if (t == nullptr) {
        task->exec = FreeTask;
        return;
    }
    t->object = *task->objectWork;
    FreeTagged(task->objectWork, kRaceObjTreeSource, __LINE__);
    task->objectWork = &t->object;
    t->object.action = 0;
    t->crownAmplitude = 0.0f;
    t->trunkAmplitude = 0.0f;
    const CollisionShape shapes[2] = {
        {0, kShapeSphere, 0x77, 0, 0, {0.0f, 1.5f, 0.0f}, 1.6f, 0.0f, 0.0f, 0, 0, 0},
        {kRaceKindTreeTrunk, kShapeCylinder, 0x70, 0, 0, {0.0f, 1.5f, 0.0f}, 2.3f, 3.0f, 0.0f, 0, 0, 0},
    };
    CollisionInit(task, shapes, 2, 4);
    ALW_Register(kAlwPlot, task, 0, nullptr);
    RaceTreeList(task);
    task->exec = RaceTreeExec;
    task->display = RaceTreeDisplay;
    task->destructor = RaceTreeDestructor;
}

// ---- Fruit

Task* ALR_CreateRaceFruit(const VxVector* position, const VxVector* velocity) {
    Task* task = ALO_CreateFruit(0, position, 0, velocity, nullptr);
    if (task == nullptr) return nullptr;
    task->name = "ALO_RaceFruit";
    task->exec = RaceFruitExec;
    task->display = RaceFruitDisplay;
    task->destructor = RaceFruitDestructor;
    return task;
}

int32_t ALR_RaceFruitBites(Task* fruit) {
    if (fruit == nullptr || fruit->exec != RaceFruitExec || fruit->objectWork == nullptr) return 0;
    return fruit->objectWork->ang.z;
}

// ---- Pitfalls

void ALR_CreatePitfalls() {
    ALR_ClearLanes();
    const RaceCourse* course = ALR_GetCourse();
    const bool live = course != nullptr && (course->kind == 8 || course->kind == 9);
    for (int32_t i = 0; i < kRacePitfalls; ++i) {
        Task* task =
            CreateTaskWithWorks(kTaskWorkObject, 2, live ? RacePitfallExec : EmptyFunction, "ALO_RacePitfallExecutor");
        RacePitfallTasks[i] = task;
        if (task == nullptr) continue;
        ObjectWork* o = task->objectWork;
        o->pos = {-48.0f, -40.0f, kRacePitfallZ[i]};
        o->character = uint8_t(i);
        o->action = kRacePitfallWaiting;
        task->display = RacePitfallDisplay;
        task->destructor = RacePitfallDestructor;
        if (live) {
            const CollisionShape shape = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 2.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0};
            CollisionInit(task, &shape, 1, 5);
        }
    }
}

// ---- Puzzle

VxVector ALR_PanelPosition(int32_t panel) { return {278.0f, 30.05f, -152.5f - 11.5f * float(panel)}; }

void ALR_CreatePuzzle() {
    RacePuzzle = RacePuzzleTables{};
    for (int32_t& panel : g_racePanelOfSlot) panel = -1;
    if (Task* board = CreateTaskWithWorks(kTaskWorkObject, 2, RaceBoardExec, "ALO_RaceKarimonoQuestionPanelExecutor")) {
        board->display = RaceBoardDisplay;
        TaskSpareWord32(board, 0) = 0;
    }
    for (int32_t i = 0; i < kRacePanelSlots; ++i) {
        Task* panel = CreateTaskWithWorks(kTaskWorkObject, 2, RacePanelExec, "ALO_RaceKarimonoAnswerPanelExecutor");
        RacePanelTasks[i] = panel;
        if (panel == nullptr) continue;
        panel->objectWork->pos = ALR_PanelPosition(i);
        panel->objectWork->character = uint8_t(i);
        panel->display = RacePanelDisplay;
        panel->destructor = RacePanelDestructor;
        const CollisionShape shape = {kRaceKindPanel, kShapeSphere, 0x70, 0, 0, {0.0f, 3.0f, 0.0f},
                                      5.0f,           0.0f,         0.0f, 0, 0, 0};
        CollisionInit(panel, &shape, 1, 4);
    }
    RaceAnswer = int32_t(crt::Rand01() * 3.9999f);
    for (int32_t j = 0; j < kRaceToySlots; ++j) {
        const VxVector home = RaceToyHome(j);
        const int32_t angle = int32_t(crt::Rand01() * 360.0f * kDegreesToAngleF);
        RacePuzzle.toys[j] = ALR_CreateKariToy(j, &home, angle, nullptr);
    }
}

Task* ALR_CreateKariToy(int32_t slot, const VxVector* position, int32_t angle, const VxVector* velocity) {
    if (slot < 0 || slot >= kRaceToySlots) return nullptr;
    Task* task = CreateTask(4, RaceToyExec, kRaceToyName);
    if (task == nullptr) return nullptr;
    auto* t = static_cast<RaceToyWork*>(CallocTagged(1, sizeof(RaceToyWork), kRaceObjTaskSource, __LINE__));
    if (t == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = &t->object;
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    m->gravity = kRaceObjItemGravity;
    if (velocity != nullptr) m->velocity = *velocity;
    if (position != nullptr) t->object.pos = *position;
    t->object.ang.y = angle;
    t->object.action = 2;
    t->slot = slot;
    t->item = crt::Rand01() < 0.6f ? RaceAnswer : (RaceAnswer + 1 + int32_t(crt::Rand01() * 2.999f)) % 4;
    const CollisionShape shape = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 1.2f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(task, &shape, 1, 5);
    SetObjectContactKind(&t->object, 10);
    ALW_Register(kAlwToy, task, t->item, nullptr);
    task->display = RaceToyDisplay;
    task->destructor = RaceToyDestructor;
    return task;
}

void ALR_RespawnKariToy(int32_t slot) {
    if (slot < 0 || slot >= kRaceToySlots) return;
    const VxVector home = RaceToyHome(slot);
    const int32_t angle = int32_t(crt::Rand01() * 360.0f * kDegreesToAngleF);
    RacePuzzle.toys[slot] = ALR_CreateKariToy(slot, &home, angle, nullptr);
}

int32_t ALR_KariToyItem(Task* toy) {
    RaceToyWork* t = RaceToyOf(toy);
    return t != nullptr ? t->item : -1;
}

int32_t ALR_KariToySlot(Task* toy) {
    RaceToyWork* t = RaceToyOf(toy);
    return t != nullptr ? t->slot : -1;
}

namespace {
void RacePanelSteer(Task* racer, int32_t panel) {
    const int32_t slot = ALR_SlotOf(racer);
    if (slot >= 0 && slot < kRaceSlots) g_racePanelOfSlot[slot] = panel;
    if (MoveWork* m = GetMoveWork(racer)) m->target = ALR_PanelPosition(panel);
}
}  // namespace

int32_t ALR_TakePanelSlot(Task* racer) {
    if (racer == nullptr) return -1;
    for (int32_t i = 0; i < kRacePanelSlots; ++i) {
        if (RacePuzzle.panels[i].racer != nullptr) continue;
        RacePuzzle.panels[i].racer = racer;
        RacePanelSteer(racer, i);
        return 1;
    }
    for (int32_t i = 0; i < kRacePanelSlots; ++i) {
        if (RacePuzzle.panels[i].waiting != nullptr) continue;
        RacePuzzle.panels[i].waiting = racer;
        RacePanelSteer(racer, i);
        return 0;
    }
    return -1;
}

int32_t ALR_PanelSlotOf(Task* racer) {
    const int32_t slot = ALR_SlotOf(racer);
    return slot >= 0 && slot < kRaceSlots ? g_racePanelOfSlot[slot] : -1;
}

// ---- Falling object

Task* ALR_CreateFallObject(const VxVector* position) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 4, RaceFallExec, "FallObjectExecutor");
    if (task == nullptr) return nullptr;
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    m->gravity = kRaceObjItemGravity;
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = int32_t(crt::Rand01() * 65536.0f);
    const CollisionShape shape = {
        kRaceKindFallObject, kShapeSphere, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(task, &shape, 1, 4);
    task->display = RaceFallDisplay;
    return task;
}

ObjectList* ALR_RaceObjectList() { return &g_raceObjectList; }
