// Stage 22's poison barrier: see poison_barrier.h.
#include "src/stg22/poison_barrier.h"

#include <cstdint>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_container.h"
#include "src/object/o_switch.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stg22/stg22_kinds_data.h"

namespace stg22 {

const CollisionShape kPoisonBarrierShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 30.0f, 0.0f}, 70.0f, 30.0f, 8.0f, 0, 0, 0};

namespace {

constexpr const char* kPoisonSource = "poison_barrier";
constexpr int32_t kPoisonChannelMask = 0x1F;
constexpr uint32_t kPoisonPieceFlags = 0x2000;
constexpr float kPoisonPieceSpeed = 0.5f, kPoisonPieceSpin = 0.8f;
constexpr float kPoisonBubbleDepth = 6.0f;
// The stand-ins of missing models: the sheet a translucent green slab, the
// spinning part a small grey block.
constexpr uint32_t kPoisonPlainSheet = 0x8040E040u, kPoisonPlainSpinner = 0xFF808890u;

PoisonBarrierWork* PoisonBarrierOf(const Task* task) {
    return reinterpret_cast<PoisonBarrierWork*>(task->velocityWork);
}

void SayPoisonPlainShapes() {
    static bool said = false;
    SayOnce(said, "poison barrier: models missing from the stage data; plain built-in shapes stand in\n");
}

// The word holding the number of the first texture chunk of the sheet's
// polygon list, or null.
int16_t* PoisonSheetTextureWord(VxChunkModel* model) {
    if (model == nullptr || model->plist == nullptr) return nullptr;
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096; ++guard) {
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd || type == kVxPolyCache) return nullptr;
        if (type < kVxPolyTextureFirst) p += 1;
        else if (type <= kVxPolyTextureLast) return p + 1;
        else p += 2 + static_cast<uint16_t>(p[1]);
    }
    return nullptr;
}

VxChunkModel* PoisonNodeChunk(const VxObject* node) { return node != nullptr ? node->chunkModel() : nullptr; }

// A switch on the barrier's channel signals it as a sender on the channel
// does.
bool PoisonSignalled(const Task* task) {
    const PoisonBarrierWork* w = PoisonBarrierOf(task);
    if (w != nullptr && w->signal != nullptr) return true;
    const int32_t channel = task->objectWork->ang.z & kPoisonChannelMask;
    return (SwitchChannelStates[channel] & kSwitchChannelOn) != 0;
}

void PoisonBurst(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = kPoisonBurst;
    o->spare = 0;
    VxVector velocity = {0.0f, 0.5f, 0.3f};
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, o->ang.y);
    vxMatrixTransform(&turn, &velocity, &velocity, 1);
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(Stg22KindFinds().CountedTable(
        Stg22KindData::PoisonPieces, sizeof(CrashPiece), uint32_t(kPoisonPieceRows), &rows));
    if (pieces != nullptr && rows > 0)
        Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, int32_t(rows), kPoisonPieceSpeed, kPoisonPieceSpin, o->pos.y,
                           &velocity, kPoisonPieceFlags);
    PlaySoundEffectAt(&o->pos, kPoisonBurstEffect, 0, 0, kPoisonBurstVolume);
    SayOnce("stg22: a poison barrier bursts\n");
}

// The player whose collision touched the barrier, or -1.
int32_t PoisonTouchingPlayer(Task* task) {
    CollisionResetHitIterator();
    for (int guard = 0; guard < kCollisionHits; ++guard) {
        const CollisionHit* hit = CollisionNextPlayerHit(task);
        if (hit == nullptr) return -1;
        if (hit->partner == nullptr) continue;
        const int32_t p = GetPlayerNumberOfTask(hit->partner);
        if (p >= 0 && p < kPlayerSlotCount) return p;
    }
    return -1;
}

void PoisonBubble(const ObjectWork* player) {
    const VxVector velocity = {(crt::Rand01() - 0.5f) * 0.7f, crt::Rand01() * 0.35f + 0.5f,
                               (crt::Rand01() - 0.5f) * 0.7f};
    const float size = 1.0f + 3.0f * crt::Rand01();
    SpawnPoisonBubble(&velocity, &player->pos, size, kPoisonBubbleDepth);
}

// The barrier's frame: the position, its y angle, then the frame node's own
// rotation (z, y, x).
void PlacePoisonBarrier(const ObjectWork* o, const VxObject* frame) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (frame != nullptr) vxRotateZYX(frame->ang[2], m, frame->ang[1], frame->ang[0]);
}

}  // namespace

int32_t PoisonSheetTexture(uint32_t frame) {
    return kPoisonSheetFirstTexture + int32_t((frame / 2u) % uint32_t(kPoisonSheetFrames));
}

int32_t PoisonSheetAlpha(int32_t counter) {
    const int32_t a = crt::FloatToInt((1.0f - float(counter) / float(kPoisonFadeFrames)) * 255.0f);
    return a < 0 ? 0 : (a > 255 ? 255 : a);
}

const VxVector* PoisonBarrierSignal(const Task* task) {
    return task != nullptr && PoisonBarrierOf(task) != nullptr ? PoisonBarrierOf(task)->signal : nullptr;
}

void LoadPoisonBarrier(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task)) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<PoisonBarrierWork*>(CallocTagged(1, sizeof(PoisonBarrierWork), kPoisonSource, __LINE__));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display = &PoisonBarrierDisplay;
    task->sortedDisplay = &PoisonBarrierSortedDisplay;
    task->exec = &PoisonBarrierExec;
    task->destructor = &ReleasePoisonBarrier;
    ObjectWork* o = task->objectWork;
    o->action = kPoisonIntact;
    o->nextAction = 0;
    o->character = 0;
    o->spare = 0;
    CollisionInit(task, &kPoisonBarrierShape, 1, kPoisonClass);
    // A full receiver table leaves the barrier to its channel's switch.
    RegisterSignalReceiver(&w->signal, o->ang.z & kPoisonChannelMask);
}

void PoisonBarrierExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (int16_t* word = PoisonSheetTextureWord(PoisonNodeChunk(Stg22KindFinds().ChunkNode(Stg22KindData::PoisonSheet))))
        *word = int16_t((uint16_t(*word) & 0xC000u) | uint32_t(PoisonSheetTexture(StageFrameCounter)));
    if (o->action == kPoisonIntact) {
        if (PoisonSignalled(task)) PoisonBurst(task);
        PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kPoisonHumEffect, 1, 0, kPoisonHumFrames);
        // The touch kills the player whose collision touched the sheet.
        const int32_t p = PoisonTouchingPlayer(task);
        if (p >= 0) {
            KillPlayer(p);
            o->character = uint8_t(p);
            o->action = kPoisonBurst;
            o->nextAction = 1;
            o->spare = 0;
        }
        if (o->collision != nullptr) CollisionRegister(task);
        return;
    }
    if (o->spare < kPoisonGoneFrame) ++o->spare;
    if (o->spare >= kPoisonGoneFrame && o->nextAction == 0) {
        if (task->setEntry != nullptr) DestroySetObject(task);
        else task->exec = &FreeTask;
        return;
    }
    // The bubbles rise from the player the touch killed.
    const ObjectWork* killed = o->character < kPlayerSlotCount ? PlayerObjectWorks[o->character] : nullptr;
    if (o->nextAction == 1 && o->spare < kPoisonBubbleFrames && killed != nullptr && crt::Rand01() < 0.5f)
        PoisonBubble(killed);
    // PoisonBurst by its signal, the way is open; one that killed a player stays solid.
    if (o->nextAction == 1 && o->collision != nullptr) CollisionRegister(task);
}

void PoisonBarrierDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<Stg22KindData>& finds = Stg22KindFinds();
    if (VxTexlist* list =
            finds.Texlist(Stg22KindData::PoisonTexlist, uint32_t(kPoisonSheetFirstTexture + kPoisonSheetFrames)))
        vxSetTexlist(list);
    if (o->spare != 0 || vxPushMatrix() == 0) return;
    const VxObject* frame = finds.Node(Stg22KindData::PoisonFrame);
    PlacePoisonBarrier(o, frame);
    const VxObject* spinner = finds.ChunkNode(Stg22KindData::PoisonSpinner);
    VxMatrix* m = vxCurrentMatrix();
    if (spinner != nullptr) {
        vxTranslate(m, spinner->pos[0], spinner->pos[1], spinner->pos[2]);
        vxRotateZYX(spinner->ang[2], m, spinner->ang[1], spinner->ang[0]);
        vxRotateZ(m, int32_t(StageFrameCounter * 256u));
        vxDrawChunkModel(spinner->chunkModel());
    } else {
        SayPoisonPlainShapes();
        vxTranslate(m, 0.0f, 60.0f, 0.0f);
        vxRotateZ(m, int32_t(StageFrameCounter * 256u));
        DrawCarBox(10.0f, 4.0f, 4.0f, kPoisonPlainSpinner, 0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void PoisonBarrierSortedDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<Stg22KindData>& finds = Stg22KindFinds();
    if (VxTexlist* list =
            finds.Texlist(Stg22KindData::PoisonTexlist, uint32_t(kPoisonSheetFirstTexture + kPoisonSheetFrames)))
        vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    PlacePoisonBarrier(o, finds.Node(Stg22KindData::PoisonFrame));
    const int32_t alpha = o->spare == 0 ? 255 : PoisonSheetAlpha(o->spare);
    VxChunkModel* sheet = PoisonNodeChunk(finds.ChunkNode(Stg22KindData::PoisonSheet));
    if (sheet == nullptr) {
        SayPoisonPlainShapes();
        const uint32_t a = (kPoisonPlainSheet >> 24) * uint32_t(alpha) / 255u;
        if (a != 0) DrawCarBox(70.0f, 30.0f, 8.0f, (a << 24) | (kPoisonPlainSheet & 0x00FFFFFFu), 0xFFFFFFFFu);
    } else if (alpha == 255 || sheet->vlist == nullptr || (sheet->vlist[0] & 0xFF) != kVxChunkVertexColorPos) {
        vxDrawChunkModel(sheet);
    } else {
        // The tinted copy: the sheet's vertex colours with the alpha over white.
        DrawChunkModelTinted((uint32_t(alpha) << 24) | 0x00FFFFFFu, sheet);
    }
    vxPopMatrix();
}

void ReleasePoisonBarrier(Task* task) {
    if (task == nullptr) return;
    if (PoisonBarrierWork* w = PoisonBarrierOf(task)) {
        UnregisterSignalReceiver(&w->signal);
        FreeTagged(w, kPoisonSource, __LINE__);
        task->velocityWork = nullptr;
    }
}

}  // namespace stg22
