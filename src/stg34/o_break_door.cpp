// The breakable goal door "GOALDOOR": see o_break_door.h.
#include "src/stg34/o_break_door.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stg34/break_door_data.h"
#include "src/stg34/last_kit_objects.h"

void (*BalkanDoorClearRequest)(int32_t player) = &StageClear;

namespace {

constexpr const char* kBreakDoorSource = "o_break_door";
constexpr int32_t kDoorDebrisLifetime = 60;
constexpr uint32_t kBreakDoorWhite = 0xFFFFFFFFu;
constexpr uint32_t kBreakDoorHitRed = 0xFFFF4040u;
constexpr uint32_t kBreakDoorPulseRed = 0xFFFF6060u;
constexpr int32_t kBreakDoorTreeNodes = 4096;
constexpr uint32_t kBreakDoorFadeBit = 0x800u;
constexpr uint32_t kBreakDoorFadeColourWord = 0xFFu;
constexpr uint32_t kBreakDoorFadeBlendCode = 0x800u;
constexpr int32_t kBreakDoorVolume = 125;
// The tinted copies of the door's vertex chunks; a chunk that does not fit
// is drawn plainly.
constexpr uint32_t kBreakDoorScratchWords = 8192;
int32_t g_doorScratch[kBreakDoorScratchWords];

// The plain shapes drawn when the data lacks the door: the intact door and
// the two damaged doors, lower with each layer gone (half sizes).
constexpr float kBreakDoorPlainHalfWidth = 25.0f;
constexpr float kBreakDoorPlainHalfDepth = 7.0f;
constexpr float kBreakDoorPlainHalfHeight[3] = {25.0f, 16.5f, 8.5f};
constexpr uint32_t kBreakDoorPlainColour = 0xFFB0B0B8u;
constexpr uint32_t kBreakDoorRubbleColour = 0xFF807870u;

const CollisionShape kBreakDoorCube = {0,     kShapeBox, 0x77, 0x04, 0x400, {0.0f, 25.0f, 0.0f},
                                       25.1f, 25.1f,     7.0f, 0,    0,     0};

struct BreakDoorEmitter {
    float x, y;
    uint32_t period;
};
constexpr BreakDoorEmitter kBreakDoorEmitters[4] = {
    {10.0f, 10.0f, 62}, {-10.0f, 33.0f, 50}, {-5.0f, 15.0f, 73}, {12.5f, 38.0f, 86}};

float BreakDoorRand() { return float(crt::rand()) / 32768.0f; }
int32_t BreakDoorTrunc(float v) { return crt::FloatToInt(v); }

StageItemFinds<BreakDoorData>& DoorFinds() { return BreakDoorFinds(CurrentStage); }
VxObject* DoorNode(BreakDoorData item) { return DoorFinds().Node(item); }
VxTexlist* DoorTexlist(BreakDoorData item) { return DoorFinds().Texlist(item); }

// A node of a tree from the data module is taken only when it lies in it; a
// tree of the program's own (a test's) is taken as it is.
bool BreakDoorNodeFits(const VxObject* root, const VxObject* node) {
    if (node == nullptr) return false;
    if (!InsideDataModule(root, sizeof(VxObject))) return true;
    return InsideDataModule(node, sizeof(VxObject));
}
VxChunkModel* BreakDoorNodeChunk(const VxObject* root, const VxObject* node) {
    VxChunkModel* model = node->chunkModel();
    if (model == nullptr) return nullptr;
    if (InsideDataModule(root, sizeof(VxObject)) && !InsideDataModule(model, sizeof(VxChunkModel))) return nullptr;
    return model;
}

// The tree's child nodes along the sibling chain, at most 4,096.
template <class F>
void ForEachDoorChild(const VxObject* tree, F f) {
    if (tree == nullptr) return;
    int32_t walked = 0;
    for (const VxObject* n = tree->child; n != nullptr && walked < kBreakDoorTreeNodes; n = n->sibling, ++walked) {
        if (!BreakDoorNodeFits(tree, n)) return;
        if (!f(n)) return;
    }
}

uint32_t BreakDoorByteColour(uint32_t b) { return b << 24 | b << 16 | b << 8 | b; }

bool BreakDoorTintable(const VxChunkModel* model) {
    return model != nullptr && model->vlist != nullptr && (model->vlist[0] & 0xFF) == kVxChunkVertexColorPos;
}

// The model tinted through the scratch copy after the cull test, or drawn
// plainly (colour -1, another chunk type, or a chunk that does not fit).
void DrawBreakDoorTinted(VxChunkModel* model, int32_t colour) {
    if (model == nullptr) return;
    if (colour != -1 && BreakDoorTintable(model) &&
        TintChunkVertexColours(uint32_t(colour), model->vlist, g_doorScratch, kBreakDoorScratchWords) != 0) {
        if ((VxDrawFlags & kVxDrawCull) != 0 && model->r > 0.0f && vxIsModelCulled(model) != 0) return;
        vxResetChunkDrawState();
        int32_t* own = model->vlist;
        model->vlist = g_doorScratch;
        vxRenderChunkModel(model);
        model->vlist = own;
        return;
    }
    vxDrawChunkModel(model);
}

Task* NewDoorDebrisTask(Task* door) {
    Task* t = CreateChildTask(kTaskWorkObject, &DoorDebrisExec, door);
    if (t == nullptr) return nullptr;
    t->display = &DoorDebrisDisplay;
    t->destructor = &DoorDebrisDestroy;
    t->spare[0] = 0;
    void* pieces = CallocTagged(kDoorDebrisPieces, sizeof(DoorDebrisPiece), kBreakDoorSource, __LINE__);
    if (pieces == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->userWork = static_cast<TaskUserWork*>(pieces);
    return t;
}

// Turns (0, 0, -speed) by the yaw about y, then the pitch about x.
VxVector DoorLaunch(int32_t yaw, int32_t pitch, float speed) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    vxRotateX(&m, pitch);
    const VxVector in = {0.0f, 0.0f, -speed};
    VxVector out{};
    vxMatrixTransform(&m, &out, &in, 1);
    return out;
}

// A local point turned about y by the facing.
VxVector DoorTurned(int32_t facing, float x, float y, float z) {
    const float s = vxSin(facing), c = vxCos(facing);
    return {c * x + s * z, y, -s * x + c * z};
}

int32_t DoorRandomSpin() {
    const bool negative = BreakDoorRand() < 0.5f;
    const int32_t v = BreakDoorTrunc((0.9f + 0.2f * BreakDoorRand()) * 384.0f);
    return negative ? -v : v;
}

// Launch direction, velocity, spin and (by chance) the smoke puff of a piece
// that starts at the local point (x, y) of the door.
void LaunchDoorPiece(DoorDebrisPiece& p, int32_t facing, float x, float y, float speed, bool alwaysPuff) {
    const int32_t yaw =
        (facing + BreakDoorTrunc((0.95f + 0.1f * BreakDoorRand()) * float(BreakDoorTrunc(x / 25.0f * 4096.0f)))) ^
        0x8000;
    const int32_t pitch = BreakDoorTrunc((0.95f + 0.1f * BreakDoorRand()) * float(BreakDoorTrunc(y / 50.0f * 4096.0f)));
    p.velocity = DoorLaunch(yaw, pitch, speed * (0.8f + 0.4f * BreakDoorRand()));
    VxVector puff = DoorLaunch(yaw, pitch, 0.25f * (0.9f + 0.2f * BreakDoorRand()));
    for (int32_t& s : p.spin) s = DoorRandomSpin();
    if (alwaysPuff || BreakDoorRand() < 0.5f) {
        puff.x *= 0.9f + 0.2f * BreakDoorRand();
        puff.y *= 0.9f + 0.2f * BreakDoorRand();
        puff.z *= 0.9f + 0.2f * BreakDoorRand();
        const float distance = 10.0f * (0.9f + 0.2f * BreakDoorRand());
        const float size = 7.5f * (0.8f + 0.4f * BreakDoorRand());
        SpawnSmokePuffAround(&p.pos, &puff, distance, size);
    }
}

struct DoorPieceStyle {
    float speed;
    int32_t fade;
    uint32_t colour;
    bool alwaysPuff;
};

void SpawnDoorTreePieces(Task* door, const VxObject* tree, VxTexlist* texlist, const DoorPieceStyle& style) {
    const ObjectWork* o = door != nullptr ? door->objectWork : nullptr;
    if (o == nullptr || tree == nullptr) return;
    Task* t = NewDoorDebrisTask(door);
    if (t == nullptr) return;
    DoorDebrisPiece* pieces = DoorDebrisPiecesOf(t);
    const int32_t facing = o->ang.y;
    int32_t n = 0;
    ForEachDoorChild(tree, [&](const VxObject* node) {
        DoorDebrisPiece& p = pieces[n];
        p = DoorDebrisPiece{};
        const VxVector at = DoorTurned(facing, node->pos[0], node->pos[1], node->pos[2]);
        p.pos = {o->pos.x + at.x, o->pos.y + at.y, o->pos.z + at.z};
        p.ang[0] = node->ang[0];
        p.ang[1] = node->ang[1] + facing;
        p.ang[2] = node->ang[2];
        p.scale = {1.0f, 1.0f, 1.0f};
        LaunchDoorPiece(p, facing, node->pos[0], node->pos[1], style.speed, style.alwaysPuff);
        p.model = BreakDoorNodeChunk(tree, node);
        p.texlist = texlist;
        p.lifetime = kDoorDebrisLifetime;
        p.fade = style.fade;
        p.colour = style.colour;
        ++n;
        return n < kDoorDebrisPieces;
    });
    t->spare[0] = uintptr_t(n);
    if (n == 0) KillTaskNextStep(t);
}

// The state a door starts in: the slot's byte 1 (0 without a slot or with a
// value no state has).
uint8_t DoorSavedState(const Task* task) {
    const uint8_t saved = task->setEntry != nullptr ? task->setEntry->savedByte : 0;
    return saved <= 3 ? saved : 0;
}

void BreakDoorSound(Task* task, int32_t effect) {
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffect(effect, owner, 0, 0);
    SetSoundEffectVolume(kBreakDoorVolume, effect, owner);
}

void SpawnDoorRubblePair(Task* task) {
    VxTexlist* list = DoorTexlist(BreakDoorData::RubbleTexlist);
    for (BreakDoorData r : {BreakDoorData::Rubble1, BreakDoorData::Rubble2}) {
        const VxObject* node = DoorFinds().ChunkNode(r);
        SpawnDoorRubble(task, node != nullptr ? node->chunkModel() : nullptr, list);
    }
}

void BreakDoorLayer(Task* task, uint8_t state) {
    ObjectWork* o = task->objectWork;
    VxTexlist* doorList = DoorTexlist(BreakDoorData::DoorTexlist);
    if (state == 0 || state == 1) {
        BreakDoorSound(task, kBalkanDoorLayerEffect);
        const bool first = state == 0;
        SpawnDoorPieces(task, DoorNode(first ? BreakDoorData::Layer1PanelsA : BreakDoorData::Layer2PanelsA), doorList);
        SpawnDoorPieces(task, DoorNode(first ? BreakDoorData::Layer1PanelsB : BreakDoorData::Layer2PanelsB), doorList);
        SpawnDoorRubblePair(task);
    } else {
        BalkanDoorBlast(task);
        SpawnDoorFramePieces(task);
        SpawnDoorRubblePair(task);
        const VxVector at = {o->pos.x, o->pos.y + 25.0f, o->pos.z};
        const VxVector still = {0.0f, 0.0f, 0.0f};
        SpawnExplosionParticle(&at, &still, 25.0f);
    }
}

// The projectile of this frame's hit, or null.
Task* DoorHitBy(const Task* task) {
    const CollisionRecord* c = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (c == nullptr || (c->flags & kCollisionTouched) == 0 || c->lastPartner == nullptr) return nullptr;
    Task* by = c->lastPartner->owner;
    if (by == nullptr || by->objectWork == nullptr || by->objectWork->kind != kProjectileKind) return nullptr;
    return by;
}

// States 0-2: the cooldown, the hits, the layers.
void DoorTakeHits(Task* task) {
    ObjectWork* o = task->objectWork;
    uint32_t& cooldown = TaskSpareWord32(task, 0);
    if (cooldown > 0) {
        --cooldown;
        return;
    }
    Task* by = DoorHitBy(task);
    if (by == nullptr) return;
    cooldown = kBalkanDoorCooldown;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare >= kBalkanDoorHitsPerLayer) {
        const VxVector still = {0.0f, 0.0f, 0.0f};
        SpawnBrownDustFalling(&by->objectWork->pos, &still, 12.0f);
        BreakDoorLayer(task, o->action);
        o->spare = 0;
        o->nextAction = uint8_t(o->action + 1);
        return;
    }
    if (o->action == 1 || o->action == 2) {
        const BreakDoorData set = (o->spare % 2) == 0 ? BreakDoorData::SmallPieces1 : BreakDoorData::SmallPieces2;
        SpawnDoorPieces(task, DoorNode(set), DoorTexlist(BreakDoorData::DoorTexlist));
    }
}

// States 1 and 2: smoke and sparks from the first three or all four emitters.
void DoorSmokeAndSparks(Task* task, int emitters) {
    if (WorldFreeze != 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t facing = o->ang.y;
    const float s = vxSin(facing), c = vxCos(facing);
    for (int i = 0; i < emitters; ++i) {
        const BreakDoorEmitter& e = kBreakDoorEmitters[i];
        const VxVector at = {o->pos.x + c * e.x, o->pos.y + e.y, o->pos.z - s * e.x};
        if (BreakDoorRand() < 0.07f) {
            const int32_t a = facing + BreakDoorTrunc(BreakDoorRand() * 8192.0f) - 4096;
            VxVector v = {0.2f * vxSin(a), 0.15f, 0.2f * vxCos(a)};
            v.x *= 0.8f + 0.4f * BreakDoorRand();
            v.y *= 0.8f + 0.4f * BreakDoorRand();
            v.z *= 0.8f + 0.4f * BreakDoorRand();
            SpawnDarkSmoke(&at, &v, 3.0f + BreakDoorRand());
        }
        if (StageFrameCounter % e.period < 12u && BreakDoorRand() < 0.85f) {
            VxVector d = {0.25f * s, 0.125f, 0.25f * c};
            d.x *= 0.8f + 0.4f * BreakDoorRand();
            d.y *= 0.8f + 0.4f * BreakDoorRand();
            d.z *= 0.8f + 0.4f * BreakDoorRand();
            AddLineSpark(&d, &at, 0.333f, o->pos.y - 20.0f);
        }
    }
}

void DrawPlainBreakDoor(int layer, uint32_t tint) {
    static bool said = false;
    SayOnce(said, "GOALDOOR: no door model in the data; drawn as a plain box\n");
    DrawCarBox(kBreakDoorPlainHalfWidth, kBreakDoorPlainHalfHeight[layer], kBreakDoorPlainHalfDepth,
               kBreakDoorPlainColour, tint);
}

}  // namespace

// ---- The door ----

void BalkanDoorIntact(Task* task) { DoorTakeHits(task); }

void BalkanDoorDamaged(Task* task) {
    DoorSmokeAndSparks(task, 3);
    DoorTakeHits(task);
}

void BalkanDoorBroken(Task* task) {
    DoorSmokeAndSparks(task, 4);
    DoorTakeHits(task);
}

void BalkanDoorBlast(Task* task) {
    BreakDoorSound(task, kBalkanDoorBlastEffect);
    TaskSpareWord32(task, 0) = 0;
}

void BalkanDoorFallen(Task* task) {
    const ObjectWork* o = task->objectWork;
    uint32_t& counter = TaskSpareWord32(task, 0);
    const VxVector still = {0.0f, 0.0f, 0.0f};
    if (counter == 10 || counter == 20) {
        const bool first = counter == 10;
        const VxVector off =
            first ? DoorTurned(o->ang.y, -15.0f, 35.0f, 0.0f) : DoorTurned(o->ang.y, 10.0f, 10.0f, 0.0f);
        const VxVector at = {o->pos.x + off.x, o->pos.y + off.y, o->pos.z + off.z};
        SpawnExplosionParticle(&at, &still, first ? 15.0f : 10.0f);
        BreakDoorSound(task, kBalkanDoorFallEffect);
    }
    ++counter;
    if (counter >= uint32_t(kBalkanDoorClearFrame) && BalkanDoorClearRequest != nullptr) BalkanDoorClearRequest(0);
}

void ObjectBalkanDoorExec(Task* task) {
    using StateFn = void (*)(Task*);
    static constexpr StateFn kStates[4] = {&BalkanDoorIntact, &BalkanDoorDamaged, &BalkanDoorBroken, &BalkanDoorFallen};
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOutDefault(task)) return;
    if (o->nextAction != kBalkanDoorNoState) {
        o->action = o->nextAction <= 3 ? o->nextAction : 3;
        if (task->setEntry != nullptr) task->setEntry->savedByte = o->action;
        o->nextAction = kBalkanDoorNoState;
    }
    kStates[o->action <= 3 ? o->action : 3](task);
    CollisionRegister(task);
}

void ObjectBalkanDoorDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action > 2 || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + 0.01f, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxTexlist* list = DoorTexlist(BreakDoorData::DoorTexlist)) vxSetTexlist(list);
    const uint32_t cooldown = TaskSpareWord32(task, 0);
    const float hit = cooldown >= 11 ? float(cooldown - 11) / 4.0f : -1.0f;
    const uint32_t t = StageFrameCounter;
    if (o->action == 0) {
        const uint32_t colour = hit >= 0.0f ? LerpColor(kBreakDoorWhite, kBreakDoorHitRed, hit) : kBreakDoorWhite;
        const VxObject* intact = DoorFinds().ChunkNode(BreakDoorData::Intact);
        if (intact != nullptr) {
            DrawBreakDoorTinted(intact->chunkModel(), hit >= 0.0f ? int32_t(colour) : -1);
        } else {
            DrawPlainBreakDoor(0, colour);
        }
        const VxObject* glow = DoorFinds().ChunkNode(BreakDoorData::Glow);
        if (glow != nullptr && vxPushMatrix() != 0) {
            VxMatrix* g = vxCurrentMatrix();
            vxTranslate(g, 0.0f, 25.0f, 0.01f);
            vxScale(g, 1.33f, 1.33f, 1.0f);
            const uint32_t ph = t % 60u;
            const uint32_t b = ph < 15u ? uint32_t(BreakDoorTrunc(255.0f * float(ph) / 14.0f))
                                        : uint32_t(BreakDoorTrunc(255.0f * float(59u - ph) / 44.0f));
            DrawModelAdditive(int32_t(BreakDoorByteColour(b)), glow->chunkModel());
            vxPopMatrix();
        }
    } else {
        const int32_t angle = int32_t((768u * t) & 0xFFFFu);
        uint32_t colour = LerpColor(kBreakDoorWhite, kBreakDoorPulseRed, (vxCos(angle) + 1.0f) / 2.0f);
        if (hit >= 0.0f) colour = LerpColor(colour, kBreakDoorHitRed, hit);
        const VxObject* tree = DoorNode(o->action == 1 ? BreakDoorData::Damaged1 : BreakDoorData::Damaged2);
        if (tree != nullptr) {
            DrawObjectChildrenTinted(tree, int32_t(colour));
        } else {
            DrawPlainBreakDoor(o->action, colour);
        }
    }
    vxPopMatrix();
}

void ObjectBalkanDoor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    task->display = &ObjectBalkanDoorDisplay;
    task->exec = &ObjectBalkanDoorExec;
    task->destructor = &EmptyFunction;
    o->action = DoorSavedState(task);
    // A door without its collision (memory short) still runs its states.
    if (o->action != 3) CollisionInit(task, &kBreakDoorCube, 1, 4);
    o->nextAction = kBalkanDoorNoState;
    TaskSpareWord32(task, 0) = 0;
    o->spare = 0;
}

void DrawObjectChildrenTinted(const VxObject* tree, int32_t colour) {
    ForEachDoorChild(tree, [&](const VxObject* node) {
        DrawBreakDoorTinted(BreakDoorNodeChunk(tree, node), colour);
        return true;
    });
}

// ---- The pieces ----

DoorDebrisPiece* DoorDebrisPiecesOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DoorDebrisPiece*>(task->userWork) : nullptr;
}

void SpawnDoorPieces(Task* door, const VxObject* tree, VxTexlist* texlist) {
    const bool small = tree != nullptr &&
                       (tree == DoorNode(BreakDoorData::SmallPieces1) || tree == DoorNode(BreakDoorData::SmallPieces2));
    SpawnDoorTreePieces(door, tree, texlist, {0.75f, 0, small ? kBreakDoorHitRed : kBreakDoorWhite, small});
}

void SpawnDoorFramePieces(Task* door) {
    SpawnDoorTreePieces(door, DoorNode(BreakDoorData::Frame), DoorTexlist(BreakDoorData::FrameTexlist),
                        {1.0f, 1, kBreakDoorWhite, false});
}

void SpawnDoorRubble(Task* door, VxChunkModel* model, VxTexlist* texlist) {
    const ObjectWork* o = door != nullptr ? door->objectWork : nullptr;
    if (o == nullptr) return;
    Task* t = NewDoorDebrisTask(door);
    if (t == nullptr) return;
    DoorDebrisPiece* pieces = DoorDebrisPiecesOf(t);
    const int32_t facing = o->ang.y;
    constexpr int kRubblePieces = 10;
    for (int i = 0; i < kRubblePieces; ++i) {
        DoorDebrisPiece& p = pieces[i];
        p = DoorDebrisPiece{};
        const float x = 25.0f * (2.0f * BreakDoorRand() - 1.0f);
        const float y = 10.0f + 40.0f * BreakDoorRand();
        const VxVector at = DoorTurned(facing, x, y, 0.0f);
        p.pos = {o->pos.x + at.x, o->pos.y + at.y, o->pos.z + at.z};
        for (int32_t& a : p.ang) a = BreakDoorTrunc(BreakDoorRand() * 65536.0f);
        p.ang[1] += facing;
        p.scale = {1.0f, 1.0f, 1.0f};
        LaunchDoorPiece(p, facing, x, y, 1.2f, false);
        const float choice = BreakDoorRand();
        if (choice < 0.5f) {
            const float base = choice < 0.25f ? 0.3f : 0.6f;
            p.scale.x = base * (0.75f + 0.5f * BreakDoorRand());
            p.scale.y = base * (0.75f + 0.5f * BreakDoorRand());
            p.scale.z = base * (0.75f + 0.5f * BreakDoorRand());
            p.scaled = 1;
        }
        p.model = model;
        p.texlist = texlist;
        p.lifetime = kDoorDebrisLifetime;
        p.fade = 1;
        p.colour = kBreakDoorWhite;
    }
    t->spare[0] = kRubblePieces;
}

void DoorDebrisExec(Task* task) {
    DoorDebrisPiece* pieces = DoorDebrisPiecesOf(task);
    if (pieces == nullptr) {
        KillTaskNextStep(task);
        return;
    }
    int32_t live = int32_t(task->spare[0]);
    for (int i = 0; i < kDoorDebrisPieces; ++i) {
        DoorDebrisPiece& p = pieces[i];
        if (p.lifetime == 0 || p.age >= p.lifetime) continue;
        p.pos.x += p.velocity.x;
        p.pos.y += p.velocity.y;
        p.pos.z += p.velocity.z;
        for (int k = 0; k < 3; ++k) p.ang[k] += p.spin[k];
        p.velocity.x *= 0.9775f;
        p.velocity.z *= 0.9775f;
        p.velocity.y = 0.9775f * (p.velocity.y - 0.06f);
        for (int32_t& s : p.spin) s = BreakDoorTrunc(0.98f * float(s));
        if (++p.age >= p.lifetime) --live;
    }
    task->spare[0] = uintptr_t(live < 0 ? 0 : live);
    if (live < 1) KillTaskNextStep(task);
}

void DoorDebrisDisplay(Task* task) {
    DoorDebrisPiece* pieces = DoorDebrisPiecesOf(task);
    if (pieces == nullptr) return;
    if (pieces[0].texlist != nullptr) vxSetTexlist(pieces[0].texlist);
    for (int i = 0; i < kDoorDebrisPieces; ++i) {
        DoorDebrisPiece& p = pieces[i];
        if (p.lifetime == 0 || p.age >= p.lifetime) continue;
        const bool fading = p.fade != 1;
        uint32_t colour = p.colour;
        if (fading) {
            const float f = 1.0f - float(p.age) / float(p.lifetime);
            const uint32_t a = uint32_t(BreakDoorTrunc(255.0f * f));
            const uint32_t r = uint32_t(BreakDoorTrunc(float((p.colour >> 16) & 0xFFu) * f));
            const uint32_t g = uint32_t(BreakDoorTrunc(float((p.colour >> 8) & 0xFFu) * f));
            const uint32_t b = uint32_t(BreakDoorTrunc(float(p.colour & 0xFFu) * f));
            colour = a << 24 | r << 16 | g << 8 | b;
        }
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p.pos.x, p.pos.y, p.pos.z);
        if (uint16_t(p.ang[2]) != 0) vxRotateZ(m, p.ang[2]);
        if (uint16_t(p.ang[1]) != 0) vxRotateY(m, p.ang[1]);
        if (uint16_t(p.ang[0]) != 0) vxRotateX(m, p.ang[0]);
        const uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
        if (fading) {
            VxDrawFlags |= kBreakDoorFadeBit;
            VxStripFlagAndMask = kBreakDoorFadeColourWord;
            VxStripFlagOrMask = kBreakDoorFadeBlendCode;
        }
        if (p.model == nullptr) {
            static bool said = false;
            SayOnce(said, "GOALDOOR: no rubble model in the data; its pieces are plain boxes\n");
            DrawCarBox(2.0f * p.scale.x, 2.0f * p.scale.y, 2.0f * p.scale.z, kBreakDoorRubbleColour, colour);
        } else if (p.scaled != 0) {
            if (fading) {
                DrawChunkModelScaledTinted(p.model, &p.scale, int32_t(colour));
            } else {
                DrawChunkModelScaled(&p.scale, p.model);
            }
        } else if (fading) {
            DrawBreakDoorTinted(p.model, int32_t(colour));
        } else {
            vxDrawChunkModel(p.model);
        }
        VxDrawFlags = flags;
        VxStripFlagAndMask = andMask;
        VxStripFlagOrMask = orMask;
        vxPopMatrix();
    }
}

void DoorDebrisDestroy(Task* task) {
    if (task->userWork == nullptr) return;
    FreeTagged(task->userWork, kBreakDoorSource, __LINE__);
    task->userWork = nullptr;
}
