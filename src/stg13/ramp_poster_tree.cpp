#include "src/stg13/ramp_poster_tree.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

RoadFurnitureSet Stg13Furniture = {};
RoadFurnitureSet Stg14Furniture = {};
RoadFurnitureSet Stg17Furniture = {};

// Centre (0, 80, 0), a = 5, b = 83; class mask 0x77, strength 0, flags 0.
const CollisionShape kTreeTrunkShape = {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 80.0f, 0.0f}, 5.0f, 83.0f, 0.0f, 0, 0, 0};

namespace {

constexpr int32_t kTrunkCollisionClass = 4;
constexpr uint32_t kMaxFurnitureTextures = 256;
constexpr uint16_t kRoadFurnitureNearFlag = 0x100;

// A texture list of the data, taken when it and its entries lie inside the
// data module and it has at most kMaxFurnitureTextures entries.
VxTexlist* TakeTexlist(RoadFurnitureData which, int32_t stage) {
    const char* name = RoadFurnitureDataName(which, stage);
    auto* list = static_cast<VxTexlist*>(name != nullptr ? FindStageData(name) : nullptr);
    if (list == nullptr || !InsideDataModule(list, sizeof(VxTexlist))) return nullptr;
    if (list->count > kMaxFurnitureTextures) return nullptr;
    if (list->count > 0 &&
        (list->textures == nullptr || !InsideDataModule(list->textures, size_t(list->count) * sizeof(VxTexName))))
        return nullptr;
    return list;
}

VxObject* RoadFurnitureNode(RoadFurnitureData which, int32_t stage) {
    return FindStageModelNode(RoadFurnitureDataName(which, stage));
}

void ForgetSet(RoadFurnitureSet& set);

void TakeSet(RoadFurnitureSet& set, int32_t stage, bool ramp, bool tree, bool posters) {
    ForgetSet(set);  // a second take releases what the first loaded
    static bool saidRamp[3] = {}, saidTree[3] = {}, saidPosters[3] = {};
    const int k = stage == 13 ? 0 : stage == 14 ? 1 : 2;
    if (ramp) {
        set.rampModel = RoadFurnitureNode(RoadFurnitureData::RampModel, stage);
        set.rampNode = RoadFurnitureNode(RoadFurnitureData::RampNode, stage);
        set.rampTexlist = TakeTexlist(RoadFurnitureData::RampTexlist, stage);
        if (stage == 14) set.rampStripe = RoadFurnitureNode(RoadFurnitureData::RampStripe, stage);
        if (set.rampModel == nullptr || set.rampNode == nullptr)
            SayOnce(saidRamp[k], "road furniture: no ramp model or node; a ramp draws nothing or is not solid\n");
    }
    if (tree) {
        set.tree = RoadFurnitureNode(RoadFurnitureData::TreeModel, stage);
        set.treeTexlist = TakeTexlist(RoadFurnitureData::TreeTexlist, stage);
        if (set.tree == nullptr) SayOnce(saidTree[k], "road furniture: no tree model; the trees draw nothing\n");
    }
    if (posters) {
        set.posters = TakeTexlist(RoadFurnitureData::PosterTexlist, stage);
        if (stage == 13) set.poster3 = TakeTexlist(RoadFurnitureData::Poster3Texlist, stage);
        if (set.posters == nullptr)
            SayOnce(saidPosters[k], "road furniture: no poster texture list; the posters draw nothing\n");
    }
    for (VxTexlist* list : {set.rampTexlist, set.treeTexlist, set.posters, set.poster3})
        if (list != nullptr) vxLoadTexlist(list);
    set.texturesLoaded = true;
}

void ForgetSet(RoadFurnitureSet& set) {
    if (set.texturesLoaded)
        for (VxTexlist* list : {set.rampTexlist, set.treeTexlist, set.posters, set.poster3})
            if (list != nullptr) vxReleaseTexlist(list);
    set = {};
}

JumpRampWork* RampOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<JumpRampWork*>(task->velocityWork) : nullptr;
}

// translate(position) x RotZ x RotX x RotY on the current matrix.
void PlacePose(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
}

void LoadRamp(Task* task, RoadFurnitureSet& set, TaskCallback display) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<JumpRampWork*>(CallocTagged(1, sizeof(JumpRampWork), __FILE__, __LINE__));
    if (w == nullptr) return;  // tried again on the next frame
    // The slot holds the ramp's record (a row that gave the task a velocity
    // work of its own has it freed first).
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &ObjectJumpRampExec;
    task->display = display;
    task->destructor = &ObjectJumpRampDestroy;
    o->action = kJumpRampUnused;
    PlaceSolidNode(&w->node, set.rampNode, o);
    const LandCollisionModel* model = LandModelOf(&w->node);
    if (model != nullptr) AddDynamicCollision(JumpRampCollisionClass(model->radius), task, &w->node);
    const VxVector centre = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateX(&m, o->ang.x);
    vxRotateY(&m, o->ang.y);
    vxTransformPoint(&m, &w->centre, &centre);
    o->kind = kJumpRampKind;
}

void DrawRamp(Task* task, const RoadFurnitureSet& set, bool stripe) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || set.rampModel == nullptr || vxPushMatrix() == 0) return;
    VxDrawFlags |= kFurnitureDrawControl;
    if (set.rampTexlist != nullptr) vxSetTexlist(set.rampTexlist);
    PlacePose(o);
    epDrawObject(set.rampModel);
    if (stripe && set.rampStripe != nullptr && set.rampStripe->model != nullptr) {
        const int32_t scroll = -static_cast<int32_t>((GlobalFrameCounter * kStg14StripeScrollStep) & 0x1FF);
        epDrawModelUVOffset(set.rampStripe->meshModel(), static_cast<int16_t>(scroll), 0);
    }
    VxDrawFlags &= ~kFurnitureDrawControl;
    vxPopMatrix();
}

// The trunk at (position + lift, RotY angle Y), the crown at its node offset
// turned to the current view's camera.
void DrawTree(Task* task, const RoadFurnitureSet& set, float trunkLift, float crownLift) {
    const ObjectWork* o = task->objectWork;
    const VxObject* trunk = set.tree;
    if (o == nullptr || trunk == nullptr || vxPushMatrix() == 0) return;
    if (set.treeTexlist != nullptr) vxSetTexlist(set.treeTexlist);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + trunkLift, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (trunk->model != nullptr) epDrawModel(trunk->meshModel());
    const VxObject* crown = trunk->child;
    if (crown != nullptr && crown->model != nullptr && vxPushMatrix() != 0) {
        m = vxCurrentMatrix();
        vxTranslate(m, crown->pos[0], crown->pos[1] + (crownLift - trunkLift), crown->pos[2]);
        vxRotateY(m, TreeCrownTurn(CurrentViewportIndex, o->ang.y));
        epDrawModel(crown->meshModel());
        vxPopMatrix();
    }
    vxPopMatrix();
}

void LoadTree(Task* task, TaskCallback exec, TaskCallback display, bool collision) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (collision && CollisionInit(task, &kTreeTrunkShape, 1, kTrunkCollisionClass) == 0) return;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
}

// The range check, then the trunk's collision for this step.
void TreeExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->objectWork != nullptr && task->objectWork->collision != nullptr) CollisionRegister(task);
}

// A poster's texture (kept in the counter) and a tinted poster's grey (in
// the ObjectWork's fourth byte, an object's own timer byte).
int32_t PosterTexture(const ObjectWork* o) { return static_cast<int16_t>(o->spare); }

void LoadPosterCommon(Task* task, int32_t texture) {
    ObjectWork* o = task->objectWork;
    o->spare = static_cast<uint16_t>(texture);
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyFunction;
    task->display = nullptr;
    task->sortedDisplay = nullptr;
    task->display3 = nullptr;
}

// A quad of half size (sx, sy) at depth 0 in the current matrix, texture
// coordinates 0..1 over it, in one colour (ARGB).
void DrawPosterQuad(VxTexlist* list, int32_t texture, float sx, float sy, uint32_t colour, bool translucent) {
    if (list == nullptr || texture < 0 || static_cast<uint32_t>(texture) >= list->count) return;
    vxSetTexlist(list);
    vxSetTextureNum(texture);
    VxDrawFlags |= kFurnitureDrawControl;
    vxBeginPolygon3D(translucent ? 1 : 0);
    if (translucent) vxSetBlendFactors(4, 5, 1);
    const VxTexturedVertex3D q[4] = {{-sx, -sy, 0.0f, 0.0f, 1.0f, colour},
                                     {sx, -sy, 0.0f, 1.0f, 1.0f, colour},
                                     {-sx, sy, 0.0f, 0.0f, 0.0f, colour},
                                     {sx, sy, 0.0f, 1.0f, 0.0f, colour}};
    vxSetTexturedVertexFormat();
    vxDrawTexturedStrip3D(q, 4);
    VxDrawFlags &= ~kFurnitureDrawControl;
}

void DrawPoster(Task* task, VxTexlist* list, uint32_t colour, bool translucent, bool rotated) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    if (rotated) {
        PlacePose(o);
    } else {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
    }
    DrawPosterQuad(list, rotated ? 0 : PosterTexture(o), o->scale.x, o->scale.y, colour, translucent);
    vxPopMatrix();
}

uint32_t GreyOf(const ObjectWork* o) {
    const uint32_t g = o->character;
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}

}  // namespace

// ---- Stage data

void Stg13TakeFurnitureData() { TakeSet(Stg13Furniture, 13, true, true, true); }
void Stg13ForgetFurnitureData() { ForgetSet(Stg13Furniture); }
void Stg14TakeFurnitureData() { TakeSet(Stg14Furniture, 14, true, false, true); }
void Stg14ForgetFurnitureData() { ForgetSet(Stg14Furniture); }
void Stg17TakeFurnitureData() { TakeSet(Stg17Furniture, 17, false, true, false); }
void Stg17ForgetFurnitureData() { ForgetSet(Stg17Furniture); }

// ---- Small rules

int32_t PosterTextureIndex(float scaleZ, int32_t choices) {
    if (choices <= 0) return 0;
    // A negative placement value must not pick a texture before the list.
    const int32_t k = crt::FloatToInt(scaleZ);
    return ((k % choices) + choices) % choices;
}

int32_t Stg14PosterTextureIndex(float scaleZ) { return crt::FloatToInt(scaleZ) & 1; }

uint32_t JumpRampCollisionClass(float modelRadius) {
    const float r = modelRadius + 5.0f;
    if (r > 200.0f) return 0x1u;
    if (r > 100.0f) return 0x20000001u;
    if (r > 30.0f) return 0x40000001u;
    return 0x60000001u;
}

int32_t TreeCrownTurn(int32_t view, int32_t treeAngleY) {
    const LandViewCamera& camera = LandViewCameras[view == 1 ? 1 : 0];
    return static_cast<int32_t>(static_cast<uint16_t>(camera.ang.y - treeAngleY));
}

// ---- The jump ramp

void ObjectJumpRamp(Task* task) {
    if (task != nullptr) LoadRamp(task, Stg13Furniture, &ObjectJumpRampDisplay);
}

void ObjectJumpRamp14(Task* task) {
    if (task != nullptr) LoadRamp(task, Stg14Furniture, &ObjectJumpRamp14Display);
}

void ObjectJumpRampExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    JumpRampWork* w = RampOf(task);
    if (o == nullptr || w == nullptr) return;
    if (IsPlayerNearPoint(&w->centre, LandModelRadius(&w->node) + 5.0f) != 0) o->flags |= kRoadFurnitureNearFlag;
    else o->flags &= static_cast<uint16_t>(~kRoadFurnitureNearFlag);
    // Only player 0's use counts: on it, then off it, and it stays used.
    const PlayerWork* player = PlayerWorks[0];
    const bool on = player != nullptr && player->objectUnder == task;
    if (o->action == kJumpRampUnused && on) {
        o->action = kJumpRampStoodOn;
    } else if (o->action == kJumpRampStoodOn && !on) {
        o->action = kJumpRampUsed;
        if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
    }
}

void ObjectJumpRampDisplay(Task* task) { DrawRamp(task, Stg13Furniture, false); }
void ObjectJumpRamp14Display(Task* task) { DrawRamp(task, Stg14Furniture, true); }

void ObjectJumpRampDestroy(Task* task) {
    JumpRampWork* w = RampOf(task);
    if (w == nullptr) return;
    if (w->node.model != nullptr) RemoveDynamicCollision(task, &w->node);
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---- Trees

void ObjectTree(Task* task) {
    if (task != nullptr) LoadTree(task, &TreeExec, &ObjectTreeDisplay, true);
}

void ObjectTreeNoCollision(Task* task) {
    if (task != nullptr) LoadTree(task, CheckRangeOutExec, &ObjectTreeNoCollisionDisplay, false);
}

void ObjectTree17(Task* task) {
    if (task != nullptr) LoadTree(task, &TreeExec, &ObjectTree17Display, true);
}

void ObjectTreeDisplay(Task* task) { DrawTree(task, Stg13Furniture, kStg13TreeLift, kStg13TreeLift); }
void ObjectTreeNoCollisionDisplay(Task* task) { DrawTree(task, Stg13Furniture, 0.0f, kStg13TreeLift); }
void ObjectTree17Display(Task* task) { DrawTree(task, Stg17Furniture, 0.0f, 0.0f); }

// ---- Posters

void ObjectPoster(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    const int32_t texture = PosterTextureIndex(task->objectWork->scale.z, kStg13PosterTextures);
    LoadPosterCommon(task, texture);
    // The see-through poster waits for the depth-sorted pass.
    if (texture == kStg13TranslucentPoster) task->sortedDisplay = &ObjectPosterDisplay;
    else task->display = &ObjectPosterDisplay;
}

void ObjectPosterTinted(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t texture = PosterTextureIndex(o->scale.z, kStg13PosterTextures);
    LoadPosterCommon(task, texture);
    o->character = static_cast<uint8_t>(o->ang.z & 0xFF);
    if (texture == kStg13TranslucentPoster) task->display3 = &ObjectPosterTintedDisplay;
    else task->display = &ObjectPosterTintedDisplay;
}

void ObjectPoster3(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadPosterCommon(task, 0);
    task->sortedDisplay = &ObjectPoster3Display;
}

void ObjectPoster14(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadPosterCommon(task, Stg14PosterTextureIndex(task->objectWork->scale.z));
    task->display = &ObjectPoster14Display;
}

void ObjectPosterDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    DrawPoster(task, Stg13Furniture.posters, 0xFFFFFFFFu, PosterTexture(o) == kStg13TranslucentPoster, false);
}

void ObjectPosterTintedDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    DrawPoster(task, Stg13Furniture.posters, GreyOf(o), PosterTexture(o) == kStg13TranslucentPoster, false);
}

void ObjectPoster3Display(Task* task) { DrawPoster(task, Stg13Furniture.poster3, 0xFFFFFFFFu, true, true); }

void ObjectPoster14Display(Task* task) { DrawPoster(task, Stg14Furniture.posters, 0xFFFFFFFFu, false, false); }
