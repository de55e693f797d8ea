#include "src/stg13/stg14_roadside.h"

#include <cstring>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "port/qtx_datadll.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg13/roadside.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg17_data.h"

namespace {

constexpr Stg14Data kRoadFamilyItems[3] = {Stg14Data::RoadFamilyObjects, Stg14Data::RoadFamilyPoles,
                                           Stg14Data::RoadFamilyArrows};

// A family's rows found in the loaded data module, checked once for it.
struct RoadFamilyCheck {
    uint32_t generation;  // the data module's generation + 1; 0: not checked
    const RoadModelRow* rows;
    uint32_t count;
};
RoadFamilyCheck gRoadFamilyChecks[3];

// The rows of the family (null when the data has none).
const RoadModelRow* RoadFamilyRows(uint8_t family, uint32_t* count) {
    *count = 0;
    if (family > kRoadFamilyArrows) return nullptr;
    const Stg14Data item = kRoadFamilyItems[family];
    auto& finds = Stg14Finds();
    if (finds.Overridden(item) != nullptr) {
        // A test's own table, taken as it is.
        return static_cast<const RoadModelRow*>(
            finds.CountedTable(item, sizeof(RoadModelRow), kRoadFamilyModels[family], count));
    }
    RoadFamilyCheck& check = gRoadFamilyChecks[family];
    if (check.generation != DataModuleGeneration() + 1) {
        uint32_t n = 0;
        const auto* rows = static_cast<const RoadModelRow*>(
            finds.CountedTable(item, sizeof(RoadModelRow), kRoadFamilyModels[family], &n));
        for (uint32_t i = 0; rows != nullptr && i < n; ++i) {
            const RoadModelRow& row = rows[i];
            const bool rootSound = row.tree == nullptr || row.tree->model == nullptr ||
                                   InsideDataModule(row.tree->model, sizeof(VxMeshModel));
            if (!rootSound ||
                !RoadModelPartsInModule(row.texlist, row.tree, row.shapes, row.shapeCount, kRoadModelShapesMost)) {
                finds.SayMissing(item, " has a model outside the data module: the family is left out\n");
                rows = nullptr;
            }
        }
        check = {DataModuleGeneration() + 1, rows, rows != nullptr ? n : 0};
    }
    *count = check.count;
    return check.rows;
}

// A land-entry template of the stage data, its node checked (null: none).
const LandTemplate* RoadsideLandTemplate(Stg14Data item) {
    auto& finds = Stg14Finds();
    if (const void* own = finds.Overridden(item)) return static_cast<const LandTemplate*>(own);
    const auto* templ = static_cast<const LandTemplate*>(finds.Record(item, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        finds.SayMissing(item, " is not a sound land template: it is left out\n");
        return nullptr;
    }
    return templ;
}

// The plain box that stands in for a missing model.
constexpr uint32_t kRoadsidePlainColour = 0xFF8A8A80u;
void DrawRoadsidePlainBox(float half) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, half, 0.0f);
    vxDrawPlainBox3D(half, half, half, kRoadsidePlainColour);
    vxPopMatrix();
}

// The tree of a family object (velocity-work slot) and its texture list
// (user-work slot); the family number in the timer byte.
const VxObject* FamilyTree(const Task* task) { return reinterpret_cast<const VxObject*>(task->velocityWork); }
VxTexlist* FamilyTexlist(const Task* task) { return reinterpret_cast<VxTexlist*>(task->userWork); }
// Whether the object's family came from the stage data (bit 0 of spare word 0).
bool FamilyFromData(const Task* task) { return (task->spare[0] & 1u) != 0; }

// Loads a family object: the model chosen by angle X, its tree and texture
// list borrowed into the work slots, its shapes as collision class 4.
bool LoadRoadFamily(Task* task, uint8_t family, uint32_t model) {
    ObjectWork* o = task->objectWork;
    o->nextAction = kRoadFamilyModels[family];
    o->character = family;
    uint32_t count = 0;
    const RoadModelRow* rows = RoadFamilyRows(family, &count);
    const RoadModelRow* row = rows != nullptr && model < count ? &rows[model] : nullptr;
    task->spare[0] = rows != nullptr ? 1u : 0u;
    task->spare[1] = 0;
    task->velocityWork = row != nullptr ? reinterpret_cast<PlayerVelocityWork*>(row->tree.get()) : nullptr;
    task->userWork = row != nullptr ? reinterpret_cast<TaskUserWork*>(row->texlist.get()) : nullptr;
    task->exec = &RoadFamilyExec;
    task->destructor = &ClearModelAndUserSlots;
    if (row != nullptr && row->shapes != nullptr && row->shapeCount > 0)
        CollisionInit(task, row->shapes, int32_t(row->shapeCount), 4);
    return true;
}

// The family exec's animation step: a frame count in spare word 1 that steps
// the 16-bit counter every 6 frames.
void StepFamilyCounter(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    uint32_t& frames = TaskSpareWord32(task, 1);
    if (++frames > 5) {
        frames = 0;
        task->objectWork->spare = uint16_t((task->objectWork->spare + 1) & 0xFF);
    }
}

// The cull of the family displays: false when the object lies more than its
// model's radius + 10 behind the viewer.
bool FamilyInView(const ObjectWork* o, const VxObject* tree) {
    const VxMeshModel* model = tree != nullptr ? tree->meshModel() : nullptr;
    const float radius = model != nullptr ? model->r : 0.0f;
    float depth = 0.0f;
    return GetViewDepth(&o->pos, radius + 10.0f, &depth) != 0;
}

// Draws a node's model at the node's position in the current frame.
void DrawNodeTinted(const VxObject* node, uint32_t colour) {
    if (node == nullptr || node->model == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    epDrawModelTinted(node->meshModel(), colour);
    vxPopMatrix();
}

void ResetNormalBlend() { vxSetBlendFactors(4, 5, 1); }

// A plain box at the placement, turned by its heading, unless it lies more
// than its size + 10 behind the viewer.
void DrawPlacedPlainBox(const ObjectWork* o, float half) {
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, half + 10.0f, &depth) == 0 || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawRoadsidePlainBox(half);
    vxPopMatrix();
}

// The missing-family stand-in of a family display (the data's own missing
// tree is drawn as nothing).
void DrawFamilyStandIn(const Task* task, float half) {
    const ObjectWork* o = task->objectWork;
    if (FamilyFromData(task)) return;
    if (o->character == kRoadFamilyObjects && RoadFamilyModelIndex(kRoadFamilyObjects, o->ang.x) == 8) return;
    DrawPlacedPlainBox(o, half);
}

// The start of a family display: the family's tree with the matrix pushed,
// the family's list set (and given in `list`, null without one) and the
// matrix moved to the object, for the caller to turn, draw and pop; null when
// nothing is to be drawn (no object, the tree out of view, no matrix left)
// or, without the tree, after the stand-in of half size `standInHalf`.
const VxObject* BeginFamilyDraw(const Task* task, float standInHalf, VxTexlist** list = nullptr) {
    const ObjectWork* o = task->objectWork;
    const VxObject* tree = FamilyTree(task);
    if (o == nullptr) return nullptr;
    if (tree == nullptr) {
        DrawFamilyStandIn(task, standInHalf);
        return nullptr;
    }
    if (!FamilyInView(o, tree) || vxPushMatrix() == 0) return nullptr;
    VxTexlist* own = FamilyTexlist(task);
    if (own != nullptr) vxSetTexlist(own);
    if (list != nullptr) *list = own;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    return tree;
}

// The stand-ins of the toll gate, the fork marker and the panel where the
// stage data lacks their models (the finds say so once).
constexpr float kTollGatePlainHalf = 40.0f, kForkedPlainHalf = 12.0f, kPanelPlainHalf = 10.0f;
void TollGatePlainDisplay(Task* task) {
    if (task->objectWork != nullptr) DrawPlacedPlainBox(task->objectWork, kTollGatePlainHalf);
}
void ForkedPlainDisplay(Task* task) {
    if (task->objectWork != nullptr) DrawPlacedPlainBox(task->objectWork, kForkedPlainHalf);
}
void PanelPlainDisplay(Task* task) {
    if (task->objectWork != nullptr) DrawPlacedPlainBox(task->objectWork, kPanelPlainHalf);
}

// The pole panel's quads (in the pole's frame) and their depth.
constexpr float kPolePanelZ = 1.7f;
constexpr float kPolePanelTop = 87.053627f;
constexpr float kPolePanelBottom = 64.404922f;
constexpr float kPolePanelX[2][2] = {{14.641949f, 46.753178f}, {-36.585518f, -4.474290f}};
constexpr int32_t kPolePanelTexture = 3;

void DrawPolePanel(VxTexlist* texlist, uint16_t counter) {
    VxFogOffScope fogOff;
    if (texlist != nullptr) {
        vxSetTexlist(texlist);
        vxSetTextureNum(kPolePanelTexture);
    }
    vxLoadPosMatrix(vxCurrentMatrix(), 0);
    vxSetShaderMode(1);
    vxPrepareTexturedDrawBlended();
    // The strips' own vertex layout, reading the texture set above.
    vxSetTexturedVertexFormat();
    for (int q = 0; q < 2; ++q) {
        const float s = PolePanelV(counter) + (q == 0 ? 0.0f : 0.5f);
        const float x0 = kPolePanelX[q][0], x1 = kPolePanelX[q][1];
        const VxTexturedVertex3D strip[4] = {
            {x0, kPolePanelTop, kPolePanelZ, 0.0f, s, 0xFFFFFFFFu},
            {x0, kPolePanelBottom, kPolePanelZ, 0.0f, s + 1.0f, 0xFFFFFFFFu},
            {x1, kPolePanelTop, kPolePanelZ, 1.0f, s, 0xFFFFFFFFu},
            {x1, kPolePanelBottom, kPolePanelZ, 1.0f, s + 1.0f, 0xFFFFFFFFu},
        };
        vxDrawTexturedStrip3D(strip, 4);
    }
}

// The toll gate's six spheres, the fork marker's three shapes.
constexpr CollisionShape kTollGateShapes[6] = {
    {0, kShapeSphere, 0, 0, 0, {-37.0f, 68.0f, 5.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0, 0, 0, {20.0f, 68.0f, 5.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0, 0, 0, {80.0f, 68.0f, 5.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0, 0, 0, {-7.0f, 18.0f, 29.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0, 0, 0, {-67.0f, 18.0f, 29.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0, 0, 0, {51.0f, 18.0f, 29.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
};
constexpr uint32_t kTollGateFlags = 6;
constexpr CollisionShape kForkedShapes[3] = {
    {4, kShapeCylinder, 0x77, 0, 0x2000, {0.0f, 12.0f, 27.0f}, 10.0f, 12.0f, 0.0f, 0, 0, 0},
    {4, kShapeBox, 0x77, 0, 0x2000, {0.0f, 12.0f, 5.0f}, 7.0f, 12.0f, 20.0f, 0, 0, 0},
    {4, kShapeSphere, 0x77, 0, 0x2000, {0.0f, 50.0f, -20.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
};

// The fork marker and the panels: a ComObj of the mesh model (velocity-work)
// and its texture list (aux-work), both borrowed; without the model the
// plain stand-in is drawn.
void LoadComObjModel(Task* task, uint8_t action, VxMeshModel* model, VxTexlist* texlist, TaskCallback display,
                     TaskCallback plain) {
    ObjectWork* o = task->objectWork;
    o->action = action;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    task->exec = &ComObjExec;
    task->destructor = &ForgetBorrowedWorkSlots;
    task->display = model != nullptr ? display : plain;
}

void LoadPanel(Task* task, VxMeshModel* model, VxTexlist* texlist) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadComObjModel(task, kComObjExtraMaterial | kComObjRangeCheck, model, texlist, &ComObjDisplayMesh,
                    &PanelPlainDisplay);
}

}  // namespace

uint32_t RoadFamilyModelIndex(uint8_t family, int32_t angleX) {
    if (family > kRoadFamilyArrows) return 0;
    return uint32_t(angleX & 0xFF) % kRoadFamilyModels[family];
}

const RoadModelRow* RoadFamilyRow(uint8_t family, uint32_t model) {
    uint32_t count = 0;
    const RoadModelRow* rows = RoadFamilyRows(family, &count);
    return rows != nullptr && model < count ? &rows[model] : nullptr;
}

float PolePanelV(uint16_t counter) { return float(counter) / 32.0f; }

void ArrowLampLevels(uint32_t frame, float levels[3]) {
    const uint32_t phase = frame % 90;
    const uint32_t lit = 2 - phase / 30;
    const uint32_t f = phase % 30;
    levels[0] = levels[1] = levels[2] = 0.0f;
    levels[lit] = f <= 7 ? float(f) / 8.0f : 1.0f;
    if (f <= 7) levels[(lit + 1) % 3] = float(8 - f) / 8.0f;
}

void ObjectRObj14(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadRoadFamily(task, kRoadFamilyObjects, RoadFamilyModelIndex(kRoadFamilyObjects, o->ang.x));
    task->display = &RObjDisplay;
}

void ObjectPole14(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadRoadFamily(task, kRoadFamilyPoles, RoadFamilyModelIndex(kRoadFamilyPoles, o->ang.x));
    task->display = &PoleDisplay;
}

void ObjectArrow14(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    const uint32_t model = RoadFamilyModelIndex(kRoadFamilyArrows, o->ang.x);
    LoadRoadFamily(task, kRoadFamilyArrows, model);
    task->display = &ArrowDisplay;
    if (model == 0) {
        // Model 0 can be stood on: angle X was only a selector, and the child
        // copies the arrow's angles.
        o->ang.x = 0;
        if (const LandTemplate* templ = RoadsideLandTemplate(Stg14Data::ArrowLand))
            CreateChildLandObject(1, task, templ);
    }
}

void ObjectArrowH314(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    LoadRoadFamily(task, kRoadFamilyArrows, 0);
    if (o->collision != nullptr) CollisionFree(task);
    o->action = kArrowH3Action;
    task->exec = &ArrowH3Exec;
    task->display = &ArrowDisplay;
    if (const LandTemplate* templ = RoadsideLandTemplate(Stg14Data::ArrowLand)) CreateChildLandObject(1, task, templ);
}

void RoadFamilyExec(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (task->objectWork->collision != nullptr) CollisionRegister(task);
    StepFamilyCounter(task);
}

void ArrowH3Exec(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    StepFamilyCounter(task);
}

void RObjDisplay(Task* task) {
    const VxObject* tree = BeginFamilyDraw(task, 8.0f);
    if (tree == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateY(m, o->ang.y);
    if (RoadFamilyModelIndex(kRoadFamilyObjects, o->ang.x) == kRobjTiltedModel) vxRotateX(m, o->ang.z);
    if (tree->model != nullptr) epDrawModel(tree->meshModel());
    if (const VxObject* lamp = tree->child) {
        // Two lamps that blink in turns.
        float fade = PeriodicFadeValue(25, 50, 5) * 255.0f;
        if (!(fade > 0.0f)) fade = 0.0f;
        if (fade > 255.0f) fade = 255.0f;
        const uint32_t a = uint32_t(crt::FloatToInt(fade));
        DrawNodeTinted(lamp, a << 24 | 0x00FFFFFFu);
        if (lamp->sibling != nullptr) DrawNodeTinted(lamp->sibling, (255u - a) << 24 | 0x00FFFFFFu);
        ResetNormalBlend();
    }
    vxPopMatrix();
}

void PoleDisplay(Task* task) {
    VxTexlist* list = nullptr;
    const VxObject* tree = BeginFamilyDraw(task, 10.0f, &list);
    if (tree == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateY(m, tree->ang[1] + o->ang.y);
    if (tree->model != nullptr) epDrawModel(tree->meshModel());
    if (tree->child != nullptr)
        DrawPolePanel(list != nullptr && list->count > uint32_t(kPolePanelTexture) ? list : nullptr, o->spare);
    vxPopMatrix();
}

void ArrowDisplay(Task* task) {
    const VxObject* tree = BeginFamilyDraw(task, 8.0f);
    if (tree == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix* m = vxCurrentMatrix();
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    if (o->action == kArrowH3Action) vxRotateX(m, o->ang.x);
    if (tree->model != nullptr) epDrawModel(tree->meshModel());
    // The chasing lamps: the root's first three children, in step with every
    // other arrow through the stage's frame counter.
    float levels[3];
    ArrowLampLevels(StageFrameCounter, levels);
    const VxObject* lamp = tree->child;
    bool drew = false;
    for (int i = 0; i < 3 && lamp != nullptr; ++i, lamp = lamp->sibling) {
        if (levels[i] > 0.001f) {
            DrawNodeTinted(lamp, LerpColor(0xFF000000u, 0xFFFFFFFFu, levels[i]));
            drew = true;
        }
    }
    if (drew) ResetNormalBlend();
    vxPopMatrix();
}

void ObjectTollGate14(Task* task) {
    if (task->objectWork == nullptr) return;
    auto& finds = Stg14Finds();
    const LandTemplate* templ = RoadsideLandTemplate(Stg14Data::TollGateLand);
    if (templ == nullptr) {
        // Without its land entry the gate only keeps to its range, drawn as
        // the plain stand-in.
        if (CheckRangeOutDefault(task) != 0) return;
        task->exec = CheckRangeOutExec;
        task->display = &TollGatePlainDisplay;
        return;
    }
    VxMeshModel* model = finds.Mesh(Stg14Data::TollGate);
    VxTexlist* texlist = finds.Texlist(Stg14Data::TollGateTexlist);
    if (SetupLandObject(task, texlist, model, kTollGateShapes, 6, templ, kTollGateFlags) != 0 && model == nullptr)
        task->display = &TollGatePlainDisplay;
}

void ObjectForked14(Task* task) {
    if (task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    auto& finds = Stg14Finds();
    LoadComObjModel(task, kComObjRangeCheck, finds.Mesh(Stg14Data::Forked), finds.Texlist(Stg14Data::ForkedTexlist),
                    &ComObjDisplayMeshY, &ForkedPlainDisplay);
    CollisionInit(task, kForkedShapes, 3, 4);
}

void ObjectPanel14(Task* task) {
    auto& finds = Stg14Finds();
    LoadPanel(task, finds.Mesh(Stg14Data::Panel), finds.Texlist(Stg14Data::PanelTexlist));
}

void ObjectPanel17(Task* task) {
    auto& finds = Stg17Finds();
    LoadPanel(task, finds.Mesh(Stg17Data::Panel), finds.Texlist(Stg17Data::PanelTexlist));
}
