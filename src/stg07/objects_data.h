// The stage data of stage 7's own objects (the wheel, the cart, the torch, the
// kiln, the board, the door panel and the sign): names of our own in the data
// module and the checked look-ups the objects use. Where the data lacks a
// record the object draws a plain box in place of its model and is not solid;
// each miss is said once in the debug output for each data module loaded.
#pragma once
#include <cstdint>

struct VxObject;
struct VxMeshModel;
struct VxChunkModel;
struct VxTexlist;
struct CrashPiece;

enum class Stg07ObjectItem : uint8_t {
    // The wheel: the frame's and the wheel's collision objects (VxObject nodes
    // over land collision models, their positions from the object's origin),
    // the frame's drawn model and the turning wheel (nodes over mesh models;
    // the wheel is drawn at its node's position), their texture list.
    WheelFrameSolid,
    WheelSolid,
    WheelBase,
    WheelTurn,
    WheelTexlist,
    // The breakable cart: its collision object, drawn model, texture list and
    // piece table (a little-endian count word, then CrashPiece rows).
    CartSolid,
    CartModel,
    CartTexlist,
    CartPieces,
    // The torch: its body (a node over a mesh model), the body's texture list
    // and the flame's sixteen frames.
    TorchModel,
    TorchTexlist,
    TorchFlameTexlist,
    // The kiln: collision object, body, door (a node over a mesh model at the
    // door's hinge) and texture list.
    KilnSolid,
    KilnBody,
    KilnDoor,
    KilnTexlist,
    // The board: collision object, picture (a node over a chunk model whose
    // first texture chunk picks the picture), the pictures' list (three
    // textures), the frame and its list.
    BoardSolid,
    BoardPicture,
    BoardPictureTexlist,
    BoardFrame,
    BoardFrameTexlist,
    // The door panel and the sign: a node over a mesh model and a list each.
    DoorModel,
    DoorTexlist,
    SignModel,
    SignTexlist,
};
constexpr int kStg07ObjectItemCount = int(Stg07ObjectItem::SignTexlist) + 1;
// The most pieces the cart's piece table may hold.
constexpr uint32_t kStg07PieceCapacity = 64;

// The data-module name of an item, e.g. "korvaleStg07WheelFrameSolid".
const char* Stg07ObjectDataName(Stg07ObjectItem item);

// The look-ups. Each returns null when the data lacks the record or it does
// not lie whole in the data module; the first miss of each item is said.
// A collision object whose tree and collision model lie in the module.
VxObject* Stg07ObjectSolid(Stg07ObjectItem item);
// A node whose model is a mesh model (its position is used).
VxObject* Stg07ObjectMeshNode(Stg07ObjectItem item);
VxMeshModel* Stg07ObjectMesh(Stg07ObjectItem item);
// A node whose model is a chunk model.
VxObject* Stg07ObjectChunkNode(Stg07ObjectItem item);
// A texture list holding at least `least` textures.
VxTexlist* Stg07ObjectTexlist(Stg07ObjectItem item, uint32_t least = 0);
// The rows of a piece table, their count in *count (0 and null on a miss).
const CrashPiece* Stg07ObjectPieces(Stg07ObjectItem item, int32_t* count);

// Records the program supplies in place of the data module's, item by item
// (tests; null: the data module's), taken as they are: a collision object or
// model item holds a VxObject, a texture list a VxTexlist, the piece table a
// Stg07PieceTable.
struct Stg07PieceTable {
    int32_t count;
    const CrashPiece* rows;
};
extern const void* Stg07ObjectDataOverride[kStg07ObjectItemCount];

// The plain box drawn in place of a missing model: half size `half`, from
// y = 0 to 2 x half.
void DrawStg07PlainBox(float half);
