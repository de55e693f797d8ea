#include "src/pomu/stg_race/race_props.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_field.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_objects.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

constexpr uint8_t kRacePropKindKnock = 163;
constexpr uint8_t kRacePropKindCrab = 197;
constexpr float kRacePropLidLast = 24.0f;

// ---- Models: our stage-data items and the figure models by their names

StageDataFinds& RacePropFinds() { return ALR_RaceObjectFinds(); }

enum RacePropFigureModel : int32_t { kRacePropBot, kRacePropFlag, kRacePropArrow, kRacePropCross, kRacePropPistol };
StageDataFinds& RacePropFigureFinds() {
    static const char* const names[5] = {"object_race_bot_original_original", "object_race_obj_hata_hata",
                                         "object_race_obj_yajirushi_yajirushi", "object_race_obj_batsu_batsu",
                                         "object_race_obj_pistol_pistol"};
    static const void* overrides[5] = {};
    static StageDataFinds finds("", "the guide figures", names, 5, overrides);
    return finds;
}

VxChunkModel* RacePropPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// Draws with the variant's object texture list.
void RacePropDrawNode(VxObject* node) {
    if (VxTexlist* list = ALR_RaceTexlist(0)) vxSetTexlist(list);
    vxResetChunkDrawState();
    if (node != nullptr) vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(RacePropPlainShape());
}

bool RacePropPush(const VxVector& pos, int32_t angleY) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, pos.x, pos.y, pos.z);
    if (angleY != 0) vxRotateY(mx, angleY);
    return true;
}

int32_t RacePropVariant() {
    const RaceCourse* course = ALR_GetCourse();
    return course != nullptr && course->variant >= 0 && course->variant < 3 ? course->variant : 0;
}

uint32_t& RacePropCounter(Task* task) { return TaskSpareWord32(task, 0); }
// The motion a crab or a guide figure plays.
uint32_t& RacePropMotion(Task* task) { return TaskSpareWord32(task, 1); }

// ---- Box: scale x the lid frame L, y the figure height H, z its speed V;
// angles x and z the figure's wobble.

void RaceBoxWobble(ObjectWork* o) {
    o->ang.x += 0x1000;
    o->ang.z += 0x1300;
}

void RaceBoxExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    float& lid = o->scale.x;
    float& height = o->scale.y;
    float& speed = o->scale.z;
    switch (o->action) {
        case kRaceBoxClosed:
            CollisionResetHitIterator();
            if (CollisionNextHitByPartnerKind(task, kFieldTouch) != nullptr) {
                if (crt::Rand01() < kRaceBoxFigureChance) {
                    height = 0.01f;
                    speed = 0.0f;
                    lid = 0.0f;
                }
                CollisionDisableShape(task, 1);
                o->action = kRaceBoxOpening;
            }
            break;
        case kRaceBoxOpening: {
            const float before = lid;
            lid += 0.3f;
            if (before <= 1.0f && lid > 1.0f && height > 0.0f) {
                const VxVector at = {o->pos.x + 2.0f * vxSin(o->ang.y), o->pos.y + 1.0f,
                                     o->pos.z + 2.0f * vxCos(o->ang.y)};
                AL_CreateField(kFieldStartle, &at, 2.0f, 2);
            }
            if (lid >= kRacePropLidLast) {
                lid = kRacePropLidLast;
                RacePropCounter(task) = 0;
                o->action = kRaceBoxOpen;
            }
            break;
        }
        case kRaceBoxOpen:
            if (++RacePropCounter(task) > 60) o->action = kRaceBoxClosing;
            break;
        default:
            lid -= 0.1f;
            if (height > 0.0f && lid < 10.0f) {
                RaceBoxWobble(o);
                speed = 0.0f;
                height *= 0.8f;
            }
            if (lid < 0.0f) {
                lid = height = speed = 0.0f;
                o->ang.x = o->ang.z = 0;
                CollisionEnableShape(task, 1);
                o->action = kRaceBoxClosed;
            }
            break;
    }
    if ((o->action == kRaceBoxOpening || o->action == kRaceBoxOpen) && height > 0.0f) {
        RaceBoxWobble(o);
        speed = ((5.0f - height) * 0.15f + speed) * 0.96f;
        height += speed;
    }
    CollisionRegister(task);
}

// The lid motion when it fits the box's tree (its keys in the data module for
// the tree's nodes), else null: the box keeps its pose.
const VxMotion* RaceBoxLidMotion(VxObject* box) {
    if (box == nullptr) return nullptr;
    if (const void* own = RaceObjectModelOverride[race_object_data::kBoxLidMotion])
        return static_cast<const VxMotion*>(own);
    auto* motion = static_cast<const VxMotion*>(FindStageData(RaceObjectDataName(race_object_data::kBoxLidMotion)));
    if (motion == nullptr) return nullptr;
    VxObject* nodes[256];
    nodes[0] = box;
    const uint32_t count = uint32_t(ListObjectTree(nodes, 0, 256));
    if (!InsideDataModule(motion, sizeof *motion) || !MotionKeysInsideDataModule(motion, count)) return nullptr;
    return motion;
}

void RaceBoxDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (!RacePropPush(o->pos, o->ang.y)) return;
    SetStageLight(StageLightIndexes.player[0]);
    VxObject* box = RacePropFinds().ChunkNode(race_object_data::kBox);
    const VxMotion* lid = RaceBoxLidMotion(box);
    if (lid != nullptr) {
        if (VxTexlist* list = ALR_RaceTexlist(0)) vxSetTexlist(list);
        vxResetChunkDrawState();
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(lid, o->scale.x);
        vxSetMotionModelCallback(reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
        vxDrawMotionTree(box);
        vxSetMotionModelCallback(nullptr);
    } else {
        RacePropDrawNode(box);
    }
    if (o->scale.x > 0.01f) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, 0.0f, o->scale.y, 0.0f);
        vxRotateX(mx, int32_t(vxSin(o->ang.x) * 2048.0f));
        vxRotateZ(mx, int32_t(vxSin(o->ang.z) * 2048.0f));
        vxScale(mx, 1.5f, 1.5f, 1.5f);
        RacePropDrawNode(RacePropFinds().ChunkNode(race_object_data::kBoxFigure));
    }
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// ---- Crab: scale x and y its two limits, z its sideways offset.

VxVector RaceCrabOffset(const ObjectWork* o) {
    // (offset, 0, 0) turned by the z angle, then by the y angle.
    const float x = o->scale.z * vxCos(o->ang.z);
    const float y = o->scale.z * vxSin(o->ang.z);
    return {x * vxCos(o->ang.y), y, -x * vxSin(o->ang.y)};
}

void RaceCrabIdle(Task* task) {
    task->objectWork->action = 0;
    RacePropMotion(task) = 0;
}

void RaceCrabExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    uint32_t& n = RacePropCounter(task);
    switch (o->action) {
        case 0:
            ++n;
            if (n % 60 == 0 && crt::Rand01() < 0.3f) {
                o->action = crt::Rand01() < 0.5f ? 1 : 2;
                RacePropMotion(task) = 1;
                n = 0;
            }
            break;
        case 1:
        case 2:
            ++n;
            if (o->action == 1) {
                o->scale.z += 0.25f;
                if (o->scale.z > o->scale.y) {
                    o->scale.z = o->scale.y;
                    RaceCrabIdle(task);
                    break;
                }
            } else {
                o->scale.z -= 0.25f;
                if (o->scale.z < -o->scale.x) {
                    o->scale.z = -o->scale.x;
                    RaceCrabIdle(task);
                    break;
                }
            }
            if (n % 45 == 0 && crt::Rand01() < 0.3f) RaceCrabIdle(task);
            break;
        default: RaceCrabIdle(task); break;
    }
    const VxVector off = RaceCrabOffset(o);
    const VxVector centre = {o->pos.x + off.x, o->pos.y + off.y, o->pos.z + off.z};
    CollisionSetShapeCenter(task, 0, &centre);
    CollisionRegister(task);
}

void RaceCrabDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const VxVector off = RaceCrabOffset(o);
    const VxVector at = {o->pos.x + off.x, o->pos.y + off.y, o->pos.z + off.z};
    if (!RacePropPush(at, o->ang.y)) return;
    SetStageLight(StageLightIndexes.player[0]);
    RacePropDrawNode(RacePropFinds().ChunkNode(race_object_data::kCrab));
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// ---- Guide figure: the type in the character byte; its own copy of the
// figure's model tree (a tagged record in the user work slot) so that its
// props sit in its hands.

constexpr const char* kRaceGuideSource = "Pomu/stg_race/alo_race_pomubot";
constexpr int32_t kRaceGuideMaxNodes = 64;  // the figure has a dozen or so

struct RaceGuideTree {
    VxObject* root;
    int32_t count;
    VxObject* nodes[kRaceGuideMaxNodes];  // depth first
};

// Copies a node and what hangs below and beside it, each into a block of its
// own; null (and nothing kept) past the limit or without memory.
VxObject* RaceGuideCopy(const VxObject* from, RaceGuideTree* tree, int32_t depth) {
    if (from == nullptr || depth > 32 || tree->count >= kRaceGuideMaxNodes) return nullptr;
    const size_t bytes = (from->flags & kVxNodeQuaternion) != 0 ? sizeof(VxObjectQ) : sizeof(VxObject);
    auto* node = static_cast<VxObject*>(CallocTagged(1, bytes, kRaceGuideSource, __LINE__));
    if (node == nullptr) return nullptr;
    std::memcpy(static_cast<void*>(node), from, bytes);
    tree->nodes[tree->count++] = node;
    node->child = RaceGuideCopy(from->child.get(), tree, depth + 1);
    node->sibling = RaceGuideCopy(from->sibling.get(), tree, depth + 1);
    return node;
}

void RaceGuideRelease(Task* task) {
    auto* tree = reinterpret_cast<RaceGuideTree*>(task->userWork);
    if (tree == nullptr) return;
    for (int32_t i = 0; i < tree->count; ++i) FreeTagged(tree->nodes[i], kRaceGuideSource, __LINE__);
    FreeTagged(tree, kRaceGuideSource, __LINE__);
    task->userWork = nullptr;
}

// The n-th node of the copy (depth first, from 0) takes the prop's model and
// is drawn.
void RaceGuideHold(RaceGuideTree* tree, int32_t n, VxObject* prop) {
    if (tree == nullptr || prop == nullptr || n < 0 || n >= tree->count) return;
    tree->nodes[n]->model = prop->model.get();
    tree->nodes[n]->flags &= ~uint32_t(kVxNodeNoDraw);
}

void RaceGuideSet(Task* task, uint8_t state, uint8_t motion) {
    task->objectWork->action = state;
    RacePropMotion(task) = motion;
}

void RaceGuideExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    uint32_t& n = RacePropCounter(task);
    ++n;
    switch (o->action) {
        case 0:
            if (n % 60 != 0 && crt::Rand01() < 0.3f) RaceGuideSet(task, kRaceGuideIdle, 6);
            break;
        case kRaceGuideIdle:
            if (n % 60 == 0 && crt::Rand01() < 0.3f) RaceGuideSet(task, kRaceGuideIdle, 0);
            break;
        case kRaceGuideStarter:
            if (ALR_RaceState() == kRaceStateCountdown) RaceGuideSet(task, kRaceGuideCountdown, 4);
            break;
        case kRaceGuideCountdown:
            if (ALR_RaceState() != kRaceStateCountdown) {
                RaceGuideSet(task, kRaceGuideShot, 5);
                n = 0;
            }
            break;
        case kRaceGuideShot:
            if (n > 120) RaceGuideSet(task, kRaceGuideStarter, 3);
            break;
        default: break;
    }
}

void RaceGuideDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (!RacePropPush(o->pos, o->ang.y)) return;
    vxScale(vxCurrentMatrix(), 1.25f, 1.25f, 1.25f);
    SetStageLight(StageLightIndexes.player[0]);
    const auto* tree = reinterpret_cast<const RaceGuideTree*>(task->userWork);
    RacePropDrawNode(tree != nullptr ? tree->root : nullptr);
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// ---- Decoration: the x angle its model number, scale x its size.

constexpr int32_t kRaceDecorationModels[3] = {14, 11, 7};
constexpr int32_t kRaceDecorationFirst[3] = {race_object_data::kDecorationFirst,
                                             race_object_data::kDecorationFirst + 14,
                                             race_object_data::kDecorationFirst + 25};

int32_t RaceDecorationModel(const ObjectWork* o, int32_t variant) {
    const int32_t count = kRaceDecorationModels[variant];
    return ((o->ang.x % count) + count) % count;
}

void RaceDecorationExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    task->objectWork->ang.z += 8192;
}

void RaceDecorationDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t variant = RacePropVariant();
    if (!RacePropPush(o->pos, o->ang.y)) return;
    const float s = 1.0f + o->scale.x;
    vxScale(vxCurrentMatrix(), s, s, s);
    SetStageLight(StageLightIndexes.player[0]);
    RacePropDrawNode(RacePropFinds().ChunkNode(kRaceDecorationFirst[variant] + RaceDecorationModel(o, variant)));
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

// ---- Log: the x angle mod 3 its model.

void RaceLogDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (!RacePropPush(o->pos, o->ang.y)) return;
    const int32_t model = ((o->ang.x % 3) + 3) % 3;
    RacePropDrawNode(RacePropFinds().ChunkNode(race_object_data::kLogFirst + 3 * RacePropVariant() + model));
    vxPopMatrix();
}

void RaceLogExec(Task* task) { CheckRangeOutDefault(task); }

bool RacePropReady(Task* task) {
    if (task->objectWork != nullptr) return true;
    task->exec = FreeTask;
    return false;
}

}  // namespace

int32_t ALR_GuideType(int32_t angleX) { return angleX >= 0 ? angleX % 6 : (10 - (-angleX % 6)) % 6; }

void ALO_RaceBox(Task* task) {
    if (!RacePropReady(task)) return;
    const CollisionShape shapes[2] = {
        {0, kShapeSphere, 0x77, 0, 0, {0.0f, 1.5f, 0.0f}, 1.2f, 0.0f, 0.0f, 0, 0, 0},
        {kRacePropKindKnock, kShapeSphere, 0x70, 0, 0, {0.0f, 1.5f, 1.0f}, 1.5f, 0.0f, 0.0f, 0, 0, 0},
    };
    CollisionInit(task, shapes, 2, 4);
    task->objectWork->action = kRaceBoxClosed;
    task->exec = RaceBoxExec;
    task->display = RaceBoxDisplay;
    RaceBoxExec(task);
}

void ALO_RaceKani(Task* task) {
    if (!RacePropReady(task)) return;
    const CollisionShape shape = {
        kRacePropKindCrab, kShapeSphere, 0x70, 0, kShapeAbsolute, task->objectWork->pos, 10.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(task, &shape, 1, 4);
    task->objectWork->action = 0;
    RacePropMotion(task) = 0;
    RacePropCounter(task) = 0;
    task->exec = RaceCrabExec;
    task->display = RaceCrabDisplay;
    RaceCrabExec(task);
}

void ALO_RacePomuBot(Task* task) {
    if (!RacePropReady(task)) return;
    ObjectWork* o = task->objectWork;
    static const uint8_t kMotion[6] = {0, 1, 2, 1, 2, 3};
    const int32_t type = ALR_GuideType(o->ang.x);
    o->character = uint8_t(type);
    RaceGuideSet(task, uint8_t(type), kMotion[type]);
    RacePropCounter(task) = 0;
    // The copy of the figure's tree with the type's props: flags in nodes 6
    // and 8, an arrow or a cross in node 8 (types 1, 3) or 6 (types 2, 4),
    // the pistol in node 6. Without the figure's model the built-in shape.
    if (VxObject* figure = RacePropFigureFinds().Node(kRacePropBot)) {
        auto* tree = static_cast<RaceGuideTree*>(CallocTagged(1, sizeof(RaceGuideTree), kRaceGuideSource, __LINE__));
        if (tree != nullptr) {
            tree->root = RaceGuideCopy(figure, tree, 0);
            task->userWork = reinterpret_cast<TaskUserWork*>(tree);
            task->destructor = RaceGuideRelease;
            StageDataFinds& props = RacePropFigureFinds();
            switch (type) {
                case 0:
                    RaceGuideHold(tree, 6, props.ChunkNode(kRacePropFlag));
                    RaceGuideHold(tree, 8, props.ChunkNode(kRacePropFlag));
                    break;
                case 1: RaceGuideHold(tree, 8, props.ChunkNode(kRacePropArrow)); break;
                case 2: RaceGuideHold(tree, 6, props.ChunkNode(kRacePropArrow)); break;
                case 3: RaceGuideHold(tree, 8, props.ChunkNode(kRacePropCross)); break;
                case 4: RaceGuideHold(tree, 6, props.ChunkNode(kRacePropCross)); break;
                default: RaceGuideHold(tree, 6, props.ChunkNode(kRacePropPistol)); break;
            }
        }
    }
    task->exec = RaceGuideExec;
    task->display = RaceGuideDisplay;
}

void ALO_RaceDecoration(Task* task) {
    if (!RacePropReady(task)) return;
    task->exec = RaceDecorationExec;
    task->display = RaceDecorationDisplay;
    RaceDecorationExec(task);
}

void ALO_RaceLog(Task* task) {
    if (!RacePropReady(task)) return;
    task->exec = RaceLogExec;
    task->display = RaceLogDisplay;
    RaceLogExec(task);
}
