// The walker's drawing: the body with its motion and the node hook that
// records the body points, the turret and gun chain, the launcher, the
// upgrade parts, the translucent parts and hover flames (third pass), the
// shade, the health gauge, and the displays of the lock cursors, homing shots
// and blasts. The display entry points the loaders set are declared in
// walker_work.h; this header adds what the drawing shares with its tests,
// benchmark and the stage modules.
#pragma once
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "src/figure/walker/walker_work.h"

struct VxObject;

// A stage's fireball core drawn at the centre of each walker blast with the
// blast's radius and its fraction of the final radius; null (nothing drawn)
// until a stage installs one, and cleared by that stage when it is freed.
extern void (*FireballDrawHook)(float radius, float fade);

// ---- Model ids by variant ----
// -1 where a variant has no such node or model.
struct WalkerDisplayIds {
    int16_t root, lean, torso;
    int16_t beamNode;  // node giving the beam muzzle and beam direction
    int16_t legs[2];
    int16_t closeAttackNode;
    int16_t turretBase;
    int16_t launcherBase[2];
    int16_t jets[2];
    int16_t sight;
    int16_t gunModels[2];  // plain, upgraded (power gun or laser blaster)
    int16_t barrels[2];    // homing muzzle node, gun direction node
    int16_t launchers[2];  // plain, bazooka
    int16_t launcherMuzzles[2];
    int16_t closeAttackLimb;
    int16_t closeAttackMotion;  // requested motion of the close attack
    int16_t jetEngines[2];
    int16_t shield;
    int16_t cannon;
    int16_t glow;
    int16_t canopy;
    int16_t flame;
    int16_t hoverMotion;
    int16_t shadeBody;  // the shade pass's substitute for the body (or -1)
    float beamOffset;   // local X of the beam muzzle
    float flameScale[8];
};
// The ids of a walker by its character kind (7 scientist's walker, 6 fox
// pilot's walker, 13 first alternative, 14 second alternative); null for
// any other kind.
const WalkerDisplayIds* WalkerDisplayIdsOf(int32_t kind);

// The node hooks of the four variants: body points into `PlayerWork`, the
// jet points into `WalkerWork`, the six kept node matrices, and the lean
// node turned in action 1. Only active inside a walker display.
void WalkerCaptureNodes(VxObject* node);
void WalkerCaptureNodesFerrin(VxObject* node);
void WalkerCaptureNodesFerrinAlt(VxObject* node);
void WalkerCaptureNodesGrimboltAlt(VxObject* node);

// The six node matrices the hook keeps per player for the parts drawn after
// the body (root, torso, turret base, launcher base, jet 1, jet 2), in view
// space of the last display; `seen` false when that node was not drawn.
enum WalkerKeptMatrix {
    kWalkerRootMatrix,
    kWalkerTorsoMatrix,
    kWalkerTurretMatrix,
    kWalkerLauncherMatrix,
    kWalkerJetMatrix1,
    kWalkerJetMatrix2,
    kWalkerKeptMatrices
};
const VxMatrix* WalkerKeptMatrixOf(int32_t player, int which);

// ---- Health gauge ----
constexpr float kWalkerGaugeWidth = 152.0f;
constexpr float kWalkerGaugeDepth = 0.9091f;
// Left edge of a player's gauge: 244 in one-player play; 100 and 388 in
// two-player play, 130 and 358 when the window's width over height is below
// 1.6.
float WalkerGaugeLeft(int32_t player, bool twoPlayers, float windowWidth, float windowHeight);
// The fill colour by health (ARGB).
uint32_t WalkerGaugeFillColour(float health);

// ---- Lock cursors ----
// Scale of the cursor sprites by cursor frame 0-7 (a frame outside counts as 7).
float WalkerLockCursorScale(int32_t frame);

// ---- Blasts ----
constexpr int kWalkerBlastMeshes = 8;  // four per family
constexpr int kWalkerBlastVertices = 27;
// Vertex kinds of a shell mesh: transparent, full and half alpha.
enum WalkerShellVertexKind : uint8_t { kWalkerShellClear, kWalkerShellFull, kWalkerShellHalf };
// The shell mesh: set 0 the scientist's family, set 1 the fox pilot's
// family (character id 6); index taken AND 3.
VxChunkModel* WalkerBlastMesh(int32_t set, int32_t index);
WalkerShellVertexKind WalkerBlastVertexKind(int32_t vertex);
// The RGB of a mesh vertex (the alpha is written per draw).
uint32_t WalkerBlastVertexRgb(int32_t set, int32_t index, int32_t vertex);
// The alpha of a shell's full vertices for q = radius / final radius.
uint8_t WalkerBlastShellAlpha(float q);
// One shell at the current matrix: the mesh scaled to `radius`, its vertex
// alphas set from q; its bounding radius reads radius + 10 while drawn.
void DrawWalkerBlastPetal(VxChunkModel* mesh, float radius, float q);

// ---- Draw counters (for the benchmark) ----
// Primitives issued by the walker's effect displays and render set-ups and
// restores they made since the last reset.
struct WalkerDisplayCounters {
    uint32_t draws;
    uint32_t setups;
};
extern WalkerDisplayCounters WalkerDisplayStats;
// Consecutive homing shots of one display share their set-up (on by default;
// off gives every shot its own set-up and restore).
extern bool WalkerDisplayShareRuns;
