// Course events: the dispatch of a racer's hits and the behaviours it starts.
#include "src/pomu/stg_race/race_events.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_objects.h"
#include "src/pomu/stg_race/race_pomu.h"

namespace {

constexpr int32_t kRaceEvIntelligence = 6;  // the record's ability word at 0x44
constexpr int32_t kRaceEvBody = 1;          // the racer's body shape
constexpr uint8_t kRaceEvBodyMarks = 0x70;  // class bits set on the body while a hand is busy
constexpr float kRaceEvStill = 0.9f;        // the velocity kept each frame by a standing behaviour
// A carrying racer slows down near its panel from this far and delivers
// within the panel's own sphere.
constexpr float kRaceEvPanelNear = 15.0f;
constexpr float kRaceEvDeliveryRadius = 5.0f;
constexpr float kRaceEvCarryFactor = 0.8f;
constexpr float kRaceEvCarryMotion = 18.0f;
// The fields a hitting or shaking racer puts 3 ahead of itself and 1 up.
constexpr float kRaceEvFieldRadius = 1.5f;
constexpr float kRaceEvFieldAhead = 3.0f;
constexpr float kRaceEvFieldUp = 1.0f;
// The shaking racer's field lasts as long as the garden's knock field, so the
// tree notices it even a frame late.
constexpr int32_t kRaceEvShakeFieldFrames = 10;
constexpr int32_t kRaceEvLookFrames = 60;
constexpr int32_t kRaceEvAnyToyLooks = 5;  // failed looks before any toy will do
// The garden's messages between an eater and its fruit.
constexpr int32_t kRaceEvChew = 2;
constexpr int32_t kRaceEvEaten = 4;

// The racer's own event values, kept in its work record's behaviour fields.
struct RaceEvFields {
    int8_t chosenToy;  // 0 to 3
    uint8_t looks;     // failed looks over the toy shelf
};
static_assert(sizeof(RaceEvFields) <= sizeof(PomuWork::behaviorFields), "the event values fit");
RaceEvFields* RaceEvFieldsOf(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    return w != nullptr ? reinterpret_cast<RaceEvFields*>(w->behaviorFields) : nullptr;
}

int32_t RaceEvCourseKind() {
    const RaceCourse* course = ALR_GetCourse();
    return course != nullptr ? course->kind : -1;
}

// The kinds of this frame's partners on the body shape, gathered in one pass
// over the hits: a partner counts when its task exists and has its collision
// record (what the collision's own kind queries count).
struct RaceEvHits {
    uint32_t bits[8] = {};
    bool Has(int32_t kind) const { return (bits[(kind >> 5) & 7] >> (kind & 31) & 1u) != 0; }
};
int32_t RaceEvPartnerKind(const CollisionHit& h) {
    const CollisionRecord* r = h.partner->objectWork != nullptr ? h.partner->objectWork->collision : nullptr;
    if (r == nullptr || r->shapes == nullptr || h.partnerShape >= r->shapeCount) return -1;
    return r->shapes[h.partnerShape].kind;
}
RaceEvHits RaceEvScan(Task* task) {
    RaceEvHits hits;
    const CollisionRecord* r = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (r == nullptr) return hits;
    for (const CollisionHit& h : r->hits) {
        if (h.partnerShape == 0xFF) break;
        if (h.partner == nullptr || h.ownShape != kRaceEvBody) continue;
        const int32_t kind = RaceEvPartnerKind(h);
        if (kind >= 0) hits.bits[kind >> 5] |= 1u << (kind & 31);
    }
    return hits;
}
// A hit of the kind on the body shape whose partner is the given task.
bool RaceEvHitFrom(Task* task, int32_t kind, const Task* partner) {
    const CollisionRecord* r = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (r == nullptr || partner == nullptr) return false;
    for (const CollisionHit& h : r->hits) {
        if (h.partnerShape == 0xFF) break;
        if (h.partner == partner && h.ownShape == kRaceEvBody && RaceEvPartnerKind(h) == kind) return true;
    }
    return false;
}

// Hit k as the collision's query answers it (the goal-only dispatch's way).
bool RaceEvQueryHit(Task* task, int32_t kind) {
    if (task->objectWork == nullptr || task->objectWork->collision == nullptr) return false;
    CollisionResetHitIterator();
    return CollisionNextHitOnShapeByKind(task, kRaceEvBody, kind) != nullptr;
}

void RaceEvEdgesOffGroundOn(PomuWork* w) {
    w->flags &= ~kPomuFlagCourseCollide;
    w->flags |= kPomuFlagCourseLand;
}

void RaceEvGoal(Task* task, PomuWork* w) {
    AL_SetBehavior(task, ALR_BhvGoalRun, -1);
    ALR_GoalIn(task);
    RaceEvEdgesOffGroundOn(w);
}

// Appends a behaviour with its frame limit (-1 none) when the queue has room.
void RaceEvQueue(Task* task, PomuBehaviorFn behavior, int32_t limit) {
    PomuBehavior& b = PomuWorkOf(task)->behavior;
    const int32_t before = b.count;
    AL_AddBehavior(task, behavior);
    if (b.count > before && b.count <= kBehaviorSlots) b.limits[b.count - 1] = limit;
}

int32_t RaceEvIntelligence(Task* task) { return AL_GetStatPoints(kRaceEvIntelligence, task); }

// The racer's registry target and setting it (false when either has no entry).
Task* RaceEvTarget(Task* task) {
    const ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && e->target != nullptr ? e->target->task : nullptr;
}
void RaceEvClearTarget(Task* task) {
    if (ALW_Entry* e = ALW_EntryOf(task)) e->target = nullptr;
}

// A motion row, read only inside the module when the table comes from there.
void RaceEvMotion(PomuWork* w, int32_t row) {
    const MotionTableEntry* table = w->motion.table;
    if (table == nullptr || row < 0) return;
    if (InsideDataModule(table, sizeof(MotionTableEntry)) && !InsideDataModule(table + row, sizeof(MotionTableEntry)))
        return;
    BlendMotionControl(&w->motion, row);
}

// Standing still: 0.9 of the velocity is kept each frame on ground.
void RaceEvStandStill(Task* task) {
    MoveWork* m = GetMoveWork(task);
    if (m == nullptr || (m->flags & kMoveOnGround) == 0) return;
    m->velocity.x *= kRaceEvStill;
    m->velocity.y *= kRaceEvStill;
    m->velocity.z *= kRaceEvStill;
}

// The body shape's class bits 0x70: set while the racer's hands are busy.
void RaceEvMarkBody(Task* task) {
    CollisionRecord* r = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (r != nullptr && r->shapes != nullptr && r->shapeCount > kRaceEvBody)
        r->shapes[kRaceEvBody].classMask |= kRaceEvBodyMarks;
}

// A child field of kind 175 three units ahead of the racer and one up.
void RaceEvHitField(Task* task, PomuWork* w, int32_t frames) {
    const VxVector at = {w->object.pos.x + vxSin(w->object.ang.y) * kRaceEvFieldAhead, w->object.pos.y + kRaceEvFieldUp,
                         w->object.pos.z + vxCos(w->object.ang.y) * kRaceEvFieldAhead};
    AL_CreateChildField(frames, &at, task, kRaceEvHitField, kRaceEvFieldRadius);
}

// Whether the racer still holds what it picked up (a mutual hold link); the
// held thing follows its hands.
bool RaceEvHolding(Task* task) { return AL_SetHeldObjectPosition(task) != 0; }

// A standing behaviour: its motion on entry, then still.
int32_t RaceEvStanding(Task* task, int32_t motion) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMotion(w, motion);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    return kBehaviorContinue;
}

// The fright and the knock-back look the same: motion 568, eyes 1, mouth 8.
int32_t RaceEvFrightened(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMotion(w, 568);
        AL_FaceSetEye(-1, 1, task);
        AL_FaceSetMouth(task, -1, 8);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    return kBehaviorContinue;
}

// Whether the racer has a place at its panel (at it or waiting for it).
bool RaceEvHasPanelPlace(Task* task) {
    const int32_t slot = ALR_PanelSlotOf(task);
    if (slot < 0 || slot >= kRacePanelSlots) return false;
    const RacePanelSlot& p = RacePuzzle.panels[slot];
    return p.racer == task || p.waiting == task;
}
bool RaceEvAtPanel(Task* task) {
    const int32_t slot = ALR_PanelSlotOf(task);
    return slot >= 0 && slot < kRacePanelSlots && RacePuzzle.panels[slot].racer == task;
}

// The delivery is over: the toy leaves the racer's hands (the toy goes back to
// its shelf place on its own), the run follows.
void RaceEvDropToy(Task* task) { ALW_ClearLink(task); }

}  // namespace

// ---- The dispatch ----

void ALR_CourseEvents(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return;
    // Course kind 0: its racers stand on the land and are never confined.
    if (RaceEvCourseKind() == 0) RaceEvEdgesOffGroundOn(w);
    const RaceEvHits hits = RaceEvScan(task);
    const PomuBehaviorFn b = AL_CurrentBehavior(task);
    if (b == ALR_BhvRun || b == ALR_BhvStumble) {
        if (hits.Has(kRaceEvBox)) {
            const int32_t think = ALR_ThinkFrames(RaceEvIntelligence(task));
            AL_SetBehavior(task, ALR_BhvStopShort, 20);
            RaceEvQueue(task, ALR_BhvThink, think);
            RaceEvQueue(task, ALR_BhvStartle, -1);
            RaceEvQueue(task, ALR_BhvHit, 80);
            RaceEvQueue(task, ALR_BhvStand, 50);
            RaceEvQueue(task, ALR_BhvRun, -1);
            w->flags &= ~kRacerFlagNoTurn;
        }
        if (hits.Has(kRaceEvFlyCube)) {
            RaceEvEdgesOffGroundOn(w);
            AL_SetBehavior(task, ALR_BhvFly, -1);
        }
        if (hits.Has(kRaceEvJumpCube)) {
            RaceEvEdgesOffGroundOn(w);
            AL_SetBehavior(task, ALR_BhvJump, -1);
        }
        if ((w->flags & kRacerFlagNoTurn) != 0 && hits.Has(kRaceEvTurnCube)) w->flags &= ~kRacerFlagNoTurn;
        if ((w->flags & kPomuFlagCourseNearLine) == 0 && hits.Has(kRaceEvLaneCube)) {
            w->flags |= kPomuFlagCourseNearLine;
            ALR_SetRandomLane(task);
        }
        if (hits.Has(kRaceEvFruitCube)) {
            // Every tree taken (or none listed): the racer runs on.
            Task* tree = ALR_PickFreeTree();
            if (tree != nullptr && ALW_SetTarget(task, tree) != 0) AL_SetBehavior(task, ALR_BhvGoToTarget, -1);
        }
        if (hits.Has(kRaceEvBoardCube)) {
            const int32_t think = ALR_ThinkFrames(RaceEvIntelligence(task));
            AL_SetBehavior(task, ALR_BhvStopShort, 30);
            RaceEvQueue(task, ALR_BhvThink, think);
            RaceEvQueue(task, ALR_BhvChooseToy, -1);
            RaceEvQueue(task, ALR_BhvRunFast, -1);
        }
        if (hits.Has(kRaceEvGoalCube)) RaceEvGoal(task, w);
    }
    if (b == ALR_BhvFly && hits.Has(kRaceEvGoalCube)) RaceEvGoal(task, w);
    if (AL_CurrentBehavior(task) == ALR_BhvGoalRun && hits.Has(kRaceEvStopCube)) {
        AL_SetBehavior(task, ALR_BhvGoalStop, -1);
        RaceEvEdgesOffGroundOn(w);
    }
    if (b == ALR_BhvRunFast && hits.Has(kRaceEvShelfCube)) {
        if (RaceEvFields* f = RaceEvFieldsOf(task)) f->looks = 0;
        AL_SetBehavior(task, ALR_BhvSearchToy, -1);
        RaceEvQueue(task, AL_BehaviorWalkToTarget, -1);
        RaceEvQueue(task, AL_BehaviorPickUpFruit, -1);
        RaceEvQueue(task, ALR_BhvCarryToy, -1);
        RaceEvQueue(task, ALR_BhvDeliverToy, -1);
    }
    if (b == ALR_BhvGoToTarget) {
        Task* target = RaceEvTarget(task);
        if (target != nullptr && hits.Has(kRaceEvTreeTrunk) && RaceEvHitFrom(task, kRaceEvTreeTrunk, target)) {
            AL_SetBehavior(task, ALR_BhvShakeTree, -1);
        } else if (target != nullptr && hits.Has(kRaceEvFruit) && RaceEvHitFrom(task, kRaceEvFruit, target)) {
            // What the hands held goes; the fruit reached is what they take,
            // unless another racer holds it already (the eating then ends).
            AL_SetBehavior(task, ALR_BhvEat, -1);
            ALW_ClearLink(task);
            const ALW_Entry* fruit = ALW_EntryOf(target);
            if (fruit != nullptr && fruit->partner == nullptr) AL_HoldObject(task, target);
            RaceEvClearTarget(task);
        }
    }
    if (AL_CurrentBehavior(task) != ALR_BhvFright && hits.Has(kRaceEvFright)) {
        AL_SetBehavior(task, ALR_BhvFright, 500);
        RaceEvQueue(task, AL_BehaviorStandUp, -1);
        RaceEvQueue(task, ALR_BhvRun, -1);
    }
    if (hits.Has(kRaceEvEdgesCube)) {
        w->flags |= kPomuFlagCourseCollide;
        w->flags &= ~kPomuFlagCourseLand;
    }
    if (hits.Has(kRaceEvGroundCube)) RaceEvEdgesOffGroundOn(w);
    if (hits.Has(kRaceEvBothCube)) w->flags |= kPomuFlagCourseCollide | kPomuFlagCourseLand;
}

void ALR_CourseEventsGoalOnly(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return;
    if (RaceEvCourseKind() == 0) RaceEvEdgesOffGroundOn(w);
    const PomuBehaviorFn running = AL_CurrentBehavior(task);
    if (running == ALR_BhvRun || running == ALR_BhvStumble || running == ALR_BhvFly) {
        if (RaceEvQueryHit(task, kRaceEvGoalCube)) RaceEvGoal(task, w);
    }
    if (AL_CurrentBehavior(task) == ALR_BhvGoalRun && RaceEvQueryHit(task, kRaceEvStopCube)) {
        AL_SetBehavior(task, ALR_BhvGoalStop, -1);
        RaceEvEdgesOffGroundOn(w);
    }
    if (RaceEvQueryHit(task, kRaceEvEdgesCube)) {
        w->flags |= kPomuFlagCourseCollide;
        w->flags &= ~kPomuFlagCourseLand;
    }
    if (RaceEvQueryHit(task, kRaceEvGroundCube)) RaceEvEdgesOffGroundOn(w);
    if (RaceEvQueryHit(task, kRaceEvBothCube)) w->flags |= kPomuFlagCourseCollide | kPomuFlagCourseLand;
}

// ---- Values ----

int32_t ALR_ThinkFrames(int32_t intelligence) {
    // A clever racer above 15,000 would get a time below 0 that never runs
    // out: it does not think at all.
    const int32_t frames = (15000 - intelligence) / 50;
    return frames > 0 ? frames : 0;
}

float ALR_RightToyChance(int32_t intelligence) { return float(intelligence) * 3.0f * 0.0001f + 0.3f; }

int32_t ALR_ChosenToy(Task* racer) {
    const RaceEvFields* f = RaceEvFieldsOf(racer);
    return f != nullptr ? f->chosenToy : 0;
}

int32_t ALR_ToyLooks(Task* racer) {
    const RaceEvFields* f = RaceEvFieldsOf(racer);
    return f != nullptr ? f->looks : 0;
}

// ---- Standing behaviours ----

int32_t ALR_BhvStopShort(Task* task) { return RaceEvStanding(task, 1); }

int32_t ALR_BhvStand(Task* task) { return RaceEvStanding(task, 0); }

int32_t ALR_BhvThink(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    // A think time of 0 ends the thinking at once (the queue counts only
    // positive times down).
    const PomuBehavior& b = w->behavior;
    if (b.index >= 0 && b.index < kBehaviorSlots && b.limits[b.index] == 0) return kBehaviorDone;
    return RaceEvStanding(task, 3);
}

int32_t ALR_BhvStartle(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    if (b.mode == 0) {
        RaceEvMotion(w, 13);
        AL_SetEmotion(task, 1, 40);
        b.timer = 0;
        b.mode = 1;
    }
    RaceEvStandStill(task);
    return ++b.timer >= 60 ? kBehaviorDone : kBehaviorContinue;
}

int32_t ALR_BhvHit(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    if (b.mode == 0) {
        RaceEvMotion(w, 190);
        b.timer = 0;
        b.mode = 1;
    }
    RaceEvStandStill(task);
    // From the 61st frame on, one field a frame, each living its frame.
    if (++b.timer > 60) RaceEvHitField(task, w, 1);
    return kBehaviorContinue;
}

int32_t ALR_BhvFright(Task* task) { return RaceEvFrightened(task); }

int32_t ALR_BhvKnockedBack(Task* task) { return RaceEvFrightened(task); }

// ---- The fruit ----

int32_t ALR_BhvGoToTarget(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        AL_SetMoveMotionBySkill(task);
        w->behavior.mode = 1;
    }
    // Without a target (the tree or the fruit is gone) the racer runs on.
    if (RaceEvTarget(task) == nullptr) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    ALW_TurnToTarget(task, 640);
    if ((m->flags & kMoveOnGround) != 0) ALR_RunSpeed(task);
    return kBehaviorContinue;
}

int32_t ALR_BhvShakeTree(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMarkBody(task);
        RaceEvMotion(w, 213);
        RaceEvHitField(task, w, kRaceEvShakeFieldFrames);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    if (RaceEvScan(task).Has(kRaceEvTreeDropped)) {
        Task* fruit = ALR_GetTreeFruit(task);
        if (fruit != nullptr && ALW_SetTarget(task, fruit) != 0) {
            AL_SetBehavior(task, ALR_BhvGoToTarget, -1);
        } else {
            RaceEvClearTarget(task);
            AL_SetBehavior(task, ALR_BhvRun, -1);
        }
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvEat(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMarkBody(task);
        RaceEvMotion(w, 175);
        AL_FaceSetEye(-1, 4, task);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    if (!RaceEvHolding(task)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    // The garden's chewing: the fruit hears it is being eaten and says when
    // it is gone.
    ALW_SendMessage(task, kRaceEvChew);
    if (ALW_TakeMessage(task) == kRaceEvEaten) {
        ALW_ClearLink(task);
        AL_SetBehavior(task, ALR_BhvRun, -1);
    }
    return kBehaviorContinue;
}

// ---- The puzzle ----

int32_t ALR_BhvChooseToy(Task* task) {
    RaceEvFields* f = RaceEvFieldsOf(task);
    if (f == nullptr) return kBehaviorDone;
    if (crt::Rand01() < ALR_RightToyChance(RaceEvIntelligence(task))) {
        f->chosenToy = int8_t(RaceAnswer & 3);
    } else {
        f->chosenToy = int8_t(crt::FloatToInt(crt::Rand01() * 3.9999f));
    }
    return kBehaviorDone;
}

int32_t ALR_BhvSearchToy(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    RaceEvFields* f = RaceEvFieldsOf(task);
    if (w == nullptr || f == nullptr) return kBehaviorContinue;
    PomuBehavior& b = w->behavior;
    if (b.mode == 0) {
        RaceEvMotion(w, 3);
        AL_SetEmotion(task, 3, kRaceEvLookFrames);
        b.timer = 0;
        b.mode = 1;
    }
    RaceEvStandStill(task);
    if (++b.timer < kRaceEvLookFrames) return kBehaviorContinue;
    b.timer = 0;
    const bool any = f->looks >= kRaceEvAnyToyLooks;
    for (Task*& toy : RacePuzzle.toys) {
        if (toy == nullptr) continue;
        if (!any && ALR_KariToyItem(toy) != f->chosenToy) continue;
        if (ALW_SetTarget(task, toy) == 0) continue;
        toy = nullptr;
        return kBehaviorDone;
    }
    if (f->looks < 0xFF) f->looks += 1;
    return kBehaviorContinue;
}

int32_t ALR_BhvCarryToy(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMarkBody(task);
        RaceEvMotion(w, 191);
        AL_FaceSetEye(-1, 4, task);
        w->flags &= ~kPomuFlagCourseSteer;
        // Back from waiting the racer keeps its place; otherwise it takes one.
        if (!RaceEvHasPanelPlace(task)) ALR_TakePanelSlot(task);
        w->behavior.mode = 1;
    }
    if (!RaceEvHolding(task)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    MoveTurnToTarget(task, 160);
    if ((m->flags & kMoveOnGround) != 0) {
        // The run's push, at 0.8 of it.
        ALR_RunSpeed(task);
        m->acceleration.x *= kRaceEvCarryFactor;
        m->acceleration.z *= kRaceEvCarryFactor;
        w->motion.speedFactor = vxVectorLength(&m->acceleration) * kRaceEvCarryMotion;
    }
    const float dx = m->target.x - w->object.pos.x;
    const float dy = m->target.y - w->object.pos.y;
    const float dz = m->target.z - w->object.pos.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < kRaceEvPanelNear * kRaceEvPanelNear) {
        if (!RaceEvAtPanel(task)) {
            AL_SetBehavior(task, ALR_BhvWaitPanel, -1);
        } else if (d2 < kRaceEvDeliveryRadius * kRaceEvDeliveryRadius) {
            AL_SetBehavior(task, ALR_BhvDeliverToy, -1);
        }
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvWaitPanel(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    if (w == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMotion(w, 190);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    // The panel freed its place (its racer went on to the second waiting
    // place): the waiting racer moves up to it.
    const int32_t slot = ALR_PanelSlotOf(task);
    if (slot >= 0 && slot < kRacePanelSlots) {
        RacePanelSlot& p = RacePuzzle.panels[slot];
        if (p.racer == nullptr && p.waiting == task) {
            p.racer = task;
            p.waiting = nullptr;
        }
    }
    if (!RaceEvHolding(task)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
    } else if (RaceEvAtPanel(task)) {
        AL_SetBehavior(task, ALR_BhvCarryToy, -1);
    }
    return kBehaviorContinue;
}

int32_t ALR_BhvDeliverToy(Task* task) {
    PomuWork* w = PomuWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return kBehaviorContinue;
    if (w->behavior.mode == 0) {
        RaceEvMarkBody(task);
        RaceEvMotion(w, 190);
        const int32_t slot = ALR_PanelSlotOf(task);
        if (slot >= 0 && slot < kRacePanelSlots) RacePuzzle.delivered[slot] = 1;
        AL_FaceSetEye(-1, 4, task);
        w->behavior.mode = 1;
    }
    RaceEvStandStill(task);
    if (!RaceEvHolding(task)) {
        AL_SetBehavior(task, ALR_BhvRun, -1);
        return kBehaviorContinue;
    }
    const RaceEvHits hits = RaceEvScan(task);
    if (hits.Has(kRaceEvRightAnswer)) {
        RaceEvDropToy(task);
        AL_SetBehavior(task, ALR_BhvRun, -1);
    } else if (hits.Has(kRaceEvFallObject)) {
        // Thrown back the way it came.
        const int32_t back = w->object.ang.y + 0x8000;
        m->velocity = {0.2f * vxSin(back), 1.0f, 0.2f * vxCos(back)};
        RaceEvDropToy(task);
        AL_SetBehavior(task, ALR_BhvKnockedBack, 500);
        RaceEvQueue(task, ALR_BhvRun, -1);
    }
    return kBehaviorContinue;
}
