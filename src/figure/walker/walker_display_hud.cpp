// The walker's health gauge and its blasts' shells. See walker_display.h.
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/walker/walker_display.h"
#include "src/figure/commoneffect/powder.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"

void (*FireballDrawHook)(float radius, float fade) = nullptr;

WalkerDisplayCounters WalkerDisplayStats = {};

namespace {

// ---- Health gauge ----

constexpr uint32_t kGaugeFrameTexture = 5033;
constexpr uint32_t kGaugeFillTexture = 3340;

void ColouredQuad(float x0, float y0, float x1, float y1, uint32_t colour) {
    const VxScreenVertexColored v[4] = {{x0, y0, kWalkerGaugeDepth, colour},
                                        {x1, y0, kWalkerGaugeDepth, colour},
                                        {x0, y1, kWalkerGaugeDepth, colour},
                                        {x1, y1, kWalkerGaugeDepth, colour}};
    vxDrawPolygon2D(0, 4, v);
}

void DrawGauge(float left, float health, float maximum) {
    // 1. The fraction bar.
    const float fraction = health - float(crt::FloatToInt(health));
    const float split = left + fraction * kWalkerGaugeWidth;
    ColouredQuad(split, 419.0f, left + kWalkerGaugeWidth, 424.0f, 0xFF000000u);
    ColouredQuad(left, 419.0f, split, 424.0f, 0xFFFFC000u);
    // 2. The frame: nine columns of a top and a bottom vertex.
    static const float kColumnX[9] = {-4.0f, 28.0f, 44.0f, 60.0f, 76.0f, 92.0f, 108.0f, 124.0f, 156.0f};
    static const float kColumnU[9] = {0.0f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f};
    VxScreenVertexTextured frame[18];
    for (int i = 0; i < 9; ++i) {
        frame[2 * i] = {left + kColumnX[i], 418.0f, kWalkerGaugeDepth, kColumnU[i], 0.3125f, 0xFFFFFFFFu};
        frame[2 * i + 1] = {left + kColumnX[i], 440.0f, kWalkerGaugeDepth, kColumnU[i], 1.0f, 0xFFFFFFFFu};
    }
    // A tree without the frame's picture leaves it out rather than covering
    // the bar with an untextured strip.
    if (vxFindTextureDescriptor(kGaugeFrameTexture) != nullptr)
        vxDrawTexturedPolygon2D(18, kGaugeFrameTexture, frame, 1);
    // 3. The fill.
    const uint32_t colour = WalkerGaugeFillColour(health);
    const float length = health <= 0.0f ? 0.0f : health / maximum * kWalkerGaugeWidth;
    const VxScreenVertexTextured fill[4] = {{left, 426.0f, kWalkerGaugeDepth, 0.0f, 0.0f, colour},
                                            {left + length, 426.0f, kWalkerGaugeDepth, 1.0f, 0.0f, colour},
                                            {left, 436.0f, kWalkerGaugeDepth, 0.0f, 1.0f, colour},
                                            {left + length, 436.0f, kWalkerGaugeDepth, 1.0f, 1.0f, colour}};
    if (vxFindTextureDescriptor(kGaugeFillTexture) != nullptr) {
        vxDrawTexturedPolygon2D(4, kGaugeFillTexture, fill, 1);
    } else {
        // Without the fill's picture the bar is drawn in its colour alone.
        VxScreenVertexColored plain[4];
        for (int i = 0; i < 4; ++i) plain[i] = {fill[i].x, fill[i].y, fill[i].depth, colour};
        vxDrawPolygon2D(1, 4, plain);
    }
}

// ---- Blast shells ----

// Each mesh: three rows of nine vertices on a patch of a sphere around the
// local +Z axis (rows at polar angles theta, columns spread in azimuth),
// drawn as two strips. Row 0 holds the pole side, row 2 the outer rim.
constexpr int kHudRows = 3, kColumns = 9;
static_assert(kHudRows * kColumns == kWalkerBlastVertices, "the shell has 27 vertices");
constexpr float kBoundingRadius[4] = {9.13f, 7.35f, 9.48f, 9.37f};
constexpr float kSpread[4] = {1.2f, 0.9f, 1.4f, 1.05f};
constexpr float kRowTheta[4][kHudRows] = {
    {0.15f, 0.55f, 1.0f}, {0.1f, 0.5f, 0.9f}, {0.2f, 0.6f, 1.1f}, {0.12f, 0.5f, 0.95f}};
constexpr float kRimScale[4] = {0.92f, 0.9f, 0.94f, 0.88f};
constexpr uint32_t kYellow = 0xFFFF00u, kGreen = 0x00E371u, kOrange = 0xFF8000u;

WalkerShellVertexKind KindOf(int row, int column) {
    if (row == 2) return kWalkerShellClear;
    if (row == 0) return column >= 2 && column <= 6 ? kWalkerShellFull : kWalkerShellClear;
    return column == 0 || column == 8 ? kWalkerShellHalf : kWalkerShellFull;
}

uint32_t RgbOf(int set, int row, int column) {
    const uint32_t other = set == 0 ? kGreen : kOrange;
    if (row == 1) return kYellow;
    if (row == 0) return KindOf(row, column) == kWalkerShellFull ? kYellow : other;
    return other;
}

constexpr int kVWords = 2 + kWalkerBlastVertices * 4 + 1;
constexpr int kStripSize = 1 + 2 * (1 + 2 * kColumns);
constexpr int kPWords = 1 + 2 + kStripSize + 1;

struct ShellMesh {
    int32_t vlist[kVWords];
    int16_t plist[kPWords];
    VxChunkModel model;
};
ShellMesh g_meshes[kWalkerBlastMeshes];
bool g_meshesBuilt = false;

void BuildMesh(ShellMesh* out, int set, int index) {
    int32_t* v = out->vlist;
    *v++ = int32_t(kVxChunkVertexColorPos | (uint32_t(1 + 4 * kWalkerBlastVertices) << 16));
    *v++ = int32_t(0u | (uint32_t(kWalkerBlastVertices) << 16));
    const float r = kBoundingRadius[index];
    for (int row = 0; row < kHudRows; ++row) {
        const float theta = kRowTheta[index][row];
        const float length = row == 2 ? r * kRimScale[index] : r;
        for (int column = 0; column < kColumns; ++column) {
            const float phi = -kSpread[index] + 2.0f * kSpread[index] * float(column) / float(kColumns - 1);
            const float p[3] = {length * std::sin(theta) * std::cos(phi), length * std::sin(theta) * std::sin(phi),
                                length * std::cos(theta)};
            std::memcpy(v, p, sizeof p);
            v += 3;
            // Red, green, blue from the top byte down; the alpha byte is
            // written before each draw.
            *v++ = int32_t(RgbOf(set, row, column) << 8);
        }
    }
    *v++ = kVxChunkEnd;
    int16_t* p = out->plist;
    // Additive: source alpha onto the destination.
    *p++ = int16_t(kVxPolyBlend | (4 << 11) | (1 << 8));
    *p++ = int16_t(kVxPolyStrip | ((kVxStripTranslucent | kVxStripNoLight) << 8));
    *p++ = int16_t(kStripSize);
    *p++ = int16_t(kHudRows - 1);
    for (int row = 0; row + 1 < kHudRows; ++row) {
        *p++ = int16_t(2 * kColumns);
        for (int column = 0; column < kColumns; ++column) {
            *p++ = int16_t(row * kColumns + column);
            *p++ = int16_t((row + 1) * kColumns + column);
        }
    }
    *p++ = int16_t(kVxPolyEnd);
    out->model.vlist = out->vlist;
    out->model.plist = out->plist;
    out->model.center[0] = out->model.center[1] = out->model.center[2] = 0.0f;
    out->model.r = r;
}

void BuildMeshes() {
    if (g_meshesBuilt) return;
    for (int set = 0; set < 2; ++set)
        for (int index = 0; index < 4; ++index) BuildMesh(&g_meshes[set * 4 + index], set, index);
    g_meshesBuilt = true;
}

ShellMesh* MeshOf(const VxChunkModel* model) {
    for (ShellMesh& mesh : g_meshes)
        if (&mesh.model == model) return &mesh;
    return nullptr;
}

// The six shells of a blast: rotations in the order applied, the radius
// offset and the mesh offset from the blast's number.
struct Shell {
    int8_t axes[4];  // 'X', 'Y', 'Z' or 0
    int32_t angles[4];
    float radiusOffset;
    int32_t meshOffset;
};
constexpr Shell kShells[6] = {
    {{'X', 'Z', 'Y', 0}, {0x1000, 0xE800, 0xE000, 0}, 5.0f, 0},
    {{'X', 'Z', 'Y', 0}, {0x2000, 0x3000, 0xE000, 0}, 0.0f, 1},
    {{'Y', 'X', 'Z', 'Y'}, {0x8000, 0xE000, 0x1000, 0xE000}, -6.0f, 2},
    {{'X', 'Z', 'Y', 0}, {0xC000, 0xC000, 0xE000, 0}, -15.0f, 4},
    {{'Y', 'X', 'Z', 'Y'}, {0x1000, 0x2800, 0xE000, 0xE000}, -15.0f, 5},
    {{'Y', 'X', 'Z', 'Y'}, {0x4000, 0x4000, 0x3000, 0xE000}, 5.0f, 6},
};

}  // namespace

// ---- Health gauge ----

float WalkerGaugeLeft(int32_t player, bool twoPlayers, float windowWidth, float windowHeight) {
    if (!twoPlayers) return 244.0f;
    const bool narrow = windowHeight > 0.0f && windowWidth / windowHeight < 1.6f;
    if (player == 1) return narrow ? 358.0f : 388.0f;
    return narrow ? 130.0f : 100.0f;
}

uint32_t WalkerGaugeFillColour(float health) {
    if (health <= 0.0f) return 0xFF000000u;
    if (health <= 2.0f) return 0xFFFF0000u;
    if (health <= 6.0f) return 0xFFFFFF00u;
    if (health <= 10.0f) return 0xFF00FFFFu;
    return 0xFF2244FFu;
}

void DisplayWalkerHealthGauge(Task* task) {
    const ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    const WalkerWork* walker = object != nullptr ? WalkerOf(task) : nullptr;
    if (walker == nullptr || HudVisible == 0 || StageEnded != 0 || TimeStopOwner != 0 || object->kind != 1) return;
    const PlayerWork& work = walker->player;
    if (DisplayFlag1 != 0 && CurrentViewportIndex != work.playerNumber) return;
    const bool twoPlayers = TwoPlayerMode != 0;
    if (twoPlayers) {
        SaveScreenViewport();
        ResetScreenViewport();
    }
    const float maximum = (work.upgrades & kPlayerUpgradeScientistWalkerExtraShield) != 0 ? 12.0f : 10.0f;
    DrawGauge(WalkerGaugeLeft(work.playerNumber, twoPlayers, ScreenWidth, ScreenHeight), work.health, maximum);
    if (twoPlayers) RestoreScreenViewport();
}

// ---- Blast shells ----

VxChunkModel* WalkerBlastMesh(int32_t set, int32_t index) {
    BuildMeshes();
    return &g_meshes[(set != 0 ? 4 : 0) + (index & 3)].model;
}

WalkerShellVertexKind WalkerBlastVertexKind(int32_t vertex) {
    if (vertex < 0 || vertex >= kWalkerBlastVertices) return kWalkerShellClear;
    return KindOf(vertex / kColumns, vertex % kColumns);
}

uint32_t WalkerBlastVertexRgb(int32_t set, int32_t index, int32_t vertex) {
    BuildMeshes();
    if (vertex < 0 || vertex >= kWalkerBlastVertices) return 0;
    const ShellMesh& mesh = g_meshes[(set != 0 ? 4 : 0) + (index & 3)];
    return uint32_t(mesh.vlist[2 + vertex * 4 + 3]) >> 8;
}

uint8_t WalkerBlastShellAlpha(float q) {
    if (q < 0.5f) return 255;
    if (q <= 0.82f) return uint8_t(crt::FloatToInt((0.82f - q) * 207.0f / 0.32f + 48.0f));
    return 48;
}

void DrawWalkerBlastPetal(VxChunkModel* model, float radius, float q) {
    ShellMesh* mesh = MeshOf(model);
    if (mesh == nullptr || radius <= 0.0f || vxPushMatrix() == 0) return;
    const uint32_t full = WalkerBlastShellAlpha(q);
    const uint32_t half = (full / 2u) & 0x7Eu;
    for (int i = 0; i < kWalkerBlastVertices; ++i) {
        const WalkerShellVertexKind kind = KindOf(i / kColumns, i % kColumns);
        const uint32_t alpha = kind == kWalkerShellFull ? full : kind == kWalkerShellHalf ? half : 0u;
        uint32_t& word = reinterpret_cast<uint32_t&>(mesh->vlist[2 + i * 4 + 3]);
        word = (word & 0xFFFFFF00u) | alpha;
    }
    const float stored = mesh->model.r;
    const float s = radius / stored;
    vxScale(vxCurrentMatrix(), s, s, s);
    mesh->model.r = radius + 10.0f;
    vxDrawChunkModel(&mesh->model);
    mesh->model.r = stored;
    ++WalkerDisplayStats.draws;
    vxPopMatrix();
}

void DisplayWalkerBlast(Task* task) {
    const ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    if (object == nullptr || vxCurrentMatrix() == nullptr || object->scale.y <= 0.0f) return;
    // The family of the walker that owns the blast (its parent task).
    const WalkerWork* owner =
        task->parent != nullptr && task->parent->objectWork != nullptr ? WalkerOf(task->parent) : nullptr;
    const int32_t set = owner != nullptr && owner->player.characterId == kWalkerIdFerrin ? 1 : 0;
    const float r = object->scale.x;
    const float q = r / object->scale.y;
    const VxFogSettings fog = vxFogSettings;
    vxSetFog(0, fog.start, fog.end, fog.color);
    ++WalkerDisplayStats.setups;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), object->pos.x, object->pos.y, object->pos.z);
        if (FireballDrawHook != nullptr) FireballDrawHook(r, q);
        const int32_t number = object->character;
        for (const Shell& shell : kShells) {
            if (vxPushMatrix() == 0) break;
            VxMatrix* m = vxCurrentMatrix();
            for (int k = 0; k < 4 && shell.axes[k] != 0; ++k) {
                if (shell.axes[k] == 'X') vxRotateX(m, shell.angles[k]);
                else if (shell.axes[k] == 'Y') vxRotateY(m, shell.angles[k]);
                else vxRotateZ(m, shell.angles[k]);
            }
            DrawWalkerBlastPetal(WalkerBlastMesh(set, (number + shell.meshOffset) & 3), r + shell.radiusOffset, q);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    vxSetFog(fog.mode, fog.start, fog.end, fog.color);
}
