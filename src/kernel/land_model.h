// The kind of model a drawn land entry carries. The land drawers take the
// drawn entries of a table as mesh models while the land's point lights are
// on and as chunk models otherwise, but a table read from the data module may
// hold the other kind of model there. Before a drawer follows such a model,
// the model's records are checked against the module's image for the kind
// the drawer expects and, failing that, for the other kind: a chunk model
// where a mesh model was expected is drawn as the chunk model it is (lit by
// the same point lights), and a model sound as neither kind is not drawn.
// Models outside the data module are built by the game itself and are taken
// as the kind the drawer expects.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxChunkModel;
struct VxMeshModel;

enum class LandModelKind : uint8_t { None, Chunk, Mesh };

// The kind to draw `model` (a drawn land entry's model, or null: None) as,
// when the drawer expects `expected` (Chunk or Mesh).
LandModelKind LandDrawnModelKind(const void* model, LandModelKind expected);

// Whether a model that lies in the data module can be followed as a mesh
// model: its record, its attribute list (numbers 0 to 13, ended by 0xFF
// within 32 entries, each array inside the image) and both of its mesh arrays
// with every mesh's parameters and display list inside the image. A mesh
// model without an attribute list is not taken.
bool LandMeshModelSound(const VxMeshModel* model);
// Whether a model that lies in the data module can be followed as a chunk
// model: its record, its vertex chunks (when it has any) and its polygon
// chunks, each list inside the image up to its end code as the chunk drawer
// reads it. A chunk model without a polygon list draws nothing and is not
// taken.
bool LandChunkModelSound(const VxChunkModel* model);

// The lowest and highest corners of a sound chunk model's vertex positions
// (its vertex records of types 35, 41 and 42; weighted records hold shares of
// positions) turned by the current matrix; the number of positions (0: none,
// the corners untouched).
int32_t LandChunkModelBounds(const VxChunkModel* model, VxVector* outMin, VxVector* outMax);
