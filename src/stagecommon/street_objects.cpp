#include "src/stagecommon/street_objects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/object/comobj.h"
#include "src/stagecommon/object_list.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

namespace {

constexpr int32_t kStage = 13;
// The stage that borrows this stage's files and has no music switches.
constexpr int32_t kBorrowingStage = 52;
// Game-sequence states the music switch follows.
constexpr int16_t kSequenceFadeIn = 7;
constexpr int16_t kSequenceNine = 9;
constexpr int16_t kSequenceThirteen = 13;
constexpr int16_t kSequencePlay = 16;
// Board-riding actions the steering zone turns.
constexpr uint8_t kGuidanceFirstAction = 76, kGuidanceLastAction = 82;

VxTexlist* StreetTexlist() {
    auto* list = static_cast<VxTexlist*>(FindStageData(StreetDataName(StreetData::Texlist)));
    return InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

// The model of a street prop from the data, or null (said once per prop).
void* StreetModel(StreetData which) {
    static bool said[16] = {};
    const VxObject* node = FindStageModelNode(StreetDataName(which));
    if (node != nullptr && node->model != nullptr) return node->model;
    const size_t i = size_t(which) < 16 ? size_t(which) : 15;
    SayOnce(said[i], std::string("stage 13: no street model ") + StreetDataName(which) + ", a plain box stands in\n");
    return nullptr;
}

// Half sizes of the plain box of each prop (width, half height, depth).
struct PlainBox {
    float w, h, l;
};
PlainBox PlainBoxOf(StreetData which) {
    switch (which) {
        case StreetData::BuildingFront: return {60.0f, 40.0f, 10.0f};
        case StreetData::Palm: return {4.0f, 30.0f, 4.0f};
        case StreetData::FenceShort: return {20.0f, 7.5f, 5.0f};
        case StreetData::FenceLong: return {50.0f, 7.5f, 5.0f};
        case StreetData::Lamp: return {2.0f, 25.0f, 2.0f};
        case StreetData::SignBoard: return {15.0f, 10.0f, 2.0f};
        default: return {10.0f, 10.0f, 10.0f};
    }
}

// The plain box's size rides in the ObjectWork's kind byte: the StreetData row.
void DrawPlainStreetObject(const ObjectWork* o) {
    const PlainBox b = PlainBoxOf(StreetData(o->kind));
    DrawCarBox(b.w, b.h, b.l, kStreetPlainColour, 0xFFFFFFFFu);
}

const CollisionShape kFenceShortShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 15.0f, 0.0f}, 20.0f, 15.0f, 5.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 32.0f, 0.0f}, 6.0f, 20.0f, 0.0f, 0, 0, 16384},
};
const CollisionShape kFenceLongShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 15.0f, 0.0f}, 50.0f, 15.0f, 5.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 32.0f, 0.0f}, 6.0f, 50.0f, 0.0f, 0, 0, 16384},
};

// The common prop load: the range check, then action 4 (range-checked by the
// shared exec), the yaw display, the borrowed slots and, for fences, the two
// shapes of collision list 4. False when the prop went out of range.
bool LoadProp(Task* task, StreetData which, const CollisionShape* shapes) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOutDefault(task) != 0) return false;
    ObjectWork* o = task->objectWork;
    o->action = kComObjRangeCheck;
    o->kind = uint8_t(which);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(StreetModel(which));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(StreetTexlist());
    task->display = &PropDisplayYaw;
    task->exec = &ComObjExec;
    task->destructor = &ForgetBorrowedWorkSlots;
    if (shapes != nullptr) CollisionInit(task, shapes, 2, 4);
    return true;
}

// Lamps and sign boards: the prop load, then their own display, the range
// check alone and action 0.
void LoadStandingProp(Task* task, StreetData which, TaskCallback display) {
    if (!LoadProp(task, which, nullptr)) return;
    task->objectWork->action = 0;
    task->display = display;
    task->exec = CheckRangeOutExec;
    task->destructor = &ForgetBorrowedWorkSlots;
}

// Select, push, place and turn by angle Y; false (nothing pushed) without work.
bool BeginPropDraw(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return false;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    return true;
}

const char* StreamName(StreetData which) {
    const char* name = static_cast<const char*>(FindStageData(StreetDataName(which)));
    if (name != nullptr && InsideDataModule(name, 1)) {
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        const size_t left = size - size_t(reinterpret_cast<const uint8_t*>(name) - base);
        if (std::memchr(name, 0, left) != nullptr) return name;
    }
    return nullptr;
}

// 16-bit wrapped difference.
int32_t SignedAngleGap(int32_t a, int32_t b) { return int32_t(int16_t(uint16_t(a - b))); }

}  // namespace

// ---- Props ----

void PropDisplayYaw(Task* task) {
    if (task == nullptr || !BeginPropDraw(task)) return;
    if (task->velocityWork != nullptr) epDrawModel(reinterpret_cast<VxMeshModel*>(task->velocityWork));
    else DrawPlainStreetObject(task->objectWork);
    vxPopMatrix();
}

void LampDisplay(Task* task) { PropDisplayYaw(task); }

int32_t SignBoardTexture(int32_t angleX) { return kSignBoardFirstTexture + (angleX & 0xFF) % kSignBoardPictures; }

int32_t SetFirstStripTexture(VxChunkModel* model, int32_t texture) {
    if (model == nullptr || model->plist == nullptr) return 0;
    // A model of the data is walked inside the module; one of the program's own
    // to its end marker.
    const bool inModule = InsideDataModule(model->plist, 2);
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096; ++guard) {
        if (inModule && !InsideDataModule(p, 4)) return 0;
        const uint16_t h = static_cast<uint16_t>(p[0]);
        const int type = h & 0xFF;
        if (h == kVxPolyEnd || type == kVxPolyEnd || type == kVxPolyCache) return 0;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (uint32_t(texture) & 0x3FFFu));
            return 1;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
    return 0;
}

void SignBoardDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    auto* model = reinterpret_cast<VxChunkModel*>(task->velocityWork);
    if (model != nullptr) SetFirstStripTexture(model, SignBoardTexture(task->objectWork->ang.x));
    if (!BeginPropDraw(task)) return;
    if (model != nullptr) vxDrawChunkModel(model);
    else DrawPlainStreetObject(task->objectWork);
    vxPopMatrix();
}

void ObjectSblg(Task* task) { LoadProp(task, StreetData::BuildingFront, nullptr); }
void ObjectPalm(Task* task) { LoadProp(task, StreetData::Palm, nullptr); }
void ObjectSlider(Task* task) { LoadProp(task, StreetData::Slider, nullptr); }
void ObjectBar(Task* task) { LoadProp(task, StreetData::Bar, nullptr); }
void ObjectFenceS(Task* task) { LoadProp(task, StreetData::FenceShort, kFenceShortShapes); }
void ObjectFenceL(Task* task) { LoadProp(task, StreetData::FenceLong, kFenceLongShapes); }
void ObjectLamp(Task* task) { LoadStandingProp(task, StreetData::Lamp, &LampDisplay); }
void ObjectSignBoard(Task* task) { LoadStandingProp(task, StreetData::SignBoard, &SignBoardDisplay); }

void ObjectGreenB(Task* task) {
    if (task == nullptr) return;
    const auto* templ = static_cast<const LandTemplate*>(FindStageData(StreetDataName(StreetData::HedgeLand)));
    auto* model = reinterpret_cast<VxMeshModel*>(StreetModel(StreetData::HedgeBlock));
    if (templ == nullptr || !InsideDataModule(templ, sizeof(LandTemplate)) || model == nullptr) {
        static bool said = false;
        SayOnce(said, "stage 13: the hedge block's land data is missing; it only keeps to its range\n");
        task->exec = &PlaceholderObjectExec;
        PlaceholderObjectExec(task);
        return;
    }
    SetupLandObject(task, StreetTexlist(), model, nullptr, 0, templ, 4);
}

// ---- Music switch ----

const char* StreetMusicStream(int32_t stream) {
    const StreetData which = stream == 2   ? StreetData::MusicStream2
                             : stream == 3 ? StreetData::MusicStream3
                                           : StreetData::MusicStream1;
    if (const char* name = StreamName(which)) return name;
    static bool said = false;
    SayOnce(said, "stage 13: a section theme is missing; the stage's music stands in\n");
    const char* fallback = FindStageModuleString(StageModuleData::Music, kStage);
    return fallback != nullptr ? fallback : "";
}

namespace {
// The three themes' names as the switch found them at its load: its
// destructor may run after the stage's data is gone (the program's end).
std::string gThemes[3];
const char* Theme(int32_t stream) {
    const std::string& kept = gThemes[stream >= 1 && stream <= 3 ? stream - 1 : 0];
    return kept.empty() ? StreetMusicStream(stream) : kept.c_str();
}
}  // namespace

void ObjectAdxChg(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (CurrentStage == kBorrowingStage) return;
    for (int32_t stream = 1; stream <= 3; ++stream) gThemes[stream - 1] = StreetMusicStream(stream);
    task->display = &EmptyFunction;
    task->exec = &MusicSwitchExec;
    task->destructor = &MusicSwitchDestructor;
}

void MusicSwitchExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const uint8_t state = o->action;
    if ((state == kMusicSwitchWaiting || state == kMusicSwitchReset || state == kMusicSwitchPlaying) &&
        IsPlayerNearPoint(&o->pos, o->scale.x) != 0) {
        o->action = kMusicSwitchFired;
        win::OutputDebugString("stage 13: the music switch starts the second theme\n");
        StopBgm();
        SetBgm(Theme(2));
        PlayBgm();
    }
    switch (SequenceState) {
        case kSequenceNine:
            if (o->action != kMusicSwitchFired) o->action = kMusicSwitchStateNine;
            break;
        case kSequenceThirteen: o->action = kMusicSwitchReset; break;
        case kSequencePlay:
            if (o->action != kMusicSwitchFired) {
                SetBgm(Theme(3));
                o->action = kMusicSwitchPlaying;
            }
            break;
        default: break;
    }
}

void MusicSwitchDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (SequenceState == kSequenceFadeIn) o->action = kMusicSwitchReset;
    switch (o->action) {
        case kMusicSwitchReset: SetBgm(Theme(1)); break;
        case kMusicSwitchFired:
        case kMusicSwitchStateNine:
        case kMusicSwitchPlaying:
            if (RestartPoints[0].stage != CurrentStage) ClearRestartPoint(0);
            SetBgm(Theme(RestartPoints[0].checkpoint >= 0 ? 1 : 3));
            break;
        default: break;
    }
}

// ---- Steering zone ----

bool GuidanceContains(const ObjectWork* zone, const VxVector* point) {
    if (zone == nullptr || point == nullptr) return false;
    const float hx = float((zone->ang.x & 0xFF) * 2), hy = float((zone->ang.y & 0xFF) * 2),
                hz = float((zone->ang.z & 0xFF) * 2);
    const float dx = point->x - zone->pos.x, dy = point->y - zone->pos.y, dz = point->z - zone->pos.z;
    // Turned by minus angle Y: the inverse of x' = x cos a + z sin a, z' = z cos a - x sin a.
    const int32_t a = zone->ang.y & 0xFFFF;
    float x = dx, z = dz;
    if (a != 0) {
        const float s = vxSin(a), c = vxSin((a + 0x4000) & 0xFFFF);
        x = dx * c - dz * s;
        z = dz * c + dx * s;
    }
    return std::fabs(x) <= hx && std::fabs(dy) <= hy && std::fabs(z) <= hz;
}

void ObjectGuidance(Task* task) {
    if (task == nullptr) return;
    task->exec = &GuidanceExec;
    task->display = &EmptyFunction;
    GuidanceExec(task);
}

void GuidanceExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) {
        task->exec = &FreeTask;
        return;
    }
    const ObjectWork* zone = task->objectWork;
    const VxVector target = {zone->pos.x + zone->scale.x, zone->pos.y, zone->pos.z + zone->scale.z};
    for (int p = 0; p < 2; ++p) {
        ObjectWork* player = PlayerObjectWorks[p];
        PlayerWork* work = PlayerWorks[p];
        if (player == nullptr || work == nullptr) continue;
        if (player->action < kGuidanceFirstAction || player->action > kGuidanceLastAction) continue;
        if (!GuidanceContains(zone, &player->pos)) continue;
        const double towards = std::atan2(double(target.z - player->pos.z), double(target.x - player->pos.x));
        const int32_t heading = static_cast<int32_t>(towards * double(kRadiansToAngle2PlacesF));
        const bool steering = (player->flags & kPlayerFlagNoControl) == 0 && AnalogInput[p].magnitude != 0.0f &&
                              ((player->flags & kPlayerFlagAutoRun) != 0 || work->noControlTimer == 0);
        const float forward = work->localSpeed.x;
        if (player->action == kGuidanceLastAction || (!steering && std::fabs(forward) < kGuidanceSteerSpeed)) {
            player->ang.y = ApproachAngle(heading, kGuidanceTurnStep, player->ang.y);
            if (PlayerVelocityWorks[p] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[p])->target.y = player->ang.y;
        }
        if (std::abs(SignedAngleGap(player->ang.y, heading)) <= kGuidanceFacingWindow &&
            work->localSpeed.x < kGuidancePushBelow)
            work->localSpeed.x += kGuidancePush;
    }
}
