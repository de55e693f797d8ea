// Flying debris: the pieces of a broken model fly, spin, fall under the
// stage's gravity, bounce on a floor height, may trail smoke and fade out.
// All pieces live in one list owned by the "EfCrash3DExec" manager task
// (level 3), made on the first spawn and freed when the list is empty.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxChunkModel;
struct VxTexlist;

// One piece of a broken model, in the object's frame (32 bytes, 32-bit layout).
struct CrashPiece {
    Ref32<VxTexlist> texlist;
    Ref32<void> model;  // chunk model, or mesh model with flag 0x8000
    VxVector offset;
    int32_t angX, angY, angZ;
};

// One flying piece (80 bytes, 32-bit layout).
struct CrashDebris {
    VxVector position;
    VxVector velocity;
    int32_t angX, angY, angZ;
    float spinX, spinY, spinZ;
    VxTexlist* texlist;
    VxChunkModel* chunk;
    VxMeshModel* mesh;
    float floor;
    int32_t life;
    uint32_t flags;
    float fade;
    CrashDebris* next;
};
static_assert(sizeof(CrashPiece) == 32, "CrashPiece is 32 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(CrashDebris) == 80, "CrashDebris is 80 bytes");

// Spawn flags.
constexpr uint32_t kCrashGravityClassMask = 0x7;
constexpr uint32_t kCrashSmokeTrail = 0x10;
constexpr uint32_t kCrashSmokeOnLanding = 0x20;
constexpr uint32_t kCrashVanishOnLanding = 0x40;
constexpr uint32_t kCrashNoSpinX = 0x80;
constexpr uint32_t kCrashNoSpinY = 0x100;
constexpr uint32_t kCrashNoSpinZ = 0x200;
constexpr uint32_t kCrashBigSmoke = 0x400;
constexpr uint32_t kCrashSinkThroughFloor = 0x800;
constexpr uint32_t kCrashNoObjectFrame = 0x1000;
constexpr uint32_t kCrashVertexAlphaFade = 0x2000;
constexpr uint32_t kCrashGravityRelative = 0x4000;
constexpr uint32_t kCrashMeshModel = 0x8000;
constexpr uint32_t kCrashDrawNoEffect = 0x10000;
constexpr uint32_t kCrashForceFields = 0x20000;
constexpr uint32_t kCrashNoGravity = 0x40000;
constexpr uint32_t kCrashStageLight3 = 0x80000;
constexpr uint32_t kCrashFrozenSpawn = 0x80000000u;

struct CrashDebrisSettingsRecord {
    float damping;
    float gravity;
    int32_t lifeBase;
    float lifeRange;
};
// Initial values 0.989, 0.089, 160, 55; stage modules may overwrite them.
extern CrashDebrisSettingsRecord CrashDebrisSettings;

// The manager task, or null.
extern Task* CrashDebrisManager;
// The head of the piece list (newest first).
CrashDebris* CrashDebrisList();

void EfCrash3DExec(Task* task);
void DrawCrashDebris(Task* task);
void FreeCrashDebrisList(Task* task);

// One piece from a whole model.
void Crash3DSpawnPiece(const VxVector* position, int32_t mode, const VxVector* scale, int32_t angleY, float speed,
                       float floor, void* model, VxTexlist* texlist, uint32_t flags);
// One piece per table row.
void Crash3DSpawnPieces(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count, float speed,
                        float spread, float floor, const VxVector* baseVelocity, uint32_t flags);
// As Crash3DSpawnPieces, with spins scaled down for pieces large against radius.
void Crash3DSpawnPiecesBySize(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count,
                              float speed, float spread, float floor, const VxVector* baseVelocity, uint32_t flags,
                              float radius);
void Crash3DSpawnPiecesScatter(int32_t angleY, const VxVector* position, const CrashPiece* pieces, int32_t count,
                               float speed, float spread, float floor, const VxVector* baseVelocity, uint32_t flags,
                               float radius);
// One piece at a position with given angles; spins random when null.
void Crash3DSpawnPieceAngled(const VxVector* position, int32_t angX, int32_t angY, int32_t angZ, float floor,
                             const VxVector* velocity, const VxVector* spin, void* model, VxTexlist* texlist,
                             uint32_t flags);
// Pieces counted by the manager's last exec; 0 without a manager.
int32_t GetCrashDebrisCount();
// Gravity class of the current gravity: 4/5 for z below -0.9 / above 0.9,
// else 2/3 for y, else 0/1 for x.
int32_t GetGravityAxisClass();
