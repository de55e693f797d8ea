#include "src/pomu/garden_areas.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/pomu/al_delivery.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_water.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_toy/al_box.h"
#include "src/pomu/al_toy/al_horse.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

const StageLight kGardenLightA = {{0.1f, -0.9f, 0.3f}, 1.0f, 0.6f, {1.0f, 1.0f, 1.0f}};
const StageLight kGardenLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};
const StageLight kLobbyLightA = {{0.1f, -0.8f, 0.4f}, 0.9f, 0.4f, {1.0f, 1.0f, 1.0f}};

Task* AL_GardenMasterTask = nullptr;
GardenBuildLog AL_GardenBuildLog = {};
GardenSkyNodes AL_HeroSkyNodes = {};

namespace {

// Land symbols already said missing (each once).
constexpr int kGaMissingLands = 16;
const char* g_gaMissingLands[kGaMissingLands] = {};

bool GaFirstMissing(const char* symbol) {
    for (const char*& s : g_gaMissingLands) {
        if (s != nullptr && std::strcmp(s, symbol) == 0) return false;
        if (s == nullptr) {
            s = symbol;
            return true;
        }
    }
    return false;
}

// The area's object texture list (slot 1): textures named by position.
constexpr int kGaObjectTextures = 16;
VxTexName g_gaObjectNames[kGaObjectTextures] = {};
char g_gaObjectNameText[kGaObjectTextures][40] = {};
VxTexlist g_gaObjectList = {};
bool g_gaObjectLoaded = false;

// The common object texture table.
constexpr int kGaCommonTextures = 64;
VxTexName g_gaEffNames[kGaCommonTextures] = {};
VxTexName g_gaObjNames[kGaCommonTextures] = {};
VxTexlist g_gaCommonLists[2] = {{g_gaEffNames, kGaCommonTextures}, {g_gaObjNames, kGaCommonTextures}};
TexlistPair g_gaCommonTable[3] = {
    {"efftex_common", &g_gaCommonLists[0]}, {"objtex_common", &g_gaCommonLists[1]}, {nullptr, nullptr}};
bool g_gaCommonLoaded = false;

}  // namespace

// ---- Shared steps ----
Task* AL_CreateAreaMaster(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void AL_StartAreaLand(const char* landSymbol) {
    auto* table = landSymbol != nullptr ? static_cast<LandTable*>(QTX_GetDataDllSymbol(landSymbol)) : nullptr;
    if (table == nullptr && landSymbol != nullptr && GaFirstMissing(landSymbol))
        AL_Say("garden: no land table %s: the land manager runs without land\n", landSymbol);
    StartLandManagerWithLights(table);
}

void AL_StopAreaLand() { StopLandManager(); }

void AL_LoadAreaTextures(const char* objectTexlist) {
    if (g_gaObjectLoaded) AL_ReleaseAreaTextures();
    for (int i = 0; i < kGaObjectTextures; ++i) {
        std::snprintf(g_gaObjectNameText[i], sizeof g_gaObjectNameText[i], "%s_%d",
                      objectTexlist != nullptr ? objectTexlist : "", i);
        g_gaObjectNames[i] = VxTexName{};
        g_gaObjectNames[i].name = g_gaObjectNameText[i];
        g_gaObjectNames[i].globalIndex = -1;
    }
    g_gaObjectList.textures = g_gaObjectNames;
    g_gaObjectList.count = kGaObjectTextures;
    if (objectTexlist != nullptr) {
        AL_LoadTexlist(1, objectTexlist, &g_gaObjectList);
        g_gaObjectLoaded = true;
    }
    LoadTexlistTable(g_gaCommonTable, nullptr);
    g_gaCommonLoaded = true;
}

void AL_ReleaseAreaTextures() {
    if (g_gaCommonLoaded) ReleaseTexlistTable(nullptr, g_gaCommonTable);
    g_gaCommonLoaded = false;
    AL_ReleaseTexlists(1);
    g_gaObjectLoaded = false;
}

VxTexlist* AL_AreaObjectTexlist() { return g_gaObjectLoaded ? &g_gaObjectList : nullptr; }

void AL_SetAreaLights(const StageLight* a, const StageLight* b) {
    SetStageLightRecord(0, a);
    SetStageLightRecord(1, b);
    SetStageLightRecord(2, a);
    SetStageLightRecord(3, a);
    SetPlayerLightIndex(0, 0);
    SetPlayerLightIndex(1, 0);
    SetDefaultLightIndex(0);
    SetObjectLightIndex(2);
    SetPlayerLight(0);
}

void AL_SetAreaMusicLevel() {
    AdxTaskWork* adx = GetAdxTaskWork();
    const bool player = adx != nullptr && adx->musicHandle != 0;
    if (player) SetBgmVolume(kBgmSilent);
    const int32_t base = SoundMonoOutput != 0 ? -kBgmMonoOffset : 0;
    if (adx != nullptr && (adx->state == kBgmStartPending || adx->state == kBgmPlaying) && player) SetBgmVolume(base);
}

void AL_StartAreaMusic(const char* stream) {
    if (stream == nullptr) return;
    SetBgm(stream);
    PlayBgm();
}

void AL_SetAreaCameraRecord() {
    CameraBlocks[0].wantedFieldOfView = kGardenViewAngle;
    CameraBlocks[0].fieldOfViewStep = kGardenViewAngleStep;
}

bool AL_AreaChangePending() { return AL_CurrentArea != AL_NextArea; }

void AL_StopAreaSounds() {
    StopAllSoundEffects();
    AdxTaskWork* adx = GetAdxTaskWork();
    if (adx != nullptr && adx->musicHandle != 0) StopBgm();
    StopAllVoices();
}

// ---- The gardens ----
namespace {

struct GaWaterRow {
    const char* symbol;
    int32_t texture;
    float last;
};

struct GaGarden {
    const char* name;
    const char* master;
    const char* land;
    const char* setFile;
    const char* objectTextures;
    const char* music;
    uint32_t back[3];
    float machine[3];
    int32_t machineYaw;
    GardenToyRow toys[kGardenToyRowsMax];
    int32_t toyCount;
    GaWaterRow water[kGardenWaterRows];
    int32_t waterCount;
    const char* waterTexlist;
};

const GaGarden kGaGardens[kGardenKindCount] = {
    {"PomuStgNeut",
     "AL_NeutGardenMaster",
     "objLandTableNeut",
     "set_pomu_neut.bin",
     "AL_NEUT_OBJ_TEX",
     "pomu_g_bgm_n.adx",
     {0, 0, 0},
     {72.0f, 10.0f, 28.0f},
     0x6000,
     {{kToyBall, 0x08, -8.0f, 5.0f, -46.0f}, {kToyTv, 0x01, 30.0f, 1.5f, -83.0f}, {kToyBox, 0x04, 9.0f, 0.0f, -116.0f}},
     3,
     {{"object_gneut_nc_water_nc_water", 11, -0.8f},
      {"object_gneut_nc_fwater00_nc_fwater00", 12, -6.0f},
      {"object_gneut_nc_fwater01_nc_fwater01", 12, -6.0f}},
     3,
     "texlist_al_stg_neut_tex"},
    {"PomuStgHero",
     "AL_HeroGardenMaster",
     "objLandTableHero",
     "set_pomu_hero.bin",
     "AL_HERO_OBJ_TEX",
     "pomu_g_bgm_h.adx",
     {0xBBBBFF, 0xFF3333FF, 0x3333FF},
     {135.0f, 0.0f, 133.0f},
     0x616C,
     {{kToyBall, 0x10, 60.0f, 0.0f, 40.0f}, {kToyHorse, 0x40, -82.0f, 0.0f, 35.0f}},
     2,
     {{"object_ghero_nc_spout00_spout00", 0, -2.0f},
      {"object_ghero_nc_spout01_spout01", 0, -2.0f},
      {"object_ghero_nc_spout02_spout02", 0, -2.0f},
      {"object_ghero_nc_spout03_spout03", 0, -2.0f},
      {"object_ghero_nc_pot_pot", 36, -4.0f},
      {"object_ghero_nc_river00_river00", 34, 1.0f}},
     6,
     "texlist_al_stg_hero_tex"},
    {"PomuStgDark",
     "AL_DarkGardenMaster",
     "objLandTableDark",
     "set_pomu_dark.bin",
     "AL_DARK_OBJ_TEX",
     "pomu_g_bgm_d.adx",
     {0xBBBBFF, 0xFF3333FF, 0x3333FF},
     {-116.0f, 3.5f, -113.0f},
     -0x2000,
     {{kToyBall, 0x20, 40.0f, 5.0f, -63.0f}, {kToyRadio, 0x02, -30.0f, 1.5f, 9.0f}},
     2,
     {{"object_gdark_nc_hotspring00_hotspring00", 25, -0.6f}},
     1,
     "texlist_al_stg_dark_tex"},
};

// What the running garden loaded.
void* g_gaSetData = nullptr;
AL_WaterEntry g_gaWater[kGardenWaterRows + 1] = {};

void GaStep(int32_t step) {
    GardenBuildLog& log = AL_GardenBuildLog;
    if (log.count >= 0 && log.count < kGardenBuildSteps) log.steps[log.count++] = step;
}

uint32_t GaRaceBits() { return byte_order::ReadLe32(GardenSaveData + 16); }

void GaSetFlags(uint32_t bits) {
    uint8_t* p = GardenSaveData + kGardenFlagWordOffset;
    byte_order::WriteLe32(p, byte_order::ReadLe32(p) | bits);
}

void GaCreateToys(const GaGarden& g) {
    const uint32_t bits = GaRaceBits();
    for (int32_t i = 0; i < g.toyCount; ++i) {
        const GardenToyRow& row = g.toys[i];
        if ((bits & row.bit) == 0) continue;
        const VxVector at = {row.x, row.y, row.z};
        switch (row.toy) {
            case kToyBall: ALO_CreateBall(&at, nullptr); break;
            case kToyTv: ALO_CreateTV(&at); break;
            case kToyBox: ALO_CreateBox(&at); break;
            case kToyHorse: ALO_CreateHorse(&at); break;
            case kToyRadio: ALO_CreateRadicase(&at); break;
            default: break;
        }
    }
}

void GaCreateMachine(const GaGarden& g) {
    const VxVector at = {g.machine[0], g.machine[1], g.machine[2]};
    ALO_CreateOdekakeMachine(&at, g.machineYaw);
}

void GaCreateWater(const GaGarden& g) {
    std::memset(g_gaWater, 0, sizeof g_gaWater);
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(g.waterTexlist));
    for (int32_t i = 0; i < g.waterCount; ++i) {
        AL_WaterEntry& e = g_gaWater[i];
        e.tree = static_cast<VxObject*>(QTX_GetDataDllSymbol(g.water[i].symbol));
        e.texlist = list;
        e.base = g.water[i].texture;
        e.scroll = 1;
        e.stepV = g.water[i].last;
    }
    AL_CreateWaterManagers(g_gaWater);
}

void GaPopulate() {
    AL_CreateGardenPopulation();
    AL_RestoreGardenObjects();
    AL_CreateCarriedCreature();
    AL_RecreateCarriedItem();
}

void GaBuild(Task* task, int32_t garden) {
    const GaGarden& g = kGaGardens[garden];
    AL_GardenBuildLog = GardenBuildLog{};
    AL_GardenMasterTask = task;
    GaStep(1);
    AL_StartAreaLand(g.land);
    GaStep(2);
    g_gaSetData = AL_LoadSetFileByName(g.setFile);
    if (g_gaSetData == nullptr) AL_Say("garden: %s: no set file %s\n", g.name, g.setFile);
    CreateSetObject(AL_GardenObjectList(garden), g_gaSetData);
    GaStep(3);
    AL_LoadAreaTextures(g.objectTextures);
    GaStep(4);
    AL_SetAreaLights(&kGardenLightA, &kGardenLightB);
    if (garden == kGardenNeut) {
        GaStep(5);
        VxLight light{};
        light.pos[0] = -10.0f;
        light.pos[1] = 100.0f;
        light.pos[2] = 100.0f;
        light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
        light.atten[0] = 1.0f;
        vxUploadLight(&light, 0);
        LoadStageLights("stg13_light.bin");
    }
    GaStep(6);
    AL_SetAreaMusicLevel();
    GaStep(7);
    AL_StartAreaMusic(g.music);
    GaStep(8);
    vxSetBackColorAverage(g.back[0], g.back[1], g.back[2]);
    GaStep(9);
    AL_SetAreaCameraRecord();
    ALCAM_CreateCameraManager();
    AL_CreateNormalCamera();
    GaStep(10);
    AL_CreateMinimalManager();
    ALW_CreateControl();
    GaStep(11);
    GaPopulate();
    if (garden == kGardenNeut) {
        GaStep(12);
        GaSetFlags(0x02 | 0x04);
    }
    GaStep(13);
    GaCreateMachine(g);
    GaStep(14);
    GaCreateToys(g);
    GaStep(15);
    GaCreateWater(g);
    if (garden == kGardenHero) {
        AL_HeroSkyNodes.dome = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_skydome_skydome"));
        AL_HeroSkyNodes.front = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_kumofront_kumofront"));
        AL_HeroSkyNodes.back = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_ghero_nk_kumoback_kumoback"));
    }
}

void GaRelease(Task* task) {
    AL_StopAreaSounds();
    AL_ReleaseAreaTextures();
    FreeSetObject();
    FreeSetData(g_gaSetData);
    g_gaSetData = nullptr;
    AL_StopAreaLand();
    AL_HeroSkyNodes = GardenSkyNodes{};
    if (AL_GardenMasterTask == task) AL_GardenMasterTask = nullptr;
}

float GaChance() { return float(crt::rand()) / 32768.0f; }

// The ambient frame: returns F (the counter before its step) and whether
// sounds may start this frame.
uint16_t GaAmbientFrame(Task* task, bool* sounds) {
    ObjectWork* work = task->objectWork;
    if (work->action == 0) work->action = 1;
    uint16_t& counter = AL_AreaFrameCounter(work);
    const uint16_t f = counter;
    counter = uint16_t(counter + 1);
    *sounds = !AL_AreaChangePending();
    return f;
}

void GaTimedAt(Task* task, int32_t effect, float x, float z) {
    const VxVector at = {x, 0.0f, z};
    const int32_t frames = int32_t(GaChance() * 300.0f + 120.0f);
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &at, effect, 1, 0, frames);
}

void GaCreateMasterTask(const char* prolog, TaskCallback master, const char* name) {
    AL_Say("%s", prolog);
    if (AL_CreateAreaMaster(3, master, name) == nullptr) AL_Say("garden: no master task %s\n", name);
    AL_CreateShadeTex();
}

}  // namespace

const GardenToyRow* AL_GardenToyRows(int32_t garden, int32_t* count) {
    if (garden < 0 || garden >= kGardenKindCount) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    if (count != nullptr) *count = kGaGardens[garden].toyCount;
    return kGaGardens[garden].toys;
}

const char* AL_GardenToyName(int32_t toy) {
    switch (toy) {
        case kToyBall: return "ALO_Ball";
        case kToyTv: return "ALO_TVExecutor";
        case kToyBox: return "ALO_BoxExecutor";
        case kToyHorse: return "ALO_Horse";
        case kToyRadio: return "ALO_RadicaseExecutor";
        default: return "ALO_Toy";
    }
}

void AL_NeutGardenProlog() { GaCreateMasterTask("PomuStgNeut Prolog\n", AL_NeutGardenMaster, "AL_NeutGardenMaster"); }
void AL_HeroGardenProlog() { GaCreateMasterTask("PomuStgHero Prolog\n", AL_HeroGardenMaster, "AL_HeroGardenMaster"); }
void AL_DarkGardenProlog() { GaCreateMasterTask("PomuStgDark Prolog\n", AL_DarkGardenMaster, "AL_DarkGardenMaster"); }
void AL_NeutGardenEpilog() { AL_Say("PomuStgNeut Epilog\n"); }
void AL_HeroGardenEpilog() { AL_Say("PomuStgHero Epilog\n"); }
void AL_DarkGardenEpilog() { AL_Say("PomuStgDark Epilog\n"); }

void AL_NeutGardenMaster(Task* task) {
    AL_Say("PomuStgNeut Constructor\n");
    task->exec = AL_NeutGardenAmbient;
    task->display = AL_NeutGardenDisplay;
    task->destructor = AL_NeutGardenDestructor;
    GaBuild(task, kGardenNeut);
}

void AL_HeroGardenMaster(Task* task) {
    GaBuild(task, kGardenHero);
    task->exec = AL_HeroGardenAmbient;
    task->destructor = AL_HeroGardenDestructor;
}

void AL_DarkGardenMaster(Task* task) {
    GaBuild(task, kGardenDark);
    task->exec = AL_DarkGardenAmbient;
    task->destructor = AL_DarkGardenDestructor;
}

void AL_NeutGardenAmbient(Task* task) {
    bool sounds = false;
    const uint16_t f = GaAmbientFrame(task, &sounds);
    if (!sounds) return;
    const VxVector at = {-100.0f, 0.0f, -100.0f};
    HoldSoundEffectAt(SoundOwnerKey(task), &at, 1, 10);
    if (f % 900 == 0 && GaChance() < 0.4f) {
        const float x = (GaChance() - 0.5f) * 150.0f + 25.0f;
        const float z = (GaChance() - 0.5f) * 150.0f - 75.0f;
        GaTimedAt(task, 3, x, z);
    }
}

void AL_HeroGardenAmbient(Task* task) {
    bool sounds = false;
    const uint16_t f = GaAmbientFrame(task, &sounds);
    if (sounds) {
        const VxVector at = {93.0f, 13.0f, -90.0f};
        HoldSoundEffectAt(SoundOwnerKey(task), &at, 2, 10);
        for (int32_t period : {900, 60}) {
            if (f % period != 0 || GaChance() >= (period == 900 ? 0.4f : 0.1f)) continue;
            const float x = (GaChance() - 0.5f) * 150.0f;
            const float z = (GaChance() - 0.5f) * 150.0f;
            GaTimedAt(task, 3, x, z);
        }
        struct Plain {
            int32_t period;
            float chance;
            int32_t effect;
        };
        constexpr Plain kPlain[5] = {{120, 0.1f, 5}, {150, 0.1f, 6}, {100, 0.1f, 7}, {180, 0.1f, 8}, {120, 0.03f, 4}};
        for (const Plain& p : kPlain)
            if (f % p.period == 0 && GaChance() < p.chance) PlaySoundEffect(p.effect, 0, 0, 0);
    }
    // The sky turns whether or not sounds may start.
    if (AL_HeroSkyNodes.dome != nullptr) AL_HeroSkyNodes.dome->ang[1] += 1;
    if (AL_HeroSkyNodes.front != nullptr) AL_HeroSkyNodes.front->ang[1] += 4;
    if (AL_HeroSkyNodes.back != nullptr) AL_HeroSkyNodes.back->ang[1] += 2;
}

void AL_DarkGardenAmbient(Task* task) {
    bool sounds = false;
    const uint16_t f = GaAmbientFrame(task, &sounds);
    if (!sounds) return;
    struct Plain {
        int32_t period;
        int32_t effect;
    };
    constexpr Plain kPlain[6] = {{200, 3}, {220, 4}, {250, 6}, {180, 8}, {160, 9}, {230, 7}};
    for (const Plain& p : kPlain)
        if (f % p.period == 0 && GaChance() < 0.1f) PlaySoundEffect(p.effect, 0, 0, 0);
}

void AL_NeutGardenDisplay(Task*) {
    if (auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_al_stg_neut_tex")); list != nullptr)
        vxSetTexlist(list);
}

void AL_NeutGardenDestructor(Task* task) {
    AL_Say("PomuStgNeut Destructor\n");
    GaRelease(task);
}
void AL_HeroGardenDestructor(Task* task) { GaRelease(task); }
void AL_DarkGardenDestructor(Task* task) { GaRelease(task); }
