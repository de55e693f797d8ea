// The kart mode: its descriptor and globals, the course choice, the set
// buffer, the object list, the race set-up of the first "RESTART_OBJ", the
// karts' spawn, the input delay ring and the mode's free.
#include "src/cart/kart_mode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/qtx_log.h"
#include "port/shell_state.h"
#include "port/vx_bucket.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_hud.h"
#include "src/cart/kart_objects.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_story.h"
#include "src/cart/kart_traffic.h"
#include "src/frontend/advertise.h"
#include "src/frontend/hud.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/land_table.h"
#include "src/kernel/message_window.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/o_generic.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"

ModeDescriptor KartModeDescriptor = {
    {'C', 'A', 'R', 'T', ' ', ' ', ' ', ' '}, ModeKindPlay, InitKartMode, FreeKartMode, KartModeExec};

KartModelRow KartModelRows[kKartKinds];
KartModeGlobals KartMode = {0, 0, 1, {}, 1, 0, 0, 0};
KartPadRing KartPads;
KartMemorySupply KartMemoryCourseInput;
CartAWindow KartBoostWindows[2];
VxTexlist* KartResultTexlist = nullptr;
uint8_t DebugDisplay = 0;
uint8_t KartRaceSetUpArmed = 1;
KartExitReport KartReport;
alignas(8) uint8_t KartSetBuffer[kKartSetBufferSize];

namespace {

constexpr const char* kKartModeSource = "Cart/ModeMain/cartMode";

// The mode's empty land table: no entries, draw distance 3000 (the course
// parts add their collision one by one).
LandTable gKartLand = {0, 0, 0, 0, 0, 0, 3000.0f, nullptr, nullptr, nullptr, nullptr};

// Lights 0, 2 and 3; light 1 the dimmer one.
constexpr StageLight kKartMainLight = {{0.0f, -0.7071f, 0.7071f}, 0.4f, 1.0f, {1.0f, 1.0f, 1.0f}};
constexpr StageLight kKartSecondLight = {{0.0f, -0.7071f, 0.7071f}, 0.2f, 0.5f, {0.5f, 0.5f, 0.5f}};

constexpr uint32_t kModeTexCapacity = 64;
VxTexName gEffTexNames[kModeTexCapacity] = {};
VxTexName gObjTexNames[kModeTexCapacity] = {};
VxTexlist gModeTexlists[2] = {{gEffTexNames, kModeTexCapacity}, {gObjTexNames, kModeTexCapacity}};
TexlistPair gModeTexTable[3] = {};
bool gModeTexLoaded = false;
VxTexlist* gCourseTexlist = nullptr;
VxTexlist* gObstacleTexlist = nullptr;
bool gCourseTexLoaded = false;
bool gObstacleTexLoaded = false;
FogData gKartFog;
bool gFogStarted = false;
uint8_t gSavedDisplaySwitches[2] = {};
TextSurface* gBoostText = nullptr;
VxTexlist* gBgCart = nullptr;
VxTexlist* gBgEnkei = nullptr;
bool gBackgroundLoaded = false;
bool gLivesIconLoaded = false;
bool gPackageLoaded = false;
bool gPlayEnded = false;
// Set once a race's report holds its end: later races leave it as it is.
bool gReportFinal = false;
Task* gDelayTask = nullptr;
Task* gReportTask = nullptr;

// Ends the play once: the stage cannot run without its set-up.
void EndKartPlay(const char* why) {
    if (gPlayEnded) return;
    gPlayEnded = true;
    QTX_DebugPrint("kart mode: %s; the play ends\n", why);
    PlayInterruptCode = InterruptFinished;
}

bool ReadsLittleRecordWord(const uint8_t* record, uint32_t size, uint32_t at, int32_t* out) {
    if (record == nullptr || at + 4 > size) return false;
    *out = static_cast<int32_t>(byte_order::ReadLe32(record + at));
    return true;
}

// The music file name of the memory course (from byte 68), or null when the
// record is short or the name is not a plain file name.
const char* MemoryCourseMusic() {
    const KartMemorySupply& m = KartMemoryCourseInput;
    if (m.record == nullptr || m.recordSize < kKartMemoryRecordSize) return nullptr;
    const char* name = reinterpret_cast<const char*>(m.record + 68);
    return KartPlainFileName(name, m.recordSize - 68) ? name : nullptr;
}

// ---- The "RESTART_OBJ" placement

void RestartDestructor(Task*) { KartRaceSetUpArmed = 1; }

void RestartDisplay(Task* task) {
    if (DebugDisplay == 0 || task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->ang.x += 1820;
    o->ang.y += 3640;
    o->ang.z += 5461;
    const VxVector scale = {1.0f, 1.0f, 1.0f};
    DrawTranslucentShape(&o->pos, &o->ang, &scale, 0);
}

void RestartLoad(Task* task) {
    if (task == nullptr) return;
    task->exec = &EmptyFunction;
    task->display = &RestartDisplay;
    if (KartRaceSetUpArmed == 0) return;
    SetUpKartRace();
    KartRaceSetUpArmed = 0;
    task->destructor = &RestartDestructor;
}

ObjectListRow gKartRows[13] = {
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &DummyObject, "DMYOBJ"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartJumpPanel, "JUMP PANEL"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartDashPanel, "DASH PANEL"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartGate, "GATE"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadCheckGate, "GATE2"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartSignboard, "KANBAN"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &RestartLoad, "RESTART_OBJ"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, nullptr, "LIGHT SW"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartRing, "CART RING"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartBalloon, "BALOON"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartSkyBalloon, "HIKOUSEN"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartLine, "KAKUSI"},
    {2, 2, kSetRowAlwaysSpawn, 0.0f, &LoadKartRingGroup, "G RING"},
};

// 1 when the taken set data places a "RESTART_OBJ".
bool SetHasRestart(const uint8_t* buffer, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = buffer + kSetFileHeaderSize + size_t(i) * kSetFileEntrySize;
        if ((byte_order::ReadBe16(e) & 0x7FFF) == kKartRestartRow) return true;
    }
    return false;
}

void LoadModeTextures() {
    gModeTexTable[0] = {"efftex_common", &gModeTexlists[0]};
    gModeTexTable[1] = {"objtex_common", &gModeTexlists[1]};
    gModeTexTable[2] = {nullptr, nullptr};
    LoadTexlistTable(gModeTexTable, nullptr);
    gModeTexLoaded = true;
    gCourseTexlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
    if (gCourseTexlist != nullptr) gCourseTexLoaded = LoadTexlistFile("course", gCourseTexlist) > 0;
    if (KartMode.story != 0) {
        gObstacleTexlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("cartObjModels"));
        if (gObstacleTexlist != nullptr) gObstacleTexLoaded = LoadTexlistFile("cartObjModels", gObstacleTexlist) > 0;
    }
}

void CreateBoostTexts() {
    const char* text = (TextLanguage == 0 || TextLanguage == 1) ? "\x07"
                                                                  "BOOST"
                                                                : "\x07"
                                                                  "TURBO";
    gBoostText = CreateTextSurface(text, TextLanguage, 3, -1);
    if (gBoostText != nullptr) {
        gBoostText->scaleX = gBoostText->scaleY = 0.7f;
        gBoostText->textColor = 0xFF000000u;
        gBoostText->backingColor = 0x404000u;
    }
    // Each window measures the text it shows as it opens.
    for (CartAWindow& w : KartBoostWindows) {
        w = CartAWindow{};
        w.text = gBoostText;
        w.shown = 0;
    }
}

// The module's effect table: a count word, then the 8-byte rows; null when
// missing, over 256 rows or longer than the module holds.
SeTable gKartSeTable = {};
const SeTable* KartSoundTable() {
    const DataModuleBytes span = DataModuleSpan(QTX_GetDataDllSymbol("KartSeEntry"));
    if (!span.Holds(4)) return nullptr;
    const uint32_t count = byte_order::ReadLe32(span.data);
    if (count > 256 || !span.Holds(4 + size_t(count) * sizeof(SeEntry))) {
        QTX_DebugPrint("kart mode: KartSeEntry claims %u rows; the bank has no effect table\n", unsigned(count));
        return nullptr;
    }
    gKartSeTable = {count, reinterpret_cast<const SeEntry*>(span.data + 4)};
    return &gKartSeTable;
}

void RecordKartReport(Task* task);

void ReportDestructor(Task* task) {
    if (gReportTask == task) gReportTask = nullptr;
}

void DelayDestructor(Task* task) {
    if (gDelayTask == task) gDelayTask = nullptr;
}

VxTexlist* LoadNamedList(const char* name) { return CreateTexlistOrNull(name); }

}  // namespace

VxTexlist* KartBackgroundTexlist(int32_t which) { return which == 0 ? gBgCart : gBgEnkei; }

int32_t KartPlainFileName(const char* name, size_t room) {
    if (name == nullptr || room == 0) return 0;
    const void* end = std::memchr(name, 0, room);
    if (end == nullptr) return 0;
    const size_t length = size_t(static_cast<const char*>(end) - name);
    if (length == 0) return 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == ':') return 0;
        if (static_cast<unsigned char>(c) < 0x20) return 0;
    }
    if (std::strstr(name, "..") != nullptr) return 0;
    return 1;
}

int32_t ChooseKartCourseType(int32_t stage, int32_t character, int32_t courseIndex) {
    if (stage == 70) return character == 5 ? 1 : 0;
    if (courseIndex >= 0 && courseIndex <= 2) return 2 + courseIndex;
    return 5;
}

const char* KartSetFileName(int32_t courseType, int32_t mission) {
    switch (courseType) {
        case 0: return mission == 4 ? "setCartFerrin_hd.bin" : "setCartFerrin.bin";
        case 1: return mission == 4 ? "setCartVelisse_hd.bin" : "setCartVelisse.bin";
        case 2: return "setCartMini1.bin";
        case 3: return "setCartMini2.bin";
        case 4: return "setCartMini3.bin";
        default: return nullptr;
    }
}

int32_t TakeKartSetData(uint8_t* buffer, size_t size, size_t capacity) {
    if (buffer == nullptr || size < kSetFileHeaderSize || size > capacity) return -1;
    // The count is converted on every fresh read: a second read into the same
    // buffer is big-endian again whatever an earlier swap did.
    uint32_t count = byte_order::ReadBe32(buffer);
    const uint32_t held = uint32_t((size - kSetFileHeaderSize) / kSetFileEntrySize);
    if (count > held) {
        QTX_DebugPrint("kart set data: %u entries claimed, %u held\n", unsigned(count), unsigned(held));
        count = held;
    }
    std::memcpy(buffer, &count, 4);
    return int32_t(count);
}

int32_t ReadKartSetFile(const char* name, uint8_t* buffer, size_t capacity) {
    if (name == nullptr || buffer == nullptr) return -1;
    std::memset(buffer, 0, capacity);
    int32_t size = 0;
    if (ReadFileToBuffer(name, &size, buffer, capacity) != 0 || size < int32_t(kSetFileHeaderSize)) {
        std::memset(buffer, 0, capacity);
        return -1;
    }
    return TakeKartSetData(buffer, size_t(size), capacity);
}

ObjectList KartObjectList = {13, gKartRows};

void SelectKartMode() { SetCurrentMode(&KartModeDescriptor); }

void InitKartMode() {
    // 1. Counters as a stage start sets them.
    LogicSteps = 1;
    LogicStepIndex = 0;
    SessionLogicSteps = 0;
    gPlayEnded = false;
    gPackageLoaded = false;
    gDelayTask = nullptr;
    KartMode.firstExec = 1;
    KartRaceSetUpArmed = 1;
    if (!gReportFinal) KartReport = KartExitReport{};

    // 3. The course (before the bank: the bank's choice does not depend on it).
    KartMode.story = CurrentStage == 70 ? 1 : 0;
    const int32_t courseIndex = KartMode.story != 0 ? 0 : int32_t(KartRaceMenuSelection);
    if (KartMode.story == 0) KartCourseType = courseIndex;
    KartMode.courseType = ChooseKartCourseType(CurrentStage, GetPlayerCharacter(0), courseIndex);
    KartMode.variantFlag = KartMemoryCourseInput.variantFlag != 0 ? 1 : 0;
    KartMode.playerCount = TwoPlayerMode != 0 ? 2 : 1;

    // 2. The bank.
    LoadModeSoundBank(VoiceLanguage != 0 ? "se_kart_e.mlt" : "se_kart.mlt", KartSoundTable());
    if (KartMode.story != 0) AddLives(0, 1);

    // 4. The land and the cameras.
    LandPointLightMode = 0;
    gKartLand.drawDistance = 3000.0f;
    StartLandManager(&gKartLand);
    LoadStageCameraFiles();

    // 5. Lights.
    SetStageLightRecord(0, &kKartMainLight);
    SetStageLightRecord(1, &kKartSecondLight);
    SetStageLightRecord(2, &kKartMainLight);
    SetStageLightRecord(3, &kKartMainLight);
    ResetStageLightState();

    // 6. Hooks: the common message window and trails; 4 and 5 the HUD's pictures.
    for (StageHook& hook : StageHooks) hook = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();
    ResetKartHudHooks();
    StageHooks[4] = reinterpret_cast<StageHook>(&GetKartWindowPicture);
    StageHooks[5] = reinterpret_cast<StageHook>(&GetKartNumberMark);

    // 7, 8. Particles and texture lists.
    CreateParticleCoreTask();
    LoadModeTextures();

    // 9. The set buffer.
    std::memset(KartSetBuffer, 0, sizeof KartSetBuffer);
    int32_t count = -1;
    if (KartMode.courseType <= 4) {
        const char* name = KartSetFileName(KartMode.courseType, MissionNumber);
        count = ReadKartSetFile(name, KartSetBuffer, sizeof KartSetBuffer);
        if (count < 0) QTX_DebugPrint("kart mode: %s is missing or larger than the set buffer\n", name);
        if (KartMode.story != 0) {
            StartFogTask("cart_fog.bin", &gKartFog);
            gFogStarted = true;
            vxFogSettings.enable = 1;
            vxApplyFog();
        }
    } else {
        const KartMemorySupply& m = KartMemoryCourseInput;
        if (m.setData != nullptr && m.setSize >= kSetFileHeaderSize && m.setSize <= sizeof KartSetBuffer) {
            std::memcpy(KartSetBuffer, m.setData, m.setSize);
            count = TakeKartSetData(KartSetBuffer, m.setSize, sizeof KartSetBuffer);
        } else {
            QTX_DebugPrint("kart mode: the memory course's set data is missing or larger than the set buffer\n");
        }
    }
    if (count < 0) std::memset(KartSetBuffer, 0, sizeof KartSetBuffer);
    const bool hasRestart = count > 0 && SetHasRestart(KartSetBuffer, count);

    // 10. Placements.
    gKartRows[7].load = FindObjectLoadFunction("LIGHT SW");
    CreateSetObject(&KartObjectList, count >= 0 ? KartSetBuffer : nullptr);
    if (count < 0) EndKartPlay("no set file");
    else if (!hasRestart) EndKartPlay("the set file has no RESTART_OBJ");

    // 11. Every course part is near; the mode draws its own HUD.
    LandViewerReach = 1000000.0f;
    gSavedDisplaySwitches[0] = DisplaySwitches[0];
    gSavedDisplaySwitches[1] = DisplaySwitches[1];
    DisplaySwitches[1] = 0;

    // 12, 13.
    CreateParticleCoreTask();
    CreateBoostTexts();
}

int32_t KartModeExec() {
    if (KartMode.firstExec == 0) return 0;
    KartMode.firstExec = 0;
    StartKartCourse();
    return 0;
}

void StartKartCourse() {
    const int32_t type = KartMode.courseType;
    // 1. The story driver's lives icon and the course sequence.
    if (type == 0 || type == 1) gLivesIconLoaded = LoadLivesIcon(type == 0 ? 6 : 5);
    const int32_t parts = ChooseKartCourseSequence(type);
    LoadPursuitTextures();

    // 2. Rival tuning.
    SetRivalTuning(type, type == 5 ? KartMemoryCourseInput.record : nullptr);

    // 3. Kart tables and models.
    LoadKartRows();
    if (type == 5) {
        const KartMemorySupply& m = KartMemoryCourseInput;
        if (m.packageName != nullptr && KartPlainFileName(m.packageName, 64))
            gPackageLoaded = LoadKartPackage(m.packageName) != 0;
        int32_t p[kKartParamCount];
        bool whole = true;
        for (int i = 0; i < kKartParamCount; ++i)
            whole = whole && ReadsLittleRecordWord(m.record, m.recordSize, uint32_t(4 * i), &p[i]);
        if (whole) std::memcpy(&KartParamRows[8], p, sizeof p);
    }
    LoadKartModels();

    // 4. The course.
    BuildCourse(KartCourseSequence, parts);
    if (parts <= 0 || KartCoursePath.nodeCount <= 0) EndKartPlay("the course has no path nodes");

    // 5. Background and result lists.
    gBgCart = LoadNamedList("bgCart");
    gBgEnkei = LoadNamedList("bgEnkei");
    KartResultTexlist = LoadNamedList("resultCart");
    gBackgroundLoaded = true;

    // 6. Music.
    if (GetBgmStatus() > 0) SetBgmVolume(kBgmSilent);
    FadeInBgm(0);
    const char* music = type == 5 ? MemoryCourseMusic() : "kart.adx";
    if (music != nullptr) {
        SetBgm(music);
        PlayBgm();
    }

    // 7. The start voice.
    if (type == 0) PlayVoice(2, 1792);
    else if (type == 1) PlayVoice(2, 1799);
}

void SetUpKartRace() {
    // 1. The background.
    CreateKartBackground();
    // 2. The course display and the part collision.
    CreateCourseDisplay();
    CreateCoursePartTasks();
    // 3. The input delay.
    KartPads.write = 0;
    KartPads.delay = 0;
    KartPads.read = 0;
    gDelayTask = CreateTask(0, &delaykeyExec, "delaykeyExec");
    if (gDelayTask != nullptr) gDelayTask->destructor = &DelayDestructor;
    gReportTask = CreateTask(5, &RecordKartReport, "kartReportExec");
    if (gReportTask != nullptr) gReportTask->destructor = &ReportDestructor;
    // 4, 5.
    SpawnKarts(KartMode.story);
    if (KartMode.story != 0 && MissionNumber != 3) SpawnObstacleCars();
    // 6. The race manager.
    CreateRaceManager();
    // 7. Cameras and boost windows.
    for (int32_t p = 0; p < KartMode.playerCount && p < kKartPlayers; ++p) {
        SetKartCamera(p);
        CreateCartAWindow(&KartBoostWindows[p], KartMode.playerCount == 2 ? p + 1 : p);
    }
    // 8.
    CreateKartLayout();
    KartRace.gateVoiceCounter = 0;
}

void SpawnKarts(int32_t story) {
    for (Task*& t : KartMode.karts) t = nullptr;
    KartRace.playerKarts[0] = KartRace.playerKarts[1] = nullptr;
    const int32_t count = story != 0 ? 1 : kKartSlots;
    KartMode.preStart = story != 0 ? 0 : 1;
    if (story != 0) StartStoryIntro();
    else KartMode.storyIntro = 0;
    const int32_t type = KartMode.courseType;
    const int32_t players = KartMode.playerCount;
    bool taken[kKartKinds] = {};
    int32_t kinds[kKartSlots] = {};
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 2 + i;
        if (type == 0) kind = 0;
        else if (type == 1) kind = 1;
        else if (type <= 4 || KartMode.variantFlag == 1) {
            if (i < players && i < kKartPlayers) kind = kKartKindOfCharacter[GetPlayerCharacter(i) & 7];
            else kind = -1;
        } else {
            int32_t everyRival = 0;
            const KartMemorySupply& m = KartMemoryCourseInput;
            ReadsLittleRecordWord(m.record, m.recordSize, 64, &everyRival);
            kind = (i == 0 || everyRival != 0) ? 8 : i + 2;
        }
        kinds[i] = kind;
        if (kind >= 0) taken[kind] = true;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (kinds[i] >= 0) continue;
        for (int32_t k = 2; k <= 7; ++k)
            if (!taken[k]) {
                kinds[i] = k;
                taken[k] = true;
                break;
            }
        if (kinds[i] < 0) kinds[i] = 2;
    }
    for (int32_t i = 0; i < count; ++i) {
        KartSpawn spawn{};
        spawn.player = i < players ? 1 : 0;
        spawn.kind = kinds[i];
        spawn.slot = i;
        spawn.position = {(i & 1) == 0 ? 30.0f : -50.0f, 6.0f, -100.0f - 40.0f * float(i)};
        if (players == 2 && i < 2) spawn.position.z = -100.0f;
        spawn.angles = {0, 0, 0};
        Task* kart = CreateKart(&spawn);
        KartMode.karts[i] = kart;
        if (spawn.player != 0 && i < kKartPlayers) KartRace.playerKarts[i] = kart;
    }
    ClearKartHistories();
}

namespace {

// The exit report's kart line: the karts in rank order and the race frames,
// taken every frame by a task of the last level (after the race manager's
// step, which may raise the play's end in the same frame) so the last
// frame's stands when the stage ends.
void RecordKartReport(Task*) {
    if (gReportFinal) return;
    KartExitReport r{};
    for (int32_t i = 0; i < kKartSlots; ++i) r.order[i] = r.laps[i] = -1;
    for (int32_t slot = 0; slot < kKartSlots; ++slot) {
        const KartWork* kart = KartWorkOf(KartMode.karts[slot]);
        if (kart == nullptr) continue;
        ++r.count;
        const int32_t rank = kart->rank;
        if (rank >= 1 && rank <= kKartSlots && r.order[rank - 1] < 0) {
            r.order[rank - 1] = slot;
            r.laps[rank - 1] = kart->laps;
        }
    }
    if (r.count == 0) return;
    r.valid = 1;
    r.frames = uint32_t(KartRace.frames);
    // The first interrupt of the play, and the end counter it came at.
    r.endCode = KartReport.endCode;
    r.endCounter = KartReport.endCounter;
    if (r.endCode == 0 && PlayInterruptCode != 0) {
        r.endCode = PlayInterruptCode;
        r.endCounter = KartRace.endCounter;
        gReportFinal = true;
    }
    KartReport = r;
}

}  // namespace

void delaykeyExec(Task*) {
    KartPadRing& r = KartPads;
    if (r.write < 0 || r.write >= 100) r.write = 0;
    r.entries[r.write][0] = ControlRecords[0];
    r.entries[r.write][1] = ControlRecords[1];
    int32_t read = r.write - r.delay;
    while (read < 0) read += 100;
    r.read = read % 100;
    r.write = (r.write + 1) % 100;
}

const PadState* KartPadOf(const KartWork* kart) {
    if (kart == nullptr || kart->pad < 0 || kart->pad >= kKartPlayers) return nullptr;
    const int32_t read = KartPads.read >= 0 && KartPads.read < 100 ? KartPads.read : 0;
    return &KartPads.entries[read][kart->pad];
}

void FreeKartMode() {
    // 1. Fog.
    if (gFogStarted) {
        ResetFog();
        vxFogSettings.enable = 0;
        vxApplyFog();
        gFogStarted = false;
    }
    // 2. The tunnel echo.
    if (KartEchoOn != 0) SetKartEcho(0);
    // 3. Particles and the mode's lists.
    FreeParticleCoreTask();
    if (gModeTexLoaded) ReleaseTexlistTable(nullptr, gModeTexTable);
    gModeTexLoaded = false;
    if (gCourseTexLoaded && gCourseTexlist != nullptr) vxReleaseTexlist(gCourseTexlist);
    if (gObstacleTexLoaded && gObstacleTexlist != nullptr) vxReleaseTexlist(gObstacleTexlist);
    gCourseTexLoaded = gObstacleTexLoaded = false;
    gCourseTexlist = gObstacleTexlist = nullptr;
    // 4. The course's loads.
    if (gLivesIconLoaded) ReleaseLivesIcons();
    ReleasePursuitTextures();
    gLivesIconLoaded = false;
    FreeCamera();
    ReleaseKartCourse();
    if (gPackageLoaded) FreeKartPackage();
    gPackageLoaded = false;
    ReleaseKartModels();
    if (gBackgroundLoaded) {
        FreeTexlistBlock(gBgCart);
        FreeTexlistBlock(gBgEnkei);
        FreeTexlistBlock(KartResultTexlist);
    }
    gBgCart = gBgEnkei = KartResultTexlist = nullptr;
    gBackgroundLoaded = false;
    // 5. Land, camera, display switches, music.
    FreeSetObject();
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    FreeCamera();
    DisplaySwitches[0] = gSavedDisplaySwitches[0];
    DisplaySwitches[1] = gSavedDisplaySwitches[1];
    KartMode.firstExec = 1;
    FreeParticleCoreTask();
    StopBgm();
    if (gDelayTask != nullptr) FreeTask(gDelayTask);
    gDelayTask = nullptr;
    if (gReportTask != nullptr) FreeTask(gReportTask);
    gReportTask = nullptr;
    // 6.
    LandViewerReach = LandDefaultReach;
    // 7. The boost texts.
    for (CartAWindow& w : KartBoostWindows) {
        if (w.task != nullptr) FreeTask(w.task);
        w = CartAWindow{};
    }
    if (gBoostText != nullptr) FreeTextSurface(gBoostText);
    gBoostText = nullptr;
    for (Task*& t : KartMode.karts) t = nullptr;
}
