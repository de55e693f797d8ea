// Stage 32's glowing footprints: see stg32_landmod.h.
#include <cstring>
#include <string>

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/o_asioto.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_landmod.h"
#include "src/stagecommon/stage_land.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kFootprintsSourceFile = "stg32_footprints";

// The feet as the character displays record them: foot A is body point 2,
// foot B body point 3, each with its ground direction.
constexpr int kFootA = 2;
constexpr int kFootB = 3;

// The least cosine between a foot's normal and the player's up vector for a
// print (about 25.8 degrees).
constexpr float kFlatFoot = 0.9f;

// The print's height above the foot's ground.
constexpr float kPrintLift = 0.01f;

// The shapes: four corners in strip order, texture u per corner; v is 1 on the
// first two corners and 3/255 on the last two; colour white.
constexpr float kCornerX[4] = {-1.9f, -1.9f, 1.9f, 1.9f};
constexpr float kCornerZ[4] = {-0.825f, 0.825f, -0.825f, 0.825f};
constexpr float kCornerV[4] = {1.0f, 1.0f, 3.0f / 255.0f, 3.0f / 255.0f};
constexpr float kHunterFar = 250.5f / 255.0f;
constexpr float kBatFar = 123.0f / 255.0f;
// [pair][side][corner]: pair 0 the digger family (ids 4 and 15), pair 1 the bat
// (id 5); side 0 foot B, side 1 foot A (its mirror image).
constexpr float kShapeU[2][2][4] = {
    {{kHunterFar, 0.5f, kHunterFar, 0.5f}, {0.5f, kHunterFar, 0.5f, kHunterFar}},
    {{kBatFar, 0.0f, kBatFar, 0.0f}, {0.0f, kBatFar, 0.0f, kBatFar}},
};

// Print colours: the shimmer runs between c1's two ends, the age fades from
// fresh to old over the ring.
constexpr uint32_t kShimmerA = 0xA080E0FFu, kShimmerB = 0xFFFFFF80u;
constexpr uint32_t kFresh = 0xFFFFE0FFu, kOld = 0x05FFFFFFu;

VxTexName gFootprintNames[2] = {{"miu64_footprint", 0, {}}, {"miu64_footprintx", 0, {}}};
VxTexlist gFootprintTexlist = {gFootprintNames, 2};

int32_t PlayerOf(const Task* task) { return task->objectWork->nextAction; }

// The shape pair of a character id, or -1 for one that leaves no prints.
int32_t ShapePair(int32_t characterId) {
    if (characterId == 4 || characterId == 15) return 0;
    if (characterId == 5) return 1;
    return -1;
}

// The player's frame: identity, turned about Z by its z angle, about X by its
// x angle and about Y by 0x8000 - its y angle.
void PlayerTurn(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, 0x8000 - o->ang.y);
}

float Dot(const VxVector& a, const VxVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

VxTexlist* FootprintTexlist() { return &gFootprintTexlist; }
void AssignFootprintTextures(const VxTexlist* loaded) {
    if (loaded != nullptr) AssignTexturesByName(&gFootprintTexlist, loaded);
}

void ClearFootprintTextures() {
    for (VxTexName& n : gFootprintNames) {
        n.attributes = 0;
        n.entry = nullptr;
    }
}

FootprintRing* FootprintRingOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<FootprintRing*>(task->userWork) : nullptr;
}

FootprintRecord* TakeFootprintSlot(FootprintRing* ring) {
    if (ring == nullptr) return nullptr;
    // Counts read back from the record are kept in range before they index.
    ring->start %= kFootprintRingSize;
    if (ring->count > kFootprintRingSize) ring->count = kFootprintRingSize;
    FootprintRecord* slot = &ring->prints[(ring->start + ring->count) % kFootprintRingSize];
    if (ring->count < kFootprintRingSize) ++ring->count;
    else ring->start = (ring->start + 1) % kFootprintRingSize;
    return slot;
}

Task* CreateObjectAsiato(Task* parent, int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerObjectWorks[player] == nullptr) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, &ObjectAsiatoExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 1, &ObjectAsiatoExec, "ObjectAsiatoExec");
    if (task == nullptr) return nullptr;
    task->exec = &ObjectAsiatoExec;
    task->sortedDisplay = &ObjectAsiatoDisplay;
    task->destructor = &ObjectAsiatoDestructor;
    auto* ring = static_cast<FootprintRing*>(CallocTagged(1, sizeof(FootprintRing), kFootprintsSourceFile, 0));
    if (ring == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(ring);
    task->objectWork->nextAction = static_cast<uint8_t>(player);
    if (const PlayerWork* w = PlayerWorks[player]) {
        task->objectWork->pos = w->draw.nodes[kFootB];
        task->objectWork->scale = w->draw.nodes[kFootA];
    }
    return task;
}

void ObjectAsiatoExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    FootprintRing* ring = FootprintRingOf(task);
    const int32_t player = PlayerOf(task);
    if (ring == nullptr || player >= kPlayerSlotCount) return;
    const ObjectWork* o = PlayerObjectWorks[player];
    const PlayerWork* w = PlayerWorks[player];
    if (o == nullptr || w == nullptr || (o->flags & kPlayerFlagsGrounded) == 0 ||
        (w->frameWord & kPlayerFootstepFlag) == 0)
        return;

    VxMatrix turn;
    PlayerTurn(o, &turn);
    const VxVector unitUp{0.0f, 1.0f, 0.0f};
    VxVector up{};
    vxMatrixTransform(&turn, &up, &unitUp, 1);

    const VxVector& footA = w->draw.nodes[kFootA];
    const VxVector& footB = w->draw.nodes[kFootB];
    const float dA = vxDistance(&footA, &o->pos), dB = vxDistance(&footB, &o->pos);
    const float spacing = w->physics.bodyRadius;
    struct Foot {
        const VxVector& point;
        const VxVector& normal;
        VxVector* last;
        bool leading;
        int32_t side;
    } const feet[2] = {
        {footB, w->draw.nodes[BodyPointDirection(kFootB)], &task->objectWork->pos, dA > dB, 0},
        {footA, w->draw.nodes[BodyPointDirection(kFootA)], &task->objectWork->scale, dB > dA, 1},
    };
    for (const Foot& f : feet) {
        if (!(Dot(f.normal, up) > kFlatFoot) || !(vxDistance(&f.point, f.last) > spacing) || !f.leading) continue;
        BuildFootprintQuad(player, TakeFootprintSlot(ring), f.side);
        *f.last = f.point;
        SayOnce("stg32: player " + std::to_string(player) + " leaves footprints\n");
    }
}

void BuildFootprintQuad(int32_t player, FootprintRecord* print, int32_t side) {
    if (print == nullptr || player < 0 || player >= kPlayerSlotCount || (side != 0 && side != 1)) return;
    const ObjectWork* o = PlayerObjectWorks[player];
    const PlayerWork* w = PlayerWorks[player];
    if (o == nullptr || w == nullptr) return;
    const int32_t pair = ShapePair(w->characterId);
    if (pair < 0) return;
    const VxVector& foot = w->draw.nodes[side == 0 ? kFootB : kFootA];

    // M maps a point p to R(p + position); q is the foot in the player's frame.
    VxMatrix m, inverse;
    PlayerTurn(o, &m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxInvertMatrixTo(&m, &inverse);
    VxVector q{};
    vxMatrixTransform(&inverse, &q, &foot, 0);

    print->side = static_cast<uint32_t>(side);
    for (int c = 0; c < 4; ++c) {
        // The foot's own height is not used: the print lies on the frame's
        // ground plane, a hair above it.
        const VxVector local{q.x + kCornerX[c], kPrintLift, q.z + kCornerZ[c]};
        VxVector world{};
        vxMatrixTransform(&m, &world, &local, 0);
        print->vertices[c] = {world.x, world.y, world.z, kShapeU[pair][side][c], kCornerV[c], 0xFFFFFFFFu};
    }
}

uint32_t FootprintColour(uint32_t frame, uint32_t k, uint32_t count) {
    const int32_t angle = static_cast<int32_t>(768u * frame + 128u * (k + 1u));
    const uint32_t c1 = LerpColor(kShimmerA, kShimmerB, (vxSin(angle) + 1.0f) * 0.5f);
    const uint32_t n = count - k;
    const uint32_t c2 = LerpColor(kFresh, kOld, static_cast<float>(n) * 0.03125f);
    return MultiplyColor(c1, c2);
}

void ObjectAsiatoDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    FootprintRing* ring = FootprintRingOf(task);
    const int32_t player = PlayerOf(task);
    if (ring == nullptr || player >= kPlayerSlotCount) return;
    const PlayerWork* w = PlayerWorks[player];
    vxSetTexlist(&gFootprintTexlist);
    vxSetTextureNum(w != nullptr && (w->kind == 15 || w->kind == 16) ? 1 : 0);
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 1, 1);
    vxSetTexturedVertexFormat();
    const uint32_t frame = StageFrameCounter;
    const uint32_t count = ring->count <= kFootprintRingSize ? ring->count : kFootprintRingSize;
    for (uint32_t k = 0; k < count; ++k) {
        FootprintRecord& print = ring->prints[(ring->start + k) % kFootprintRingSize];
        const uint32_t colour = FootprintColour(frame, k, count);
        for (VxTexturedVertex3D& v : print.vertices) v.color = colour;
        vxDrawTexturedStrip3D(print.vertices, 4);
    }
    vxSetBlendFactors(4, 5, 1);
}

void ObjectAsiatoDestructor(Task* task) {
    if (task == nullptr) return;
    if (FootprintRing* ring = FootprintRingOf(task)) FreeTagged(ring, kFootprintsSourceFile, 0);
    task->userWork = nullptr;
}
