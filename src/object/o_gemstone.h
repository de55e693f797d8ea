// The treasure-hunt pieces: every candidate spot of a hunt stage is a placed
// "GEMSTONE" (or "GEMSTONE_F") object. Each registers its spot with the hunt
// manager, asks it whether it holds one of the hunted pieces, shows itself only
// then and reports its collection. The placement kind (the high byte of the
// placement's angle X, modulo 11) picks the row of the placement table, which
// gives the spot its behaviour; the low byte is the piece id.
//
// ObjectWork use: action = origin (0 placed, 3 spawned, 4 riding on a parent,
// 5 hidden in an enemy), next action = hunt phase (0 new, 1 asking, 2 hunted,
// 3 not hunted), the byte after the kind byte = 0xFF to draw with the parent's
// angles; scale X = path number, scale Y = collision radius - 1, scale Z = path
// speed - 3. The task's first spare word holds the spin angle.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

// One row of the placement table: 36 bytes on the 32-bit build.
struct GemstoneRow {
    uint32_t kind;
    const char* name;
    TaskCallback setup;
    TaskCallback spareDisplay;
    TaskCallback spare;
    TaskCallback exec;
    TaskCallback display;
    TaskCallback destructor;
    uint32_t look;  // 0, 1 or 2
};
KORVALE_ASSERT_LAYOUT32(sizeof(GemstoneRow) == 36, "GemstoneRow is 36 bytes");
constexpr int kGemstoneRows = 11;
extern const GemstoneRow GemstoneTable[kGemstoneRows];

constexpr uint8_t kGemOriginPlaced = 0, kGemOriginSpawned = 3, kGemOriginRiding = 4, kGemOriginInEnemy = 5;
constexpr uint8_t kGemPhaseNew = 0, kGemPhaseAsking = 1, kGemPhaseHunted = 2, kGemPhaseSilent = 3;

// The placement kind (row) and piece id of a placement's angle X.
int32_t GemstoneKindOf(int32_t angleX);
int32_t GemstoneIdOf(int32_t angleX);

// The look of the hunted pieces, filled by each hunt stage's init; the
// defaults draw the common piece model.
struct HuntPieceLook {
    VxChunkModel* models[3];  // null: the common piece model
    VxChunkModel* glowModels[3];
    VxTexlist* texlists[3];
    int32_t spinStep;
    float bobHeight;
    int32_t bobStep;  // 0: no bob
};
extern HuntPieceLook HuntPieceLooks;
// Back to the defaults (spin 0x300, no bob, no own models).
void ResetHuntPieceLook();
// The common piece model: taken from the stage data by the first piece loaded
// while it is null (null when the data lack it: nothing is drawn).
extern VxChunkModel* HuntPieceModel;

// The stage's paths for moving pieces (kind 7): kind 0 = followable, then the
// point count (below 1: no points) and the points. A table count of 0 or less
// means no paths.
struct HuntPiecePath {
    uint16_t kind;
    int16_t count;
    Ref32<const VxVector> points;
};
struct HuntPiecePathTable {
    int32_t count;
    Ref32<const HuntPiecePath> paths;
};
// Set by the hunt stage's init (null: kind 7 stays put).
extern const HuntPiecePathTable* HuntPiecePaths;
static_assert(sizeof(HuntPiecePath) == 8, "HuntPiecePath is 8 bytes");
static_assert(sizeof(HuntPiecePathTable) == 8, "HuntPiecePathTable is 8 bytes");
// Paths a stage's table may hold.
constexpr int32_t kHuntPiecePathCapacity = 256;

// A hunt stage's look record in the stage data (48 bytes, little-endian, its
// pointers into the data module): per look a piece node and a glow node (a
// VxObject node whose model is a chunk model; 0 keeps the common piece model,
// or no glow) and the name of a texture pack (0: none); then the spin step,
// bob height and bob step.
struct HuntPieceLookRecord {
    Ref32<const void> models[3];
    Ref32<const void> glowModels[3];
    Ref32<const char> texturePacks[3];
    int32_t spinStep;
    float bobHeight;
    int32_t bobStep;
};
static_assert(sizeof(HuntPieceLookRecord) == 48, "HuntPieceLookRecord is 48 bytes");
// A hunt stage's init: the stage's path table and piece look from the stage
// data (each missing one said once in the debug output and left out, so the
// pieces keep the defaults); a record or a path whose bytes do not lie inside
// the data module is refused as a whole (said once), a look's node whose tree
// is not sound keeps that look's default. The texture packs are loaded here.
void LoadHuntStageData(int32_t stage);
// The stage's free: the loaded texture lists released, the paths and the look
// back to the defaults.
void ReleaseHuntStageData();

// The moving piece's record (28 bytes in the task's user slot): its current
// position, the centre of its path's bounding box and the distance walked
// along the current segment (kept in the task's second spare word).
struct GemstonePathWork {
    VxVector position;
    VxVector centre;
    float along;
};
static_assert(sizeof(GemstonePathWork) == 28, "GemstonePathWork is 28 bytes");
GemstonePathWork* GemstonePathWorkOf(Task* task);
// The path index of a scale X for a table of `count` paths: the truncated value,
// modulo the count, never negative; -1 when there are no paths.
int32_t GemstonePathIndex(float scaleX, int32_t count);

// ---- Interfaces

// Load function of "GEMSTONE" and "GEMSTONE_F".
void ObjectGemstone(Task* task);
// A hunted piece riding on `parent` (kind 7 with the id, origin 4), or null.
Task* CreateGemstonePieceObject(Task* parent, const VxVector* position, int32_t id);
// The get sign over player 0 or 1 showing look `look`.
void StartGemstoneGetSign(int32_t player, int32_t look);
void GemstoneGetSign(Task* task);

// Draws a piece's look at the current matrix: the look's model with its white
// sheen, then its glow model. Exposed for the benchmark.
void DrawHuntPieceLook(int32_t look, bool sheen);
// The sheen's vertex colours: each of the chunk's colours moved toward white by
// how squarely its vertex (seen from the model's centre) faces the camera under
// `matrix` (model to view). Returns the words written (as the tint helpers), or
// 0 for a chunk that is not type 35 or does not fit.
uint32_t HuntPieceSheenChunk(const int32_t* chunk, const float centre[3], const VxMatrix* matrix, int32_t* out,
                             uint32_t capacity);
