// Stage 18's fish schools: see fish.h.
#include "src/stg18/fish.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg18/stg18_data.h"

namespace {

constexpr float kFishNearEyeSquared = 10000.0f;                            // within 100 of the camera eye
constexpr float kFishSpan = kFishNoneActiveMargin - kFishAllActiveMargin;  // 295
constexpr float kFishStillSquared = 0.0001f;
constexpr float kFishWander = 0.7f;
constexpr float kFishTimerSpan = 200.0f;
constexpr float kFishJitterChance = 0.0666667f;
constexpr float kFishJitterFlat = 0.02f, kFishJitterRise = 0.01f;
constexpr float kFishDragFlat = 0.98f, kFishDragRise = 0.85f, kFishRiseBias = 0.00001f;
constexpr float kFishTurn = 0.12f, kFishFaceTurn = 0.8f, kFishFlankShare = 0.2f;
constexpr float kFishPlainHalf = 0.6f;

float FishUnit() { return float(crt::rand()) / 32768.0f; }
// A random amount in [-a, +a].
float FishSpread(float a) { return (FishUnit() - 0.5f) * 2.0f * a; }

// A world offset from the box centre turned into the box's frame, and back.
VxVector FishToBox(const VxVector& d, int32_t angleY) {
    const float s = vxSin(angleY), c = vxCos(angleY);
    return {c * d.x - s * d.z, d.y, s * d.x + c * d.z};
}
VxVector FishToWorld(const VxVector& p, int32_t angleY) {
    const float s = vxSin(angleY), c = vxCos(angleY);
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

float Squared(const VxVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A viewport's camera eye (the player's place while it has no camera).
bool FishEye(int32_t viewport, VxVector* eye) {
    if (viewport < 0 || viewport >= kCameraCount) return false;
    if (const CameraState* camera = CameraStates[viewport]) {
        *eye = camera->eye;
        return true;
    }
    if (viewport < 2 && PlayerObjectWorks[viewport] != nullptr) {
        *eye = PlayerObjectWorks[viewport]->pos;
        return true;
    }
    return false;
}

// The viewer: viewport 0, or in two-player play the nearer of the two
// viewports (0 on a tie); -1 without any.
int32_t FishViewer(const ObjectWork* o, VxVector* eye) {
    VxVector e0{}, e1{};
    const bool has0 = FishEye(0, &e0);
    const bool has1 = TwoPlayerMode != 0 && FishEye(1, &e1);
    if (has0 && has1) {
        if (Squared(VecSub(e1, o->pos)) < Squared(VecSub(e0, o->pos))) {
            *eye = e1;
            return 1;
        }
        *eye = e0;
        return 0;
    }
    if (has0) {
        *eye = e0;
        return 0;
    }
    if (has1) {
        *eye = e1;
        return 1;
    }
    return -1;
}

int32_t ToAngle(float radians) { return crt::FloatToInt(radians * kRadiansToAngle2PlacesF); }

// One axis of the box: bounce off the wall (the position stays) or move.
void FishMoveAxis(float& position, float& velocity, float half) {
    const float next = position + velocity;
    if (std::fabs(next) >= half) velocity = -velocity;
    else position = next;
}

void StepFish(const Task* task, FishEntry& fish, uint32_t F, int32_t viewport, const VxVector& eyeInBox,
              const VxVector* playerInBox, const VxVector& half) {
    fish.timer = fish.timer >= 2 ? int16_t(fish.timer - 1) : int16_t(0);
    FishMoveAxis(fish.position.x, fish.velocity.x, half.x);
    FishMoveAxis(fish.position.y, fish.velocity.y, half.y);
    FishMoveAxis(fish.position.z, fish.velocity.z, half.z);
    fish.velocity.x *= kFishDragFlat;
    fish.velocity.z *= kFishDragFlat;
    fish.velocity.y = (fish.velocity.y + kFishRiseBias) * kFishDragRise;
    const float eyeSquared = Squared(VecSub(fish.position, eyeInBox));
    if ((fish.kind & kFishFarBit) != 0) {
        if (eyeSquared < kFishNearEyeSquared) {
            fish.kind = uint16_t(fish.kind & ~kFishFarBit);
        } else if ((F & 7u) == 0) {
            return;  // the far fish keeps its timer and rests this frame
        } else {
            F >>= 3;
        }
    }
    if ((F & 7u) == 0 && fish.timer == 0) {
        const VxVector p = playerInBox != nullptr ? VecSub(fish.position, *playerInBox) : VxVector{1e9f, 0.0f, 0.0f};
        const float p2 = Squared(p);
        if (p2 < kFishFleeDistanceSquared) {
            // A fish exactly at the player has no way away: it keeps its course.
            if (p2 > 0.0f) {
                const float k = kFishFleeSpeed / std::sqrt(p2);
                fish.velocity = {p.x * k, p.y * k, p.z * k};
            }
            fish.timer = int16_t(crt::FloatToInt(FishUnit() * kFishTimerSpan * 0.5f));
        } else {
            // A fleeing fish keeps its 0.7 exactly; the others wander.
            if (Squared(fish.velocity) <= kFishStillSquared) {
                fish.velocity.x += FishSpread(kFishWander);
                fish.velocity.y += FishSpread(kFishWander);
                fish.velocity.z += FishSpread(kFishWander);
                fish.timer = int16_t(crt::FloatToInt(FishUnit() * kFishTimerSpan));
            } else if (eyeSquared > kFishNearEyeSquared) {
                fish.kind = uint16_t(fish.kind | kFishFarBit);
            }
            if (FishUnit() < kFishJitterChance) {
                fish.velocity.x += FishSpread(kFishJitterFlat);
                fish.velocity.z += FishSpread(kFishJitterFlat);
                fish.velocity.y += FishSpread(kFishJitterRise);
            }
        }
    }
    if (std::fabs(fish.velocity.z) > 0.0f && (F & 3u) == 0) {
        fish.targetPitch = int16_t(ToAngle(-std::atan2(fish.velocity.y, std::fabs(fish.velocity.z))));
        fish.targetHeading = int16_t(ToAngle(std::atan2(fish.velocity.x, fish.velocity.z)));
    }
    fish.pitch = int16_t(fish.pitch + crt::FloatToInt(float(int16_t(fish.targetPitch - fish.pitch)) * kFishTurn));
    fish.heading =
        int16_t(fish.heading + crt::FloatToInt(float(int16_t(fish.targetHeading - fish.heading)) * kFishTurn));
    if ((F & 3u) == 0 && viewport >= 0) {
        const int32_t face = FishFaceCameraAngle(task, viewport, &fish.position);
        fish.face += crt::FloatToInt(float(int16_t(face - int16_t(fish.face))) * kFishFaceTurn);
    }
}

VxChunkModel* FishModelOf(int32_t kind, VxTexlist** texlist) {
    static constexpr Stg18Data kModels[3] = {Stg18Data::FishModel1, Stg18Data::FishModel2, Stg18Data::FishModel3};
    static constexpr Stg18Data kLists[3] = {Stg18Data::FishTexlist1, Stg18Data::FishTexlist2, Stg18Data::FishTexlist3};
    const int32_t k = std::clamp(kind, 1, 3) - 1;
    *texlist = Stg18Finds().Texlist(kLists[k]);
    VxObject* node = Stg18Finds().ChunkNode(kModels[k]);
    return node != nullptr ? static_cast<VxChunkModel*>(node->model.get()) : nullptr;
}

void FreeFishRecords(Task* task) {
    if (task->velocityWork != nullptr) {
        void* fish = task->velocityWork;
        task->velocityWork = nullptr;
        FreeTagged(fish, __FILE__, __LINE__);
    }
    if (task->userWork != nullptr) {
        void* school = task->userWork;
        task->userWork = nullptr;
        FreeTagged(school, __FILE__, __LINE__);
    }
}

}  // namespace

float FishRangeSquared(float largestHalf) {
    const float r = largestHalf + kFishNoneActiveMargin;
    return r * r + 10.0f;
}

int32_t FishActiveCount(int32_t count, float largestHalf, float d) {
    if (d < largestHalf + kFishAllActiveMargin) return count;
    const float share = std::max(0.0f, (largestHalf + kFishNoneActiveMargin - d) / kFishSpan);
    return int16_t(crt::FloatToInt(float(count) * share));
}

int32_t FishFaceCameraAngle(const Task* school, int32_t viewport, const VxVector* position) {
    const ObjectWork* o = school != nullptr ? school->objectWork : nullptr;
    VxVector eye{};
    if (o == nullptr || position == nullptr || !FishEye(viewport, &eye)) return 0;
    const VxVector world = VecAdd(o->pos, FishToWorld(*position, o->ang.y));
    const float dx = eye.x - world.x, dz = eye.z - world.z;
    return -o->ang.y - (-ToAngle(std::atan2(dx, dz)));
}

FishSchool* FishSchoolOf(const Task* task) {
    // The record is the school's once its load has installed the destructor.
    return task != nullptr && task->destructor == &ObjectFishDestructor ? reinterpret_cast<FishSchool*>(task->userWork)
                                                                        : nullptr;
}

FishEntry* FishEntriesOf(const Task* task) {
    return FishSchoolOf(task) != nullptr ? reinterpret_cast<FishEntry*>(task->velocityWork) : nullptr;
}

void ObjectFish(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t count = o->ang.z & 0xFF;
    // An empty school keeps this load as its exec and does nothing.
    if (count == 0) return;
    const float largest = std::max({o->scale.x, o->scale.y, o->scale.z});
    if (CheckRangeOut(task, FishRangeSquared(largest)) != 0) return;
    auto* school = static_cast<FishSchool*>(CallocTagged(1, sizeof(FishSchool), __FILE__, __LINE__));
    auto* fish = static_cast<FishEntry*>(CallocTagged(size_t(count), sizeof(FishEntry), __FILE__, __LINE__));
    if (school == nullptr || fish == nullptr) {
        // Tried again next frame.
        if (school != nullptr) FreeTagged(school, __FILE__, __LINE__);
        if (fish != nullptr) FreeTagged(fish, __FILE__, __LINE__);
        return;
    }
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(school);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(fish);
    task->exec = &ObjectFishExec;
    task->display = &ObjectFishDisplay;
    task->destructor = &ObjectFishDestructor;
    school->count = count;
    school->activeCount = 0;
    school->largestHalf = largest;
    const VxVector half = o->scale;
    for (int32_t i = 0; i < count; ++i) {
        FishEntry& f = fish[i];
        f.position.x = (FishUnit() - 0.5f) * 2.0f * half.x;
        f.position.y = (FishUnit() - 0.5f) * 2.0f * half.y;
        f.position.z = (FishUnit() - 0.5f) * 2.0f * half.z;
        const int32_t h = crt::rand();
        f.kind = uint16_t(h % 3 == 2 ? crt::rand() % 3 + 1 : h % 3 + 1);
        f.timer = int16_t(crt::FloatToInt(FishUnit() * kFishTimerSpan));
    }
    o->spare = 0;
}

void ObjectFishExec(Task* task) {
    FishSchool* school = FishSchoolOf(task);
    FishEntry* fish = FishEntriesOf(task);
    if (school == nullptr || fish == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (CheckRangeOut(task, FishRangeSquared(school->largestHalf)) != 0) return;
    VxVector eye{};
    const int32_t viewport = FishViewer(o, &eye);
    if (viewport < 0) {
        school->activeCount = 0;
    } else {
        const float d = std::sqrt(Squared(VecSub(eye, o->pos)));
        school->activeCount = std::clamp(FishActiveCount(school->count, school->largestHalf, d), 0, school->count);
    }
    const VxVector eyeInBox = FishToBox(VecSub(eye, o->pos), o->ang.y);
    VxVector playerInBox{};
    const VxVector* player = nullptr;
    if (viewport >= 0 && PlayerObjectWorks[viewport] != nullptr) {
        playerInBox = FishToBox(VecSub(PlayerObjectWorks[viewport]->pos, o->pos), o->ang.y);
        player = &playerInBox;
    }
    const int32_t active = school->activeCount;
    for (int32_t k = 0; k < active; ++k) {
        const uint32_t F = uint32_t(o->spare) + uint32_t(active - 1 - k);
        StepFish(task, fish[k], F, viewport, eyeInBox, player, o->scale);
    }
    o->spare = uint16_t(o->spare + 1);
}

void ObjectFishDisplay(Task* task) {
    const FishSchool* school = FishSchoolOf(task);
    const FishEntry* fish = FishEntriesOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (school == nullptr || fish == nullptr || o == nullptr) return;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    bool plainMissing = false;
    for (int32_t k = 0; k < school->activeCount && k < school->count; ++k) {
        const FishEntry& f = fish[k];
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), f.position.x, f.position.y, f.position.z);
        const int32_t turn = int16_t(f.face - f.heading);
        int32_t yaw;
        if (turn > 0) yaw = f.heading + crt::FloatToInt(kFishFlankShare * float(int16_t(f.face - f.heading - 0x4000)));
        else yaw = f.heading + crt::FloatToInt(kFishFlankShare * float(int16_t(f.face - f.heading + 0x4000)));
        vxRotateY(vxCurrentMatrix(), yaw);
        vxRotateX(vxCurrentMatrix(), f.pitch);
        VxTexlist* list = nullptr;
        if (VxChunkModel* model = FishModelOf(f.kind & 3, &list)) {
            if (list != nullptr) vxSetTexlist(list);
            DrawChunkModelUniformScaled(model, kFishDrawScale);
        } else {
            plainMissing = true;
            DrawCarBox(kFishPlainHalf * kFishDrawScale * 0.5f, kFishPlainHalf * kFishDrawScale * 0.5f,
                       kFishPlainHalf * kFishDrawScale, kFishPlainColour, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
    // Said once for the data module loaded (the helper keeps the mark).
    if (plainMissing) StageDataSayOnce("stage 18: a fish model is missing: those fish draw as plain boxes\n");
}

void ObjectFishDestructor(Task* task) {
    if (task == nullptr || FishSchoolOf(task) == nullptr) return;
    FreeFishRecords(task);
}
