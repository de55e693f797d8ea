// The stage data of the solid scenery of stages 5 to 7 (model objects,
// spinners, drums, walls, gravestones and carriable fruit): names of our own
// in the data module, one set per stage, and the checked look-ups the objects
// use. Where the data lacks a record the object draws a plain box in place of
// its model and is not solid; the miss is said once in the debug output.
#pragma once
#include <cstdint>

struct VxObject;
struct VxMeshModel;
struct VxChunkModel;
struct VxTexlist;
struct VxMatrix;
struct VxAngle3;
struct CrashPiece;
struct Task;
struct ObjectWork;
struct VxVector;

enum class SceneryItem : uint8_t {
    // The stage's texture list of these objects (VxTexlist).
    Texlist,
    // Model objects: a collision object (a VxObject node whose model is a land
    // collision model) and a draw model (a VxObject node over a mesh model).
    MoasibaSolid,
    MoasibaModel,
    RailObjASolid,
    RailObjAModel,
    MiFrameSolid,
    MiFrameModel,
    MiLiftSolid,
    MiLiftModel,
    MiBarSolid,
    MiBarModel,
    MiWoodSolid,
    MiWoodModel,
    MiWoodYSolid,
    MiWoodYModel,
    // The spinner: its base's collision object and draw model, and the turning
    // part (a node over a mesh model, placed at the node's position).
    SpinnerSolid,
    SpinnerBase,
    SpinnerTurn,
    // The drum and the shed: a node over a mesh model and the piece table (a
    // little-endian count word, then CrashPiece rows).
    DrumModel,
    DrumPieces,
    ShedModel,
    ShedPieces,
    // The wall piece and the two parts of the two-part wall.
    WallSolid,
    WallModel,
    WallPairSolid1,
    WallPairModel1,
    WallPairSolid2,
    WallPairModel2,
    // The gravestone's two sets: collision object, base model, swinging part
    // (a node over a mesh model at the swinging node's position) and the
    // light radius (one float).
    GraveSolid0,
    GraveBase0,
    GraveSwing0,
    GraveLight0,
    GraveSolid1,
    GraveBase1,
    GraveSwing1,
    GraveLight1,
    // The fruit (a node over a chunk model) and stage 7's carried skull (a
    // node over a mesh model).
    FruitModel,
    CarrySkullModel,
};
constexpr int kSceneryItemCount = int(SceneryItem::CarrySkullModel) + 1;
// The most pieces a piece table may hold.
constexpr uint32_t kSceneryPieceCapacity = 64;

// The data-module name of the item for the stage (5, 6 or 7), e.g.
// "korvaleStg06SceneryMoasibaSolid"; null for any other stage.
const char* SceneryDataName(SceneryItem item, int32_t stage);

// The look-ups for the current stage (CurrentStage). Each returns null when
// the data lacks the record or it does not lie whole in the data module; the
// first miss of each item and stage is said once.
VxTexlist* SceneryTexlist();
// A collision object whose tree and collision model lie in the module.
VxObject* ScenerySolid(SceneryItem item);
// A node (its position is used) whose model is a mesh model.
VxObject* SceneryMeshNode(SceneryItem item);
VxMeshModel* SceneryMesh(SceneryItem item);
VxChunkModel* SceneryChunk(SceneryItem item);
// The rows of a piece table, their count in *count (0 and null on a miss).
const CrashPiece* SceneryPieces(SceneryItem item, int32_t* count);
// Forgets which misses were said (a new data module may lack others).
void ForgetScenerySaid();
// A float record, or `fallback`.
float SceneryFloat(SceneryItem item, float fallback);

// Records the program supplies in place of the data module's, item by item
// (tests; null: the data module's). A collision object or model item holds a
// VxObject, the texture list a VxTexlist, a piece table a SceneryPieceTable, a
// light radius a float. Taken as they are, unchecked.
struct SceneryPieceTable {
    int32_t count;
    const CrashPiece* rows;
};
extern const void* SceneryDataOverride[kSceneryItemCount];

// The plain box drawn in place of a missing model: half width `half`, from
// y = 0 to 2 x half, in the scenery's plain colour.
constexpr uint32_t kSceneryPlainColour = 0xFF907858u;
void DrawSceneryPlainBox(float half);

// ---- Helpers the scenery objects share ----

// The squared distance beyond which a placed object goes: its slot's, or the
// placement's default for a task without a slot (and for no task).
float SceneryRangeSquared(const Task* task);
// Whether the task is out of that range (CheckRangeOut: it is then told to go).
bool SceneryRangeOut(Task* task);
// The bounding radius of a placed collision object's land collision model, 0
// without one.
float SceneryCopyRadius(const VxObject* copy);
// Turns m about z, y and x by the angles, each zero angle skipped.
void SceneryTurnZYX(VxMatrix* m, const VxAngle3& angles);
// Translates m to the object's position and turns it by the object's angles
// about z, y and x (the placement's matrix).
void SceneryPlaceZYX(VxMatrix* m, const ObjectWork* o);
// Pushes the matrix, translated to the object and turned about y alone;
// false (nothing pushed) without the object or with the stack full.
bool SceneryPushYaw(const ObjectWork* o);
// A cleared record of `bytes` in the task's velocity-work slot, whatever the
// slot held freed first; null without memory (the task untouched). The block
// is tagged with the caller's file and line.
void* SceneryAttachWork(Task* task, uint32_t bytes, const char* file, int32_t line);
// A copy of the collision object `source` standing at the object's position:
// flag bits 0 and 1 cleared, no child or sibling, angles (0, the object's y,
// `angleZ`).
void SceneryUprightCopy(const VxObject* source, VxObject* copy, const ObjectWork* o, int32_t angleZ);
// Flag 0x100 of the object set while a player is within the copy's radius
// and `margin` of `at`, cleared otherwise; untouched when the copy has no
// model (it never entered the dynamic collision list).
void SceneryMarkNear(ObjectWork* o, const VxObject* copy, const VxVector& at, float margin);
// The destructors' part: the copy's dynamic entry removed (when it has a
// model) and the velocity-work record freed.
void SceneryDropCopy(Task* task, VxObject* copy);
