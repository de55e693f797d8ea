#include "src/stg12/stg15.h"

#include "port/qtx_sound.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/yard_module.h"

ModeDescriptor Stg15Mode = {{'S', 'T', 'G', '1', '5', ' ', ' ', ' '}, ModeKindPlay, Stg15Init, Stg15Free, Stg15Exec};

Task* Stg15SmokeTasks[2] = {nullptr, nullptr};
VxObject* Stg15Sky = nullptr;
VxTexlist* Stg15SkyTexlist = nullptr;
TexlistGroupEntry Stg15FirstGroup[kStg15GroupLists + 2] = {};

namespace {

StageFrame gStg15Frame{};

// ---- Object list

ObjectListRow gStg15Rows[kStg15ObjectRows] = {};
ObjectList gStg15ObjectList = {0, nullptr};

// ---- Texture tables

constexpr uint32_t kStg15TexCapacity = 64;
VxTexName gStg15EffTexCommon[kStg15TexCapacity] = {};
VxTexName gStg15ObjTexCommon[kStg15TexCapacity] = {};
VxTexName gStg15ObjTex[kStg15TexCapacity] = {};
VxTexName gStg15BgTex[kStg15TexCapacity] = {};
VxTexlist gStg15Lists[4] = {{gStg15EffTexCommon, kStg15TexCapacity},
                            {gStg15ObjTexCommon, kStg15TexCapacity},
                            {gStg15ObjTex, kStg15TexCapacity},
                            {gStg15BgTex, kStg15TexCapacity}};
// "efftex_common", "objtex_common", "objtex_stg15p", the end: no land pair.
// The stage's archive loads into the stage data's named list when it has one.
TexlistPair gStg15ObjectTextures[4] = {{"efftex_common", &gStg15Lists[0]},
                                       {"objtex_common", &gStg15Lists[1]},
                                       {"objtex_stg15p", &gStg15Lists[2]},
                                       {nullptr, nullptr}};
TexlistPair gStg15BackgroundTextures[2] = {{"bgtex15", &gStg15Lists[3]}, {nullptr, nullptr}};

// The groups the tables load into: the module's first group, then the stage
// data's further groups, the end.
constexpr int kStg15GroupsMost = 16;
TexlistTableEntry gStg15Groups[kStg15GroupsMost + 1] = {};

VxTexlist* Stg15BackgroundList() { return YardLoadedList(gStg15BackgroundTextures[0].list); }

// The first group: the stage data's first group's first fifteen lists (the
// rest of its lists dropped, said once), the land's list in the spare slot
// after them, the end. The stage data's other groups follow it.
void Stg15BindTextures(VxTexlist* landTexlist) {
    for (TexlistGroupEntry& slot : Stg15FirstGroup) slot = nullptr;
    for (TexlistTableEntry& group : gStg15Groups) group = nullptr;
    const TexlistTable data = TakeStageModelArrays("stg15", Stg12DataName(Stg12Data::Stage15ModelArrays));
    int used = 0;
    int groups = 1;
    if (data != nullptr && data[0] != nullptr) {
        for (const TexlistGroupEntry* l = data[0]; *l != nullptr; ++l) {
            if (used == kStg15GroupLists) {
                Stg12SayOnce(
                    "stg15: the first texture-list group holds more than fifteen lists: the rest are left out\n");
                break;
            }
            Stg15FirstGroup[used++] = *l;
        }
        for (int g = 1; data[g] != nullptr && groups < kStg15GroupsMost; ++g) gStg15Groups[groups++] = data[g];
    }
    Stg15FirstGroup[used] = landTexlist;
    gStg15Groups[0] = Stg15FirstGroup;
    gStg15Frame.objectGroups = gStg15Groups;
    gStg15Frame.backgroundGroups = gStg15Groups;
    VxTexlist* objectNames = TakeStageTextureNames("stg15", Stg12DataName(Stg12Data::Stage15ObjectTextureNames));
    gStg15ObjectTextures[2].list = objectNames != nullptr ? objectNames : &gStg15Lists[2];
    VxTexlist* backgroundNames =
        TakeStageTextureNames("stg15", Stg12DataName(Stg12Data::Stage15BackgroundTextureNames));
    gStg15BackgroundTextures[0].list = backgroundNames != nullptr ? backgroundNames : &gStg15Lists[3];
}

// ---- Stage data the frame asks for

const char* Stg15Bank() { return StageBankName(12); }
const DeathZoneEntry* Stg15DeathZones() { return FindStageDeathZones(kStg15Stage); }

// Stage 12's effect table, taken only when its rows lie in the data module.
SeTable gStg15SeTable{};
const SeTable* Stg15TakeSeTable() {
    return TakeYardSeTable(&gStg15SeTable,
                           "stg15: the effect table does not fit the data module: the bank loads without it\n");
}

// ---- Hooks

YardHooks gStg15Hooks{};

void Stg15InstallHooks() { InstallYardHooks(&gStg15Hooks); }
void Stg15ReleaseHooks() { ReleaseYardHooks(&gStg15Hooks); }

// ---- The water

VxChunkModel* gStg15WaterModel = nullptr;
VxVector gStg15WaterOffset = {0.0f, 0.0f, 0.0f};
VxTexlist* gStg15WaterTexlist = nullptr;
// The empty ripple array the water is rebuilt with.
WaterRippleList gStg15Ripples = {};

// ---- Extras and the stage's own clean-up

void Stg15Extras() {
    const YardSkyAndSea got =
        TakeYardSkyAndSea(Stg12Data::Stage15Sea, Stg12Data::Stage15SeaOffset, Stg12Data::Stage15SeaTexlist,
                          Stg12Data::Stage15Sky, Stg12Data::Stage15SkyTexlist, Stg15BackgroundList());
    gStg15WaterModel = got.seaModel;
    gStg15WaterOffset = got.seaOffset;
    gStg15WaterTexlist = got.seaTexlist;
    Stg15Sky = got.sky;
    Stg15SkyTexlist = got.skyTexlist;

    // The walkers' smoke: player 0's unless one runs; player 1's when he is
    // there and none runs for him.
    Stg15SmokeTasks[0] = KeepYardWalkerSmoke(0, true);
    Stg15SmokeTasks[1] = KeepYardWalkerSmoke(1, PlayerObjectWorks[1] != nullptr);
}

void Stg15OwnFree() {
    if (ShuttleStageLooks == Stg12ShuttleLooks()) ShuttleStageLooks = nullptr;
    gStg15Frame.objectGroups = nullptr;
    gStg15Frame.backgroundGroups = nullptr;
    for (TexlistGroupEntry& slot : Stg15FirstGroup) slot = nullptr;
    for (TexlistTableEntry& group : gStg15Groups) group = nullptr;
    gStg15ObjectTextures[2].list = &gStg15Lists[2];
    gStg15BackgroundTextures[0].list = &gStg15Lists[3];
    gStg15WaterModel = nullptr;
    gStg15WaterOffset = VxVector{0.0f, 0.0f, 0.0f};
    gStg15WaterTexlist = nullptr;
    Stg15Sky = nullptr;
    Stg15SkyTexlist = nullptr;
    Stg15SmokeTasks[0] = Stg15SmokeTasks[1] = nullptr;
}

StageFrame Stg15MakeFrame() {
    StageFrame f{};
    f.stage = kStg15Stage;
    f.logName = "stg15";
    f.order = StageFrameOrder::Skeleton;
    f.twoPlayerMusicExec = BgmStartBattle15;
    f.musicTaskFirst = true;
    f.sortQueueCapacity = kStg15SortQueue;
    f.lightCentreMode = true;
    f.objectTextures = gStg15ObjectTextures;
    f.landPair = -1;
    f.backgroundTextures = gStg15BackgroundTextures;
    f.bindTextures = Stg15BindTextures;
    f.setFiles[0] = "set0015_s.bin";
    f.setFiles[1] = "set0015_u.bin";
    f.setMinimumEntries = 2048;
    f.objectList = Stg15ObjectList;
    f.lightFile = "stg15_light.bin";
    // No music request and no paths.
    f.backgroundExec = StepSharedWaterRipples;
    f.backgroundDisplay = DrawStage15Sky;
    f.backgroundSortedDisplay = DrawStage15Sea;
    f.findDeathZones = Stg15DeathZones;
    f.installHooks = Stg15InstallHooks;
    f.releaseHooks = Stg15ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg15_fog.bin";
    f.fogStartsOff = true;
    f.messages = "mh0015";
    f.hintBoxes = "bh0015";
    f.bank = Stg15Bank;
    f.extras = Stg15Extras;
    f.ownFree = Stg15OwnFree;
    // No stage motions: nothing to undo.
    f.keepStageMotions = true;
    return f;
}

}  // namespace

bool Stg15ViewHidden() { return StageViewHidden(); }

void BgmStartBattle15(Task*) {
    // The track starts at the battle's phase and frame; the music is stopped
    // in any other phase and before that frame.
    const int32_t phase = PoseEffect2PPhase, frame = PoseEffect2PFrame;
    TwoPlayerMusicCue cue = TwoPlayerMusicCue::Hold;
    if (phase == kStg15BattlePhase && frame == kStg15BattleFrame) cue = TwoPlayerMusicCue::Start;
    else if (phase != kStg15BattlePhase || frame < kStg15BattleFrame) cue = TwoPlayerMusicCue::Stop;
    PlayTwoPlayerMusicCue(kStg15Stage, cue);
}

void DrawStage15Sky(Task*) {
    if (Stg15ViewHidden()) return;
    DrawYardSky(Stg15Sky, Stg15SkyTexlist);
}

void DrawStage15Sea(Task*) {
    if (Stg15ViewHidden()) return;
    YardFogOff();
    if (vxPushMatrix() != 0) {
        const VxVector eye = YardGroundEye();
        vxTranslateTop(&eye);
        vxTranslateTop(&gStg15WaterOffset);
        if (gStg15WaterTexlist != nullptr) vxSetTexlist(gStg15WaterTexlist);
        DrawRippledWaterSurfaceStage15();
        vxPopMatrix();
    }
    YardFogOn();
}

void DrawRippledWaterSurfaceStage15() {
    // The shared list's count over ripples that never were: none of them
    // reaches a vertex.
    gStg15Ripples = WaterRippleList{};
    gStg15Ripples.count = SharedWaterRipples.count;
    DrawRippledWater(gStg15WaterModel, &gStg15Ripples, kStg15WaterRippleCap);
}

const ObjectList* Stg15ObjectList() {
    int32_t ownCount = 0;
    const StageObjectLoad* own = YardObjectLoads(false, &ownCount);
    BuildStageObjectList(&gStg15ObjectList, gStg15Rows, kStg15Rows, kStg15ObjectRows, own, ownCount,
                         FindObjectLoadFunction);
    return &gStg15ObjectList;
}

const StageFrame& Stg15Frame() {
    if (gStg15Frame.logName == nullptr) gStg15Frame = Stg15MakeFrame();
    return gStg15Frame;
}

void Stg15Select() {
    if (!StageFrameCanBuild(Stg15Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg15Mode);
}

void Stg15Init() {
    Stg15Frame();
    gStg15Frame.seTable = Stg15TakeSeTable();
    ShuttleStageLooks = Stg12ShuttleLooks();
    RunStageInit(gStg15Frame);
}

void Stg15Free() { RunStageFree(); }

int32_t Stg15Exec() { return 0; }

namespace {
const StageDataNames kStg15StageDataRow = {kStg15Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg15DeathZonesName, nullptr};
}  // namespace

// Stage 15's entry in the stage list.
extern const StageModule Stg15Module = {.mode = {"stg15", Stg15Select, NoModeEpilog()},
                                        .dataNames = &kStg15StageDataRow};
