// The karate fighter: creation from a player's creature or an opponent row,
// the fighter states, hits and damage, the spirit gauge and the cheering, the
// moves and their motions, the ring-out and the result poses.
#include "src/pomu/stg_karate/karate_fighter.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_util.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kKarateFighterSource = "Pomu/stg_karate/alo_karate_pomu";

// Ability words of a creature record.
constexpr size_t kKarateFighterDefenceWord = 56;
constexpr size_t kKarateFighterEvasionWord = 58;
constexpr size_t kKarateFighterRunWord = 60;
constexpr size_t kKarateFighterPowerWord = 62;
constexpr size_t kKarateFighterHealthWord = 64;
constexpr size_t kKarateFighterTemperWord = 66;
constexpr size_t kKarateFighterStaminaWord = 68;
// Record bytes of the karate.
constexpr size_t kKarateFighterFaceFixedByte = 213;
constexpr size_t kKarateFighterFavouredByte = 214;

// The attack threshold of a strong fighter: 400 x 0.87 taken in single
// precision and compared with the charge in double, so a charge of exactly
// 348 does not reach it.
constexpr double kKarateFighterStrongCharge = 400.0 * double(0.87f);
constexpr float kKarateFighterCharge = 400.0f;
constexpr float kKarateFighterStrongPower = 1600.0f;
constexpr float kKarateFighterRingFloor = 8.0f;

// The collision spheres: A follows the body, B the head; centres in world
// coordinates (refreshed every frame from the body points).
const CollisionShape kKarateFighterShapes[2] = {
    {0, kShapeSphere, 0x70, 0x0C, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 1.4f, 0.0f, 15.0f, 0, 0, 0},
    {0, kShapeSphere, 0x14, 0x0C, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 15.0f, 0, 0, 0},
};

float KarateFighterRand() { return crt::Rand01(); }

uint8_t KarateFighterRecordByte(const PomuData* data, size_t offset) {
    return data != nullptr ? reinterpret_cast<const uint8_t*>(data)[offset] : 0;
}

KarateMoveState* KarateFighterMoveOf(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    return f != nullptr ? f->move : nullptr;
}

// The other fighter of the bout (null when there is none).
Task* KarateFighterOpponentOf(const KarateFighterWork* f) {
    if (KarateMain == nullptr || f == nullptr) return nullptr;
    const int other = f->side == 0 ? 1 : 0;
    Task* t = KarateMain->fighter[other];
    return t != nullptr && t->objectWork != nullptr && KarateFighterWorkOf(t) != nullptr ? t : nullptr;
}

uint8_t KarateFighterStateOf(const Task* task) { return task->objectWork->action; }

void KarateFighterGoState(Task* task, uint8_t state) {
    task->objectWork->action = state;
    task->objectWork->nextAction = 0;
}

uint16_t& KarateFighterStateCounter(Task* task) { return task->objectWork->spare; }
uint8_t& KarateFighterFrameCounter(Task* task) { return task->objectWork->character; }

void KarateFighterAddSpirit(KarateFighterWork* f, float amount) {
    f->spirit += amount;
    if (f->spirit > kKarateSpiritMax) f->spirit = kKarateSpiritMax;
    if (f->spirit < 0.0f) f->spirit = 0.0f;
}

// ---- Motions and faces ----

// A row of the creature's motion table: a table in the data module is only
// read inside the module (the table carries no count of its own).
bool KarateFighterMotionRowReadable(const MotionControl* motion, int32_t row) {
    if (motion == nullptr || motion->table == nullptr || row < 0) return false;
    if (!InsideDataModule(motion->table, sizeof(MotionTableEntry))) return true;
    return InsideDataModule(motion->table + row, sizeof(MotionTableEntry));
}

void KarateFighterBlendTo(KarateMoveState* ms, int32_t motionRow, int32_t blend) {
    if (!KarateFighterMotionRowReadable(ms->motion, motionRow)) return;
    BlendMotionControlFrames(ms->motion, motionRow, uint16_t(blend < 1 ? 1 : blend));
}

// Starts the row's motion over the row's blend (or the given one).
void KarateFighterStartRow(Task* task, KarateMoveState* ms, int32_t row, int32_t blend = -1) {
    if (row < 0 || row >= kKarateMoveRows) return;
    const KarateMoveRow& r = KarateMoveTable[row];
    ms->row = row;
    KarateFighterBlendTo(ms, r.motion, blend < 0 ? r.blend : blend);
    task->objectWork->flags &= uint16_t(~kKarateMoveEnded);
}

bool KarateFighterBlendDone(const KarateMoveState* ms) {
    return ms->motion == nullptr || ms->motion->table == nullptr || (ms->motion->flags & kMotionCtlBlending) == 0;
}
// The motion reached its end this frame (a creature without motions ends at once).
bool KarateFighterMotionLooped(const KarateMoveState* ms) {
    return ms->motion == nullptr || ms->motion->table == nullptr || HasMotionControlLooped(ms->motion) != 0;
}
bool KarateFighterMotionEnded(const KarateMoveState* ms) {
    return KarateFighterMotionLooped(ms) || IsMotionControlHeld(ms->motion) != 0;
}

// The next key frame of the playing row was passed (one a frame).
bool KarateFighterKeyReached(KarateMoveState* ms) {
    if (ms->keyIndex < 0 || ms->keyIndex >= 5 || ms->row < 0 || ms->row >= kKarateMoveRows) return false;
    const float key = KarateMoveTable[ms->row].keys[ms->keyIndex];
    if (key < 0.0f || ms->frame < key) return false;
    ms->keyIndex += 1;
    return true;
}

void KarateFighterFace(Task* task, int32_t eye, int32_t mouth) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->pomuTask == nullptr || (f->move->moveFlags & kKarateFaceFixed) != 0) return;
    const PomuData* data = PomuDataOf(f->pomuTask);
    if (data == nullptr) return;
    f->move->eye = int8_t(eye);
    f->move->mouth = int8_t(mouth);
    AL_FaceSetEye(-1, eye < 0 ? data->restEye : eye, f->pomuTask);
    AL_FaceSetMouth(f->pomuTask, -1, mouth < 0 ? data->restMouth : mouth);
}
void KarateFighterOwnFace(Task* task) { KarateFighterFace(task, -1, -1); }
void KarateFighterRowFace(Task* task, int32_t row) {
    if (row < 0 || row >= kKarateMoveRows) return;
    KarateFighterFace(task, KarateMoveTable[row].eye, KarateMoveTable[row].mouth);
}

void KarateFighterEndMove(Task* task) { task->objectWork->flags |= kKarateMoveEnded; }

// ---- Speeds ----

void KarateFighterStopHorizontal(MoveWork* m) {
    m->velocity.x = 0.0f;
    m->velocity.z = 0.0f;
}
// Horizontal speeds x factor, 0 once their size is below 0.05.
void KarateFighterDecay(MoveWork* m, float factor) {
    m->velocity.x *= factor;
    m->velocity.z *= factor;
    if (std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) < 0.05f)
        KarateFighterStopHorizontal(m);
}

uint32_t KarateFighterOwner(Task* task) { return SoundOwnerKey(task); }

// ---- Move handlers ----

// Poses: the common start, the row's face after the blend.
void KarateFighterMovePose(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    if (ms->step == 0) {
        KarateFighterStartRow(task, ms, ms->moveId);
        ms->step = 1;
    } else if (ms->step == 1 && KarateFighterBlendDone(ms)) {
        KarateFighterRowFace(task, ms->row);
        ms->step = 2;
    }
    (void)f;
}

// Moves 39 and 40: a pose that ends with its motion.
void KarateFighterMoveBalance(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    if (ms->step < 2) {
        KarateFighterMovePose(task, f, ms);
        return;
    }
    if (ms->step == 2 && KarateFighterMotionEnded(ms)) {
        if (ms->moveId == 40) f->fighterFlags |= kKarateOffBalance;
        else f->fighterFlags &= uint16_t(~kKarateOffBalance);
        KarateFighterEndMove(task);
        ms->step = 3;
    }
}

// Moves 3 and 37: walk up to the opponent.
void KarateFighterMoveCloseIn(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    const bool clumsy = ms->moveId == 37;
    const int32_t sound = clumsy ? 0x6015 : 0x6082;
    const float pace = clumsy ? 0.03f : 0.05f;
    MoveWork* m = GetMoveWork(task);
    if (ms->step <= 3) PlaySoundEffectOnce(sound, KarateFighterOwner(task), clumsy ? 80 : 60);
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, ms->moveId);
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                KarateFighterRowFace(task, ms->row);
                ms->moveCounter = 20;
                ms->step = 2;
            }
            break;
        case 2: {
            if (ms->moveCounter > 0) ms->moveCounter -= 1;
            Task* other = KarateFighterOpponentOf(f);
            const float d = other != nullptr ? VecDistance(task->objectWork->pos, other->objectWork->pos) : 0.0f;
            if (other == nullptr || d <= 3.5f) {
                m->acceleration.x = m->acceleration.z = 0.0f;
                KarateFighterStopHorizontal(m);
                ms->step = 3;
                break;
            }
            MoveTurnToTarget(task, 256);
            const int32_t yaw = task->objectWork->ang.y;
            m->acceleration.x += vxSin(yaw) * pace;
            m->acceleration.z += vxCos(yaw) * pace;
            m->velocity.x *= 0.95f;
            m->velocity.z *= 0.95f;
            break;
        }
        case 3:
            m->acceleration.x = m->acceleration.z = 0.0f;
            KarateFighterStopHorizontal(m);
            if (ms->moveCounter > 0) ms->moveCounter -= 1;
            if (ms->moveCounter == 0) {
                if (!clumsy) {
                    StopSoundEffect(KarateFighterOwner(task), sound);
                    KarateFighterEndMove(task);
                }
                ms->step = 4;
            }
            break;
        case 4:
            if (clumsy && KarateFighterMotionLooped(ms)) {
                KarateFighterEndMove(task);
                StopSoundEffect(KarateFighterOwner(task), sound);
                KarateSetMove(task, 39);
            }
            break;
        default: break;
    }
}

// Moves 4 and 7: a quick attack.
void KarateFighterMoveJab(Task* task, KarateMoveState* ms) {
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, ms->moveId);
            KarateFighterStopHorizontal(GetMoveWork(task));
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                KarateFighterFace(task, 1, 4);
                ms->moveFlags |= kKarateWindUp;
                ms->step = 2;
            }
            break;
        case 2:
            if (KarateFighterKeyReached(ms)) {
                ms->moveFlags = uint8_t((ms->moveFlags & ~kKarateWindUp) | kKarateActive);
                PlaySoundEffect(0x6070, 0, 0, 0);
                ms->step = 3;
            }
            break;
        case 3:
            if (KarateFighterKeyReached(ms)) {
                ms->moveFlags &= uint8_t(~kKarateActive);
                KarateFighterOwnFace(task);
                ms->step = 4;
            }
            break;
        case 4:
            if (KarateFighterMotionEnded(ms)) {
                KarateFighterEndMove(task);
                ms->step = 5;
            }
            break;
        default: break;
    }
}

// Moves 5 and 8: a strong attack.
void KarateFighterMoveSwing(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    if (ms->step >= 1 && ms->step <= 4 && (f->fighterFlags & kKarateFavoured) != 0 && ms->motion != nullptr)
        ms->motion->speedFactor = 1.1f;
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, ms->moveId);
            KarateFighterStopHorizontal(GetMoveWork(task));
            ms->moveFlags &= uint8_t(~kKarateActive);
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                KarateFighterRowFace(task, ms->row);
                ms->step = 2;
            }
            break;
        case 2:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterFace(task, 1, 4);
                ms->moveFlags |= kKarateWindUp;
                ms->step = 3;
            }
            break;
        case 3:
            if (KarateFighterKeyReached(ms)) {
                ms->moveFlags |= kKarateActive;
                PlaySoundEffect(0x6071, 0, 0, 0);
                ms->step = 4;
            }
            break;
        case 4:
            if (KarateFighterKeyReached(ms)) {
                ms->moveFlags &= uint8_t(~kKarateActive);
                KarateFighterOwnFace(task);
                ms->step = 5;
            }
            break;
        case 5:
            if (KarateFighterMotionEnded(ms)) {
                if (ms->moveId == 5 && KarateFighterMotionRowReadable(ms->motion, KarateMoveTable[1].motion))
                    SetMotionControl(ms->motion, KarateMoveTable[1].motion);
                KarateFighterEndMove(task);
                ms->step = 6;
            }
            break;
        default: break;
    }
}

// Move 44: the draw's face.
void KarateFighterMoveDraw(Task* task, KarateMoveState* ms) {
    if (ms->step == 0) {
        KarateFighterStartRow(task, ms, 44);
        ms->step = 1;
    } else if (ms->step == 1 && KarateFighterBlendDone(ms)) {
        if (KarateFighterRand() < 0.5f) KarateFighterFace(task, 6, 9);
        else KarateFighterFace(task, 10, -1);
        KarateFighterBlendTo(ms, KarateMoveTable[1].motion, 1);
        ms->step = 2;
    }
}

// Move 45: the pose row the caller stored.
void KarateFighterMoveStoredPose(Task* task, KarateMoveState* ms) {
    if (ms->step == 0) {
        KarateFighterStartRow(task, ms, ms->row);
        ms->step = 1;
    } else if (ms->step == 1 && KarateFighterBlendDone(ms)) {
        KarateFighterOwnFace(task);
        ms->step = 2;
    }
}

// Moves 9 to 11 and 29 to 31: the reaction to a blow.
void KarateFighterMoveReaction(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    MoveWork* m = GetMoveWork(task);
    const int32_t id = ms->moveId;
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, id);
            KarateFighterRowFace(task, id);
            m->velocity = {0.0f, 0.0f, 0.0f};
            ms->moveCounter = 5;
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                StopOwnerSoundEffects(KarateFighterOwner(task));
                ms->step = 2;
            }
            break;
        case 2: {
            const float g = float(ms->moveCounter) / 5.0f;
            float along = 0.2f, up = 0.16f;
            int32_t sound = 0x6023;
            if (id == 10 || id == 30) {
                along = 0.35f;
                up = 0.2f;
                sound = 0x602A;
            } else if (id == 11 || id == 31) {
                along = 0.55f;
                up = 0.2f;
                sound = 0x606D;
            }
            m->acceleration.x += g * along * ms->pushX;
            m->acceleration.z += g * along * ms->pushZ;
            m->acceleration.y += g * up;
            PlaySoundEffectTimed(sound, KarateFighterOwner(task), 1, 0, 120);
            KarateFighterDecay(m, 0.85f);
            if (ms->moveCounter > 0) ms->moveCounter -= 1;
            if (ms->moveCounter == 0) {
                ms->moveCounter = 120;
                ms->step = 3;
            }
            break;
        }
        case 3:
            KarateFighterDecay(m, 0.75f);
            if (!KarateFighterMotionLooped(ms)) break;
            KarateFighterOwnFace(task);
            if ((task->objectWork->flags & kKarateKnockedOut) != 0) {
                ms->step = 5;  // stays down
            } else if ((f->fighterFlags & kKarateClumsy) != 0) {
                KarateSetMove(task, 40);
            } else {
                const int32_t recovery = id == 9 ? 1 : id == 29 ? 19 : (id == 10 || id == 30) ? 34 : 35;
                KarateFighterStartRow(task, ms, recovery, 20);
                ms->step = 4;
            }
            break;
        case 4: {
            const bool loops = ms->row == 1 || ms->row == 19;
            if (loops ? KarateFighterMotionLooped(ms) : KarateFighterMotionEnded(ms)) {
                KarateFighterEndMove(task);
                ms->step = 5;
            }
            break;
        }
        default: break;
    }
}

// Moves 12 and 38: a jump aside.
void KarateFighterMoveDodge(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    MoveWork* m = GetMoveWork(task);
    ObjectWork* o = task->objectWork;
    switch (ms->step) {
        case 0: {
            const uint16_t a = uint16_t(0x4000 - o->ang.y - (f->side == 0 ? 0x8000 : 0));
            if (a < 32769) ms->moveFlags |= kKarateDodgeOther;
            const bool other = (ms->moveFlags & kKarateDodgeOther) != 0;
            const int32_t row = ms->moveId == 12 ? (other ? 33 : 32) : 38;
            KarateFighterStartRow(task, ms, row);
            KarateFighterRowFace(task, row);
            KarateFighterStopHorizontal(m);
            ms->step = 1;
            break;
        }
        case 1:
            if (KarateFighterKeyReached(ms)) {
                m->acceleration.y += 0.35f;
                KarateFighterRowFace(task, ms->row);
                const bool other = (ms->moveFlags & kKarateDodgeOther) != 0;
                const int32_t dir = other ? o->ang.y + 0x5800 : o->ang.y - 0x5800;
                ms->pushX = vxSin(dir) * 0.17f;
                ms->pushY = 0.0f;
                ms->pushZ = vxCos(dir) * 0.17f;
                PlaySoundEffect(KarateFighterRand() < 0.5f ? 0x6031 : 0x6069, 0, 0, 0);
                ms->step = 2;
            }
            break;
        case 2:
            if (KarateFighterKeyReached(ms)) {
                ms->step = 3;
                KarateFighterDecay(m, 0.85f);
                break;
            }
            m->acceleration.x += ms->pushX;
            m->acceleration.z += ms->pushZ;
            KarateFighterDecay(m, 0.85f);
            break;
        case 3:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterStopHorizontal(m);
                ms->step = 4;
                break;
            }
            KarateFighterDecay(m, 0.85f);
            break;
        case 4:
            KarateFighterStopHorizontal(m);
            if (KarateFighterMotionEnded(ms)) {
                KarateFighterEndMove(task);
                ms->step = 5;
            }
            break;
        default: break;
    }
}

// Move 20: tired, the rest pose.
void KarateFighterMoveTired(Task* task, KarateFighterWork* f, KarateMoveState* ms) {
    if (ms->step == 0) {
        if ((f->fighterFlags & kKarateOffBalance) != 0) {
            ms->row = 20;
            KarateFighterBlendTo(ms, KarateMoveTable[21].motion, 25);
            task->objectWork->flags &= uint16_t(~kKarateMoveEnded);
        } else {
            KarateFighterStartRow(task, ms, 20);
        }
        ms->step = 1;
    } else if (ms->step == 1 && KarateFighterBlendDone(ms)) {
        KarateFighterFace(task, 9, 10);
        ms->moveFlags |= kKarateActive;
        ms->step = 2;
    }
}

// Moves 21 to 27: the rest activities (27 starts over after a pause).
void KarateFighterMoveRest(Task* task, KarateMoveState* ms) {
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, ms->moveId);
            ms->moveFlags |= kKarateActive;
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                KarateFighterRowFace(task, ms->row);
                if (ms->moveId == 27) PlaySoundEffect(0x6091, 0, 0, 0);
                ms->step = 2;
            }
            break;
        case 2:
            if (ms->moveId == 27 && KarateFighterMotionEnded(ms)) {
                ms->moveCounter = 30;
                ms->step = 3;
            }
            break;
        case 3:
            if (ms->moveCounter > 0) ms->moveCounter -= 1;
            if (ms->moveCounter == 0) ms->step = 0;
            break;
        default: break;
    }
}

// Move 28: the yawn.
void KarateFighterMoveYawn(Task* task, KarateMoveState* ms) {
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, 28);
            ms->moveFlags |= kKarateActive;
            ms->step = 1;
            break;
        case 1:
            KarateFighterFace(task, 9, 0);
            ms->step = 2;
            break;
        case 2:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterFace(task, 9, 2);
                PlaySoundEffect(0x6005, 0, 0, 0);
                ms->step = 3;
            }
            break;
        case 3:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterFace(task, 9, 0);
                ms->step = 4;
            }
            break;
        case 4:
            if (ms->frame <= 1.0f) {
                KarateFighterFace(task, 9, 0);
                ms->keyIndex = 0;
                ms->step = 2;
            }
            break;
        default: break;
    }
}

// Move 42: the victory.
void KarateFighterMoveVictory(Task* task, KarateMoveState* ms) {
    switch (ms->step) {
        case 0:
            KarateFighterStartRow(task, ms, 42, 5);
            ms->step = 1;
            break;
        case 1:
            if (KarateFighterBlendDone(ms)) {
                KarateFighterFace(task, 4, 5);
                ms->step = 2;
            }
            break;
        case 2:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterFace(task, 5, 2);
                ms->step = 3;
            }
            break;
        case 3:
            if (KarateFighterKeyReached(ms)) {
                KarateFighterFace(task, 1, 2);
                ms->step = 4;
            }
            break;
        default: break;
    }
}

// ---- Fighter states ----

void KarateFighterStartByTemper(Task* task, const KarateFighterWork* f, float first, float second) {
    KarateSetMove(task, f->temper < first ? 0 : f->temper < second ? 1 : 2);
}

void KarateFighterStartMoveRow(Task* task, int32_t row) {
    KarateMoveState* ms = KarateFighterMoveOf(task);
    if (ms != nullptr) ms->row = row;
    KarateSetMove(task, 45);
}

void KarateFighterStateIntro(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        if ((f->fighterFlags & kKarateClumsy) != 0) {
            KarateSetMove(task, 36);
            f->fighterFlags |= kKarateOffBalance;
        } else if (f->special == 1) {
            KarateFighterStartMoveRow(task, 43);
        } else if (f->special == 2) {
            KarateFighterStartMoveRow(task, 47);
        } else if (f->special == 3) {
            KarateFighterStartMoveRow(task, 46);
        } else if (f->special == 4) {
            KarateSetMove(task, 1);
        } else {
            KarateSetMove(task, f->temper < 300.0f ? 0 : f->temper < 500.0f ? 1 : 2);
        }
        o->nextAction = 1;
        return;
    }
    if (KarateMain != nullptr && KarateMain->sceneRequest == kKarateSceneBoutStarts)
        KarateFighterGoState(task, kKarateFighterFaceOff);
}

void KarateFighterStateFaceOff(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        if ((f->fighterFlags & kKarateClumsy) != 0) {
            KarateSetMove(task, 36);
            f->fighterFlags |= kKarateOffBalance;
        } else {
            KarateSetMove(task, f->temper < 500.0f ? 1 : 2);
        }
        o->nextAction = 1;
    }
    // Without an opponent there is nothing to face or to charge at.
    Task* other = KarateFighterOpponentOf(f);
    if (other == nullptr) return;
    if (MoveWork* m = GetMoveWork(task)) m->target = other->objectWork->pos;
    MoveTurnToTarget(task, 256);
    f->charge += (0.7f + 0.15f * KarateFighterRand()) * f->speed;
    if (KarateChargeReady(f)) KarateFighterGoState(task, kKarateFighterCloseIn);
}

void KarateFighterStateCloseIn(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        KarateSetMove(task, (f->fighterFlags & kKarateClumsy) != 0 ? 37 : 3);
        o->nextAction = 1;
    }
    Task* other = KarateFighterOpponentOf(f);
    if (other != nullptr) {
        if (MoveWork* m = GetMoveWork(task)) m->target = other->objectWork->pos;
    }
    if ((o->flags & kKarateMoveEnded) == 0) return;
    const bool strong = f->power > kKarateFighterStrongPower;
    if ((f->fighterFlags & kKarateFavoured) != 0 || KarateFighterRand() < 0.5f) KarateSetMove(task, strong ? 8 : 7);
    else KarateSetMove(task, strong ? 5 : 4);
    KarateFighterGoState(task, kKarateFighterAttack);
}

void KarateFighterStateAttack(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    KarateMoveState* ms = f->move;
    Task* defender = KarateFighterOpponentOf(f);
    if (o->nextAction == 0) o->nextAction = 1;
    switch (o->nextAction) {
        case 1:
            if ((ms->moveFlags & kKarateWindUp) != 0) {
                if (KarateCheckHit(defender, f->accuracy) != 0) o->flags |= kKarateMyHitLands;
                else o->flags &= uint16_t(~kKarateMyHitLands);
                o->nextAction = 2;
            }
            break;
        case 2:
            if ((ms->moveFlags & kKarateActive) != 0) {
                f->charge = 0.0f;
                if ((o->flags & kKarateMyHitLands) != 0 && defender != nullptr)
                    defender->objectWork->flags |= kKarateBlowNow;
                o->nextAction = 3;
                KarateFighterStateCounter(task) = 30;
            }
            break;
        case 3:
            if ((o->flags & kKarateMoveEnded) != 0) {
                if ((o->flags & kKarateMyHitLands) != 0) {
                    KarateFighterAddSpirit(f, 50.0f);
                    o->flags &= uint16_t(~kKarateMyHitLands);
                } else {
                    KarateFighterAddSpirit(f, -(100.0f + 0.05f * f->temper));
                }
                f->charge = 0.0f;
                KarateFighterGoState(task, kKarateFighterFaceOff);
            }
            break;
        default: break;
    }
}

void KarateFighterStateEvade(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    MoveWork* m = GetMoveWork(task);
    if (o->nextAction == 0) {
        KarateSetMove(task, (f->fighterFlags & kKarateOffBalance) != 0 ? 38 : 12);
        KarateFighterStateCounter(task) = 120;
        o->nextAction = 1;
        return;
    }
    if (m->velocity.x != 0.0f) {
        m->velocity.x *= 0.2f;
        if (m->velocity.x < 0.05f) m->velocity.x = 0.0f;
    }
    if (m->velocity.z != 0.0f) {
        m->velocity.z *= 0.2f;
        if (m->velocity.z < 0.05f) m->velocity.z *= 0.2f;
    }
    if ((o->flags & kKarateMoveEnded) != 0) {
        KarateFighterStopHorizontal(m);
        o->pos.y = kKarateFighterRingFloor;
        KarateFighterGoState(task, kKarateFighterFaceOff);
    }
}

void KarateFighterStateHit(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        o->flags &= uint16_t(~kKarateCheerPending);
        Task* attacker = KarateFighterOpponentOf(f);
        const KarateFighterWork* a = KarateFighterWorkOf(attacker);
        float damage = 0.0f;
        if (a != nullptr) {
            float factor;
            if (KarateFighterRand() < 0.1f && KarateFighterRand() > 0.9f) factor = 1.3f;
            else factor = 1.1f - 0.2f * KarateFighterRand();
            damage = a->power * factor - f->defence;
        }
        const float least = f->maxHealth * (f->special == 6 ? 0.0f : 0.05f);
        if (damage < least) damage = least;
        f->health -= damage;
        if (f->health <= 0.0f) {
            f->health = 0.0f;
            if (KarateMain != nullptr && KarateMain->boutPhase == kKarateBoutRunning) {
                KarateMain->busy = kKarateBusyKnockOut;
                o->flags |= kKarateKnockedOut;
            }
        }
        f->spirit -= damage / 3.0f;
        if (f->spirit < 0.0f) f->spirit = 0.0f;
        int32_t reaction = damage < 300.0f ? 9 : damage < 700.0f ? 10 : 11;
        if ((o->flags & kKarateExhausted) != 0 || (f->fighterFlags & kKarateOffBalance) != 0) reaction += 20;
        f->fighterFlags &= uint16_t(~kKarateOffBalance);
        KarateSetMove(task, reaction);
        KarateMoveState* ms = f->move;
        if (attacker != nullptr) {
            const VxVector from = attacker->objectWork->pos;
            VxVector push{};
            VectorDistance(&from, &o->pos, &push);
            SetVectorLength(&push, &push, 1.0f);
            ms->pushX = push.x;
            ms->pushY = push.y;
            ms->pushZ = push.z;
            const KarateMoveState* am = a->move;
            PlaySoundEffect(am != nullptr && (am->row == 4 || am->row == 5) ? 0 : 2, 0, 0, 0);
        }
        o->flags &= uint16_t(~kKarateExhausted);
        o->nextAction = 1;
        return;
    }
    f->charge += (0.8f + 0.1f * KarateFighterRand()) * f->speed * 0.5f;
    if ((o->flags & kKarateMoveEnded) == 0) return;
    if (f->power < kKarateFighterStrongPower) {
        KarateFighterGoState(task, f->charge >= kKarateFighterCharge ? kKarateFighterCloseIn : kKarateFighterFaceOff);
    } else if (f->spirit == 0.0f) {
        KarateFighterGoState(task, kKarateFighterRest);
    } else {
        KarateFighterGoState(task, KarateChargeReady(f) ? kKarateFighterCloseIn : kKarateFighterFaceOff);
    }
}

int32_t KarateFighterRestSound(int32_t moveId, int32_t* frames) {
    *frames = 160;
    switch (moveId) {
        case 21: return 0x6008;
        case 22: return 0x602F;
        case 26: return 0x603C;
        case 25: return 0x6018;
        case 24: *frames = 180; return 0x6077;
        case 23: return 0x6084;
        default: return -1;
    }
}

void KarateFighterStateRest(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    uint16_t& counter = KarateFighterStateCounter(task);
    switch (o->nextAction) {
        case 0:
            KarateSetMove(task, 20);
            counter = uint16_t(crt::FloatToInt((1.0f + KarateFighterRand()) * 60.0f));
            f->charge = 0.0f;
            o->nextAction = 1;
            break;
        case 1: {
            if (counter > 0) counter -= 1;
            if (counter != 0) break;
            int32_t move;
            if (f->special == 1) {
                move = 25;
            } else {
                const float r = KarateFighterRand();
                if (r < 0.2f) move = 21;
                else if (r < 0.4f) move = 28;
                else if (r < 0.5f) move = 24;
                else if (r < 0.6f) move = 26;
                else if ((f->fighterFlags & kKarateClumsy) != 0) move = 21;
                else if (r < 0.7f) move = 23;
                else if (r < 0.8f) move = 27;
                else move = 28;
            }
            KarateSetMove(task, move);
            o->nextAction = 2;
            break;
        }
        case 2: {
            int32_t frames = 0;
            const int32_t sound = KarateFighterRestSound(f->move->moveId, &frames);
            if (sound >= 0) PlaySoundEffectOnce(sound, KarateFighterOwner(task), frames);
            if (f->spirit > 980.0f) {
                StopSoundEffect(KarateFighterOwner(task), 0x6008);
                f->charge = 0.0f;
                o->flags &= uint16_t(~(kKarateExhausted | kKarateCheerPending));
                KarateFighterGoState(task, kKarateFighterFaceOff);
            }
            break;
        }
        default: break;
    }
}

void KarateFighterStateResult(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    uint16_t& counter = KarateFighterStateCounter(task);
    switch (o->nextAction) {
        case 1:
            if (KarateMain != nullptr && KarateMain->sceneRequest == kKarateSceneCourseWon) {
                counter = 204;
                o->nextAction = 2;
            }
            break;
        case 2:
            if (counter > 0) counter -= 1;
            if (counter == 0) {
                KarateSetMove(task, (f->fighterFlags & kKarateClumsy) != 0 ? 42 : 41);
                o->nextAction = 3;
            }
            break;
        default: break;
    }
}

void KarateFighterRunState(Task* task, KarateFighterWork* f) {
    switch (KarateFighterStateOf(task)) {
        case kKarateFighterEnter: KarateFighterGoState(task, kKarateFighterIntro); break;
        case kKarateFighterIntro: KarateFighterStateIntro(task, f); break;
        case kKarateFighterFaceOff: KarateFighterStateFaceOff(task, f); break;
        case kKarateFighterCloseIn: KarateFighterStateCloseIn(task, f); break;
        case kKarateFighterAttack: KarateFighterStateAttack(task, f); break;
        case kKarateFighterEvade: KarateFighterStateEvade(task, f); break;
        case kKarateFighterHit: KarateFighterStateHit(task, f); break;
        case kKarateFighterRest: KarateFighterStateRest(task, f); break;
        case kKarateFighterResult: KarateFighterStateResult(task, f); break;
        default: break;
    }
}

// The cheering while the fighter rests.
void KarateFighterCheer(Task* task, KarateFighterWork* f) {
    ObjectWork* o = task->objectWork;
    const uint8_t frame = KarateFighterFrameCounter(task);
    const float boost = 100.0f + 0.3f * f->temper;
    const bool twoPlayer = KarateMain != nullptr && KarateMain->twoPlayer != 0;
    if (!twoPlayer && f->side == 1) {
        if (frame == 30) {
            const float gain = (0.6f + 0.4f * KarateFighterRand()) * boost;
            f->spirit += gain < 200.0f ? gain : 200.0f;
        }
        return;
    }
    bool pressed;
    if (twoPlayer) pressed = ((f->side == 0 ? AL_JoyInput.pressed1 : AL_JoyInput.pressed2) & 0x4u) != 0;
    else pressed = (ControlRecords[0].pressed & 0x4u) != 0;
    if (pressed) {
        o->flags |= kKarateCheerPending;
        int32_t cheer;
        if (twoPlayer) {
            cheer = f->side == 0 ? 0x4011 : 0x4012;
        } else {
            const float r = KarateFighterRand();
            cheer = r < 0.25f ? 0x4011 : r < 0.5f ? 0x4009 : r < 0.75f ? 0x4012 : 0x4008;
        }
        KaratePlaySoundTwice(task, cheer, 20);
    }
    if (frame == 5 && (o->flags & kKarateCheerPending) != 0) {
        int32_t answer;
        if (twoPlayer) answer = f->side == 0 ? 0x4007 : 0x4010;
        else answer = KarateFighterRand() < 0.5f ? 0x4007 : 0x4010;
        KaratePlaySoundTwice(task, answer, 8);
        f->spirit += boost < 200.0f ? boost : 200.0f;
        o->flags &= uint16_t(~kKarateCheerPending);
    }
}

void KarateFighterIntroVoiceOf(Task* task, KarateFighterWork* f) {
    if (f->special == 1) {
        PlaySoundEffect(0x6035, 0, 0, 0);
        return;
    }
    if (f->special >= 2 && f->special <= 4) {
        static const int32_t kRows[3] = {48, 45, 51};
        static const int32_t kVoices[3] = {0x6089, 0x608D, 0x6079};
        KarateFighterStartMoveRow(task, kRows[f->special - 2]);
        PlaySoundEffect(kVoices[f->special - 2], 0, 0, 0);
        return;
    }
    static const int32_t kVoices[3][3] = {{0x6066, 0x6050, 0x6036}, {0x6047, 0x604C, 0x6004}, {0x600E, 0x600F, 0x604D}};
    const int band = f->temper > 500.0f ? 0 : f->temper > 300.0f ? 1 : 2;
    const float r = KarateFighterRand();
    PlaySoundEffect(kVoices[band][r < 0.3f ? 0 : r < 0.6f ? 1 : 2], 0, 0, 0);
}

}  // namespace

const KarateMoveRow KarateMoveTable[kKarateMoveRows] = {
    // blend, 0, motion, -1, eye, mouth, speed, key frames
    {25, 0, 597, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {25, 0, 577, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {25, 0, 576, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {20, 0, 578, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {15, 0, 579, -1, -1, -1, 1.0f, {4, 6, -1, -1, -1}},
    {15, 0, 580, -1, -1, -1, 1.0f, {0, 6.3f, 9, -1, -1}},
    {15, 0, 581, -1, 1, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {15, 0, 582, -1, -1, -1, 1.0f, {2.5f, 5.5f, -1, -1, -1}},
    {15, 0, 583, -1, -1, -1, 1.0f, {0, 10.5f, 14, -1, -1}},
    {1, 0, 585, -1, 5, 10, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 586, -1, 5, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 587, -1, 6, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 588, -1, 1, 1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 589, -1, 4, 3, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 590, -1, 4, 5, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 620, -1, 4, 3, 1.0f, {-1, -1, -1, -1, -1}},
    {20, 0, 591, -1, 1, 11, 1.0f, {-1, -1, -1, -1, -1}},
    {20, 0, 592, -1, 3, 6, 1.0f, {-1, -1, -1, -1, -1}},
    {20, 0, 594, -1, 9, 10, 1.0f, {-1, -1, -1, -1, -1}},
    {20, 0, 593, -1, 5, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 577, -1, 9, 10, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 595, -1, 7, 0, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 573, -1, 4, 5, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 391, -1, 1, 3, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 385, -1, 1, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {40, 0, 311, -1, 2, 4, 1.0f, {-1, -1, -1, -1, -1}},
    {40, 0, 621, -1, 5, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 397, -1, 4, 5, 1.0f, {-1, -1, -1, -1, -1}},
    {30, 0, 596, -1, -1, -1, 1.0f, {4.5f, 15.5f, -1, -1, -1}},
    {1, 0, 598, -1, 5, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 599, -1, 5, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 600, -1, 6, 2, 1.0f, {-1, -1, -1, -1, -1}},
    {2, 0, 601, -1, 1, 1, 1.0f, {2, 4, 6, -1, -1}},
    {2, 0, 602, -1, 1, 1, 1.0f, {2, 4, 6, -1, -1}},
    {10, 0, 603, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 604, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {25, 0, 606, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 605, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 607, -1, 6, 9, 1.0f, {2, 4, 6, -1, -1}},
    {10, 0, 608, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 609, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {5, 0, 612, -1, 4, 5, 1.0f, {-1, -1, -1, -1, -1}},
    {5, 0, 613, -1, 4, 5, 1.0f, {12, 39, -1, -1, -1}},
    {10, 0, 516, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 480, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 610, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 611, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 400, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 617, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 619, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {10, 0, 516, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 614, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
    {1, 0, 615, -1, -1, -1, 1.0f, {-1, -1, -1, -1, -1}},
};

float KarateAbility(const PomuData* data, size_t offset) {
    if (data == nullptr || offset < 56 || offset > 68 || (offset & 1) != 0) return 0.0f;
    const float value = float(data->statPoints[(offset - 56) / 2]);
    const int32_t area = AL_CurrentArea;
    return area == 6 || area == 10 || area == 11 ? value : value * 3.0f;
}

bool KarateChargeReady(const KarateFighterWork* f) {
    if (f == nullptr) return false;
    if (f->power < kKarateFighterStrongPower) return f->charge >= kKarateFighterCharge;
    return double(f->charge) >= kKarateFighterStrongCharge;
}

KarateFighterWork* KarateFighterWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateFighterWork*>(task->userWork) : nullptr;
}

bool KarateFighterKnockedOut(const Task* task) {
    return task != nullptr && task->objectWork != nullptr && (task->objectWork->flags & kKarateKnockedOut) != 0;
}

// ---- Creation ----

Task* CreateKaratePomu(const void* source, const VxVector* position, int32_t angle, int32_t side, int32_t own) {
    if (source == nullptr || position == nullptr) return nullptr;
    Task* task = CreateTask(2, KaratePomuExec, "KaratePomuExec");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    auto* f = static_cast<KarateFighterWork*>(CallocTagged(1, sizeof(KarateFighterWork), kKarateFighterSource, 1));
    task->userWork = reinterpret_cast<TaskUserWork*>(f);
    task->display = EmptyFunction;
    task->destructor = KaratePomuDestructor;
    MoveWork* m = task->objectWork != nullptr ? CreateMoveWork(task) : nullptr;
    if (task->objectWork == nullptr || f == nullptr || m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    m->gravity = -0.05f;
    m->wallBounce = 0.75f;
    m->floorBounce = 0.65f;
    ObjectWork* o = task->objectWork;
    o->ang.y = angle;
    o->pos = *position;
    f->side = int16_t(side);

    if (own == 1) {
        auto* data = static_cast<PomuData*>(const_cast<void*>(source));
        f->pomuTask = CreatePomu(data, 1, nullptr, position, angle);
        f->pomuData = data;
    } else {
        const auto* row = static_cast<const KarateOpponentRow*>(source);
        if (row->templateIndex < kKarateTemplateRows && row->abilityRow < kKarateAbilityRows) {
            // The template with the ability row over its ability block; its
            // first 50 bytes are the creation record.
            uint8_t bytes[kKarateTemplateSize];
            std::memcpy(bytes, KarateOpponentTemplates[row->templateIndex], sizeof bytes);
            std::memcpy(bytes + 36, &KarateAbilityRows[row->abilityRow], sizeof(KarateAbilityRow));
            PomuStatusRecord status;
            static_assert(sizeof status <= sizeof bytes, "the record fits the template");
            std::memcpy(&status, bytes, sizeof status);
            f->pomuTask = CreatePomu(nullptr, 1, &status, position, angle);
        }
        if (PomuData* data = PomuDataOf(f->pomuTask); data != nullptr) {
            int32_t length = 0;
            const char* name = KarateGetOpponentName(row->nameIndex, &length);
            if (name != nullptr && length > 0) std::memcpy(data->name, name, size_t(length < 7 ? length : 7));
        }
        f->fighterFlags |= kKarateOpponent;
        f->special = row->special;
    }
    PomuWork* pw = PomuWorkOf(f->pomuTask);
    if (pw == nullptr || pw->data == nullptr) {
        task->exec = FreeTask;
        return nullptr;
    }
    AL_ApplyPomuParts(f->pomuTask);

    // The fighting values.
    const PomuData* data = pw->data;
    static const size_t kWords[7] = {kKarateFighterDefenceWord, kKarateFighterEvasionWord, kKarateFighterRunWord,
                                     kKarateFighterPowerWord,   kKarateFighterHealthWord,  kKarateFighterTemperWord,
                                     kKarateFighterStaminaWord};
    float a[7];
    for (int i = 0; i < 7; ++i) {
        a[i] = KarateAbility(data, kWords[i]);
        if ((f->fighterFlags & kKarateOpponent) != 0 && kWords[i] != kKarateFighterTemperWord)
            a[i] = float(uint16_t(crt::FloatToInt(a[i] * (1.05f - 0.1f * KarateFighterRand()))));
    }
    f->defence = a[0] + 1000.0f;
    f->evasion = a[1] + 1000.0f;
    f->speed = (a[2] * 1.5f + 1000.0f) / 1000.0f;
    f->power = a[3] + 1200.0f;
    f->accuracy = a[2] * 0.5f + 1000.0f - a[3] / 3.0f;
    f->stamina = a[6];
    f->spirit = kKarateSpiritMax;
    f->health = a[4] + 1000.0f;
    f->temper = a[5];
    f->maxHealth = a[4] + 1000.0f;
    if (data->kind == kPomuKindChild && a[2] < 150.0f) f->fighterFlags |= kKarateClumsy;
    if (KarateFighterRecordByte(data, kKarateFighterFavouredByte) != 0) f->fighterFlags |= kKarateFavoured;

    // Its garden behaviour, movement and collision stay off.
    pw->flags &= ~(kPomuFlagCollide | kPomuFlagMove | kPomuFlagBehaviorOn | kPomuFlagParamUpdate);

    f->move = static_cast<KarateMoveState*>(CallocTagged(1, sizeof(KarateMoveState), kKarateFighterSource, 2));
    if (f->move == nullptr) {
        task->exec = FreeTask;
        return nullptr;
    }
    KarateBindMotion(task);
    KarateFighterStartByTemper(task, f, 1000.0f, 2000.0f);

    f->bodyPointA = &pw->shape.basePoint.x;
    f->bodyPointB = &pw->shape.headTop.x;
    CollisionInit(task, kKarateFighterShapes, 2, 0);
    CollisionSetRadius(task, 800.0f);
    return task;
}

void KaratePomuDestructor(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr) return;
    if (f->pomuTask != nullptr) {
        f->pomuTask->exec = FreeTask;
        f->pomuTask = nullptr;
    }
    if (f->move != nullptr) {
        FreeTagged(f->move, kKarateFighterSource, 3);
        f->move = nullptr;
    }
}

void KarateSetMove(Task* task, int32_t moveId) {
    KarateMoveState* ms = KarateFighterMoveOf(task);
    if (ms == nullptr || task->objectWork == nullptr) return;
    task->objectWork->flags &= uint16_t(~kKarateMoveEnded);
    ms->moveFlags &= uint8_t(~(kKarateWindUp | kKarateActive));
    ms->moveId = int8_t(moveId);
    ms->step = 0;
    ms->keyIndex = 0;
}

void KarateBindMotion(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->move == nullptr) return;
    PomuWork* pw = PomuWorkOf(f->pomuTask);
    f->move->motion = pw != nullptr ? &pw->motion : nullptr;
    const PomuData* data = pw != nullptr ? pw->data : nullptr;
    if (data == nullptr) return;
    if ((data->kind >= 20 && data->kind <= 22) || KarateFighterRecordByte(data, kKarateFighterFaceFixedByte) != 0)
        f->move->moveFlags |= kKarateFaceFixed;
}

// ---- The exec ----

void KaratePomuExec(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->move == nullptr || task->objectWork == nullptr || GetMoveWork(task) == nullptr) return;
    if (WorldFrozen()) return;  // the game is paused
    KarateFighterRunState(task, f);
    ObjectWork* o = task->objectWork;
    if (PomuWork* pw = PomuWorkOf(f->pomuTask)) {
        pw->object.pos = o->pos;
        pw->object.ang = o->ang;
    }
    KarateUpdateIncoming(task);
    KarateUpdateSpirit(task);
    KarateUpdateMove(task);
    MoveIntegrate(task);
    MoveCheckLand(task);
    KarateCheckRingOut(task);
    uint8_t& frame = KarateFighterFrameCounter(task);
    frame = frame >= 60 ? 0 : uint8_t(frame + 1);
    KarateUpdateCollision(task);
}

int32_t KarateCheckHit(Task* defender, float accuracy) {
    KarateFighterWork* d = KarateFighterWorkOf(defender);
    if (d == nullptr || defender->objectWork == nullptr) return 0;
    Task* attacker = KarateFighterOpponentOf(d);
    if (attacker == nullptr) return 0;
    if (VecDistance(defender->objectWork->pos, attacker->objectWork->pos) > 5.0f) return 0;
    ObjectWork* o = defender->objectWork;
    o->flags |= kKarateIncoming;
    float c = 1.0f;
    if (o->action != kKarateFighterRest && o->action != kKarateFighterAttack) {
        const float share = accuracy / (accuracy + d->evasion);
        c = d->special == 5 ? 0.6f * share + 0.05f : 1.5f * share + 0.1f;
        if (c > 1.0f) c = 1.0f;
    }
    if (c >= KarateFighterRand()) {
        o->flags |= kKarateWillLand;
        return 1;
    }
    o->flags &= uint16_t(~kKarateWillLand);
    return 0;
}

void KarateUpdateIncoming(Task* task) {
    ObjectWork* o = task->objectWork;
    const uint8_t s = o->action;
    const bool open = s == kKarateFighterFaceOff || s == kKarateFighterCloseIn || s == kKarateFighterAttack ||
                      s == kKarateFighterRest;
    if (!open) {
        o->flags &= uint16_t(~(kKarateIncoming | kKarateWillLand | kKarateBlowNow));
        return;
    }
    if ((o->flags & kKarateIncoming) == 0) return;
    constexpr uint16_t kClear = kKarateIncoming | kKarateWillLand | kKarateMyHitLands | kKarateBlowNow;
    if ((o->flags & kKarateWillLand) != 0) {
        if ((o->flags & kKarateBlowNow) == 0) return;
        o->flags &= uint16_t(~kClear);
        KarateFighterGoState(task, kKarateFighterHit);
    } else {
        o->flags &= uint16_t(~kClear);
        KarateFighterGoState(task, kKarateFighterEvade);
    }
}

void KarateUpdateSpirit(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    ObjectWork* o = task->objectWork;
    const uint8_t s = o->action;
    if (f == nullptr || s == kKarateFighterIntro || s == kKarateFighterLoser || s == kKarateFighterResult) return;
    f->spirit -= 1000.0f / (1800.0f + 1.8f * f->stamina);
    if (s == kKarateFighterRest && (f->move->moveFlags & kKarateActive) != 0) KarateFighterCheer(task, f);
    if (f->spirit > kKarateSpiritMax) f->spirit = kKarateSpiritMax;
    if (f->spirit < 0.0f) {
        f->spirit = 0.0f;
        o->flags |= kKarateExhausted;
    }
    if (s == kKarateFighterFaceOff && KarateFighterFrameCounter(task) == 0 && f->spirit < 500.0f) {
        const float chance = (500.0f - f->spirit) / (KarateCompareHealth() == f->side ? 2000.0f : 4000.0f);
        if (KarateFighterRand() < chance) o->flags |= kKarateExhausted;
    }
    if (s == kKarateFighterFaceOff && (o->flags & kKarateExhausted) != 0)
        KarateFighterGoState(task, kKarateFighterRest);
}

void KarateUpdateMove(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->move == nullptr || GetMoveWork(task) == nullptr) return;
    KarateMoveState* ms = f->move;
    ms->frame = ms->motion != nullptr ? ms->motion->frame : 0.0f;
    switch (ms->moveId) {
        case 3:
        case 37: KarateFighterMoveCloseIn(task, f, ms); break;
        case 4:
        case 7: KarateFighterMoveJab(task, ms); break;
        case 5:
        case 8: KarateFighterMoveSwing(task, f, ms); break;
        case 9:
        case 10:
        case 11:
        case 29:
        case 30:
        case 31: KarateFighterMoveReaction(task, f, ms); break;
        case 12:
        case 38: KarateFighterMoveDodge(task, f, ms); break;
        case 20: KarateFighterMoveTired(task, f, ms); break;
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27: KarateFighterMoveRest(task, ms); break;
        case 28: KarateFighterMoveYawn(task, ms); break;
        case 39:
        case 40: KarateFighterMoveBalance(task, f, ms); break;
        case 42: KarateFighterMoveVictory(task, ms); break;
        case 44: KarateFighterMoveDraw(task, ms); break;
        case 45: KarateFighterMoveStoredPose(task, ms); break;
        default:
            // Poses (the rows no state starts as a move play as poses too).
            if (ms->moveId >= 0 && ms->moveId < kKarateMoveRows) KarateFighterMovePose(task, f, ms);
            break;
    }
}

int32_t KarateCheckRingOut(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr) return 0;
    if (KarateMainTask != nullptr && KarateMainTask->objectWork != nullptr &&
        KarateMainTask->objectWork->action >= kKarateStateResult)
        return 0;
    ObjectWork* o = task->objectWork;
    MoveWork* m = GetMoveWork(task);
    const bool offBalance = (f->fighterFlags & kKarateOffBalance) != 0;
    const float bodyX = f->bodyPointA != nullptr ? std::fabs(f->bodyPointA[0]) : 0.0f;
    if (offBalance && bodyX > 15.8f) {
        if (o->pos.y > 7.0f) {
            // Still on the ring floor: it slides backward over the edge.
            const int32_t back = o->ang.y + 0x8000;
            m->acceleration.x += vxSin(back) * 0.04f;
            m->acceleration.z += vxCos(back) * 0.04f;
            return 0;
        }
        if (o->pos.y < 0.05f) {
            float* v[3] = {&m->velocity.x, &m->velocity.y, &m->velocity.z};
            for (float* c : v) {
                if (*c > 0.05f) {
                    *c *= 0.5f;
                    if (*c <= 0.05f) *c = 0.0f;
                }
            }
        }
    }
    if (KarateMain == nullptr || KarateMain->boutPhase != kKarateBoutRunning) return 0;
    if (o->pos.y < 7.0f || (offBalance && bodyX > 16.0f)) {
        KarateMain->busy = kKarateBusyKnockOut;
        o->flags |= kKarateKnockedOut;
        f->fighterFlags |= kKarateRingOut;
        return 1;
    }
    return 0;
}

void KarateUpdateCollision(Task* task) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr) return;
    if (f->bodyPointA != nullptr) {
        const VxVector a{f->bodyPointA[0], f->bodyPointA[1], f->bodyPointA[2]};
        CollisionSetShapeCenter(task, 0, &a);
    }
    if (f->bodyPointB != nullptr) {
        const VxVector b{f->bodyPointB[0], f->bodyPointB[1], f->bodyPointB[2]};
        CollisionSetShapeCenter(task, 1, &b);
    }
    CollisionRegister(task);
}

// ---- Result and intro ----

void KarateFighterResultPose(Task* task, const VxVector* position) {
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->move == nullptr || task->objectWork == nullptr || position == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->flags &= uint16_t(~kKarateCheerPending);
    if (f->pomuTask != nullptr) AL_UpdateBodyPoints(f->pomuTask);
    o->pos = *position;
    o->ang = {0, 0, 0};
    if (PomuWork* pw = PomuWorkOf(f->pomuTask)) {
        pw->object.pos = o->pos;
        pw->object.ang = o->ang;
    }
    if (MoveWork* m = GetMoveWork(task)) m->velocity = {0.0f, 0.0f, 0.0f};
    const int8_t winner = KarateMain != nullptr ? KarateMain->winner : kKarateDraw;
    const uint32_t owner = KarateFighterOwner(task);
    if (winner == kKarateDraw || winner == kKarateNoResult) {
        KarateSetMove(task, 44);
        KarateFighterGoState(task, kKarateFighterResult);
        o->nextAction = 1;
        return;
    }
    const bool won = winner == f->side;
    bool voice = false;
    if (won) {
        o->flags &= uint16_t(~kKarateKnockedOut);
        KarateFighterGoState(task, kKarateFighterResult);
        o->nextAction = 1;
        if (f->special == 3) {
            KarateFighterStartMoveRow(task, 45);
            PlaySoundEffect(0x608D, 0, 0, 0);
        } else if (f->special == 1) {
            KarateFighterStartMoveRow(task, 50);
            PlaySoundEffect(0x6036, 0, 0, 0);
        } else if (f->special == 2) {
            KarateFighterStartMoveRow(task, 47);
            PlaySoundEffect(0x6038, 0, 0, 0);
        } else if (f->special == 4) {
            KarateFighterStartMoveRow(task, 52);
            PlaySoundEffect(0x6079, 0, 0, 0);
        } else if ((f->fighterFlags & kKarateClumsy) != 0) {
            KarateSetMove(task, 15);
        } else {
            KarateSetMove(task, KarateFighterRand() < 0.5f ? 13 : 14);
            voice = true;
        }
    } else {
        o->flags |= kKarateKnockedOut;
        KarateFighterGoState(task, kKarateFighterLoser);
        if (f->special == 1) {
            KarateFighterStartMoveRow(task, 44);
            PlaySoundEffect(0x6067, 0, 0, 0);
        } else if (f->special == 2) {
            KarateFighterStartMoveRow(task, 49);
            PlaySoundEffectTimed(0x6001, owner, 1, 0, 120);
        } else {
            KarateSetMove(task, KarateFighterRand() < 0.5f ? 16 : 17);
            voice = true;
        }
    }
    if (voice) {
        const int32_t effect = won ? 0x6033 : 0x6001;
        PlaySoundEffectTimed(effect, owner, 1, 0, 120);
        SetSoundEffectPan(f->side == 0 ? -64 : 64, effect, owner);
    }
}

void KarateFighterIntroVoice(int32_t side) {
    if (KarateMain == nullptr || side < 0 || side > 1) return;
    Task* task = KarateMain->fighter[side];
    KarateFighterWork* f = KarateFighterWorkOf(task);
    if (f == nullptr || f->move == nullptr) return;
    KarateFighterIntroVoiceOf(task, f);
}
