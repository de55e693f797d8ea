#include "src/stg12/yard_module.h"

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/stage_data.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg12/stg12.h"
#include "src/stg12/target_figures.h"
#include "src/stg12/yard_fixtures.h"

namespace {

// The objects both modules know under stage 12's names, then stage 12's own
// two. They are not offered to the other stages' lists: "TRUCK", "SIGNAL",
// "RADER" and "WALL" are other stages' objects there.
const StageObjectLoad kYardObjectLoadTable[] = {
    {"FIG_QY", FigureQyLoad},
    {"FIG_ENE", FigureEneLoad},
    {"SHUT", ShutterLoad},
    {"STOPPER", StopperLoad},
    {"SIGNAL", YardSignalLoad},
    {"RADER", YardRadarLoad},
    {"SHUTS", ShutterSmallLoad},
    {"CONTA", ContALoad},
    {"CONTB", ContBLoad},
    {"CONTC", ContCLoad},
    {"TRUCK", TruckLoad12},
    {"WALL", YardWallLoad},
    {"LIGHT", YardLightLoad},
    {"DUMMY", YardSignLoad},
    {"SIGN", YardSignLoad},
    {"RADERS", YardSmallRadarLoad},
    {"SIGNL", SearchlightTowerLoad},
    {"LIGHTW", YardLightWideLoad},
    // Stage 12's own.
    {"FIG_QY2", FigureQy2Load},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
constexpr int32_t kYardObjectLoadAll = int32_t(sizeof kYardObjectLoadTable / sizeof kYardObjectLoadTable[0]);
constexpr int32_t kYardObjectLoadShared = kYardObjectLoadAll - 2;

}  // namespace

const StageObjectLoad* YardObjectLoads(bool stage12, int32_t* count) {
    *count = stage12 ? kYardObjectLoadAll : kYardObjectLoadShared;
    return kYardObjectLoadTable;
}

void InstallYardHooks(YardHooks* hooks) {
    hooks->splash = nullptr;
    hooks->fireball = nullptr;
    if (CommonObjectHooks[kHookWaterSurface] == nullptr) {
        hooks->splash = reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect);
        CommonObjectHooks[kHookWaterSurface] = hooks->splash;
    }
    LoadSplashTextures();
    if (FireballDrawHook == nullptr) {
        hooks->fireball = &DrawBombFireball;
        FireballDrawHook = hooks->fireball;
    }
}

void ReleaseYardHooks(YardHooks* hooks) {
    if (hooks->fireball != nullptr && FireballDrawHook == hooks->fireball) FireballDrawHook = nullptr;
    if (hooks->splash != nullptr && CommonObjectHooks[kHookWaterSurface] == hooks->splash)
        CommonObjectHooks[kHookWaterSurface] = nullptr;
    hooks->splash = nullptr;
    hooks->fireball = nullptr;
    vxReleaseTexlist(&SplashTexlist);
}

const SeTable* TakeYardSeTable(SeTable* keep, const char* tooBig) {
    const SeTable* table = StageSoundEffectTable(kStg12Stage);
    if (table == nullptr) return nullptr;
    if (!InsideDataModule(table->rows, sizeof(SeEntry) * table->count)) {
        Stg12SayOnce(tooBig);
        return nullptr;
    }
    *keep = *table;
    return keep;
}

YardSkyAndSea TakeYardSkyAndSea(Stg12Data sea, Stg12Data seaOffset, Stg12Data seaTexlist, Stg12Data sky,
                                Stg12Data skyTexlist, VxTexlist* background) {
    YardSkyAndSea got{};
    VxObject* seaNode = Stg12ChunkNode(sea);
    got.seaModel = seaNode != nullptr ? seaNode->chunkModel() : nullptr;
    const auto* offset = static_cast<const VxVector*>(Stg12Record(seaOffset, sizeof(VxVector)));
    got.seaOffset = offset != nullptr ? *offset : VxVector{0.0f, 0.0f, 0.0f};
    VxTexlist* seaList = Stg12Texlist(seaTexlist);
    got.seaTexlist = seaList != nullptr && WaterTexturePictures(seaList) > 0 ? seaList : background;
    got.sky = Stg12Node(sky);
    VxTexlist* skyList = Stg12Texlist(skyTexlist);
    // The sky's first texture is what the chunk draw binds.
    got.skyTexlist = WaterTexturePictures(skyList) > 0 ? skyList : background;
    return got;
}

VxTexlist* YardLoadedList(VxTexlist* list) {
    return list != nullptr && list->textures != nullptr && list->count > 0 ? list : nullptr;
}

void YardFogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void YardFogOn() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

VxVector YardGroundEye() {
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const VxView& view = CameraBlocks[cam].view;
    return {view.px, 0.0f, view.pz};
}

void DrawYardSky(VxObject* sky, VxTexlist* skyTexlist) {
    YardFogOff();
    if (sky != nullptr && vxPushMatrix() != 0) {
        const VxVector eye = YardGroundEye();
        vxTranslateTop(&eye);
        if (skyTexlist != nullptr) vxSetTexlist(skyTexlist);
        vxResetChunkDrawState();
        vxWalkObjectTree(sky, vxChunkNodeCallback);
        vxPopMatrix();
    }
    YardFogOn();
}

Task* KeepYardWalkerSmoke(int32_t player, bool start) {
    Task* task = GroundEffectTasks[kGroundBrokenDownSmoke][player];
    if (task == nullptr && start) task = StartBrokenDownSmoke(player);
    return task;
}
