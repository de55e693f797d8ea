// Barriers and invincibility: see o_barrier.h.
#include "src/object/o_barrier.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_screen2d.h"
#include "port/vx_immediate.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

const char* const kBarrierTextureNames[kBarrierTextureCount] = {
    "barria_n01", "barria_n02", "barria_n03", "barria_n04", "barria_n05", "barria_n06", "barria_n07", "barria_n08",
    "barria_t01", "barria_t02", "barria_t03", "barria_t04", "barria_t05", "barria_t06", "barria_t07", "barria_t08",
    "barria_t09", "barria_t10", "barria_t11", "muteki01",   "muteki02",   "muteki03",   "muteki04",   "muteki05",
    "muteki06",   "muteki07",   "muteki08",   "mutekiball", "bubble",     "flame01",    "flame02",    "flame03",
    "flame04",    "flame05",    "flame06",    "flame07",    "flame08",    "flame09",    "flame10",
};

namespace {

VxTexName g_barrierNames[kBarrierTextureCount] = {};
bool g_barrierLoaded = false;

void ResetBarrierNames() {
    for (uint32_t i = 0; i < kBarrierTextureCount; ++i) {
        g_barrierNames[i].name = kBarrierTextureNames[i];
        g_barrierNames[i].attributes = 0;
        g_barrierNames[i].entry = nullptr;
    }
}

struct NamesInit {
    NamesInit() { ResetBarrierNames(); }
} g_namesInit;

constexpr float kBarrierPi = 3.14159265358979f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

int32_t BarrierRandomAngle() { return static_cast<int32_t>(crt::Rand01() * 65536.0f); }

// The effect's fields in its ObjectWork: the player in the kind byte, the age
// in the action byte, the texture frame (or the invincibility counter) in the
// flags word, the spark-model texture in the spare word; scale.z is the alpha
// of the sparks.
int32_t BarrierPlayerOf(const ObjectWork* o) { return static_cast<int8_t>(o->kind); }
void SetPlayer(ObjectWork* o, int32_t player) { o->kind = static_cast<uint8_t>(static_cast<int8_t>(player)); }

ObjectWork* PlayerObject(int32_t p) { return ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr; }
PlayerWork* PlayerRecord(int32_t p) { return ValidPlayerSlot(p) ? PlayerWorks[p] : nullptr; }

// ---------------------------------------------------------------------------
// The built-in models, as strips built once from their sizes.

// A strip vertex: position and texture coordinates.
struct StripVertex {
    float x, y, z, u, v;
};

struct Strip {
    StripVertex v[40];
    int32_t n = 0;
    void Add(const StripVertex& p) {
        if (n < 40) v[n++] = p;
    }
};

// A point of a sphere of that radius at an elevation (degrees) and one of 8
// steps round Y; u runs once round, v from `top` (0) down to `bottom` (1).
StripVertex OnSphere(float radius, float elevationDeg, int32_t step, float top, float bottom) {
    const float e = elevationDeg * kBarrierPi / 180.0f;
    const float a = static_cast<float>(step % 8) * (2.0f * kBarrierPi / 8.0f);
    return {radius * std::cos(e) * std::sin(a), radius * std::sin(e), radius * std::cos(e) * std::cos(a),
            static_cast<float>(step) / 8.0f, (top - elevationDeg) / (top - bottom)};
}

// A band between two rings of 8 (or a ring and a pole when one elevation is
// +-90): 18 vertices.
Strip Band(float radius, float upper, float lower, float top, float bottom) {
    Strip s;
    for (int32_t i = 0; i <= 8; ++i) {
        s.Add(OnSphere(radius, upper, i, top, bottom));
        s.Add(OnSphere(radius, lower, i, top, bottom));
    }
    return s;
}

struct BarrierModel {
    Strip strips[8];
    int32_t count = 0;
};

BarrierModel MakeCap(const float* elevations, int32_t rings) {
    BarrierModel m;
    float upper = 90.0f;
    const float bottom = elevations[rings - 1];
    for (int32_t i = 0; i < rings && m.count < 8; ++i) {
        m.strips[m.count++] = Band(6.0f, upper, elevations[i], 90.0f, bottom);
        upper = elevations[i];
    }
    return m;
}

const BarrierModel& BarrierPieceModel() {
    static const float e[] = {72.0f, 54.0f, 36.0f};
    static const BarrierModel m = MakeCap(e, 3);
    return m;
}
const BarrierModel& SparkCapModel() {
    static const float e[] = {72.0f, 54.0f};
    static const BarrierModel m = MakeCap(e, 2);
    return m;
}
const BarrierModel& MutekiBallModel() {
    static const float e[] = {67.5f, 45.0f, 22.5f, 0.0f, -22.5f, -45.0f, -67.5f, -90.0f};
    static const BarrierModel m = MakeCap(e, 8);
    return m;
}

// One strip, textured from the current texture when `textured`, else in its
// vertex colour alone.
void DrawStrip(const StripVertex* in, int32_t n, uint32_t color, bool textured) {
    if (textured) {
        VxTexturedVertex3D out[40];
        for (int32_t i = 0; i < n && i < 40; ++i) out[i] = {in[i].x, in[i].y, in[i].z, in[i].u, in[i].v, color};
        vxSetTexturedVertexFormat();
        vxDrawTexturedStrip3D(out, n);
        return;
    }
    VxColoredVertex3D out[40];
    for (int32_t i = 0; i < n && i < 40; ++i) out[i] = {in[i].x, in[i].y, in[i].z, color};
    vxSetColoredVertexFormat();
    vxDrawColoredStrip3D(out, n);
}

void DrawBarrierModel(const BarrierModel& m, uint32_t color, bool textured) {
    for (int32_t s = 0; s < m.count; ++s) DrawStrip(m.strips[s].v, m.strips[s].n, color, textured);
}

void DrawQuad(const StripVertex (&q)[4], uint32_t color, bool textured) { DrawStrip(q, 4, color, textured); }

// The quads: the bolt's v runs 0 at y = 2 to 1 at y = 6, the prominence's 0 at
// z = 8 to 1 at z = 0; their u spans half the texture from a base (BaseU).
constexpr StripVertex kBoltQuad[4] = {
    {0, 2, 1.75f, 0, 0}, {0, 2, -1.75f, 0.5f, 0}, {0, 6, 1.75f, 0, 1}, {0, 6, -1.75f, 0.5f, 1}};
constexpr StripVertex kRayQuad[4] = {
    {0, 3, 0.1558f, 0, 0}, {0, 3, -0.1558f, 1, 0}, {0, 9, 0.2844f, 0, 1}, {0, 9, -0.2844f, 1, 1}};
constexpr StripVertex kProminenceQuad[4] = {{-8, 0, 8, 0, 0}, {8, 0, 8, 0.5f, 0}, {-8, 0, 0, 0, 1}, {8, 0, 0, 0.5f, 1}};

// A half-width quad moved to its u base: 0.5 for an odd texture frame.
template <size_t N>
void ShiftU(const StripVertex (&in)[N], StripVertex (&out)[N], uint32_t frame) {
    const float base = (frame & 1u) != 0 ? 0.5f : 0.0f;
    for (size_t i = 0; i < N; ++i) {
        out[i] = in[i];
        out[i].u += base;
    }
}

uint32_t Grey(float alpha) {
    int32_t a = static_cast<int32_t>(alpha * 255.0f);
    if (a < 0) a = 0;
    if (a > 255) a = 255;
    const uint32_t c = static_cast<uint32_t>(a);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
}

// Selects the texture; false (draw untextured) while it is not loaded.
bool SelectBarrierTexture(uint32_t index) {
    if (!g_barrierLoaded || BarrierTexlist.textures == nullptr || index >= BarrierTexlist.count) return false;
    if (BarrierTexlist.textures[index].entry == nullptr) return false;
    vxSetTexlist(&BarrierTexlist);
    vxSetTextureNum(static_cast<int32_t>(index));
    return true;
}

// Fog off for a run of draws and back afterwards (both skipped while locked).
uint8_t g_savedFog = 0;
void BarrierFogOff() {
    g_savedFog = vxFogSettings.enable;
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void FogBack() {
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = g_savedFog;
    vxApplyFog();
}
void AdditiveBlend() { vxSetBlendFactors(4, 1, 1); }
void StandardBlend() { vxSetBlendFactors(4, 5, 1); }

// ---------------------------------------------------------------------------
// Tasks

Task* StartEffect(int32_t player, TaskCallback exec, const char* name) {
    if (!ValidPlayerSlot(player)) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (task == nullptr) return nullptr;
    SetPlayer(task->objectWork, player);
    return task;
}

bool FirstChild(const Task* t) { return t->parent != nullptr && t->parent->child == t; }
bool LastChild(const Task* t) { return t->parent != nullptr && t->next == t->parent->child; }

// The matrix set-up the pieces of one barrier share: the first translates to
// the parent, every later one starts again from that matrix.
bool BeginPiece(const Task* task) {
    const ObjectWork* parent = task->parent->objectWork;
    if (FirstChild(task)) {
        BarrierFogOff();
        if (!vxPushMatrix()) return false;
        vxTranslate(vxCurrentMatrix(), parent->pos.x, parent->pos.y, parent->pos.z);
        vxPushMatrix();
    } else {
        vxPopMatrix();
        vxPushMatrix();
    }
    return true;
}
void EndPiece(const Task* task) {
    if (!LastChild(task)) return;
    vxPopMatrix();
    vxPopMatrix();
    FogBack();
}
void TurnAndScale(const ObjectWork* o, float scale) {
    VxMatrix* m = vxCurrentMatrix();
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    vxScale(m, scale, scale, scale);
    vxBeginPolygon3D(1);
}

void NBarrierPieceExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action >= 30) {
        task->exec = FreeTask;
        return;
    }
    ++o->action;
}

void NBarrierPieceDisplay(Task* task) {
    if (task->parent == nullptr || task->parent->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!BeginPiece(task)) return;
    const bool textured = SelectBarrierTexture(NBarrierTexture(o->action));
    TurnAndScale(o, task->parent->objectWork->scale.x);
    DrawBarrierModel(BarrierPieceModel(), kWhite, textured);
    EndPiece(task);
}

void TBarrierSparkExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const uint8_t age = o->action;
    if (age <= 10) {
        o->flags = static_cast<uint16_t>(crt::Rand01() * 16.0f);
        o->spare = static_cast<uint16_t>(crt::Rand01() * 3.0f);
        ++o->action;
        return;
    }
    if (o->scale.z <= 0.0f) {
        task->exec = FreeTask;
        return;
    }
    if (o->scale.z > 0.5f) o->scale.z = 0.5f;
    o->scale.z -= 0.025f;
}

void TBarrierSparkDisplay(Task* task) {
    if (task->parent == nullptr || task->parent->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!BeginPiece(task)) return;
    if (FirstChild(task)) AdditiveBlend();
    const bool capTextured = SelectBarrierTexture(kBarrierTexThunder + 8 + o->spare % 3);
    TurnAndScale(o, task->parent->objectWork->scale.x);
    vxSetBlendFactors(4, 1, 1);
    // The cap takes the colour offset alpha - 1 on white: a grey of the alpha.
    DrawBarrierModel(SparkCapModel(), Grey(o->scale.z), capTextured);
    const bool boltTextured = SelectBarrierTexture(TBarrierBoltTexture(o->flags));
    StripVertex bolt[4];
    ShiftU(kBoltQuad, bolt, o->flags);
    DrawQuad(bolt, Grey(o->scale.z), boltTextured);
    if (LastChild(task)) StandardBlend();
    EndPiece(task);
}

// Both barriers: end with the bit, otherwise a piece about one frame in five.
void BarrierStep(Task* task, uint16_t bit, TaskCallback pieceExec, TaskCallback pieceDisplay, bool spark) {
    const int32_t p = BarrierPlayerOf(task->objectWork);
    const PlayerWork* w = PlayerRecord(p);
    if (PlayerObject(p) == nullptr || w == nullptr || (w->status & bit) == 0) {
        task->exec = FreeTask;
        return;
    }
    if (crt::Rand01() <= 0.8f) return;
    Task* piece = CreateChildTask(kTaskWorkObject, pieceExec, task);
    if (piece == nullptr) return;
    ObjectWork* o = piece->objectWork;
    o->ang.x = BarrierRandomAngle();
    o->ang.y = BarrierRandomAngle();
    SetPlayer(o, p);
    if (spark) o->scale.z = 1.0f;
    piece->display3 = pieceDisplay;
}

void BarrierDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (FollowPlayerBodyPoint(o, BarrierPlayerOf(o))) o->scale.x = o->scale.y * 0.2f;
}

}  // namespace

void MutekiRayExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action >= 16) {
        task->exec = FreeTask;
        return;
    }
    ++o->action;
}

namespace {

void MutekiRayDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (!FollowPlayerBodyPoint(o, BarrierPlayerOf(o))) return;
    o->scale.x = o->scale.y * 0.2f;
    if (FirstChild(task)) BarrierFogOff();
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        const bool textured = SelectBarrierTexture(kBarrierTexMuteki + MutekiRayTexture(o->action));
        TurnAndScale(o, o->scale.x);
        DrawQuad(kRayQuad, kWhite, textured);
        vxPopMatrix();
    }
    if (LastChild(task)) FogBack();
}

void EndMuteki(Task* task) {
    if (PlayerWork* w = PlayerRecord(BarrierPlayerOf(task->objectWork)))
        w->status = static_cast<uint16_t>(w->status & ~kPlayerStatusInvincible);
    task->exec = FreeTask;
}

void MutekiDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t p = BarrierPlayerOf(o);
    if (!FollowPlayerBodyPoint(o, p)) return;
    const PlayerWork* w = PlayerRecord(p);
    if (w == nullptr) return;
    const VxVector& body = w->draw.nodes[kPlayerBodyNode];
    BarrierFogOff();
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, body.x, body.y, body.z);
        if (const ObjectWork* cam = CameraObjectWork) {
            if (cam->ang.y != 0) vxRotateY(m, cam->ang.y);
            if (cam->ang.x != 0) vxRotateX(m, cam->ang.x);
        }
        vxScale(m, o->scale.x, o->scale.x, o->scale.x);
        const bool textured = SelectBarrierTexture(kBarrierTexMutekiBall);
        vxBeginPolygon3D(1);
        DrawBarrierModel(MutekiBallModel(), 0x80FFFFFFu, textured);
        vxPopMatrix();
    }
    FogBack();
}

void TProminenceDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const Task* prev = task->parent != nullptr ? task->prev : nullptr;
    const bool shared =
        task->parent != nullptr && !FirstChild(task) && prev != nullptr && prev->exec == TProminenceExec;
    if (!shared) {
        AdditiveBlend();
        BarrierFogOff();
        if (!vxPushMatrix()) return;
    }
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    uint32_t frame = o->flags / 2u;
    if (frame > 7) frame = 7;
    const bool textured = SelectBarrierTexture(kBarrierTexThunder + frame);
    TurnAndScale(o, 1.0f);
    vxSetBlendFactors(4, 1, 1);
    StripVertex quad[4];
    ShiftU(kProminenceQuad, quad, o->flags);
    DrawQuad(quad, Grey(o->scale.z), textured);
    const bool nextShares = task->parent != nullptr && !LastChild(task) && task->next->exec == TProminenceExec;
    if (nextShares) {
        vxPopMatrix();
        vxPushMatrix();
    } else {
        StandardBlend();
        FogBack();
        vxPopMatrix();
    }
}

}  // namespace

VxTexlist BarrierTexlist = {g_barrierNames, kBarrierTextureCount};

int32_t LoadBarrierTextures() {
    if (g_barrierLoaded) ReleaseBarrierTextures();
    ResetBarrierNames();
    BarrierTexlist = {g_barrierNames, kBarrierTextureCount};
    if (LoadTexlistFile(kBarrierTexturePack, &BarrierTexlist) != 1) {
        ResetBarrierNames();
        static bool said = false;
        SayOnce(said, "the barrier textures (objtex_barrier) are missing\n");
        return 0;
    }
    g_barrierLoaded = true;
    return 1;
}

void ReleaseBarrierTextures() {
    if (g_barrierLoaded) vxReleaseTexlist(&BarrierTexlist);
    g_barrierLoaded = false;
    ResetBarrierNames();
}

bool BarrierTexturesLoaded() { return g_barrierLoaded; }

uint32_t NBarrierTexture(uint32_t age) {
    const uint32_t step = (age / 2u) % 16u;
    // barria_n08 down to n01, then n01 up to n08.
    return kBarrierTexNormal + (step < 8 ? 7 - step : step - 8);
}
uint32_t TBarrierBoltTexture(uint32_t frame) { return kBarrierTexThunder + (frame / 2u) % 8u; }
uint32_t MutekiRayTexture(uint32_t age) { return age & 7u; }

bool FollowPlayerBodyPoint(ObjectWork* effect, int32_t player) {
    const ObjectWork* po = PlayerObject(player);
    const PlayerWork* pw = PlayerRecord(player);
    if (effect == nullptr || po == nullptr || pw == nullptr) return false;
    effect->scale.x = po->scale.x;
    if (pw->characterId == 6 || pw->characterId == 7) {
        effect->scale.y = effect->scale.x * 13.0f;
        effect->pos = pw->draw.nodes[kPlayerHeadNode];
    } else {
        effect->scale.y = effect->scale.x * 6.0f;
        effect->pos = pw->draw.nodes[kPlayerBodyNode];
    }
    return true;
}

void NBarrierExec(Task* task) {
    BarrierStep(task, kPlayerStatusNBarrier, NBarrierPieceExec, NBarrierPieceDisplay, false);
}
void TBarrierExec(Task* task) {
    BarrierStep(task, kPlayerStatusTBarrier, TBarrierSparkExec, TBarrierSparkDisplay, true);
}

void MutekiExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t p = BarrierPlayerOf(o);
    if (PlayerObject(p) == nullptr) {
        EndMuteki(task);
        return;
    }
    const uint16_t read = o->flags;
    o->flags = static_cast<uint16_t>(read + 1);
    if (read > kMutekiLastFrame || StageEnded == 1) {
        EndMuteki(task);
        return;
    }
    if (PlayerWork* w = PlayerRecord(p)) w->status = static_cast<uint16_t>(w->status | kPlayerStatusInvincible);
    const int32_t rays = (o->flags & 1) + 1;
    for (int32_t i = 0; i < rays; ++i) {
        Task* ray = CreateChildTask(kTaskWorkObject, MutekiRayExec, task);
        if (ray == nullptr) continue;
        ray->objectWork->ang.x = BarrierRandomAngle();
        ray->objectWork->ang.y = BarrierRandomAngle();
        SetPlayer(ray->objectWork, p);
        ray->display3 = MutekiRayDisplay;
    }
}

void TProminenceExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action <= 10) {
        o->flags = static_cast<uint16_t>(crt::Rand01() * 16.0f);
        ++o->action;
        return;
    }
    if (o->scale.z <= 0.0f) {
        task->exec = FreeTask;
        return;
    }
    if (o->scale.z > 0.5f) o->scale.z = 0.5f;
    o->scale.z -= 0.025f;
}

Task* StartNBarrier(int32_t player) {
    Task* task = StartEffect(player, NBarrierExec, "NBarrier");
    if (task == nullptr) return nullptr;
    task->display3 = BarrierDisplay;
    PlaySoundEffect(kBarrierSound, 0, 0, 0);
    return task;
}

Task* StartTBarrier(int32_t player) {
    Task* task = StartEffect(player, TBarrierExec, "TBarrier");
    if (task == nullptr) return nullptr;
    task->display3 = BarrierDisplay;
    PlaySoundEffect(kBarrierSound, 0, 0, 0);
    return task;
}

Task* StartMuteki(int32_t player) {
    Task* task = StartEffect(player, MutekiExec, "Muteki");
    if (task == nullptr) return nullptr;
    task->display3 = MutekiDisplay;
    return task;
}

Task* CreateTProminence(Task* parent, const VxVector* position, float radius) {
    if (position == nullptr) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, TProminenceExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, TProminenceExec, "TProminence");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    int32_t a = static_cast<int32_t>(crt::Rand01() * 28672.0f);
    if (a > 0x3800) a = -a;
    o->ang.x = a;
    o->ang.y = BarrierRandomAngle();
    const float ax = static_cast<float>(o->ang.x) * kAngleToRadiansF;
    const float by = static_cast<float>(o->ang.y) * kAngleToRadiansF;
    o->pos = {position->x + std::sin(by) * std::cos(ax) * radius, position->y - radius * std::sin(ax),
              position->z + std::cos(ax) * std::cos(by) * radius};
    o->scale.z = 1.0f;
    task->display3 = TProminenceDisplay;
    return task;
}
