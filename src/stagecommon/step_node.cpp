// The moving platforms' shared collision node handling.
#include "src/stagecommon/step_node.h"

#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/step_motion.h"

const VxObject* StepCollisionTemplate(StageDataFinds& finds, int32_t item) {
    const VxObject* n = finds.Node(item);
    if (n == nullptr) return nullptr;
    if (finds.Overridden(item) == nullptr &&
        (n->model.get() == nullptr || !InsideDataModule(n->model.get(), sizeof(LandCollisionModel)))) {
        finds.SayMissing(item, " is not a node with its collision model: the platform is not solid\n");
        return nullptr;
    }
    return n;
}

void SetUpStepNode(Task* task, VxObject& node, const VxObject* templ, uint32_t extraFlags, int32_t facing,
                   const VxVector& pos) {
    if (templ != nullptr) node = *templ;
    node.flags = (node.flags & ~uint32_t(kVxNodeNoTranslate | kVxNodeNoRotate)) | extraFlags;
    node.child = nullptr;
    node.sibling = nullptr;
    node.ang[0] = 0;
    node.ang[1] = facing;
    node.ang[2] = 0;
    node.pos[0] = pos.x;
    node.pos[1] = pos.y;
    node.pos[2] = pos.z;
    if (node.model.get() != nullptr &&
        AddDynamicCollision(StepMotionCollisionFlags(LandModelRadius(&node)), task, &node) != 0)
        node.model = nullptr;  // the dynamic list is full: not solid
}

VxVector CarryStepRiders(Task* task, VxObject& node, const VxVector& pos, float bob, const VxVector& old,
                         float oldBob) {
    if (task->auxWork != nullptr) {
        const VxVector d = {pos.x - old.x, pos.y + bob - (old.y + oldBob), pos.z - old.z};
        for (int32_t player = 0; player < 2; ++player) {
            if (PlayerObjectWorks[player] == nullptr) continue;
            if (LandCarryRecord* r = LandCarryOf(task, player)) {
                r->angleChange = {0, 0, 0};
                r->positionChange = d;
            }
        }
    }
    node.pos[0] = pos.x;
    node.pos[1] = pos.y + bob;
    node.pos[2] = pos.z;
    return NodePos(&node);
}

Task* StepChildWithExec(Task* parent, TaskCallback exec, bool equal) {
    if (parent == nullptr || parent->child == nullptr) return nullptr;
    Task* c = parent->child;
    do {
        if ((c->exec == exec) == equal) return c;
        c = c->next;
    } while (c != parent->child && c != nullptr);
    return nullptr;
}
