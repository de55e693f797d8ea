#include "src/object/o_air_bubbles.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/ef_water.h"
#include "src/object/o_barrier.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"

namespace {

constexpr const char* kAirBubblesSource = "o_bubble";
constexpr float kSearchReach = 20.0f;
constexpr float kNoWaterBelow = -100000.0f;
constexpr int32_t kBreathAction = 25;
constexpr float kRiseAboveSource = 10.0f;
constexpr float kStreamRangeBase = 410.0f;
// The ripple ring: a flat band between these radii at scale 1.
constexpr int32_t kRingSegments = 24;
constexpr float kRingInner = 7.0f;
constexpr float kRingOuter = 10.0f;

// The records that live in work slots fit them.
static_assert(sizeof(BubbleSource) <= sizeof(TaskUserWork), "the source's record fits the user work");
static_assert(sizeof(BubbleStream) <= sizeof(TaskUserWork), "the stream's record fits the user work");
static_assert(sizeof(BigBubble) <= sizeof(TaskAuxWork), "the big bubble fits the aux work");
static_assert(sizeof(RippleRecord) <= sizeof(TaskAuxWork), "the ripple fits the aux work");

uint32_t ColourByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(crt::FloatToInt(value * 255.0f)) & 0xFFu;
}

// Opaque white with red, green and blue scaled by `level` (0..1).
uint32_t WhiteAt(float level) {
    const uint32_t c = ColourByte(level);
    return 0xFF000000u | (c << 16) | (c << 8) | c;
}

float HookHeight(const VxVector& at) { return WaterHeightHook != nullptr ? WaterHeightHook(&at) : kNoWaterBelow; }

// Additive blending, fog off, the bubble texture; undone by the destructor.
class BubbleDrawScope {
public:
    explicit BubbleDrawScope(VxTexlist* list, int32_t texture) : fog_(vxFogSettings.enable) {
        rs_ = vxRenderState;
        if (rs_ != nullptr) {
            blend_ = rs_->materialB;
            rs_->materialB = WithBlendCodes(blend_, 4, 1);
        }
        vxFogSettings.enable = 0;
        if (vxFogSettings.lock == 0) vxApplyFog();
        vxSetTexlist(list);
        vxSetTextureNum(texture);
        BeginBillboardDraw(1);
    }
    ~BubbleDrawScope() {
        vxFogSettings.enable = fog_;
        if (vxFogSettings.lock == 0) vxApplyFog();
        if (rs_ != nullptr) rs_->materialB = WithBlendCodes(blend_, 4, 5);
    }
    BubbleDrawScope(const BubbleDrawScope&) = delete;
    BubbleDrawScope& operator=(const BubbleDrawScope&) = delete;

private:
    VxRenderState* rs_ = nullptr;
    uint32_t blend_ = 0;
    uint8_t fog_;
};

// ---- The big bubble

CollisionShape BigBubbleShape() {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = 0xB0;
    s.flags = 0x680000;
    s.a = 0.0f;
    return s;
}

// Gone at once: no collision, no drawing in this frame.
void FreeBigBubble(Task* task) { FreeTask(task); }

// True when the bubble ended this frame.
bool RiseStep(Task* task, BigBubble* b) {
    ObjectWork* o = task->objectWork;
    float ceiling = b->ceiling;
    const float surface = HookHeight(o->pos);
    if (WaterHeightHook != nullptr && surface < ceiling) ceiling = surface;
    b->wobbleAngle += 910;
    b->squash = (vxSin(b->wobbleAngle) * 0.5f + 0.5f) * 0.15f + 0.85f;
    b->wanderAngle += crt::FloatToInt((2.0f * crt::Rand01() - 1.0f) * 182.0f);
    o->pos.x = b->source.x + vxCos(b->wanderAngle) * b->wanderRadius;
    o->pos.z = b->source.z + vxSin(b->wanderAngle) * b->wanderRadius;
    o->pos.y += b->rise;
    for (Task* partner = CollisionNextPlayerHitTask(task); partner != nullptr;
         partner = CollisionNextPlayerHitTask(task)) {
        int32_t player = -1;
        for (int32_t p = 0; p < 2; ++p)
            if (PlayerTasks[p] == partner ||
                (PlayerObjectWorks[p] != nullptr && PlayerObjectWorks[p] == partner->objectWork))
                player = p;
        if (player >= 0) {
            ObjectWork* pw = PlayerObjectWorks[player];
            if (pw != nullptr) {
                pw->flags |= kPlayerFlagActionRequest;
                pw->nextAction = kBreathAction;
            }
            if (PlayerWorks[player] != nullptr) PlayerWorks[player]->underwaterCounter = 0;
            CreateBubbleBurst(&o->pos, b->ceiling);
        }
        FreeBigBubble(task);
        return true;
    }
    if (o->pos.y + 0.6f * b->radius >= ceiling) {
        o->pos.y = ceiling;
        CreateBubbleRipple(&o->pos, 0.05f, 0.5f, b->radius * 0.2f);
        FreeBigBubble(task);
        return true;
    }
    b->life -= 1;
    if (b->life < 0) {
        FreeBigBubble(task);
        return true;
    }
    CollisionRegister(task);
    return false;
}

Task* CreateBigBubble(Task* source) {
    Task* task = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &BigBubbleExec, source);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || task->auxWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    const CollisionShape shape = BigBubbleShape();
    if (!CollisionInit(task, &shape, 1, 4)) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->pos = source->objectWork->pos;
    BigBubble* b = BigBubbleOf(task);
    const BubbleSource* s = TaskUserWorkAs<BubbleSource>(source);
    b->wanderRadius = 2.0f + 2.0f * crt::Rand01();
    const float r = crt::Rand01();
    b->rise = (1.0f - r * r) * 0.02f + 0.08f;
    b->growth = b->rise * 0.5f;
    b->radius = 0.0f;
    b->life = kBigBubbleLife;
    b->squash = 1.0f;
    b->source = source->objectWork->pos;
    b->ceiling = s != nullptr ? s->ceiling : kBubbleNoCeiling;
    b->phase = 1;
    CollisionSetRadius(task, 8.0f);
    task->display3 = &DrawBigBubble;
    return task;
}

// ---- The stream's pool

void PushFront(StreamBubble** head, StreamBubble* e) {
    e->prev = nullptr;
    e->next = *head;
    if (*head != nullptr) (*head)->prev = e;
    *head = e;
}

void Unlink(StreamBubble** head, StreamBubble* e) {
    if (e->prev != nullptr) e->prev->next = e->next;
    else *head = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

void FreeBubbleStream(Task* task) {
    BubbleStream* s = BubbleStreamOf(task);
    if (s == nullptr) return;
    if (s->block != nullptr) FreeTagged(s->block, kAirBubblesSource, 0);
    s->block = s->freeList = s->active = nullptr;
    s->activeCount = -1;
}

// ---- The ripple ring

struct RingVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

void FreeTaskRecordInAux(Task* task) {
    if (task->auxWork != nullptr) FreeTagged(task->auxWork, kAirBubblesSource, 0);
    task->auxWork = nullptr;
}

}  // namespace

// ---- The search

int32_t FindCeilingAndFloor(float* ceiling, float* floor, float x, float y, float z) {
    float up = kBubbleNoCeiling, down = kBubbleNoFloor;
    int32_t flags = 0;
    LandCollectNear(x, y, z, kSearchReach);
    for (int32_t i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr) continue;
        LandFloorQuery q{};
        q.point = {x, y, z};
        if (!FindFloorAndCeilingInEntry(e.object, &q)) continue;
        if (q.ceiling.found && q.ceiling.value >= y && q.ceiling.value < up) {
            up = q.ceiling.value;
            flags |= kBubbleCeilingFound;
        }
        if (q.floor.found && q.floor.value < y && q.floor.value > down) {
            down = q.floor.value;
            flags |= kBubbleFloorFound;
        }
    }
    if ((flags & kBubbleCeilingFound) == 0 && WaterHeightHook != nullptr) {
        const VxVector at{x, y, z};
        const float surface = WaterHeightHook(&at);
        if (surface > kNoWaterBelow) {
            up = surface;
            flags |= kBubbleCeilingFound;
        }
    }
    if (ceiling != nullptr) *ceiling = up;
    if (floor != nullptr) *floor = down;
    return flags;
}

// ---- "BUBBLE"

BigBubble* BigBubbleOf(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<BigBubble*>(task->auxWork) : nullptr;
}

void ObjectBubble(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->userWork == nullptr) task->userWork = AllocUserWork();
    BubbleSource* s = TaskUserWorkAs<BubbleSource>(task);
    if (s == nullptr) return;  // no memory: try again next frame
    const ObjectWork* o = task->objectWork;
    float ceiling = kBubbleNoCeiling;
    if ((FindCeilingAndFloor(&ceiling, nullptr, o->pos.x, o->pos.y + o->scale.y, o->pos.z) & kBubbleCeilingFound) ==
        0) {
        FreeTaskWorkSlot(task, &task->userWork);  // and look again next frame
        return;
    }
    s->ceiling = ceiling;
    task->objectWork->spare = kBubbleSourcePeriod;
    task->exec = &BubbleSourceExec;
}

void BubbleSourceExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->spare = static_cast<uint16_t>(o->spare + 1);
    if (o->spare > kBubbleSourcePeriod) {
        CreateBigBubble(task);
        o->spare = 0;
    }
}

void BigBubbleExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    BigBubble* b = BigBubbleOf(task);
    if (b == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (b->phase == 1) {
        b->radius += b->growth;
        if (WaterHeightHook != nullptr && o->pos.y + b->radius >= HookHeight(o->pos)) {
            FreeBigBubble(task);
            return;
        }
        if (o->collision != nullptr && o->collision->shapeCount > 0) {
            o->collision->shapes[0].a = b->radius;
            CollisionSetRadius(task, b->radius + 8.0f);
        }
        if (RiseStep(task, b)) return;
        if (o->pos.y - b->source.y > kRiseAboveSource) b->phase = 2;
        return;
    }
    RiseStep(task, b);
}

void DrawBigBubble(Task* task) {
    const BigBubble* b = BigBubbleOf(task);
    if (b == nullptr || task->objectWork == nullptr) return;
    BubbleDrawScope scope(&BarrierTexlist, kBarrierTexBubble);
    // The 64-unit quad scaled by radius / 32: half width = radius.
    DrawBillboard(&task->objectWork->pos, 0.0f, b->radius, b->radius * b->squash, 0, 0xFFFFFFFFu, 0);
}

// ---- "BUBBLES"

BubbleStream* BubbleStreamOf(Task* task) { return TaskUserWorkAs<BubbleStream>(task); }

namespace {

// The stream reaches farther by its spread.
float StreamRangeSquared(const ObjectWork* o) {
    const float range = o->scale.x + kStreamRangeBase;
    return range * range;
}

}  // namespace

void ObjectBubbles(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StreamRangeSquared(task->objectWork)) != 0) return;
    if (task->userWork == nullptr) task->userWork = AllocUserWork();
    BubbleStream* s = BubbleStreamOf(task);
    if (s == nullptr) return;  // no memory: try again next frame
    s->activeCount = -1;
    s->capacity = 0;
    const float wanted = task->objectWork->scale.z;
    if (wanted > 0.99f) {
        int32_t count = kBubbleStreamPoolMax;
        if (wanted < static_cast<float>(kBubbleStreamPoolMax)) count = crt::FloatToInt(wanted);
        else if (wanted > static_cast<float>(kBubbleStreamPoolMax))
            SayOnce("BUBBLES: a pool of " + std::to_string(wanted) + " bubbles is held to 1024");
        auto* block = static_cast<StreamBubble*>(CallocTagged(count, sizeof(StreamBubble), kAirBubblesSource, 0));
        if (block != nullptr) {
            s->block = block;
            s->capacity = static_cast<int16_t>(count);
            for (int32_t i = count - 1; i >= 0; --i) PushFront(&s->freeList, &block[i]);
            s->activeCount = 0;
        }
    }
    task->exec = &BubbleStreamExec;
    task->display3 = &DrawBubbleStream;
    task->destructor = &FreeBubbleStream;
}

void BubbleStreamExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (CheckRangeOut(task, StreamRangeSquared(o)) != 0) return;
    BubbleStream* s = BubbleStreamOf(task);
    if (s == nullptr || s->activeCount < 0) return;
    // Release: the whole part of the rate a frame, the fraction as a chance.
    // Stops as soon as no entry is free (a huge rate would otherwise count
    // down forever) or the search finds no floor or ceiling.
    const float spread = o->scale.x;
    int32_t searched = -1;
    float ceiling = 0.0f, floor = 0.0f;
    for (float k = o->scale.y; k > 0.0f && s->freeList != nullptr; k -= 1.0f) {
        if (!(k > crt::Rand01())) continue;
        if (searched < 0) searched = FindCeilingAndFloor(&ceiling, &floor, o->pos.x, o->pos.y, o->pos.z);
        if ((searched & (kBubbleCeilingFound | kBubbleFloorFound)) != (kBubbleCeilingFound | kBubbleFloorFound)) break;
        StreamBubble* e = s->freeList;
        Unlink(&s->freeList, e);
        e->position.x = o->pos.x + spread * (2.0f * crt::Rand01() - 1.0f);
        e->position.y = floor;
        e->position.z = o->pos.z + spread * (2.0f * crt::Rand01() - 1.0f);
        e->baseX = e->position.x;
        e->baseZ = e->position.z;
        e->ceiling = ceiling;
        e->life = kBigBubbleLife;
        e->size = 0.2f + 0.4f * crt::Rand01();
        e->wanderRadius = 1.0f + crt::Rand01();
        const float r = crt::Rand01();
        e->rise = (1.0f - r * r) * 0.4f + 0.4f;
        e->wanderAngle = 0;
        PushFront(&s->active, e);
        s->activeCount = static_cast<int16_t>(s->activeCount + 1);
    }
    // Move or burst every active bubble.
    for (StreamBubble* e = s->active; e != nullptr;) {
        StreamBubble* next = e->next;
        bool burst = e->ceiling <= e->position.y;
        if (!burst) {
            e->life -= 1;
            burst = e->life < 0;
        }
        if (!burst && PlayerPositionHistory != nullptr) {
            const float reach = (e->size + 2.0f) * (e->size + 2.0f);
            for (int32_t p = 0; p < 2 && !burst; ++p) {
                if (PlayerObjectWorks[p] == nullptr) continue;
                const VxVector& at = PlayerPositionHistory[p * 256 + PlayerHistoryIndex[p]];
                const float dx = at.x - e->position.x, dy = at.y - e->position.y, dz = at.z - e->position.z;
                burst = dx * dx + dy * dy + dz * dz < reach;
            }
        }
        if (burst) {
            Unlink(&s->active, e);
            PushFront(&s->freeList, e);
            s->activeCount = static_cast<int16_t>(s->activeCount - 1);
        } else {
            e->wanderAngle += crt::FloatToInt((2.0f * crt::Rand01() - 1.0f) * 1456.0f);
            e->position.x = e->baseX + vxCos(e->wanderAngle) * e->wanderRadius;
            e->position.z = e->baseZ + vxSin(e->wanderAngle) * e->wanderRadius;
            e->position.y += e->rise;
        }
        e = next;
    }
}

void DrawBubbleStream(Task* task) {
    BubbleStream* s = BubbleStreamOf(task);
    if (s == nullptr || s->active == nullptr) return;
    BubbleDrawScope scope(&BarrierTexlist, kBarrierTexBubble);
    for (const StreamBubble* e = s->active; e != nullptr; e = e->next)
        DrawBillboard(&e->position, 0.0f, e->size, e->size, 0, 0xFFFFFFFFu, 0);
}

// ---- The burst

BurstRecord* BubbleBurstOf(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<BurstRecord*>(task->auxWork) : nullptr;
}

namespace {

void BubbleBurstExec(Task* task) {
    BurstRecord* r = BubbleBurstOf(task);
    if (r == nullptr) {
        FreeTask(task);
        return;
    }
    r->alpha -= 1.0f / 30.0f;
    bool any = false;
    if (r->alpha > 0.0f) {
        for (BurstBubble& b : r->bubbles) {
            if (!b.alive) continue;
            b.position.x += b.velocity.x;
            b.position.y += b.velocity.y + 0.15f;
            b.position.z += b.velocity.z;
            if (b.position.y > r->ceiling) b.alive = 0;
            else any = true;
        }
    }
    if (r->alpha <= 0.0f || !any) FreeTask(task);
}

}  // namespace

Task* CreateBubbleBurst(const VxVector* point, float ceiling) {
    if (point == nullptr) return nullptr;
    Task* task = CreateTask(3, &BubbleBurstExec, "bubble_crush_exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<BurstRecord*>(CallocTagged(1, sizeof(BurstRecord), kAirBubblesSource, 0));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->auxWork = reinterpret_cast<TaskAuxWork*>(r);
    task->destructor = &FreeTaskRecordInAux;
    task->display3 = &DrawBubbleBurst;
    r->ceiling = ceiling;
    r->alpha = 1.0f;
    for (BurstBubble& b : r->bubbles) {
        const int32_t heading = crt::FloatToInt(crt::Rand01() * 65536.0f);
        const int32_t elevation = crt::FloatToInt(crt::Rand01() * 32768.0f);
        const float flat = vxCos(elevation);
        b.position = *point;
        b.velocity = {flat * vxCos(heading), vxSin(elevation), flat * vxSin(heading)};
        b.size = 0.2f + 1.3f * crt::Rand01();
        b.alive = 1;
    }
    return task;
}

void DrawBubbleBurst(Task* task) {
    const BurstRecord* r = BubbleBurstOf(task);
    if (r == nullptr) return;
    BubbleDrawScope scope(&BarrierTexlist, kBarrierTexBubble);
    const uint32_t colour = WhiteAt(r->alpha);
    for (const BurstBubble& b : r->bubbles)
        if (b.alive) DrawBillboard(&b.position, 0.0f, b.size, b.size, 0, colour, 0);
}

// ---- The ripple

RippleRecord* BubbleRippleOf(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<RippleRecord*>(task->auxWork) : nullptr;
}

namespace {

void BubbleRippleExec(Task* task) {
    RippleRecord* r = BubbleRippleOf(task);
    if (r == nullptr) {
        FreeTask(task);
        return;
    }
    r->shown += r->growth;
    const float alpha = r->alpha - r->fadeStep;
    if (alpha < -0.9f) {
        FreeTask(task);
        return;
    }
    r->counter += 1;
    if (r->counter == 15) CreateBubbleRipple(&r->position, r->growth, alpha, r->scale);
    r->alpha = alpha;
}

}  // namespace

Task* CreateBubbleRipple(const VxVector* point, float growth, float alpha, float scale) {
    if (point == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkAux, 3, &BubbleRippleExec, "bbl_ripple_exec");
    if (task == nullptr) return nullptr;
    RippleRecord* r = BubbleRippleOf(task);
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    r->position = *point;
    r->counter = 0;
    r->fadeStep = (alpha + 1.0f) / 30.0f;
    r->alpha = alpha;
    r->growth = growth;
    r->scale = scale;
    r->shown = scale;
    task->display3 = &DrawBubbleRipple;
    return task;
}

void DrawBubbleRipple(Task* task) {
    const RippleRecord* r = BubbleRippleOf(task);
    if (r == nullptr) return;
    // The lights play no part in the ring: its colour is the offset alone.
    const uint32_t lights = VxActiveLightMask;
    VxActiveLightMask = 0;
    {
        BubbleDrawScope scope(&WaterRippleTexlist, 0);
        const uint32_t colour = WhiteAt(r->alpha + 1.0f);
        RingVertex strip[2 * (kRingSegments + 1)];
        for (int32_t i = 0; i <= kRingSegments; ++i) {
            const int32_t angle = i * 65536 / kRingSegments;
            const float c = vxCos(angle), s = vxSin(angle);
            const float u = static_cast<float>(i) / kRingSegments;
            const float radii[2] = {kRingOuter, kRingInner};
            for (int32_t j = 0; j < 2; ++j) {
                const VxVector world{r->position.x + c * radii[j] * r->shown, r->position.y,
                                     r->position.z + s * radii[j] * r->shown};
                VxVector view{};
                vxMatrixTransform(nullptr, &view, &world, 0);
                strip[2 * i + j] = {view.x, view.y, view.z, colour, u, static_cast<float>(j)};
            }
        }
        vxWritePrimitive(kVxPrimStrip, strip, 2 * (kRingSegments + 1), static_cast<int32_t>(sizeof(RingVertex)));
    }
    VxActiveLightMask = lights;
}
