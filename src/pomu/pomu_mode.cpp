#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_module.h"
#include "port/qtx_datadll.h"
#include "platform/win_debug.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/kernel/fade.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/land/land.h"
#include "src/kernel/mode.h"
#include "src/object/ef_water.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_confirm.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/garden_lobby.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/entrance.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "src/pomu/stg_odekake/odekake_area.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_stadium/stadium.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

int32_t AL_CurrentArea = kAreaNone;
int32_t AL_NextArea = kAreaNone;
int32_t AL_PreviousArea = kAreaNone;
uint8_t AL_GardenLoaded = 0;
const AL_AreaModuleRow* AL_CurrentModuleRow = nullptr;
uint8_t GardenMotionModuleStarted = 0;
int32_t GardenMotionModuleStarts = 0;
Task* AL_PlayerControlManagerTask = nullptr;
Task* AL_ExitTasks[kExitTaskCapacity] = {};
int32_t AL_ExitTaskCount = 0;
AL_TexlistRecord AL_TexlistSlots[kTexlistSlotCount][kTexlistSlotRecords] = {};
Task* AL_ModeTask = nullptr;
AL_GardenWatch AL_NeutralGardenWatch = {};
uint8_t AL_GardenRan = 0;

namespace {

constexpr int32_t kGardenStage = 90;

Task* g_itemIconTask = nullptr;
uint8_t g_modeStarted = 0;
uint32_t g_gardenIdSeed = 0;

void PlayEffectDefault(int32_t effect) { PlaySoundEffect(effect, 0, 1, 0); }

// ---- The neutral garden's creatures ----
// Beside the neutral garden's own master, a watch task checks its creatures
// every frame: the live creature tasks, the registry's count and its occupied
// entries, and the creatures with a current behaviour.
bool IsCreatureTask(const Task* t) { return t->exec == POMU; }

int32_t CountLiveCreatures(int32_t* behaving) {
    int32_t live = 0;
    *behaving = 0;
    for (int level = 0; level < kTaskLevelLate; ++level) {
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (IsCreatureTask(t)) {
                ++live;
                if (AL_CurrentBehavior(t) != nullptr) ++*behaving;
            }
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return live;
}

int32_t CountRegisteredEntries(int32_t category) {
    int32_t n = 0;
    for (int32_t i = 0; i < ALW_Capacity(category); ++i)
        if (const ALW_Entry* e = ALW_EntryAt(category, i); e != nullptr && e->task != nullptr) ++n;
    return n;
}

void NeutralGardenWatch(Task*) {
    AL_GardenWatch& w = AL_NeutralGardenWatch;
    int32_t behaving = 0;
    const int32_t live = CountLiveCreatures(&behaving);
    const int32_t registered = ALW_Count(kAlwPomu);
    const int32_t entries = CountRegisteredEntries(kAlwPomu);
    ++w.frames;
    if (live == registered && entries == registered && behaving == live) ++w.steady;
    w.creatures = live;
    w.registered = registered;
    w.entries = entries;
    w.behaving = behaving;
    AL_NoteGardenBodies();
    if (w.frames % kGardenWatchPeriod == 0)
        AL_Say(
            "garden: watch frame %u: %d creatures, %d registered (%d entries), %d with a behaviour; %u of %u frames "
            "steady\n",
            unsigned(w.frames), int(live), int(registered), int(entries), int(behaving), unsigned(w.steady),
            unsigned(w.frames));
}

void NeutralGardenProlog() {
    AL_NeutralGardenWatch = AL_GardenWatch{};
    // The creature watch runs beside the garden's own master.
    CreateTaskWithWorks(kTaskWorkObject, 2, NeutralGardenWatch, "AL_NeutralGardenWatch");
    AL_NeutGardenProlog();
}

// Rows 10-14 only mark their entry.
uint8_t g_variantEntered[kAreaModuleRowCount] = {};
template <int Row>
void VariantProlog() {
    g_variantEntered[Row] = 1;
    AL_Say("area %s entered\n", AL_AreaModules[Row].name);
}
void NoEpilog() {}

// The program's own motion-module entry points.
void ProgramPrologMotion() {
    GardenMotionModuleStarted = 1;
    ++GardenMotionModuleStarts;
}
void ProgramEpilogMotion() { GardenMotionModuleStarted = 0; }

void FillMotionRow() {
    // Looked up at every call, not only the first: a module loaded or
    // released since then is seen.
    AL_AreaModuleRow& row = AL_AreaModules[kMotionModuleRow];
    // Offered as exports of the data module: found only while one is loaded.
    win::RegisterProgramExport("prolog_motion", reinterpret_cast<void*>(&ProgramPrologMotion));
    win::RegisterProgramExport("epilog_motion", reinterpret_cast<void*>(&ProgramEpilogMotion));
    row.prolog = reinterpret_cast<void (*)()>(QTX_GetDataDllSymbol("prolog_motion"));
    row.epilog = reinterpret_cast<void (*)()>(QTX_GetDataDllSymbol("epilog_motion"));
}

// ---- Texture lists ----
// The garden-wide lists: what they hold is the garden's own choice; each names
// the textures of its archive by position (names "<LIST>_0" ...).
// The creature drawing's lists hold their whole archives ("AL_BODY" 143,
// "AL_ICON" 58, "AL_EYE" 13, "AL_MOUTH" 17), the menus' "AL_TEX_COMMON" three
// (frames, glyphs, digits), the toys' "AL_TOY" 18 (the TV's screen pictures
// are its textures 1 to 17), the objects' "AL_OBJECT" 17 (the doodles'
// pictures are its textures 1 to 16); the others two.
constexpr int kGardenTexlistEntries = 143;
constexpr int kGardenTexlistSizes[kGardenTexlistCount] = {2, 143, 2, 58, 13, 17, 2, 3, 2, 17, 18};
VxTexName g_gardenTexNames[kGardenTexlistCount][kGardenTexlistEntries] = {};
VxTexlist g_gardenTexlists[kGardenTexlistCount] = {};
char g_gardenTexNameText[kGardenTexlistCount][kGardenTexlistEntries][24] = {};

void PrepareGardenTexlists() {
    for (int i = 0; i < kGardenTexlistCount; ++i) {
        for (int e = 0; e < kGardenTexlistSizes[i]; ++e) {
            std::snprintf(g_gardenTexNameText[i][e], sizeof g_gardenTexNameText[i][e], "%s_%d", kGardenTexlistNames[i],
                          e);
            g_gardenTexNames[i][e].name = g_gardenTexNameText[i][e];
            g_gardenTexNames[i][e].attributes = 0;
            g_gardenTexNames[i][e].globalIndex = -1;
        }
        g_gardenTexlists[i].textures = g_gardenTexNames[i];
        g_gardenTexlists[i].count = uint32_t(kGardenTexlistSizes[i]);
    }
}

// ---- Tasks ----
void ItemIconDestructor(Task* task) {
    if (g_itemIconTask == task) g_itemIconTask = nullptr;
}

void PlayerControlManagerDestructor(Task* task) {
    if (AL_PlayerControlManagerTask == task) AL_PlayerControlManagerTask = nullptr;
}

void PlayerControlManagerExec(Task* task) {
    if (AL_CurrentArea == kAreaKindergarten) {
        ActionButtons[0].aHeld = ActionButtons[0].aPressed = 0;
        ActionButtons[0].actionHeld = ActionButtons[0].actionPressed = 0;
    } else if (AL_CurrentArea == kAreaLobby) {
        ActionButtons[0].actionHeld = ActionButtons[0].actionPressed = 0;
    }
    ObjectWork* work = task->objectWork;
    if (work == nullptr || work->action > 2) return;
    ++work->action;
    AL_Placement p;
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr || !AL_PlacementFor(AL_CurrentArea, AL_PreviousArea, &p)) return;
    player->pos = {p.x, p.y, p.z};
    player->ang.y = p.angleY;
}

void SetModeState(ObjectWork* work, uint8_t state) {
    work->action = state;
    work->nextAction = 0;
    work->character = 0;
    work->spare = 0;
}

void StopAreaSounds() {
    StopAllSoundEffects();
    StopBgm();
    StopAllVoices();
}

// The carried-object memory kept across an area change: a creature or an
// egg by its record, an item by its category and saved entry.
void ForgetCarriedObject() {
    AL_RememberCarriedItem(-1, nullptr);
    AL_RememberCarriedCreature(nullptr);
}

// What player 0 holds, by its registry entry; a held task without one is
// remembered as nothing.
void RememberCarriedObject() {
    ForgetCarriedObject();
    const PlayerWork* player = PlayerWorks[0];
    Task* held = player != nullptr ? player->carriedObject : nullptr;
    const ALW_Entry* entry = held != nullptr ? ALW_EntryOf(held) : nullptr;
    if (entry == nullptr) return;
    if (entry->category == kAlwPomu) AL_RememberCarriedCreature(held);
    else if (entry->category == kAlwEgg) AL_CarriedPomuData = static_cast<PomuData*>(entry->data);
    else AL_RememberCarriedItem(entry->category, static_cast<GardenItemEntry*>(entry->data));
}

// The 24 creature slots: kinds above the last are cleared; true when a slot
// with a creature belongs to an open garden.
bool CleanCreatureSlots() {
    bool counted = false;
    for (int i = 0; i < kPomuSlotCount; ++i) {
        uint8_t* slot = GardenSaveData + kPomuSlotOffset + size_t(i) * kPomuSlotSize;
        const uint8_t kind = slot[kPomuSlotKindOffset];
        if (kind > kPomuKindLast) {
            std::memset(slot, 0, kPomuSlotSize);
            continue;
        }
        if (kind == 0) continue;
        const uint8_t garden = slot[kPomuSlotGardenOffset];
        if (garden == 1 || (garden == 2 && AL_TestGardenFlag(kGardenFlagHeroOpen)) ||
            (garden == 3 && AL_TestGardenFlag(kGardenFlagDarkOpen)))
            counted = true;
    }
    return counted;
}

}  // namespace

void (*AL_EffectPlayer)(int32_t effect) = PlayEffectDefault;

AL_AreaModuleRow AL_AreaModules[kAreaModuleRowCount] = {
    {"PomuStgNeut", NeutralGardenProlog, AL_NeutGardenEpilog},
    {"PomuStgHero", AL_HeroGardenProlog, AL_HeroGardenEpilog},
    {"PomuStgDark", AL_DarkGardenProlog, AL_DarkGardenEpilog},
    {"PomuStgRace", PomuStgRaceProlog, PomuStgRaceEpilog},
    {"PomuStgStadium", PomuStgStadiumProlog, PomuStgStadiumEpilog},
    {"PomuStgKarate", PomuStgKarateProlog, PomuStgKarateEpilog},
    {"PomuStgOdekake", PomuStgOdekakeProlog, PomuStgOdekakeEpilog},
    {"PomuStgEntrance", PomuStgEntranceProlog, PomuStgEntranceEpilog},
    {"PomuStgKinder", PomuStgKinderProlog, PomuStgKinderEpilog},
    {"PomuStgLobby", AL_LobbyProlog, AL_LobbyEpilog},
    {"PomuStgLobby000", VariantProlog<10>, NoEpilog},
    {"PomuStgLobby00K", VariantProlog<11>, NoEpilog},
    {"PomuStgLobby0DK", VariantProlog<12>, NoEpilog},
    {"PomuStgLobbyH0K", VariantProlog<13>, NoEpilog},
    {"PomuStgLobbyHDK", VariantProlog<14>, NoEpilog},
    {"PomuStgRaceNeut", PomuStgRaceNeutProlog, PomuStgRaceNeutEpilog},
    {"PomuStgRaceHero", PomuStgRaceHeroProlog, PomuStgRaceHeroEpilog},
    {"PomuStgRaceDark", PomuStgRaceDarkProlog, PomuStgRaceDarkEpilog},
    {"PomuMotionsD.rel", nullptr, nullptr},
};

const char* const kGardenTexlistNames[kGardenTexlistCount] = {
    "AL_MINI_PARTS_TEX", "AL_BODY",       "AL_jewel",       "AL_ICON",   "AL_EYE", "AL_MOUTH",
    "AL_COMMON_TEX",     "AL_TEX_COMMON", "AL_MINIMAL_TEX", "AL_OBJECT", "AL_TOY",
};

VxTexlist* GardenTexlist(int index) {
    if (index < 0 || index >= kGardenTexlistCount) return nullptr;
    return &g_gardenTexlists[index];
}

const char* AL_AreaModuleName(int32_t area) {
    switch (area) {
        case kAreaNeutralGarden: return "PomuStgNeut";
        case kAreaHeroGarden: return "PomuStgHero";
        case kAreaDarkGarden: return "PomuStgDark";
        case kAreaRace: return "PomuStgRace";
        case kAreaRaceEntrance:
        case kAreaRaceEntranceDirect: return "PomuStgEntrance";
        case kAreaKindergarten: return "PomuStgKinder";
        case kAreaStadium: return "PomuStgStadium";
        case kAreaKarate:
        case kAreaKarateDirect: return "PomuStgKarate";
        case kAreaGoingOut: return "PomuStgOdekake";
        default: return "PomuStgLobby";
    }
}

void AL_LoadModuleByName(const char* name, int32_t slot) {
    FillMotionRow();
    AL_Say("\nLoading %s\n", name != nullptr ? name : "(null)");
    for (const AL_AreaModuleRow& row : AL_AreaModules) {
        if (name == nullptr || std::strcmp(row.name, name) != 0) continue;
        AL_CurrentModuleRow = &row;
        if (row.prolog != nullptr) row.prolog();
        return;
    }
    std::fprintf(stderr, "garden: the area module %s is not in the area table (slot %d); stopping\n",
                 name != nullptr ? name : "(null)", int(slot));
    std::fflush(stderr);
    std::abort();
}

void AL_LoadMotionModule() {
    FillMotionRow();
    const AL_AreaModuleRow& row = AL_AreaModules[kMotionModuleRow];
    if (row.prolog != nullptr) row.prolog();
}

// ---- The row and the descriptor ----
ModeDescriptor PomuMainMode = {
    {'A', 'L', 'M', 'A', 'I', 'N', ' ', ' '}, ModeKindPlay, PomuMainConstructor, PomuMainDestructor, PomuMainExec};

void PomuMainProlog() {
    SetCurrentMode(&PomuMainMode);
    AL_LoadMotionModule();
    g_gardenIdSeed = 0;
    g_modeStarted = 1;
}

void PomuMainEpilog() { AL_Say("garden mode: epilog\n"); }

int32_t AL_StartAreaForEntry(int32_t entryKind) {
    if (const char* text = std::getenv("KORVALE_GARDEN_AREA"); text != nullptr && text[0] != '\0') {
        char* end = nullptr;
        const long area = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && area >= 0 && area <= 13) return int32_t(area);
    }
    switch (entryKind) {
        case 1: return kAreaRaceEntranceDirect;
        case 2: return kAreaKarateDirect;
        default: return kAreaLobby;
    }
}

void PomuMainConstructor() {
    AL_GardenRan = 1;
    ScreenFadeDepth = kGardenFadeDepth;
    std::memset(AL_TexlistSlots, 0, sizeof AL_TexlistSlots);
    PrepareGardenTexlists();
    for (int i = 0; i < kGardenTexlistCount; ++i) AL_LoadTexlist(0, kGardenTexlistNames[i], &g_gardenTexlists[i]);
    AL_LoadPalettes();
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    if (CommonObjectHooks[kHookWaterRipple] == nullptr)
        CommonObjectHooks[kHookWaterRipple] = reinterpret_cast<CommonObjectHook>(&StartWaterRipple);
    if (CommonObjectHooks[kHookWaterSurface] == nullptr)
        CommonObjectHooks[kHookWaterSurface] = reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect);
    AL_LoadGardenSoundBanks();
    for (uint8_t& flag : HudPartFlags) flag = 0;
    const int32_t start = AL_StartAreaForEntry(GardenEntryKind);
    if (AL_CurrentArea != start) {
        AL_NextArea = start;
        AL_PreviousArea = AL_CurrentArea;
    }
    const int16_t stage = CurrentStage;
    CurrentStage = kGardenStage;
    LoadStageCameraFiles();
    CurrentStage = stage;
    for (StageHook& hook : StageHooks) hook = nullptr;
    StageHooks[1] = reinterpret_cast<StageHook>(&AllocTrail);
    StageHooks[2] = reinterpret_cast<StageHook>(&DrawTrail);
    StageHooks[3] = reinterpret_cast<StageHook>(&FreeTrail);
    StageHooks[6] = reinterpret_cast<StageHook>(&AL_GetCurrentArea);
    StageHooks[7] = reinterpret_cast<StageHook>(&AL_CardWriteGarden);
    StageHooks[8] = reinterpret_cast<StageHook>(&AL_ChangeArea);
    StageHooks[9] = reinterpret_cast<StageHook>(&AL_RunExitTasks);
    ForgetCarriedObject();
    AL_HandheldManagerCreate();
    AL_CardClearSlots();
    if (g_itemIconTask == nullptr) {
        g_itemIconTask = CreateTask(0, EmptyFunction, "AlItemIconTaskExec");
        if (g_itemIconTask != nullptr) {
            g_itemIconTask->destructor = ItemIconDestructor;
            g_itemIconTask->display = AL_ItemIconDisplay;
        }
        AL_ItemIconsShown = 0;
    }
    AL_InitItemIconLayout();
}

void PomuMainDestructor() {
    ScreenFadeDepth = kScreenFadeDefaultDepth;
    AL_PreviousArea = AL_CurrentArea = kAreaNone;
    AL_GardenLoaded = 0;
    // The icon row and the player control manager live on level 0, past the
    // mode's task frees: both go with the mode, so nothing of the garden
    // outlives it (the front end drops the level lists without freeing them).
    if (g_itemIconTask != nullptr) FreeTask(g_itemIconTask);
    g_itemIconTask = nullptr;
    if (AL_PlayerControlManagerTask != nullptr) FreeTask(AL_PlayerControlManagerTask);
    AL_PlayerControlManagerTask = nullptr;
    // The registry's control lives on level 1 across area changes; it ends
    // with the mode too.
    if (ALW_ControlTask != nullptr) FreeTask(ALW_ControlTask);
    for (StageHook& hook : StageHooks) hook = nullptr;
    AL_CardExit();
    AL_HandheldManagerFree();
    for (int slot = 0; slot < kTexlistSlotCount; ++slot) AL_ReleaseTexlists(slot);
    if (CommonObjectHooks[kHookWaterRipple] == reinterpret_cast<CommonObjectHook>(&StartWaterRipple))
        CommonObjectHooks[kHookWaterRipple] = nullptr;
    if (CommonObjectHooks[kHookWaterSurface] == reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect))
        CommonObjectHooks[kHookWaterSurface] = nullptr;
    FreeParticleCoreTask();
    for (uint8_t& flag : HudPartFlags) flag = 1;
    if (AL_ModeTask != nullptr) AL_RemoveExitTask(AL_ModeTask);
    AL_ModeTask = nullptr;
}

int32_t PomuMainExec() {
    if (StageModeTask != nullptr) PomuMainExecTask(StageModeTask);
    return 0;
}

void PomuMainExecTask(Task* task) {
    ObjectWork* work = task != nullptr ? task->objectWork : nullptr;
    if (work == nullptr) return;
    switch (work->action) {
        case kModeStart:
            PauseLocked = 1;
            AL_CreatePlayerControlManager();
            SuspendPlayer0Task();
            if (AL_GardenLoaded != 0) {
                crt::srand(0);
                crt::rand();
                crt::rand();
                SetModeState(work, kModeLoadArea);
            } else {
                SetModeState(work, kModeConfirmLoad);
            }
            for (Task*& t : AL_ExitTasks) t = nullptr;
            AL_ExitTasks[0] = task;
            AL_ExitTaskCount = 1;
            break;
        case kModeConfirmLoad:
            PauseLocked = 1;
            AL_GardenLoaded = 1;
            AL_CreateConfirmLoad();
            SetModeState(work, kModeAwaitLoad);
            break;
        case kModeAwaitLoad:
            PauseLocked = 1;
            if (AL_ConfirmLoadBusy != 0) break;  // the confirm-load still runs
            AL_LoadRaceData();
            AL_RestoreGardenState();
            AL_ValidateGardenData(AL_GetCurrentGarden());
            if (!CleanCreatureSlots()) AL_CreateFirstEggs();
            SetModeState(work, kModeLoadArea);
            break;
        case kModeLoadArea:
            PauseLocked = 0;
            AL_CardUnmount(AL_GardenSelector == 1 ? 1 : 0);
            ResumePlayer0Task();
            AL_ModeTask = task;
            AL_LoadArea();
            AL_CreatePlayerControlManager();
            AL_ShowItemIcons();
            SetModeState(work, kModePlay);
            break;
        case kModePlay:
            PortInPlayFlag = 1;
            AL_ClampPlayerHeight();
            if (SequenceState == 29) SetModeState(work, kModeQuit);
            break;
        case kModeWhiteFade:
            PauseLocked = 1;
            PortInPlayFlag = 0;
            if (ScreenFadeToColour(255, 255, 255, 255)) SetModeState(work, kModeOver);
            break;
        case kModeQuit:
            StopAreaSounds();
            PauseLocked = 1;
            PortInPlayFlag = 0;
            if (AL_GardenSaveAllowed != 0) {
                AL_CreateConfirmSave();  // it puts itself on the exit-time list
                SetModeState(work, kModeAwaitSave);
            } else {
                SetModeState(work, StoryNumber != 0 ? kModeWhiteFade : kModeOver);
            }
            break;
        case kModeAwaitSave:
            if (AL_ConfirmSaveBusy != 0) break;  // the confirm-save still runs
            SetModeState(work, StoryNumber != 0 ? kModeWhiteFade : kModeOver);
            break;
        case kModeOver:
            AL_PreviousArea = AL_CurrentArea = kAreaNone;
            AL_GardenLoaded = 0;
            AL_CardUnmount(AL_GardenSelector == 1 ? 1 : 0);
            PlayInterruptCode = InterruptFinished;
            SetModeState(work, kModeDone);
            break;
        default: break;
    }
}

// ---- Areas ----
void AL_LoadArea() {
    AL_CurrentArea = AL_NextArea;
    FreeParticleCoreTask();
    StopAllSoundEffects();
    if (AdxTask != nullptr && GetAdxTaskWork() != nullptr && GetAdxTaskWork()->musicHandle != 0) StopBgm();
    StopAllVoices();
    AL_BuildMapPointLists();
    if (AL_CurrentArea != AL_PreviousArea) AL_LoadModuleByName(AL_AreaModuleName(AL_CurrentArea), 1);
    AL_NoteAreaEntered(AL_CurrentArea);
    AL_LoadAreaSoundBank();
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    switch (AL_CurrentArea) {
        case kAreaNeutralGarden: ALO_CreateStageTitle(1, 60); break;
        case kAreaHeroGarden: ALO_CreateStageTitle(2, 60); break;
        case kAreaDarkGarden: ALO_CreateStageTitle(3, 60); break;
        case kAreaKindergarten: ALO_CreateStageTitle(5, 60); break;
        case kAreaLobby: ALO_CreateStageTitle(0, 60); break;
        case kAreaRaceEntrance:
        case kAreaRaceEntranceDirect:
            if (AL_PreviousArea == kAreaStadium) ALO_CreateStageTitle(4, 30);
            break;
        default: break;
    }
}

void AL_ChangeArea(int32_t target) {
    StopAllSoundEffects();
    SoundReady = 0;
    if (AdxTaskWork* adx = GetAdxTaskWork(); adx != nullptr) adx->state = kBgmFadingOut;
    StopAllVoices();
    const bool keepsMemory = target == kAreaLobbyAlias || target == kAreaRace || target == kAreaRaceEntrance ||
                             AL_CurrentArea == kAreaRace || AL_CurrentArea == kAreaRaceEntrance;
    if (!keepsMemory) RememberCarriedObject();
    if (target == kAreaLobby && AL_CurrentArea >= kAreaNeutralGarden && AL_CurrentArea <= kAreaDarkGarden &&
        StoryNumber != 0) {
        AL_CarriedPomuData = nullptr;
        AL_ReturnToStory();
        return;
    }
    AL_StoreGardenData();
    if (target != AL_CurrentArea) {
        AL_PreviousArea = AL_CurrentArea;
        AL_NextArea = target;
    }
    PlayInterruptCode = InterruptReload;
    if (target != kAreaRace) AL_EffectPlayer(kEffectAreaChange);
    ClearAllParticles();
}

void AL_ReturnToStory() {
    if (AL_CurrentArea != kAreaNone) {
        AL_PreviousArea = AL_CurrentArea;
        AL_NextArea = kAreaNone;
    }
    AL_StoreGardenData();
    AL_EffectPlayer(kEffectBackToStory);
    if (AL_ModeTask != nullptr && AL_ModeTask->objectWork != nullptr) SetModeState(AL_ModeTask->objectWork, kModeQuit);
}

int32_t AL_GetCurrentArea() { return AL_CurrentArea; }

void AL_ClampPlayerHeight() {
    if (AL_CurrentArea < kAreaNeutralGarden || AL_CurrentArea > kAreaDarkGarden) return;
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    if (player->pos.y > 110.0f) player->pos.y = 110.0f;
    else if (player->pos.y < -10.0f) player->pos.y = 0.5f;
}

// ---- The player control manager ----
void AL_CreatePlayerControlManager() {
    if (AL_PlayerControlManagerTask != nullptr) {
        if (AL_PlayerControlManagerTask->objectWork != nullptr) AL_PlayerControlManagerTask->objectWork->action = 0;
        return;
    }
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 0, PlayerControlManagerExec, "AL_PlayerControlManager");
    if (task == nullptr) return;
    task->destructor = PlayerControlManagerDestructor;
    AL_PlayerControlManagerTask = task;
}

bool AL_PlacementFor(int32_t current, int32_t previous, AL_Placement* out) {
    AL_Placement p{};
    switch (current) {
        case kAreaNeutralGarden:
            if (previous == 5 || previous == 8 || previous == 9 || previous == 10 || previous == 11)
                p = {-127.7f, 4.0f, -98.0f, 0x0AEF};
            else if (previous == kAreaGoingOut) p = {71.6f, 11.4f, 26.8f, 0x2000};
            else p = {59.0f, 0.0f, -143.0f, 0x5F9F};
            break;
        case kAreaHeroGarden:
            p = previous == kAreaGoingOut ? AL_Placement{134.0f, 1.4f, 133.1f, 0x1E94}
                                          : AL_Placement{-100.0f, 0.0f, 100.0f, 0xE700};
            break;
        case kAreaDarkGarden:
            p = previous == kAreaGoingOut ? AL_Placement{-116.0f, 4.9f, -113.0f, 0xA000}
                                          : AL_Placement{-105.0f, 0.0f, 70.0f, 0xF000};
            break;
        case kAreaLobby:
            switch (previous) {
                case -1:
                case 0: p = {0.0f, 0.0f, 0.0f, 0x2000}; break;
                case 1: p = {80.0f, 0.0f, 80.0f, 0xA000}; break;
                case 2: p = {22.0f, 51.0f, -120.0f, 0x1000}; break;
                case 3: p = {-33.0f, -51.0f, 115.0f, 0x9780}; break;
                case 6: p = {-80.0f, 0.0f, -80.0f, 0x2000}; break;
                default: return false;
            }
            break;
        default: return false;
    }
    if (out != nullptr) *out = p;
    return true;
}

// ---- The exit-time list ----
bool AL_AddExitTask(Task* task) {
    if (AL_ExitTaskCount < 0 || AL_ExitTaskCount >= kExitTaskCapacity) return false;
    AL_ExitTasks[AL_ExitTaskCount++] = task;
    return true;
}

void AL_RemoveExitTask(Task* task) {
    int32_t kept = 0;
    for (int32_t i = 0; i < AL_ExitTaskCount && i < kExitTaskCapacity; ++i)
        if (AL_ExitTasks[i] != task) AL_ExitTasks[kept++] = AL_ExitTasks[i];
    for (int32_t i = kept; i < kExitTaskCapacity; ++i) AL_ExitTasks[i] = nullptr;
    AL_ExitTaskCount = kept;
}

void AL_RunExitTasks() {
    // A task may take itself off the list while it runs: walk a copy.
    Task* tasks[kExitTaskCapacity] = {};
    const int32_t count = AL_ExitTaskCount < kExitTaskCapacity ? AL_ExitTaskCount : kExitTaskCapacity;
    for (int32_t i = 0; i < count; ++i) tasks[i] = AL_ExitTasks[i];
    for (int32_t i = 0; i < count; ++i)
        if (tasks[i] != nullptr && tasks[i]->exec != nullptr) tasks[i]->exec(tasks[i]);
}

// ---- Texture lists ----
void AL_LoadTexlist(int32_t slot, const char* name, VxTexlist* list) {
    if (slot < 0 || slot >= kTexlistSlotCount) return;
    LoadTexlistFile(name, list);
    for (AL_TexlistRecord& record : AL_TexlistSlots[slot]) {
        if (record.list != nullptr) continue;
        record.name = name;
        record.list = list;
        return;
    }
    // A full slot: the list stays loaded, unrecorded.
}

void AL_ReleaseTexlists(int32_t slot) {
    if (slot < 0 || slot >= kTexlistSlotCount) return;
    for (AL_TexlistRecord& record : AL_TexlistSlots[slot]) {
        if (record.list == nullptr) break;
        vxReleaseTexlist(record.list);
    }
    std::memset(AL_TexlistSlots[slot], 0, sizeof AL_TexlistSlots[slot]);
}
