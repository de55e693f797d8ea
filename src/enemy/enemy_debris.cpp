// Enemy debris and the caught-enemy ball: see enemy_debris.h.
#include "src/enemy/enemy_debris.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_bucket.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"

namespace {

constexpr const char* kEnemySource = "enemy";
constexpr float kBurstParticleSize = 16.0f;  // the ordinary enemy burst particle
constexpr int16_t kPieceFlyingFrames = 120;
constexpr int16_t kScrapFrames = 120;
constexpr uint16_t kBallStruck = 0x1 | 0x8;  // the carry and collision system's report of a strike
constexpr uint8_t kPickUpAndHold = 26;

DebrisPiece* DebrisPieceOf(const Task* task) { return reinterpret_cast<DebrisPiece*>(task->userWork); }
EnemyBall* BallOf(const Task* task) { return reinterpret_cast<EnemyBall*>(task->velocityWork); }

// Player 0 or 1 with its records, else -1.
int32_t ExistingPlayer(int32_t player) {
    if (player != 0 && player != 1) return -1;
    return PlayerObjectWorks[player] != nullptr && PlayerWorks[player] != nullptr ? player : -1;
}

void DebrisMove(DebrisPiece* p) {
    p->pieceVelocity.y -= 0.06f;
    const uint8_t was = p->phase;
    p->phase = uint8_t(was + 1);
    if (was > 9) {
        p->phase = 0;
        const float floor = GetFloorBelow(p->piecePosition.x, p->piecePosition.y + 4.0f, p->piecePosition.z, nullptr);
        if (p->pieceVelocity.y < 0.0f && p->piecePosition.y - floor < 1.0f)
            p->pieceVelocity.y = -0.8f * p->pieceVelocity.y;
    }
    for (int i = 0; i < 3; ++i) p->angles[i] += p->spin[i];
    p->piecePosition.x += p->pieceVelocity.x;
    p->piecePosition.y += p->pieceVelocity.y;
    p->piecePosition.z += p->pieceVelocity.z;
}

void FreeDebris(Task* task, DebrisPiece* p) {
    p->model = nullptr;
    p->texlist = nullptr;
    task->exec = &FreeTask;
}

// Push, translate to the position and turn about z, x and y.
bool PlaceMatrix(const DebrisPiece* p) {
    if (!vxPushMatrix()) return false;
    vxTranslate(vxCurrentMatrix(), p->piecePosition.x, p->piecePosition.y, p->piecePosition.z);
    vxRotateZ(vxCurrentMatrix(), p->angles[2]);
    vxRotateX(vxCurrentMatrix(), p->angles[0]);
    vxRotateY(vxCurrentMatrix(), p->angles[1]);
    return true;
}

// ---- The two scrap models: small boxes of our own ----

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

EnemyBoxModel g_scrap[2];
bool g_scrapBuilt = false;

}  // namespace

void BuildEnemyBoxModel(EnemyBoxModel* m, float hx, float hy, float hz, uint32_t argb) {
    // Six faces of four vertices each, with the face normals.
    static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    uint32_t* v = m->vwords;
    *v++ = kVxChunkVertexNormal | ((1u + 6u * 24u) << 16);
    *v++ = 0u | (24u << 16);
    const float h[3] = {hx, hy, hz};
    for (const auto& n : kFaces) {
        // The face's axis a, and two other axes b and c in an order that keeps
        // the strip's winding facing out.
        const int a = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const float s = n[a];
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        for (const auto& k : corners) {
            float p[3];
            p[a] = s * h[a];
            p[b] = k[0] * h[b] * s;
            p[c] = k[1] * h[c];
            for (float f : {p[0], p[1], p[2], n[0], n[1], n[2]}) *v++ = FloatBits(f);
        }
    }
    *v++ = kVxChunkEnd;

    uint16_t* p = m->pwords;
    const uint8_t a = uint8_t(argb >> 24), r = uint8_t(argb >> 16), g = uint8_t(argb >> 8), b = uint8_t(argb);
    *p++ = uint16_t(17 | (4 << 11) | (5 << 8));  // diffuse material, source alpha blending
    *p++ = 2;
    *p++ = uint16_t(b | (g << 8));
    *p++ = uint16_t(r | (a << 8));
    *p++ = kVxPolyStrip;
    *p++ = uint16_t(1 + 5 * 6);
    *p++ = 6;
    for (uint16_t face = 0; face < 6; ++face) {
        *p++ = 4;  // every face wound the same way seen from outside
        for (uint16_t k = 0; k < 4; ++k) *p++ = uint16_t(face * 4 + k);
    }
    *p++ = kVxPolyEnd;

    m->chunk = VxChunkModel{};
    m->chunk.vlist = reinterpret_cast<int32_t*>(m->vwords);
    m->chunk.plist = reinterpret_cast<int16_t*>(m->pwords);
    m->chunk.r = std::sqrt(hx * hx + hy * hy + hz * hz);
    m->node = VxObject{};
    m->node.model = &m->chunk;
    m->node.scl[0] = m->node.scl[1] = m->node.scl[2] = 1.0f;
}

VxChunkModel* EnemyScrapModel(int32_t index) {
    if (!g_scrapBuilt) {
        BuildEnemyBoxModel(&g_scrap[0], 0.6f, 0.6f, 0.6f, 0xFF707880u);  // a small block
        BuildEnemyBoxModel(&g_scrap[1], 1.0f, 0.2f, 0.5f, 0xFF9098A0u);  // a thin plate
        g_scrapBuilt = true;
    }
    return &g_scrap[index & 1].chunk;
}

// ---- Pieces and scrap ----

Task* CreateDebrisTask(TaskCallback exec) {
    Task* task = CreateTask(3, exec, "exec");
    if (task == nullptr) return nullptr;
    auto* piece = static_cast<DebrisPiece*>(CallocTagged(1, sizeof(DebrisPiece), kEnemySource, 1185));
    if (piece == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(piece);
    return task;
}

void SpawnEnemyDebris(const ObjectWork* object, VxChunkModel* const* models, VxTexlist* texlist) {
    if (object == nullptr) return;
    if (models != nullptr) {
        for (int32_t i = 0; models[i] != nullptr; ++i) {
            Task* task = CreateDebrisTask(&DebrisPieceExec);
            if (task == nullptr) continue;  // the piece is skipped; the defeat goes on
            task->display = &DisplayDebrisPiece;
            DebrisPiece* p = DebrisPieceOf(task);
            p->state = WorldFrozen() ? kDebrisFlyingFrozen : kDebrisFlying;
            p->piecePosition = object->pos;
            const float u = crt::Rand01(), v = crt::Rand01(), w = crt::Rand01();
            p->pieceVelocity = {(u - 0.5f) * 2.0f, v * 2.0f + 0.9f, (w - 0.5f) * 2.0f};
            p->angles[0] = object->ang.x;
            p->angles[1] = object->ang.y;
            p->angles[2] = object->ang.z;
            p->phase = uint8_t(i % 10);
            p->timer = 0;
            for (int k = 0; k < 3; ++k)
                p->spin[k] = crt::FloatToInt((0.5f - crt::Rand01()) * 20.0f * kDegreesToAngle2PlacesF);
            p->model = models[i];
            p->texlist = texlist;
        }
    }
    SpawnEnemyScrap(TwoPlayerMode != 0 ? 16 : 64, &object->ang, &object->pos);
}

void SpawnEnemyScrap(int32_t count, const VxAngle3* angles, const VxVector* position) {
    if (angles == nullptr || position == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        Task* task = CreateDebrisTask(&ScrapBitExec);
        if (task == nullptr) continue;
        task->display = &DisplayScrapBit;
        DebrisPiece* p = DebrisPieceOf(task);
        p->state = WorldFrozen() ? kDebrisFlyingFrozen : kDebrisFlying;
        p->piecePosition = *position;
        const float u = crt::Rand01(), v = crt::Rand01(), w = crt::Rand01();
        p->pieceVelocity = {(u - 0.5f) * 3.0f, v * 3.0f + 0.1f, (w - 0.5f) * 3.0f};
        p->angles[0] = angles->x;
        p->angles[1] = angles->y;
        p->angles[2] = angles->z;
        p->phase = uint8_t(i % 10);
        p->timer = 0;
        p->model = EnemyScrapModel(crt::Rand01() < 0.5f ? 0 : 1);
        p->texlist = nullptr;
        for (int k = 0; k < 3; ++k)
            p->spin[k] = crt::FloatToInt((1.0f + crt::Rand01()) * 50.0f * kDegreesToAngle2PlacesF);
    }
}

void DebrisPieceExec(Task* task) {
    DebrisPiece* p = DebrisPieceOf(task);
    if (p == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    const bool frozen = WorldFrozen();
    if ((p->state == kDebrisFlying && !frozen) || p->state == kDebrisFlyingFrozen) {
        const int16_t was = p->timer;
        p->timer = int16_t(was + 1);
        if (was >= kPieceFlyingFrames) {
            p->timer = 255;
            // A piece made during a freeze keeps moving through it while it fades.
            p->state = p->state == kDebrisFlyingFrozen ? kDebrisFadingFrozen : kDebrisFading;
        }
        DebrisMove(p);
        if (p->timer % 4 == 0 && crt::Rand01() > 0.9f)
            EnemyCalls.explosionParticle(&p->piecePosition, &p->pieceVelocity, kBurstParticleSize);
    } else if ((p->state == kDebrisFading && !frozen) || p->state == kDebrisFadingFrozen) {
        if (p->timer > 9) {
            p->timer = int16_t(p->timer - 10);
            DebrisMove(p);
        } else {
            FreeDebris(task, p);
        }
    }
}

void ScrapBitExec(Task* task) {
    DebrisPiece* p = DebrisPieceOf(task);
    if (p == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (!((p->state == kDebrisFlying && !WorldFrozen()) || p->state == kDebrisFlyingFrozen)) return;
    const int16_t was = p->timer;
    p->timer = int16_t(was + 1);
    if (was < kScrapFrames) {
        p->pieceVelocity.y -= 0.09f;
        for (int i = 0; i < 3; ++i) p->angles[i] += p->spin[i];
        p->piecePosition.x += p->pieceVelocity.x;
        p->piecePosition.y += p->pieceVelocity.y;
        p->piecePosition.z += p->pieceVelocity.z;
    } else {
        FreeDebris(task, p);
    }
}

void DisplayDebrisPiece(Task* task) {
    const DebrisPiece* p = DebrisPieceOf(task);
    if (p == nullptr || p->model == nullptr) return;
    const bool fading = p->state == kDebrisFading || p->state == kDebrisFadingFrozen;
    const uint32_t flags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    float saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = VxColorOverride[i];
    if (fading) {
        // The material replaced by a constant one: colour 0, alpha the fade level.
        SetMaterialColorOffset(float(p->timer) / 255.0f, 0.0f, 0.0f, 0.0f);
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorAdd) | kVxDrawColorReplace;
        VxForceBlend = 1;
    }
    if (p->texlist != nullptr) vxSetTexlist(p->texlist);
    if (PlaceMatrix(p)) {
        // The piece turns about its own centre.
        vxTranslate(vxCurrentMatrix(), -p->model->center[0], -p->model->center[1], -p->model->center[2]);
        EnemyCalls.drawModel(p->model);
        vxPopMatrix();
    }
    if (fading) {
        VxForceBlend = blend;
        VxDrawFlags = flags;
        for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
    }
}

void DisplayScrapBit(Task* task) {
    const DebrisPiece* p = DebrisPieceOf(task);
    if (p == nullptr || p->model == nullptr) return;
    if (!PlaceMatrix(p)) return;
    EnemyCalls.drawModel(p->model);
    vxPopMatrix();
}

// ---- The ball ----

namespace {

// Shape 0: the carriable body (kind 6); shape 1: the touch sphere.
const CollisionShape kBallShapes[2] = {
    {6, 1, 0x70, 0xE0, 0xA000, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, 0, 0x07, 0x43, 0xA000, {0.0f, 2.0f, 0.0f}, 0.2f, 4.5f, 0.0f, 0, 0, 0},
};

float DebrisToward(float value, float goal, float step) {
    if (value < goal) return value + step < goal ? value + step : goal;
    if (value > goal) return value - step > goal ? value - step : goal;
    return value;
}

}  // namespace

VxVector EnemyBallHoldPoint(int32_t player) {
    const PlayerWork* work = ExistingPlayer(player) >= 0 ? PlayerWorks[player] : nullptr;
    if (work == nullptr) return {0.0f, 0.0f, 0.0f};
    return work->draw.nodes[0];
}

Task* CreateEnemyBall(int32_t player, VxObject* model, VxTexlist* texlist, const VxVector* scale,
                      const VxVector* offset) {
    // Only an existing player 0 or 1 gets a ball: the number comes from the
    // enemy's own bytes.
    if (ExistingPlayer(player) < 0) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyBallExec, "EnemyBallExec");
    if (task == nullptr) return nullptr;
    auto* ball = static_cast<EnemyBall*>(CallocTagged(1, sizeof(EnemyBall), kEnemySource, 2098));
    if (ball == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(ball);
    if (CollisionInit(task, kBallShapes, 2, 4) == 0) {
        FreeTask(task);
        return nullptr;
    }
    if (scale != nullptr) ball->ballScale = *scale;
    if (offset != nullptr) ball->ballOffset = *offset;
    ball->ballModel = model;
    ball->ballTexlist = texlist;
    ObjectWork* object = task->objectWork;
    object->pos = EnemyBallHoldPoint(player);
    PlayerWork* holder = PlayerWorks[player];
    if (holder->carriedObject == nullptr) {
        holder->carriedObject = task;
        PlayerObjectWorks[player]->flags |= kPlayerFlagActionRequest;
        PlayerObjectWorks[player]->nextAction = kPickUpAndHold;
    }
    SetObjectContactKind(object, 10);
    task->destructor = &EmptyFunction;
    task->display = &DisplayEnemyBall;
    return task;
}

void EnemyBallExec(Task* task) {
    ObjectWork* object = task->objectWork;
    EnemyBall* ball = BallOf(task);
    if (object == nullptr || ball == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOut(task, kEnemyDefaultRange2) != 0) return;
    if ((object->flags & kBallStruck) != 0) {
        task->exec = &FreeTask;
        const VxVector still = {0.0f, 0.0f, 0.0f};
        EnemyCalls.explosionParticle(&object->pos, &still, 2.0f);
        return;
    }
    RollObjectStep(task);
    object->scale.x = DebrisToward(object->scale.x, ball->ballScale.x, 0.01f);
    object->scale.y = DebrisToward(object->scale.y, ball->ballScale.y, 0.01f);
    object->scale.z = DebrisToward(object->scale.z, ball->ballScale.z, 0.01f);
    object->ang.y += 0x200;
}

void DisplayEnemyBall(Task* task) {
    const ObjectWork* object = task->objectWork;
    const EnemyBall* ball = BallOf(task);
    if (object == nullptr || ball == nullptr) return;
    const VxVector raised = {object->pos.x, object->pos.y + 2.5f, object->pos.z};
    VxAngle3 tilt = {0, 0, 0};
    for (int32_t player = 0; player < kPlayerSlotCount && player < 4; ++player) {
        const PlayerWork* work = PlayerWorks[player];
        const ObjectWork* holder = PlayerObjectWorks[player];
        if (work == nullptr || holder == nullptr || work->carriedObject != task) continue;
        tilt.x = holder->ang.x;
        tilt.z = holder->ang.z;
        break;
    }
    const VxVector shell = {2.5f, 2.5f, 2.5f};
    DrawTranslucentShape(&raised, &tilt, &shell, 4);
    if (ball->ballModel == nullptr || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), raised.x, raised.y, raised.z);
    vxRotateY(vxCurrentMatrix(), object->ang.y);
    vxScale(vxCurrentMatrix(), object->scale.x, object->scale.y, object->scale.z);
    vxTranslate(vxCurrentMatrix(), ball->ballOffset.x, ball->ballOffset.y, ball->ballOffset.z);
    if (ball->ballTexlist != nullptr) vxSetTexlist(ball->ballTexlist);
    vxDrawChunkObject(ball->ballModel);
    vxPopMatrix();
}

// ---- The common end of a defeat ----

void EnemyDefeatRemains(Task* task, EnemyWork* enemy, VxChunkModel* const* pieces, VxTexlist* texlist, int32_t points,
                        VxObject* ballModel) {
    if (task == nullptr || enemy == nullptr || task->objectWork == nullptr) return;
    ObjectWork* object = task->objectWork;
    SpawnEnemyDebris(object, pieces, texlist);
    CountDestructedEnemy(IsTaskHitBySpinAttack(task) != 0 ? points * 2 : points);
    EnemyDefeated(object, enemy);
    if ((enemy->flags & kEnemyCaught) != 0) {
        const VxVector scale = {kEnemyBallScale, kEnemyBallScale, kEnemyBallScale};
        CreateEnemyBall(enemy->catcherPlayer, ballModel, texlist, &scale, nullptr);
    }
}
