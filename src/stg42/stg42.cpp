// Stage 42's module: see stg42.h.
#include "src/stg42/stg42.h"

#include <cmath>

#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stagecommon/duel_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg42/course_objects.h"
#include "src/stg42/stg42_data.h"

ModeDescriptor Stage42Mode = {
    {'S', 'T', 'G', '4', '2', ' ', ' ', ' '}, ModeKindPlay, Stage42Init, Stage42Free, Stage42Exec};

namespace {

constexpr int kStage = 42;
constexpr const char* kMusic = "boss_05.ADX";
constexpr uint16_t kWrapSkipRow = 0x0002;
constexpr uint16_t kWrapSkipSlot = kSetSlotLoaded | kSetSlotKeepLoaded;
constexpr float kMissBelow = -100.0f;
constexpr float kStripSpacing = 7000.0f;
constexpr int kStrips = 6;
constexpr float kDomeHeight = 1500.0f;
constexpr float kDomeScaleXZ = 1.6f;

// ---- Object list ----

// Row 23 is the cameo figure, whose kind has no name of its own yet.
const RangedRowSpec kRows[kStage42ObjectRows] = {
    {"LIGHT SW", 2, 0, 0},
    {"MODMOD", 2, 0, 0},
    {"RING", 2, 0x0001, 800},
    {"RINGLINE", 2, 0x0001, 800},
    {"RINGCIRC", 2, 0x0001, 800},
    {"ITEMBOX", 2, 0, 0},
    {"ITEMBOXAIR", 2, 0, 0},
    {"ORI", 2, 0, 0},
    {"CONTWOOD", 2, 0, 0},
    {"CONTIRON", 2, 0, 0},
    {"SKULL", 2, 0, 0},
    {"UDREEL", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"PSKULL", 3, 0, 0},
    {"SCHBOX", 2, 0, 0},
    {"HINTBOX", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"SPHERE", 2, 0, 0},
    {"CCYL", 2, 0, 0},
    {"CCUBE", 2, 0, 0},
    {"CWALL", 2, 0, 0},
    {"CCIRCLE", 2, 0, 0},
    {"MSGER", 3, 0, 0},
    {"E STG42", 2, 0x0005, 800},
    {"DODAI", 6, 0x0003, 1000},
    {"DODAIGEN", 2, 0x0002, 0},
    {"FIREBALL", 2, 0x0001, 1000},
};

ObjectListRow gRows[kStage42ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

TaskCallback RowLoad(int i) {
    if (i == 24) return &ObjectVK2Dodai;
    if (i == 25) return &PlatformGenerator;
    if (i == 26) return &ObjectFireball;
    return nullptr;
}

void BuildObjectList() { BuildRangedObjectList(kRows, kStage42ObjectRows, gRows, &gObjectList, &RowLoad); }

// ---- Texture tables ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTex42[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gBgTex42[kTexCapacity] = {};
VxTexName gCaptionNames[16] = {};
VxTexlist gLists[4] = {
    {gObjTex42, kTexCapacity}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity}, {gBgTex42, kTexCapacity}};
VxTexlist gCaptionList = {gCaptionNames, 16};
TexlistPair gObjectTextures[5] = {{"objtex_stg42", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex42", &gLists[3]}, {nullptr, nullptr}};

VxTexlist* CaptionList(int32_t) { return &gCaptionList; }

// Only the terminator: falls are the exec's.
const DeathZoneEntry kNoDeathZones[1] = {{0, nullptr}};

const char* Music() { return kMusic; }

// The stage's effects: ids 0-9 are cues 0-9 of the stage's bank (slot 5).
constexpr int kSeRowCount = 10;
const SeEntry kSeRows[kSeRowCount] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0},
};
const SeTable kSeTable = {kSeRowCount, kSeRows};

// After the sound bank: the far clip of the course.
void Extras() {
    vxSetClipRange(kStage42ClipNear, kStage42ClipFar);
    TakeCourseLooks();
}

// The course has no land table: the land manager runs over none, so that the
// platforms' dynamic collision (its list lives with the manager) carries the
// players. The clear colour follows the messages.
void AfterInitStep(int step) {
    if (step == 2 && LandManagerTask == nullptr) StartLandManager(nullptr);
    if (step == 18) vxSetBackColorAverage(kStage42BackColour, kStage42BackColour, kStage42BackColour);
}

void OwnFree() {
    ForgetCourseLooks();
    vxSetClipRange(kStage42ClipNear, kStage42ClipFarAfter);
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg42";
    f.objectTextures = gObjectTextures;
    f.landPair = -1;
    f.backgroundTextures = gBackgroundTextures;
    f.setFiles[0] = "set0042_s.bin";
    f.setFiles[1] = "set0042_u.bin";
    f.setMinimumEntries = 512;
    f.objectList = Stage42ObjectList;
    f.lightFile = "stg42_light.bin";
    f.demoTrack = Music;
    f.stageTrack = Music;
    f.music = StageMusicChoice::Request;
    f.backgroundExec = nullptr;
    f.backgroundDisplay = Stage42BgDisplay;
    f.deathZones = kNoDeathZones;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg42_fog.bin";
    f.messages = "mh0042";
    f.bank = [] { return StageBankName(kStage); };
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.afterInitStep = AfterInitStep;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.runWithoutLand = true;
    f.landWithoutTexlist = true;
    return f;
}
StageFrame gFrame = MakeFrame();

bool OutOfPlay(int p) { return PlayerWorks[p] == nullptr || (PlayerWorks[p]->status & kPlayerStatusMissed) != 0; }

void FallCheck() {
    if (CurrentDeathZoneTask == nullptr || CurrentDeathZoneTask->child != nullptr) return;
    if (PlayerObjectWorks[0] == nullptr || PlayerObjectWorks[1] == nullptr) return;
    if (OutOfPlay(0) || OutOfPlay(1)) return;
    if (PlayerObjectWorks[0]->pos.y < kMissBelow) StartPlayerMissed(0);
}

int DrawChunkCallback(void* model) {
    return model != nullptr ? vxDrawChunkModel(static_cast<VxChunkModel*>(model)) : 0;
}

void DrawTree(Stg42Data node, Stg42Data list, float x, float y, float z) {
    VxObject* tree = Stg42Finds().Node(node);
    if (tree == nullptr) return;
    if (VxTexlist* l = Stg42Finds().Texlist(list)) vxSetTexlist(l);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, &DrawChunkCallback);
    vxPopMatrix();
}

void DrawBody(Stg42Data item, Stg42Data list, int32_t turnX, int32_t turnY) {
    VxObject* node = Stg42Finds().ChunkNode(item);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr) return;
    if (VxTexlist* l = Stg42Finds().Texlist(list)) vxSetTexlist(l);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    vxTranslate(m, model->center[0], model->center[1], model->center[2]);
    if (int16_t(turnX) != 0) vxRotateX(m, turnX);
    if (int16_t(turnY) != 0) vxRotateY(m, turnY);
    vxScale(m, kStage42BodyScale, kStage42BodyScale, kStage42BodyScale);
    vxTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

void SetFogEnabled(uint8_t on) {
    vxFogSettings.enable = on;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

}  // namespace

const ObjectList* Stage42ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const StageFrame& Stage42Frame() { return gFrame; }

void Stage42Select() { SetCurrentMode(&Stage42Mode); }

void Stage42Init() {
    PlatformsLaid = 0;
    LoadSprinterDuelOpponent(kSprinterDuelCourse, CaptionList);
    RunStageInit(gFrame);
}

void Stage42Free() { RunStageFree(); }

float WrapCourseX(float x, float p, bool* moved) {
    *moved = false;
    const double d = double(x) - double(p);
    if (!std::isfinite(d)) return x;
    if (d <= double(kCourseHalfWindow) && d > -double(kCourseHalfWindow)) return x;
    *moved = true;
    // The offset from the window's low end, brought into the window as the
    // moves by 2400 would: (0, 2400] from above, [0, 2400) from below.
    double r = std::fmod(d + double(kCourseHalfWindow), double(kCourseWindow));
    if (d > 0.0) {
        if (r <= 0.0) r += double(kCourseWindow);
    } else if (r < 0.0) {
        r += double(kCourseWindow);
    }
    return float(double(p) - double(kCourseHalfWindow) + r);
}

int32_t WrapCoursePlacements(float p) {
    if (!std::isfinite(p) || SetObjectList == nullptr) return 0;
    int32_t moved = 0;
    const int32_t n = SetObjectSlotsInUse < kSetObjectSlotCount ? SetObjectSlotsInUse : kSetObjectSlotCount;
    for (int32_t i = 0; i < n; ++i) {
        SetObjectSlot& s = SetObjectSlots[i];
        if (s.entry == nullptr || (s.flags & kWrapSkipSlot) != 0) continue;
        const uint32_t row = s.entry->index & 0x7FFFu;
        if (row >= SetObjectList->count || (SetObjectList->rows[row].flags & kWrapSkipRow) != 0) continue;
        bool wrapped = false;
        const float x = WrapCourseX(s.entry->posX, p, &wrapped);
        if (!wrapped) continue;
        s.entry->posX = x;
        s.flags = kSetSlotActive;
        s.spawnCount = 0;
        s.savedByte = 0;
        ++moved;
    }
    return moved;
}

int32_t Stage42Exec() {
    FallCheck();
    if (PlayerObjectWorks[0] != nullptr && PlayerObjectWorks[0]->pos.x >= kCourseWrapFrom)
        WrapCoursePlacements(PlayerObjectWorks[0]->pos.x);
    return 0;
}

void Stage42BgDisplay(Task*) {
    if (ObjectLevelsHidden()) return;
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    const VxVector c = camera != nullptr ? camera->eye : VxVector{0.0f, 0.0f, 0.0f};
    const float first = std::floor(c.x / kStripSpacing) * kStripSpacing - 3.0f * kStripSpacing;
    for (int i = 0; i < kStrips; ++i)
        DrawTree(Stg42Data::Strip, Stg42Data::StripList, first + kStripSpacing * float(i), 0.0f, 0.0f);
    SetFogEnabled(0);
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), c.x, c.y, c.z);
        if (VxObject* dome = Stg42Finds().Node(Stg42Data::Dome); dome != nullptr && vxPushMatrix() != 0) {
            if (VxTexlist* l = Stg42Finds().Texlist(Stg42Data::DomeList)) vxSetTexlist(l);
            vxTranslate(vxCurrentMatrix(), 0.0f, kDomeHeight, 0.0f);
            vxScale(vxCurrentMatrix(), kDomeScaleXZ, 1.0f, kDomeScaleXZ);
            vxResetChunkDrawState();
            vxWalkObjectTree(dome, &DrawChunkCallback);
            vxPopMatrix();
        }
        DrawTree(Stg42Data::Horizon, Stg42Data::HorizonList, 0.0f, 0.0f, 0.0f);
        const int32_t f = int32_t(GlobalFrameCounter);
        DrawBody(Stg42Data::Body1, Stg42Data::Body1List, f + 0x3000, 2 * f);
        DrawBody(Stg42Data::Body2, Stg42Data::Body2List, 2 * f + 0x3000, 4 * f);
        vxPopMatrix();
    }
    SetFogEnabled(1);
}

// Stage 42's entry in the stage list.
extern const StageModule Stg42Module = {{"stg42", Stage42Select, NoModeEpilog()}};
