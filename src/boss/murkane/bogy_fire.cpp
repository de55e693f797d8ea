// The ghost boss's fire: the arena column, the fire bowls, walls, columns,
// the fire sweep and its fireballs, and the flame sprites they draw. See
// bogy_fire.h.
#include "src/boss/murkane/bogy_fire.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/murkane.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

// ---- Figures of the fire ----
constexpr int32_t kFxTurn120 = 0x5555;  // 120 degrees
constexpr float kFxFloor = -40.0f;
constexpr float kFxBowlSpeed = 10.0f;
constexpr float kFxBowlCentreReach = 120.0f;
constexpr float kFxBowlFarReach = 400.0f;
constexpr float kFxTouchRadius = 15.0f;
constexpr int32_t kFxFireSound = 12;
constexpr int32_t kFxColumnSound = 15;
constexpr int32_t kFxSoundVolume = 120;
constexpr int32_t kFxWallSegmentFrames = 32;
constexpr float kFxWallRise = 12.0f;
constexpr float kFxWallShrink = 0.95f;
constexpr int32_t kFxColumnStep = 0x800;
constexpr int32_t kFxColumnLast = 0x8000;
constexpr float kFxColumnBase = -30.0f;
constexpr int32_t kFxSweepEdge = 0x2000;
constexpr int32_t kFxSweepStep = 0x100;

// Sprite numbers in "efftex_bossbogy".
constexpr int32_t kFxBowlSprites = 10;  // 0-9
constexpr int32_t kFxWallFirst = 10;    // 10-25
constexpr int32_t kFxColumnFirst = 26;  // 26-40
constexpr int32_t kFxColumnSprites = 15;
constexpr int kFxSpriteCount = 41;
constexpr uint32_t kFxEffectTextures = 42;

// Fire states.
enum : uint8_t { kBowlHeld = 0, kBowlFlying = 1, kBowlFading = 2 };
enum : uint8_t { kColumnGrow = 1, kColumnHold = 2, kColumnShrink = 3, kColumnFade = 4 };
enum : uint8_t { kBallFlying = 0, kBallLanded = 1 };

// The arena column: two absolute cylinders of class 4.
const CollisionShape kFxColumnShapes[2] = {
    {0, kShapeCylinder, 0x71, 0x0C, kShapeAbsolute, {200.0f, -20.0f, 0.0f}, 125.0f, 40.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x71, 0x0C, kShapeAbsolute, {200.0f, -85.0f, 0.0f}, 130.0f, 40.0f, 0.0f, 0, 0, 0},
};

// 64 x 64 frames centred at (32, 32), frame i showing texture i.
struct FxFrameTable {
    VxSpriteFrame frames[kFxSpriteCount];
    FxFrameTable() {
        for (int i = 0; i < kFxSpriteCount; ++i) frames[i] = {64, 64, 32, 32, 0, 0, 255, 255, int16_t(i), 0};
    }
};
const FxFrameTable& FxFrames() {
    static const FxFrameTable table;
    return table;
}

BogyFireMove* FxMove(Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<BogyFireMove*>(task->velocityWork)
                                                            : nullptr;
}

// A fire task with an ObjectWork and a move record: an unlinked child of the
// parent, or a level-3 task of its own; null (nothing left) on failure.
Task* FxMakeTask(Task* parent, TaskCallback exec, const char* name) {
    const uint32_t works = kTaskWorkObject | kTaskWorkVelocity;
    Task* t = parent != nullptr ? CreateChildTask(works, exec, parent) : CreateTaskWithWorks(works, 3, exec, name);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr || t->velocityWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->display = &BogyFlameDisplay;
    return t;
}

void FxEnd(Task* task) { task->exec = &FreeTask; }

uint32_t FxOwner(const Task* task) { return SoundOwnerKey(task); }

void FxSound(Task* task, int32_t effect) {
    PlaySoundEffectAt(&task->objectWork->pos, effect, FxOwner(task), 0, kFxSoundVolume);
}

float FxXZDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The direction of a 16-bit angle on the XZ plane.
VxVector FxHeading(int32_t angle) { return {vxSin(angle), 0.0f, vxCos(angle)}; }

// The heading of (dx, dz) in 65,536 a turn.
int32_t FxAngleOf(float dx, float dz) { return crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) & 0xFFFF; }

bool FxBossInDefeat() { return GetBossBogyState() == kBogyDefeat; }

// The texture list the flames draw with: the arena's, or the data module's
// list under our name (tests may put a list of their own there).
VxTexlist* FxTexlist() {
    if (VxTexlist* list = BogyEffectTexlist()) return list;
    return MurkaneFinds().Texlist(MurkaneData::FireTexlist, kFxEffectTextures);
}

// The knock of a touch: flag 0x0004 and a push along the track at the fire.
void FxKnockPlayer(const VxVector& firePosition) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    p->flags = uint16_t(p->flags | 0x0004);
    const int32_t a = BogyTrackDirectionAt(firePosition);
    SetPlayerVelocity(0, 5.0f * vxSin(a), 1.0f, 5.0f * vxCos(a));
}

void FxBowlBurst(Task* task, bool rumble) {
    ObjectWork* o = task->objectWork;
    CreateBogyFireWall(nullptr, &o->pos, 8, 1.2f);
    FxSound(task, kFxFireSound);
    if (rumble) Vibrate(0, 0, 1, 2);
    o->action = kBowlFading;
}

// The place of a column 0x800 further round the arena centre than the point,
// at the column's base height.
VxVector FxColumnPlace(const VxVector& point) {
    const float dx = point.x - kBogyCentreX, dz = point.z - kBogyCentreZ;
    const float r = std::sqrt(dx * dx + dz * dz);
    const int32_t turn = IsBossBogyReversed() == 1 ? -kFxColumnStep : kFxColumnStep;
    const int32_t a = FxAngleOf(dx, dz) + turn;
    return {kBogyCentreX + vxSin(a) * r, kFxColumnBase, kBogyCentreZ + vxCos(a) * r};
}

}  // namespace

// ---- Arena column ----

Task* CreateBogyColli() {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BogyColliExec, "BogyColliExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->destructor = &EmptyFunction;
    if (CollisionInit(t, kFxColumnShapes, 2, 4) == 0) {
        FreeTask(t);
        return nullptr;
    }
    CollisionRecord* c = t->objectWork->collision;
    c->flags = uint16_t(c->flags & ~kCollisionNearList);
    c->radius = 1000.0f;
    return t;
}

void BogyColliExec(Task* task) {
    if (task->objectWork != nullptr && task->objectWork->collision != nullptr) CollisionRegister(task);
}

// ---- Touches ----

int32_t BogyFireTouch(Task* fire, float radius) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (fire == nullptr || fire->objectWork == nullptr || p == nullptr || FxBossInDefeat()) return 0;
    if (VecDistance(fire->objectWork->pos, p->pos) >= radius) return 0;
    FxKnockPlayer(fire->objectWork->pos);
    return 1;
}

int32_t BogyFireTouchCylinder(Task* fire, float radius, float height) {
    ObjectWork* p = PlayerObjectWorks[0];
    if (fire == nullptr || fire->objectWork == nullptr || p == nullptr || FxBossInDefeat()) return 0;
    const VxVector& f = fire->objectWork->pos;
    if (FxXZDistance(f, p->pos) >= radius || std::fabs(p->pos.y - f.y) >= height) return 0;
    FxKnockPlayer(f);
    return 1;
}

// ---- Fire bowl ----

Task* CreateBogyFireBowl(Task* boss, const VxVector* nodePoint) {
    Task* t = FxMakeTask(nullptr, &BogyFireBowlExec, "BogyFireBowlExec");
    if (t == nullptr) return nullptr;
    BogyFireMove* m = FxMove(t);
    m->node = nodePoint;
    ObjectWork* o = t->objectWork;
    o->action = kBowlHeld;
    o->scale = {0.0f, 0.0f, 0.0f};
    const VxVector at = nodePoint != nullptr                             ? *nodePoint
                        : boss != nullptr && boss->objectWork != nullptr ? boss->objectWork->pos
                                                                         : VxVector{0.0f, 0.0f, 0.0f};
    o->pos = {at.x, at.y + 30.0f, at.z};
    m->brightness = 1.0f;
    return t;
}

void ThrowBogyFireBowl(Task* bowl) {
    BogyFireMove* m = FxMove(bowl);
    if (m == nullptr || bowl->objectWork == nullptr || bowl->objectWork->action != kBowlHeld) return;
    ObjectWork* o = bowl->objectWork;
    const int32_t track = BogyTrackDirectionAt(o->pos);
    const ObjectWork* p = PlayerObjectWorks[0];
    bool atPlayer = false;
    if (p != nullptr) {
        const int32_t toPlayer = FxAngleOf(p->pos.x - o->pos.x, p->pos.z - o->pos.z);
        atPlayer = std::abs(SignedAngleDelta(track, toPlayer)) < kFxTurn120;
    }
    m->target = atPlayer ? p->pos : BogyTrackPointAhead(o->pos, -kFxTurn120);
    m->node = nullptr;
    FxSound(bowl, kFxFireSound);
    o->action = kBowlFlying;
    o->nextAction = 0;
}

void EndBogyFireBowl(Task* bowl) {
    if (bowl == nullptr || bowl->objectWork == nullptr) return;
    bowl->objectWork->action = kBowlFading;
}

void BogyFireBowlExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr) return;
    m->texture = m->frame % kFxBowlSprites;
    ++m->frame;
    switch (o->action) {
        case kBowlHeld:
            o->scale.x = std::min(o->scale.x + 0.02f, 0.5f);
            if (m->node != nullptr) o->pos = {m->node->x, m->node->y + 30.0f, m->node->z};
            break;
        case kBowlFlying: {
            if (o->nextAction == 0) {
                m->speed = kFxBowlSpeed;
                const float d = VecDistance(m->target, o->pos);
                m->blendStep = d > 0.0f ? kFxBowlSpeed / d : 1.0f;
                m->blend = 0.0f;
                o->nextAction = 1;
            }
            if (o->nextAction == 1) {
                const VxVector along = VecScale(FxHeading(BogyTrackDirectionAt(o->pos)), m->speed);
                VxVector to = VecSub(m->target, o->pos);
                const float d = VecLength(to);
                to = d > 0.0f ? VecScale(to, m->speed / d) : VxVector{0.0f, 0.0f, 0.0f};
                m->velocity = VecAdd(VecScale(along, 1.0f - m->blend), VecScale(to, m->blend));
                m->blend += m->blendStep;
                if (m->blend > 1.0f) o->nextAction = 2;
            }
            o->pos = VecAdd(o->pos, m->velocity);
            const VxVector centre = {kBogyCentreX, kFxFloor, kBogyCentreZ};
            const float fromCentre = FxXZDistance(o->pos, centre);
            if (o->pos.y < kFxFloor || fromCentre < kFxBowlCentreReach) FxBowlBurst(task, true);
            else if (fromCentre > kFxBowlFarReach) FxBowlBurst(task, false);
            else if (BogyFireTouch(task, kFxTouchRadius) != 0) FxBowlBurst(task, true);
            break;
        }
        case kBowlFading:
            o->scale.x -= 0.05f;
            if (o->scale.x < 0.05f) FxEnd(task);
            break;
        default: break;
    }
}

// ---- Fire wall ----

Task* CreateBogyFireWall(Task* parent, const VxVector* position, int32_t count, float scale) {
    if (count < 1 || position == nullptr) return nullptr;
    Task* t = FxMakeTask(parent, &BogyFireWallExec, "BogyFireWallExec");
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    BogyFireMove* m = FxMove(t);
    o->pos = *position;
    o->scale = {scale, scale, scale};
    o->nextAction = uint8_t(std::min(count - 1, 255));
    m->brightness = 1.0f;
    m->texture = kFxWallFirst;
    if (o->nextAction > 5) FxSound(t, kFxFireSound);
    return t;
}

void BogyFireWallExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr) return;
    const int32_t timer = m->frame;
    if (timer >= kFxWallSegmentFrames || BogyFireTouch(task, kFxTouchRadius) != 0) {
        // Burnt out: the segment is no longer drawn, and goes once the
        // segments above it have burnt out too.
        task->display = nullptr;
        task->exec = &FreeTaskWhenChildless;
        return;
    }
    if (timer == 2 && !(o->flags & kBogyFireNextSpawned)) {
        o->flags = uint16_t(o->flags | kBogyFireNextSpawned);
        const VxVector up = {o->pos.x, o->pos.y + kFxWallRise * o->scale.x, o->pos.z};
        CreateBogyFireWall(task, &up, o->nextAction, o->scale.x * kFxWallShrink);
    }
    m->texture = kFxWallFirst + std::min(timer / 2, 15);
    m->brightness = 1.0f - static_cast<float>(timer) / static_cast<float>(kFxWallSegmentFrames);
    m->frame = timer + 1;
}

// ---- Fire column ----

Task* CreateBogyFireColumn(const VxVector* point, int32_t angle) {
    if (point == nullptr || angle >= kFxColumnLast) return nullptr;
    Task* t = FxMakeTask(nullptr, &BogyFireBreathBExec, "BogyFireBreathBExec");
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    BogyFireMove* m = FxMove(t);
    o->pos = angle == 0 ? *point : FxColumnPlace(*point);
    m->angle = angle;
    m->speed = 3.0f - crt::Rand01() * 0.5f;  // the target scale
    o->scale = {0.2f, 0.2f, 0.2f};
    m->blendStep = (m->speed - 0.2f) / 10.0f;
    m->brightness = 1.0f;
    m->texture = kFxColumnFirst;
    o->action = kColumnGrow;
    PlaySoundEffectTimedAt(FxOwner(t), &o->pos, kFxColumnSound, 1, kFxSoundVolume, 15);
    return t;
}

void BogyFireBreathBExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr) return;
    m->texture = kFxColumnFirst + m->frame % kFxColumnSprites;
    ++m->frame;
    const float step = std::max(m->blendStep, 0.01f);
    switch (o->action) {
        case kColumnGrow:
            o->scale.x += step;
            o->pos.y = o->scale.x * o->scale.x * 8.0f + kFxColumnBase;
            if (o->scale.x >= m->speed) {
                o->action = kColumnHold;
                o->nextAction = 0;
            }
            break;
        case kColumnHold:
            if (++o->nextAction >= 2) o->action = kColumnShrink;
            break;
        case kColumnShrink:
            o->scale.x -= step;
            if (o->scale.x < 0.4f) {
                if (GetBossBogyState() == kBogySweep) CreateBogyFireColumn(&o->pos, m->angle + kFxColumnStep);
                o->action = kColumnFade;
            }
            break;
        case kColumnFade:
            o->scale.x -= step;
            if (o->scale.x < 0.1f) {
                FxEnd(task);
                return;
            }
            break;
        default: break;
    }
    if (BogyFireTouch(task, 50.0f) == 0) BogyFireTouchCylinder(task, 30.0f, 100.0f);
}

// ---- Fire sweep ----

Task* CreateBogyFireSweep(Task* boss, const VxVector* nodePoint) {
    if (boss == nullptr) return nullptr;
    Task* t = FxMakeTask(boss, &BogyFireSweepExec, nullptr);
    if (t == nullptr) return nullptr;
    t->display = nullptr;
    BogyFireMove* m = FxMove(t);
    m->node = nodePoint;
    m->angle = -kFxSweepEdge;
    m->blend = 0.0f;  // 0 rising, 1 falling, 2 stopped
    const VxVector at = nodePoint != nullptr ? *nodePoint : boss->objectWork->pos;
    t->objectWork->pos = VecAdd(at, VecScale(FxHeading(BogyTrackDirectionAt(at)), 20.0f));
    return t;
}

void BogyFireSweepExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr) return;
    if (GetBossBogyState() != kBogySweep) {
        FxEnd(task);
        return;
    }
    if (m->node != nullptr) o->pos = VecAdd(*m->node, VecScale(FxHeading(BogyTrackDirectionAt(*m->node)), 20.0f));
    const int32_t frame = m->frame;
    const int32_t track = BogyTrackDirectionAt(o->pos);
    if (frame == 84 || frame == 86) {
        const VxVector ahead = VecAdd(o->pos, VecScale(FxHeading(track), 80.0f));
        const int32_t ray = FxAngleOf(ahead.x - kBogyCentreX, ahead.z - kBogyCentreZ);
        static const float kRadii[2][3] = {{130.0f, 180.0f, 230.0f}, {155.0f, 205.0f, 255.0f}};
        for (float r : kRadii[frame == 84 ? 0 : 1]) {
            const VxVector at = {kBogyCentreX + vxSin(ray) * r, kFxFloor, kBogyCentreZ + vxCos(ray) * r};
            CreateBogyFireColumn(&at, 0);
        }
    }
    const bool sweeping = m->blend < 2.0f;
    if (sweeping && frame < 180 && frame % 10 == 0) {
        const VxVector aim = VecAdd(o->pos, VecScale(FxHeading(track + m->angle), 100.0f));
        const VxVector target = {aim.x, -15.0f, aim.z};
        CreateBogyFireball(task, &target);
    }
    if (m->blend == 0.0f) {
        m->angle += kFxSweepStep;
        if (m->angle >= kFxSweepEdge) m->blend = 1.0f;
    } else if (m->blend == 1.0f) {
        m->angle -= kFxSweepStep;
        if (m->angle <= -kFxSweepEdge) m->blend = 2.0f;
    }
    m->frame = frame + 1;
}

// ---- Fireball ----

Task* CreateBogyFireball(Task* parent, const VxVector* target) {
    if (parent == nullptr || parent->objectWork == nullptr || target == nullptr) return nullptr;
    Task* t = FxMakeTask(parent, &BogyFireballExec, nullptr);
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    BogyFireMove* m = FxMove(t);
    o->pos = parent->objectWork->pos;
    o->scale = {0.3f, 0.3f, 0.3f};
    m->target = *target;
    m->velocity = VecScale(VecSub(*target, o->pos), 1.0f / 20.0f);
    m->brightness = 1.0f;
    o->action = kBallFlying;
    return t;
}

void BogyFireballExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    ObjectWork* o = task->objectWork;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr) return;
    m->texture = m->frame % kFxBowlSprites;
    ++m->frame;
    if (o->action == kBallFlying) {
        o->pos = VecAdd(o->pos, m->velocity);
        o->scale.x = std::min(o->scale.x + 0.02f, 1.0f);
        if (o->pos.y < m->target.y) {
            o->pos.y = m->target.y;
            o->scale.x = 2.0f;
            o->action = kBallLanded;
        }
    } else {
        o->scale.x -= 0.02f;
        if (o->scale.x < 0.1f) {
            FxEnd(task);
            return;
        }
    }
    if (BogyFireTouch(task, kFxTouchRadius) != 0) {
        CreateBogyFireWall(nullptr, &o->pos, 3, 1.0f);
        FxEnd(task);
    }
}

// ---- Flames ----

void BogyFlameDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    BogyFireMove* m = FxMove(task);
    if (o == nullptr || m == nullptr || ObjectLevelsHidden()) return;
    VxTexlist* list = FxTexlist();
    static bool said = false;
    if (list == nullptr) {
        SayOnce(said, "ghost boss: no \"efftex_bossbogy\" list; the flames are not drawn\n");
        return;
    }
    const int32_t texture = std::clamp(m->texture, 0, kFxSpriteCount - 1);
    // The bowl and fireball in full colour, a wall segment and a column at
    // their brightness.
    const bool full = texture < kFxWallFirst;
    const float level = full ? 1.0f : std::clamp(m->brightness, 0.0f, 1.0f);
    float saved[4];
    std::copy(VxColorOverride, VxColorOverride + 4, saved);
    std::fill(VxColorOverride, VxColorOverride + 4, level);
    VxRenderState* rs = vxRenderState;
    const uint32_t savedMaterial = rs != nullptr ? rs->materialB : 0;
    constexpr uint32_t kBlendMask = (7u << 29) | (7u << 26);
    constexpr uint32_t kEffectBlend = (4u << 29) | (1u << 26);  // source alpha onto the destination
    if (rs != nullptr) rs->materialB = (savedMaterial & ~kBlendMask) | kEffectBlend;
    const VxSprite sprite = {o->pos.x, o->pos.y, o->pos.z, o->scale.x, o->scale.x, 0, list, FxFrames().frames};
    vxDrawSprite3D(texture, &sprite, kVxSpriteColorOverride | kVxSpriteTranslucent);
    if (rs != nullptr) rs->materialB = savedMaterial;
    std::copy(saved, saved + 4, VxColorOverride);
}
