#include "src/pomu/al_animal_parts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

VxObject* AL_PartModelOverride[2][kAnimalKinds][kPartModels] = {};

namespace {

constexpr int32_t kPartForms = 2;  // 0 children, 1 every other form
constexpr int32_t kPartNames = kPartForms * kAnimalKinds * kPartModels;
constexpr int32_t kPartApproachTurn = 1536;
constexpr int32_t kPartApproachFacing = 1820;
constexpr uint16_t kPartHeldLink = 0x2;
constexpr int32_t kPartSoundTake = 4100;
constexpr int32_t kPartSoundTakenIn = 4101;
constexpr int32_t kPartBalloonClosed = 6;
constexpr int32_t kPartSparkleFrames = 80;
constexpr int32_t kPartSparkleStep = 5461;
constexpr int32_t kPartBurstStep = 1638;
constexpr int32_t kPartBurstCount = 40;
constexpr int32_t kPartDriveFirst = 21;
constexpr int32_t kPartDriveLast = 24;

// The slot rows: up to two body nodes, each with its model index (-1: none).
struct PartSlotRow {
    int8_t node[2];
    int8_t model[2];
};
constexpr PartSlotRow kPartSlotRows[kPartSlots] = {
    {{3, 10}, {0, 1}}, {{24, 26}, {2, 3}}, {{29, -1}, {4, -1}},  {{30, 31}, {5, 6}},
    {{6, 13}, {7, 8}}, {{8, -1}, {9, -1}}, {{37, 39}, {10, 11}}, {{28, -1}, {12, -1}},
};

const char* const* PartNames() {
    static const char* names[kPartNames] = {};
    static bool built = false;
    if (!built) {
        for (int32_t f = 0; f < kPartForms; ++f)
            for (int32_t k = 0; k < kAnimalKinds; ++k)
                for (int32_t i = 0; i < kPartModels; ++i)
                    names[(f * kAnimalKinds + k) * kPartModels + i] = GardenAnimalPartName(f, k, i);
        built = true;
    }
    return names;
}

StageDataFinds& PartFinds() {
    static StageDataFinds finds("", "the animal parts", PartNames(), kPartNames,
                                reinterpret_cast<const void* const*>(&AL_PartModelOverride[0][0][0]));
    return finds;
}

// Every node of the creature's shape (its node table).
template <typename Fn>
void PartEachNode(Task* creature, Fn fn) {
    for (int32_t n = 0; n < kShapeNodeCount; ++n)
        if (AL_ShapeNode* node = AL_ShapeNodeOf(creature, n)) fn(node);
}

// Depth first, children then siblings.
template <typename Fn>
void PartWalk(AL_ShapeNode* node, Fn fn) {
    while (node != nullptr) {
        fn(node);
        PartWalk(reinterpret_cast<AL_ShapeNode*>(node->object.child.get()), fn);
        node = reinterpret_cast<AL_ShapeNode*>(node->object.sibling.get());
    }
}

void PartSound(PomuWork* work, int32_t effect) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&work->object.pos, effect, 0, 0, 0);
}

void PartBlend(PomuWork* work, int32_t n, uint16_t frames) {
    if (work->motion.table == nullptr) return;
    if (frames != 0) BlendMotionControlFrames(&work->motion, n, frames);
    else BlendMotionControl(&work->motion, n);
}

// A carried animal or drive touching the creature (its kind-135 shape), not
// held by a creature yet.
Task* PartOffered(Task* creature) {
    CollisionResetHitIterator();
    for (CollisionHit* hit = CollisionNextHitByPartnerKind(creature, kAnimalShapeCarried); hit != nullptr;
         hit = CollisionNextHitByPartnerKind(creature, kAnimalShapeCarried)) {
        Task* partner = hit->partner;
        if (partner == nullptr || partner->objectWork == nullptr) continue;
        ALW_Entry* e = ALW_EntryOf(partner);
        if (e != nullptr && (e->linkState & kPartHeldLink) != 0) return nullptr;
        return partner;
    }
    return nullptr;
}

// The sparkle ring that climbs around the creature while it takes something
// in; its ObjectWork keeps the frame count (spare), the angle (ang.y) and the
// height (scale.y).
void PartSparkleExec(Task* task) {
    ObjectWork* o = task->objectWork;
    Task* parent = task->parent;
    if (o == nullptr || parent == nullptr || parent->objectWork == nullptr) {
        task->exec = FreeTask;
        return;
    }
    if (o->action == 0) {
        o->action = 1;
        o->scale.y = 0.0f;
        o->ang.y = 0;
    }
    const VxVector& p = parent->objectWork->pos;
    const VxVector still = {0.0f, 0.0f, 0.0f};
    for (int32_t side : {1, -1}) {
        const int32_t a = side * o->ang.y;
        const VxVector at = {p.x + 2.3f * vxSin(a), p.y + o->scale.y, p.z + 2.3f * vxCos(a)};
        SpawnTwinkle(&at, &still, 1.0f);
    }
    o->ang.y += kPartSparkleStep;
    o->scale.y += 0.06f;
    if (++o->spare >= kPartSparkleFrames) task->exec = FreeTask;
}

void PartStartSparkle(Task* creature) { CreateChildTask(kTaskWorkObject, PartSparkleExec, creature); }

void PartBurst(PomuWork* work) {
    const VxVector& p = work->object.pos;
    for (int32_t i = 0; i < kPartBurstCount; ++i) {
        const int32_t a = i * kPartBurstStep;
        const VxVector at = {p.x, p.y + 0.5f + 0.3f * crt::Rand01(), p.z};
        const VxVector v = {0.5f * vxSin(a), 0.2f + 0.5f * crt::Rand01(), 0.5f * vxCos(a)};
        SpawnTwinkle(&at, &v, 1.0f);
    }
}

void PartAxes(Task* creature, int32_t k, float c) {
    switch (k) {
        case 0:
        case 1:
        case 2: AL_AddAxisB(creature, -c); return;
        case 3:
        case 4:
        case 5: AL_AddAxisA(creature, -c); return;
        case 6:
        case 7:
        case 8: AL_AddAxisA(creature, c); return;
        case 9:
        case 10:
        case 11: AL_AddAxisB(creature, c); return;
        case 21: AL_AddAxisB(creature, -c / 2.0f); return;
        case 22: AL_AddAxisA(creature, -c / 2.0f); return;
        case 23: AL_AddAxisA(creature, c / 2.0f); return;
        case 24: AL_AddAxisB(creature, c / 2.0f); return;
        default: break;
    }
    if (k < 12 || k > 20) return;
    const float r = crt::Rand01();
    if (r < 0.25f) AL_AddAxisA(creature, c);
    else if (r < 0.5f) AL_AddAxisA(creature, -c);
    else if (r < 0.75f) AL_AddAxisB(creature, c);
    else AL_AddAxisB(creature, -c);
}

}  // namespace

VxObject* AL_PartModel(int32_t kind, int32_t modelIndex, bool child) {
    if (kind < 0 || kind >= kAnimalKinds || modelIndex < 0 || modelIndex >= kPartModels) return nullptr;
    if (kind == 15 || kind == 16 || kind == 17) return nullptr;
    return PartFinds().Node(((child ? 0 : 1) * kAnimalKinds + kind) * kPartModels + modelIndex);
}

void AL_SetPartSlot(Task* creature, int32_t slot, int32_t kind) {
    PomuData* d = PomuDataOf(creature);
    if (d == nullptr || slot < 0 || slot >= kPartSlots) return;
    const bool valid = kind >= 0 && kind < kAnimalKinds;
    d->memory[slot] = valid ? uint8_t(kind) : kPartSlotNone;
    const bool child = d->kind == kPomuKindChild;
    const PartSlotRow& row = kPartSlotRows[slot];
    for (int32_t i = 0; i < 2; ++i) {
        if (row.node[i] < 0) continue;
        AL_ShapeNode* node = AL_ShapeNodeOf(creature, row.node[i]);
        if (node == nullptr) continue;
        node->partModel = valid ? AL_PartModel(kind, row.model[i], child) : nullptr;
    }
}

void AL_ApplyPartSlots(Task* creature) {
    PomuData* d = PomuDataOf(creature);
    if (d == nullptr) return;
    for (int32_t i = 0; i < kPartSlots; ++i) AL_SetPartSlot(creature, i, d->memory[i]);
    PartEachNode(creature, [](AL_ShapeNode* n) {
        n->override_.tree = nullptr;
        n->override_.texlist = nullptr;
        n->override_.weight = 0.0f;
        n->override_.active = 0;
    });
}

void AL_ClearPartSlots(Task* creature) {
    PomuData* d = PomuDataOf(creature);
    if (d == nullptr) return;
    std::memset(d->memory, kPartSlotNone, sizeof d->memory);
    PartEachNode(creature, [](AL_ShapeNode* n) { n->partModel = nullptr; });
}

void AL_SetNodeOverrideModel(Task* creature, VxObject* tree, int32_t node) {
    AL_ShapeNode* n = AL_ShapeNodeOf(creature, node);
    if (n == nullptr) return;
    AL_NodeOverride& o = n->override_;
    if (o.tree != tree) o.weight = 0.0f;
    o.tree = tree;
    o.texlist = nullptr;  // the body's own list, current when the node is drawn
    o.active = 1;
    o.mode = 0;
}

void AL_SetNodeOverride(Task* creature, const AL_NodeOverrideSpec* values, int32_t node) {
    AL_ShapeNode* n = AL_ShapeNodeOf(creature, node);
    if (n == nullptr || values == nullptr) return;
    AL_NodeOverride& o = n->override_;
    if (o.tree != values->tree) o.weight = 0.0f;
    o.tree = values->tree;
    o.texlist = values->texlist;
    std::memcpy(o.pose, values->pose, sizeof o.pose);
    o.active = 1;
    o.mode = 1;
}

void AL_DisableNodeOverrides(AL_ShapeNode* root) {
    PartWalk(root, [](AL_ShapeNode* n) { n->override_.active = 0; });
}

void AL_ClearNodeOverrides(AL_ShapeNode* root) {
    PartWalk(root, [](AL_ShapeNode* n) {
        n->override_.tree = nullptr;
        n->override_.texlist = nullptr;
        n->override_.weight = 0.0f;
        n->override_.active = 0;
    });
}

void AL_TakeInEffects(Task* creature, Task* object, int32_t k) {
    PomuData* d = PomuDataOf(creature);
    if (d == nullptr || k < 0 || k > kPartDriveLast) return;
    const bool child = d->kind == kPomuKindChild;
    // 1. The object is pushed away.
    if (object != nullptr && object->objectWork != nullptr && creature->objectWork != nullptr) {
        float dx = object->objectWork->pos.x - creature->objectWork->pos.x;
        float dz = object->objectWork->pos.z - creature->objectWork->pos.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f) {
            dx /= len;
            dz /= len;
        }
        if (MoveWork* m = GetMoveWork(object)) m->velocity = {dx * 0.4f, 0.85f, dz * 0.4f};
    }
    // 2. The part slots and the contact bit of an animal.
    uint32_t bits = uint32_t(d->knowledge);
    if (k < kPartDriveFirst) {
        for (int32_t i = 0; i < kPartSlots; ++i) {
            bits |= 1u << k;
            if (AL_PartModel(k, kPartSlotRows[i].model[0], child) != nullptr) {
                if (crt::Rand01() < 0.5f) AL_SetPartSlot(creature, i, k);
            } else if (crt::Rand01() < 0.2f) {
                AL_SetPartSlot(creature, i, -1);
                if (i == 4 && k != 17) d->costume = 0;
            }
        }
        const uint8_t s1 = d->memory[1];
        if ((d->memory[3] == 13 || d->memory[3] == 18) && s1 != kPartSlotNone && s1 != d->memory[3])
            AL_SetPartSlot(creature, 1, -1);
    }
    // 3. The icon style and the special bits.
    if (k != 15 && crt::Rand01() < 0.2f) d->iconStyle = 0;
    if (k == 15 && crt::Rand01() < 0.5f) {
        bits |= 1u << 15;
        if (d->kind < 20) d->iconStyle = 1;
    }
    if (k == 16) bits |= 1u << 16;
    if (k == 17 && crt::Rand01() < 0.5f) {
        bits |= 1u << 17;
        d->costume = 1;
    }
    d->knowledge = int32_t(bits);
    // 4. Attitude and alignment; 5. the shape axes; 6. the stats.
    AL_ChangeAttitude(creature, 1, child ? 0.025f : 0.01f);
    PartAxes(creature, k, child ? 0.1f : 0.05f);
    AL_ParamFeedItem(creature, k, kItemTypeAnimal, 0);
}

int32_t AL_CheckAnimalOffer(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return 0;
    const PomuBehaviorFn current = AL_CurrentBehavior(creature);
    if (current == AL_BehaviorApproachAnimal || current == AL_BehaviorTakeInAnimal) return 0;
    Task* offered = PartOffered(creature);
    if (offered == nullptr) return 0;
    if (MoveWork* m = GetMoveWork(creature)) m->target = offered->objectWork->pos;
    AL_SetBehavior(creature, AL_BehaviorApproachAnimal, -1);
    return 1;
}

int32_t AL_BehaviorApproachAnimal(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    if (b->mode == 0) {
        PartBlend(work, 202, 15);
        b->mode = 1;
    }
    if (std::abs(MoveTurnToTarget(creature, kPartApproachTurn)) >= kPartApproachFacing) return kBehaviorContinue;
    Task* offered = PartOffered(creature);
    if (offered == nullptr) return kBehaviorDone;
    ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
    AL_HoldObject(creature, offered);
    AL_SetBehavior(creature, AL_BehaviorTakeInAnimal, -1);
    return kBehaviorContinue;
}

int32_t AL_BehaviorTakeInAnimal(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior* b = &work->behavior;
    switch (b->mode) {
        case 0:
            PartBlend(work, 203, 0);
            b->mode = 1;
            b->timer = 90 + crt::FloatToInt(crt::Rand01() * 199.0f);
            PartSound(work, kPartSoundTake);
            PartStartSparkle(creature);
            AL_OpenParamBalloonInGarden(creature);
            return kBehaviorContinue;
        case 1: {
            if (AL_SetHeldObjectPosition(creature) == 0) return kBehaviorDone;
            if ((work->motion.flags & kMotionCtlEnded) == 0) return kBehaviorContinue;
            PartBlend(work, 204, 0);
            b->mode = 2;
            PartSound(work, kPartSoundTakenIn);
            PartBurst(work);
            ALW_Entry* partner = ALW_GetPartner(creature);
            ALW_Entry* own = ALW_EntryOf(creature);
            if (partner != nullptr && own != nullptr && partner->partner == own && partner->task != nullptr &&
                partner->task->objectWork != nullptr)
                AL_TakeInEffects(creature, partner->task, partner->task->objectWork->character);
            AL_CloseParamBalloon(creature);
            ALW_ClearLink(creature);
            return kBehaviorContinue;
        }
        default: return (work->motion.flags & kMotionCtlHeld) != 0 ? kBehaviorDone : kBehaviorContinue;
    }
}
