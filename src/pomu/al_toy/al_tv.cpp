// The TV: switching on and off, the programmes and their screen pictures, the
// field that calls the creatures to watch, the jingles, and its drawing.
//
// The ObjectWork holds the TV's state: the action byte is the state, the
// next-action byte is cleared at each change of state, the spare byte after
// the kind is the frame divider, the 16-bit word after the flags counts the
// frames since the last switch-on or change of programme and the x angle is
// the picture index within the state's picture table.
#include "src/pomu/al_toy/al_tv.h"

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/adx.h"
#include "src/stagecommon/stage_data_finds.h"

Task* ALO_TVTask = nullptr;
const void* GardenTvModelOverride[2] = {};

namespace {

constexpr int32_t kAlTvLevel = 4;
constexpr int32_t kAlTvCollisionClass = 4;
constexpr int32_t kAlTvToyTexlist = 10;  // "AL_TOY" among the garden's lists
constexpr int32_t kAlTvAngle = 0x8000;
constexpr float kAlTvFieldRadius = 25.5f;
constexpr int32_t kAlTvFieldLifetime = 3600;
constexpr uint16_t kAlTvLastTimer = 3600;  // a timer above this switches the TV off
constexpr int32_t kAlTvSwitchPeriod = 6;
constexpr int32_t kAlTvLastSwitchIndex = 3;
constexpr float kAlTvDrawLowering = 1.5f;
constexpr int32_t kAlTvTouchKind = 177;  // a creature's second touch: the next programme

// One sphere of radius 2, 1 above the position: the creatures' touch fields
// and the player meet it.
const CollisionShape kAlTvShape = {
    0, kShapeSphere, 0x77, 0x0C, kShapeUnrotated, {0.0f, 1.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0};

// The pictures of the switching and of each programme: the textures in turn,
// the frames each stays, and whether the next is drawn at random.
struct AlTvPictures {
    int32_t textures[5];
    int32_t count;
    int32_t period;
    bool random;
};
const AlTvPictures kAlTvSwitchingOn = {{15, 14, 13, 12}, 4, kAlTvSwitchPeriod, false};
const AlTvPictures kAlTvSwitchingOff = {{12, 13, 14, 15}, 4, kAlTvSwitchPeriod, false};
const AlTvPictures kAlTvNoisePictures = {{16, 17}, 2, 3, false};
const AlTvPictures kAlTvSportsPictures = {{1, 2, 3, 4, 5}, 5, 10, false};
const AlTvPictures kAlTvCartoonPictures = {{6, 7, 8}, 3, 14, false};
const AlTvPictures kAlTvDramaPictures = {{9, 10, 11}, 3, 151, true};

const AlTvPictures* AlTvProgrammePictures(uint8_t state) {
    switch (state) {
        case kTvNoiseStart:
        case kTvNoise: return &kAlTvNoisePictures;
        case kTvSportsStart:
        case kTvSports: return &kAlTvSportsPictures;
        case kTvCartoonStart:
        case kTvCartoon: return &kAlTvCartoonPictures;
        case kTvDramaStart:
        case kTvDrama: return &kAlTvDramaPictures;
        default: return nullptr;
    }
}

// The programme a change of programme goes to: noise and sports to the
// cartoon, the cartoon to the drama, the drama to sports.
uint8_t AlTvNextProgramme(uint8_t state) {
    switch (state) {
        case kTvCartoonStart:
        case kTvCartoon: return kTvDramaStart;
        case kTvDramaStart:
        case kTvDrama: return kTvSportsStart;
        default: return kTvCartoonStart;
    }
}

// ---- The models ----

const char* const* AlTvModelNames() {
    static const char* names[2] = {GardenTvDataName(GardenTvData::Tv), GardenTvDataName(GardenTvData::TvScreen)};
    return names;
}

StageDataFinds& AlTvFinds() {
    static StageDataFinds finds("", "the TV", AlTvModelNames(), 2, GardenTvModelOverride);
    return finds;
}

// The stand-in of a missing TV: a plain square facing the TV's front.
VxChunkModel* AlTvPlainShape() {
    static PlainSquareModel shape(2.0f);
    return &shape.model;
}

void AlTvShow(int32_t texture) {
    if (VxChunkModel* screen = AL_TVScreenModel()) AL_SetChunkTexture(screen, texture);
}

// ---- Steps ----

bool AlTvTouched(Task* task, int32_t kind) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextHitByPartnerKind(task, kind);
    return hit != nullptr && hit->partner != nullptr;
}

void AlTvEnter(ObjectWork* o, uint8_t state) {
    o->action = state;
    o->nextAction = 0;
    o->spare = 0;
    o->character = 0;
}

// The entry frame of a picture table: its first picture, then its own state.
void AlTvBegin(ObjectWork* o, uint8_t next, const AlTvPictures& pictures) {
    o->ang.x = 0;
    AlTvShow(pictures.textures[0]);
    o->nextAction = 0;
    o->action = next;
}

// The frame divider: true on every period-th frame (the divider counts 0 to
// period - 1).
bool AlTvDivide(ObjectWork* o, int32_t period) {
    if (++o->character < period) return false;
    o->character = 0;
    return true;
}

// The programme chosen once the TV has warmed up, with its jingle.
void AlTvChooseProgramme(ObjectWork* o) {
    const float r = crt::Rand01();
    uint8_t state = kTvNoiseStart;
    const char* jingle = nullptr;
    if (r < 0.3f) {
        state = kTvSportsStart;
        jingle = "pomu_g_tv_sports.adx";
    } else if (r < 0.6f) {
        state = kTvCartoonStart;
        jingle = "pomu_g_tv_cartoon.adx";
    } else if (r < 0.9f) {
        state = kTvDramaStart;
        jingle = "pomu_g_tv_drama.adx";
    }
    o->action = state;
    o->nextAction = 0;
    o->spare = 0;
    if (jingle != nullptr) PlayJingleThenBgm(jingle);
}

void AlTvProgrammeStep(Task* task, ObjectWork* o) {
    const AlTvPictures* pictures = AlTvProgrammePictures(o->action);
    if (pictures == nullptr) return;
    if ((o->action & 1) != 0) {
        AlTvBegin(o, uint8_t(o->action + 1), *pictures);
    } else if (AlTvDivide(o, pictures->period)) {
        const int32_t index =
            pictures->random ? crt::FloatToInt(crt::Rand01() * 2.9f) : (o->ang.x + 1) % pictures->count;
        o->ang.x = index >= 0 && index < pictures->count ? index : 0;
        AlTvShow(pictures->textures[o->ang.x]);
    }
    if (AlTvTouched(task, kAlTvTouchKind)) AlTvEnter(o, AlTvNextProgramme(o->action));
}

void AlTvStep(Task* task, ObjectWork* o) {
    switch (o->action) {
        case kTvOff:
            if (AlTvTouched(task, kFieldTouch)) {
                AlTvEnter(o, kTvSwitchOn);
                AL_CreateField(kFieldTelevision, &o->pos, kAlTvFieldRadius, kAlTvFieldLifetime);
            }
            break;
        case kTvSwitchOn: AlTvBegin(o, kTvSwitchingOn, kAlTvSwitchingOn); break;
        case kTvSwitchingOn:
            if (!AlTvDivide(o, kAlTvSwitchPeriod)) break;
            if (++o->ang.x > kAlTvLastSwitchIndex) {
                o->ang.x = kAlTvLastSwitchIndex;
                AlTvChooseProgramme(o);
            } else {
                AlTvShow(kAlTvSwitchingOn.textures[o->ang.x]);
            }
            break;
        case kTvSwitchOff:
            AlTvBegin(o, kTvSwitchingOff, kAlTvSwitchingOff);
            ResumeBgmAfterJingle();
            break;
        case kTvSwitchingOff:
            if (!AlTvDivide(o, kAlTvSwitchPeriod)) break;
            if (++o->ang.x > kAlTvLastSwitchIndex) {
                o->ang.x = kAlTvLastSwitchIndex;
                o->action = kTvOff;
                o->nextAction = 0;
                AlTvShow(kTvTextureOff);
            } else {
                AlTvShow(kAlTvSwitchingOff.textures[o->ang.x]);
            }
            break;
        default: AlTvProgrammeStep(task, o); break;
    }
    if (o->action != kTvOff && o->spare++ > kAlTvLastTimer) AlTvEnter(o, kTvSwitchOff);
}

}  // namespace

VxChunkModel* AL_TVScreenModel() {
    return static_cast<VxChunkModel*>(AlTvFinds().Record(1, sizeof(VxChunkModel) + kChunkTextureSlots * 2));
}

Task* ALO_CreateTV(const VxVector* position) {
    Task* task = CreateTask(kAlTvLevel, ALO_TVExecutor, "ALO_TVExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr || CollisionInit(task, &kAlTvShape, 1, kAlTvCollisionClass) == 0) {
        FreeTask(task);
        return nullptr;
    }
    ALO_TVTask = task;
    ALW_Register(kAlwToy, task, kTvRegistryKind, nullptr);
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    o->ang.y = kAlTvAngle;
    o->ang.x = kTvTextureOff;
    o->scale = {1.0f, 1.0f, 1.0f};
    AlTvShow(kTvTextureOff);
    task->display = AL_TVDisplay;
    task->destructor = AL_TVDestructor;
    return task;
}

void ALO_TVExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    AlTvStep(task, o);
    CollisionRegister(task);
}

void AL_TVDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || AL_IsOnScreen(task, 3.0f, 3.0f, 1.0f) == 0) return;
    if (vxPushMatrix() == 0) return;
    SetStageLight(StageLightIndexes.player[0]);
    vxSetTexlist(GardenTexlist(kAlTvToyTexlist));
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y - kAlTvDrawLowering, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxResetChunkDrawState();
    if (VxObject* tree = AlTvFinds().ChunkNode(0)) {
        vxWalkObjectTree(tree, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    } else {
        vxTranslate(m, 0.0f, kAlTvDrawLowering, 0.0f);
        vxDrawChunkModel(AlTvPlainShape());
    }
    vxPopMatrix();
    SetStageLight(StageLightIndexes.objectIndex);
}

void AL_TVDestructor(Task* task) {
    ALW_Unregister(task);
    if (ALO_TVTask == task) ALO_TVTask = nullptr;
}
