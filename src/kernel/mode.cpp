#include "src/kernel/mode.h"

#include <cstdio>
#include <cstring>

#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "port/qtx_file.h"
#include "port/qtx_log.h"
#include "port/vx_dlist.h"
#include "port/vx_swap.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/task.h"

ModeDescriptor* CurrentMode = nullptr;
const ModeTableRow* CurrentModeRow = nullptr;
int32_t ModeInHeap = 0;
uint8_t* ModuleBase = nullptr;
uint8_t* ModuleWork = nullptr;
void* ModuleBlock = nullptr;
void* ModuleWorkBlock = nullptr;
uint8_t* ModuleWorkEnd = nullptr;

uint8_t StoryFlags[StoryFlagCount];
uint8_t StoryStateBlock[StoryStateBlockSize];

namespace {

alignas(32) uint8_t gModuleBuffer[ModuleBufferSize];

// Offset of the module header's work-area size word.
constexpr size_t kWorkSizeOffset = 0x20;
// Heap blocks get 36 bytes more than they hold: room to align to 32 bytes.
constexpr uint32_t kHeapSlack = 36;
// Work areas are bounded by what a 32-bit process could ever hand out.
constexpr uint32_t kMaxWorkSize = 0x40000000;

uint8_t* AlignUp32(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31));
}

// Runs the row's prolog. False when the prolog cleared the row: every mode
// name the game passes is in the table, so that is an internal error.
bool RunProlog(const ModeTableRow* row) {
    CurrentModeRow = row;
    row->prolog();
    if (CurrentModeRow == nullptr) {
        QTX_DebugPrint("mode %s: prolog left no mode row\n", row->name);
        return false;
    }
    return true;
}

void MurkEpilog() {}

void StandInInit() {}
void StandInFree() {}
int32_t StandInPlayExec() { return 0; }
int32_t StandInScreenExec() { return 1; }
// The ending screens are not here yet: they end at once and move a running
// story on to its next command (and arm the mini event).
int32_t StandInEndingExec() {
    ++StoryStep;
    MiniEventPending = 1;
    return 1;
}

// Stand-in descriptors of the modes whose modules are not part of the program
// yet. Each keeps its mode's name and kind; a stage, boss or kart stand-in runs
// an empty exec (the sequence ends the stage), a screen or event stand-in
// finishes at once. A mode's module replaces its row's prolog when it lands.
constexpr int kStandInModeCount = 71;
ModeDescriptor StandInModes[kStandInModeCount] = {
    {{'B', 'R', 'U', 'T', 'E', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossBrute
    {{'B', 'O', 'S', 'S', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossFlare
    {{'H', 'O', 'U', 'N', 'D', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossHound
    {{'M', 'U', 'R', 'K', ' ', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossMurk
    {{'G', 'O', 'L', 'E', 'M', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossGolem
    {{'G', 'O', 'L', 'E', 'M', 'E', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossGoleme
    {{'L', 'A', 'S', 'T', 'B', 'S', '1', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossLast1
    {{'L', 'A', 'S', 'T', 'B', 'S', '2', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInBossLast2
    {{'C', 'A', 'R', 'T', ' ', ' ', ' ', ' '}, ModeKindPlay, StandInInit, StandInFree, StandInPlayExec},  // StandInCart
    {{'E', 'N', 'D', 'I', 'N', 'G', ' ', ' '},
     ModeKindScreens,
     StandInInit,
     StandInFree,
     StandInEndingExec},  // StandInEnding
    {{'E', 'M', 'B', 'L', 'E', 'M', '_', 'G'},
     ModeKindEmblem,
     StandInInit,
     StandInFree,
     StandInScreenExec},  // StandInEmblemget
    {{'M', 'C', 'W', 'A', 'R', 'N', ' ', ' '},
     ModeKindTitle,
     StandInInit,
     StandInFree,
     StandInScreenExec},  // StandInMcwarn
    {{'O', 'T', 'H', 'E', 'R', 'P', 'R', 'I'},
     ModeKindScreens,
     StandInInit,
     StandInFree,
     StandInScreenExec},  // StandInOtherprint
    {{'S', 'T', 'G', '0', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg00
    {{'S', 'T', 'G', '0', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg03
    {{'S', 'T', 'G', '0', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg04
    {{'S', 'T', 'G', '0', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg05
    {{'S', 'T', 'G', '0', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg06
    {{'S', 'T', 'G', '0', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg07
    {{'S', 'T', 'G', '0', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg08
    {{'S', 'T', 'G', '0', '9', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg09
    {{'S', 'T', 'G', '1', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg10
    {{'S', 'T', 'G', '1', '1', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg11
    {{'S', 'T', 'G', '1', '2', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg12
    {{'S', 'T', 'G', '1', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg13
    {{'S', 'T', 'G', '1', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg14
    {{'S', 'T', 'G', '1', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg15
    {{'S', 'T', 'G', '1', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg16
    {{'S', 'T', 'G', '1', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg17
    {{'S', 'T', 'G', '1', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg18
    {{'S', 'T', 'G', '1', '9', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg19
    {{'S', 'T', 'G', '2', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg20
    {{'S', 'T', 'G', '2', '1', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg21
    {{'S', 'T', 'G', '2', '2', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg22
    {{'S', 'T', 'G', '2', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg23
    {{'S', 'T', 'G', '2', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg24
    {{'S', 'T', 'G', '2', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg25
    {{'S', 'T', 'G', '2', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg26
    {{'S', 'T', 'G', '2', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg27
    {{'S', 'T', 'G', '2', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg28
    {{'S', 'T', 'G', '2', '9', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg29
    {{'S', 'T', 'G', '3', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg30
    {{'S', 'T', 'G', '3', '1', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg31
    {{'S', 'T', 'G', '3', '2', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg32
    {{'S', 'T', 'G', '3', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg33
    {{'S', 'T', 'G', '3', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg34
    {{'S', 'T', 'G', '3', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg35
    {{'S', 'T', 'G', '3', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg36
    {{'S', 'T', 'G', '3', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg37
    {{'S', 'T', 'G', '3', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg38
    {{'S', 'T', 'G', '3', '9', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg39
    {{'S', 'T', 'G', '4', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg40
    {{'S', 'T', 'G', '4', '1', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg41
    {{'S', 'T', 'G', '4', '2', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg42
    {{'S', 'T', 'G', '4', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg43
    {{'S', 'T', 'G', '4', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg44
    {{'S', 'T', 'G', '4', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg45
    {{'S', 'T', 'G', '4', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg46
    {{'S', 'T', 'G', '4', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg47
    {{'S', 'T', 'G', '4', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg48
    {{'S', 'T', 'G', '4', '9', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg49
    {{'S', 'T', 'G', '5', '0', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg50
    {{'S', 'T', 'G', '5', '1', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg51
    {{'S', 'T', 'G', '5', '2', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg52
    {{'S', 'T', 'G', '5', '3', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg53
    {{'S', 'T', 'G', '5', '4', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg54
    {{'S', 'T', 'G', '5', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg55
    {{'S', 'T', 'G', '5', '6', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg56
    {{'S', 'T', 'G', '5', '7', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg57
    {{'S', 'T', 'G', '5', '8', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg58
    {{'S', 'T', 'G', '2', '5', ' ', ' ', ' '},
     ModeKindPlay,
     StandInInit,
     StandInFree,
     StandInPlayExec},  // StandInStg59
};

template <int I>
void SelectStandIn() {
    SetCurrentMode(&StandInModes[I]);
}
// The front end's screen modes: each selects its own descriptor through the
// front-end hooks; without one the row selects its stand-in.
void SelectScreenMode(void (*select)(), int standIn) {
    if (select != nullptr) select();
    else SetCurrentMode(&StandInModes[standIn]);
}
void SelectEnding() { SelectScreenMode(FrontEndCalls.selectEnding, 9); }
void SelectEmblemGet() { SelectScreenMode(FrontEndCalls.selectEmblemGet, 10); }
void SelectCardWarning() { SelectScreenMode(FrontEndCalls.selectCardWarning, 11); }
void SelectOtherPrint() { SelectScreenMode(FrontEndCalls.selectOtherPrint, 12); }

// The golem boss's two arenas, selected through the kernel's hooks; without
// them the rows select their stand-ins.
void SelectBossGolem() { SelectScreenMode(GameHooks.selectBossGolem, 4); }
void SelectBossGoleme() { SelectScreenMode(GameHooks.selectBossGoleme, 5); }
// The ghost boss arena, the same way.
void SelectBossMurkane() { SelectScreenMode(GameHooks.selectBossMurkane, 3); }
// The guard-robot arenas, the same way.
void SelectBossTundrel() { SelectScreenMode(GameHooks.selectBossTundrel, 0); }
void SelectBossVorlesk() { SelectScreenMode(GameHooks.selectBossVorlesk, 1); }
void SelectBossQuor() { SelectScreenMode(GameHooks.selectBossQuor, 2); }
// The first final boss arena, the same way.
void SelectBossLast1() { SelectScreenMode(GameHooks.selectBossLast1, 6); }
// The second final boss arena, the same way.
void SelectBossLast2() { SelectScreenMode(GameHooks.selectBossLast2, 7); }
// The kart mode, the same way.
void SelectKart() { SelectScreenMode(GameHooks.selectKartMode, 8); }

// A row whose mode a folder above the kernel owns: its prolog runs through a
// hook; without one the row selects nothing (the load is refused).
void CallHookedProlog(void (*prolog)()) {
    if (prolog != nullptr) prolog();
    else CurrentModeRow = nullptr;
}
void CallHookedEpilog(void (*epilog)()) {
    if (epilog != nullptr) epilog();
}

// The cut-scene events' mode.
void SelectEvent() { CallHookedProlog(GameHooks.selectEventMode); }
// The attract and title screens, through the front-end hooks.
void SelectAdvertise() { CallHookedProlog(FrontEndCalls.selectAdvertise); }
void SelectTitle() { CallHookedProlog(FrontEndCalls.selectTitle); }
// The garden's rows, through the kernel's hooks.
void GardenKarateProlog() { CallHookedProlog(GameHooks.gardenKarateProlog); }
void GardenKarateEpilog() { CallHookedEpilog(GameHooks.gardenKarateEpilog); }
void GardenRaceProlog() { CallHookedProlog(GameHooks.gardenRaceProlog); }
void GardenRaceEpilog() { CallHookedEpilog(GameHooks.gardenRaceEpilog); }
void GardenMainProlog() { CallHookedProlog(GameHooks.gardenMainProlog); }
void GardenMainEpilog() { CallHookedEpilog(GameHooks.gardenMainEpilog); }

// A heap load: the module in one tagged block, its work area in another, both
// at 32-byte-aligned addresses. Nothing of the current selection changes
// unless the whole load succeeds.
bool LoadModuleIntoHeap(const char* fileName) {
    int32_t size = 0;
    if (QTX_GetFileSize(fileName, &size) != 0 || size < int32_t(kWorkSizeOffset + 4)) return false;
    if (uint32_t(size) > kMaxWorkSize) return false;
    void* block = AllocTagged(uint32_t(size) + kHeapSlack, FileCtlSourceName, 1380);
    if (!block) return false;
    uint8_t* base = AlignUp32(static_cast<uint8_t*>(block));
    int32_t read = 0;
    if (ReadFileToBuffer(fileName, &read, base, size_t(size)) != 0 || read < int32_t(kWorkSizeOffset + 4)) {
        FreeTagged(block, FileCtlSourceName, 1421);
        return false;
    }
    // Mode loads run outside any conversion pass, so the guard lets it through.
    uint8_t* sizeWord = base + kWorkSizeOffset;
    if (!vxWasSwapped(sizeWord)) {
        uint32_t v;
        std::memcpy(&v, sizeWord, 4);
        v = vxSwap32(v);
        std::memcpy(sizeWord, &v, 4);
    }
    uint32_t workSize;
    std::memcpy(&workSize, sizeWord, 4);
    void* workBlock = workSize <= kMaxWorkSize ? AllocTagged(workSize + kHeapSlack, FileCtlSourceName, 1387) : nullptr;
    if (!workBlock) {
        FreeTagged(block, FileCtlSourceName, 1421);
        return false;
    }
    ModuleBlock = block;
    ModuleBase = base;
    ModuleWorkBlock = workBlock;
    ModuleWork = AlignUp32(static_cast<uint8_t*>(workBlock));
    return true;
}

bool LoadModuleStatic(const char* fileName) {
    int32_t read = 0;
    if (ReadFileToBuffer(fileName, &read, gModuleBuffer, ModuleBufferSize) != 0) return false;
    ModuleBase = gModuleBuffer;
    ModuleWork = AlignUp32(gModuleBuffer + read);
    return true;
}

}  // namespace

const ModeTableRow ModeTable[ModeTableRowCount] = {
    {"ADVERTISE", SelectAdvertise, NoModeEpilog()},
    {"boss_brute", SelectBossTundrel, NoModeEpilog()},
    {"boss_flare", SelectBossVorlesk, NoModeEpilog()},
    {"boss_hound", SelectBossQuor, NoModeEpilog()},
    {"boss_murk", SelectBossMurkane, MurkEpilog},
    {"boss_golem", SelectBossGolem, NoModeEpilog()},
    {"boss_golemE", SelectBossGoleme, NoModeEpilog()},
    {"boss_last1", SelectBossLast1, NoModeEpilog()},
    {"boss_last2", SelectBossLast2, NoModeEpilog()},
    {"cart", SelectKart, NoModeEpilog()},
    {"pomu_karate", GardenKarateProlog, GardenKarateEpilog},
    {"pomu_race", GardenRaceProlog, GardenRaceEpilog},
    {"POMUMAIN", GardenMainProlog, GardenMainEpilog},
    {"EVENT", SelectEvent, NoModeEpilog()},
    {"ENDING", SelectEnding, NoModeEpilog()},
    {"EMBLEMGET", SelectEmblemGet, NoModeEpilog()},
    {"MCWARN", SelectCardWarning, NoModeEpilog()},
    {"OTHERPRINT", SelectOtherPrint, NoModeEpilog()},
    {"TITLE", SelectTitle, NoModeEpilog()},
    {"stg00", SelectStandIn<13>, NoModeEpilog()},
    {"stg03", SelectStandIn<14>, NoModeEpilog()},
    {"stg04", SelectStandIn<15>, NoModeEpilog()},
    {"stg05", SelectStandIn<16>, NoModeEpilog()},
    {"stg06", SelectStandIn<17>, NoModeEpilog()},
    {"stg07", SelectStandIn<18>, NoModeEpilog()},
    {"stg08", SelectStandIn<19>, NoModeEpilog()},
    {"stg09", SelectStandIn<20>, NoModeEpilog()},
    {"stg10", SelectStandIn<21>, NoModeEpilog()},
    {"stg11", SelectStandIn<22>, NoModeEpilog()},
    {"stg12", SelectStandIn<23>, NoModeEpilog()},
    {"stg13", SelectStandIn<24>, NoModeEpilog()},
    {"stg14", SelectStandIn<25>, NoModeEpilog()},
    {"stg15", SelectStandIn<26>, NoModeEpilog()},
    {"stg16", SelectStandIn<27>, NoModeEpilog()},
    {"stg17", SelectStandIn<28>, NoModeEpilog()},
    {"stg18", SelectStandIn<29>, NoModeEpilog()},
    {"stg19", SelectStandIn<30>, NoModeEpilog()},
    {"stg20", SelectStandIn<31>, NoModeEpilog()},
    {"stg21", SelectStandIn<32>, NoModeEpilog()},
    {"stg22", SelectStandIn<33>, NoModeEpilog()},
    {"stg23", SelectStandIn<34>, NoModeEpilog()},
    {"stg24", SelectStandIn<35>, NoModeEpilog()},
    {"stg25", SelectStandIn<36>, NoModeEpilog()},
    {"stg26", SelectStandIn<37>, NoModeEpilog()},
    {"stg27", SelectStandIn<38>, NoModeEpilog()},
    {"stg28", SelectStandIn<39>, NoModeEpilog()},
    {"stg29", SelectStandIn<40>, NoModeEpilog()},
    {"stg30", SelectStandIn<41>, NoModeEpilog()},
    {"stg31", SelectStandIn<42>, NoModeEpilog()},
    {"stg32", SelectStandIn<43>, NoModeEpilog()},
    {"stg33", SelectStandIn<44>, NoModeEpilog()},
    {"stg34", SelectStandIn<45>, NoModeEpilog()},
    {"stg35", SelectStandIn<46>, NoModeEpilog()},
    {"stg36", SelectStandIn<47>, NoModeEpilog()},
    {"stg37", SelectStandIn<48>, NoModeEpilog()},
    {"stg38", SelectStandIn<49>, NoModeEpilog()},
    {"stg39", SelectStandIn<50>, NoModeEpilog()},
    {"stg40", SelectStandIn<51>, NoModeEpilog()},
    {"stg41", SelectStandIn<52>, NoModeEpilog()},
    {"stg42", SelectStandIn<53>, NoModeEpilog()},
    {"stg43", SelectStandIn<54>, NoModeEpilog()},
    {"stg44", SelectStandIn<55>, NoModeEpilog()},
    {"stg45", SelectStandIn<56>, NoModeEpilog()},
    {"stg46", SelectStandIn<57>, NoModeEpilog()},
    {"stg47", SelectStandIn<58>, NoModeEpilog()},
    {"stg48", SelectStandIn<59>, NoModeEpilog()},
    {"stg49", SelectStandIn<60>, NoModeEpilog()},
    {"stg50", SelectStandIn<61>, NoModeEpilog()},
    {"stg51", SelectStandIn<62>, NoModeEpilog()},
    {"stg52", SelectStandIn<63>, NoModeEpilog()},
    {"stg53", SelectStandIn<64>, NoModeEpilog()},
    {"stg54", SelectStandIn<65>, NoModeEpilog()},
    {"stg55", SelectStandIn<66>, NoModeEpilog()},
    {"stg56", SelectStandIn<67>, NoModeEpilog()},
    {"stg57", SelectStandIn<68>, NoModeEpilog()},
    {"stg58", SelectStandIn<69>, NoModeEpilog()},
    {"stg59", SelectStandIn<70>, NoModeEpilog()},
};

void (*NoModeEpilog())() { return EmptyFunctionAs<void (*)()>(); }

const StageModule* FindStageModule(const char* name) {
    for (int i = 0; i < StageListCount; ++i)
        if (std::strcmp(StageList[i]->mode.name, name) == 0) return StageList[i];
    return nullptr;
}

const ModeTableRow* FindModeRow(const char* name) {
    if (const StageModule* stage = FindStageModule(name)) return &stage->mode;
    for (const ModeTableRow& row : ModeTable)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

uint8_t* ModuleBuffer() { return gModuleBuffer; }

void SetCurrentMode(ModeDescriptor* descriptor) { CurrentMode = descriptor; }

bool LoadModeByName(const char* name, int32_t intoHeap) {
    if (!name) return false;
    const ModeTableRow* row = FindModeRow(name);
    if (!row) {
        QTX_DebugPrint("mode %s is not in the mode table\n", name);
        return false;
    }
    char fileName[64];
    if (std::strcmp(name, "POMUMAIN") == 0) std::snprintf(fileName, sizeof fileName, "%s.REL", name);
    else std::snprintf(fileName, sizeof fileName, "%sD.REL", name);
    bool loaded = intoHeap ? LoadModuleIntoHeap(fileName) : LoadModuleStatic(fileName);
    if (!loaded) return false;
    ModeInHeap = intoHeap;
    return RunProlog(row);
}

bool LoadGardenMode() {
    const char* fileName = "POMUMAIN.prs";
    int32_t size = 0;
    if (QTX_GetFileSize(fileName, &size) != 0 || size <= 0 || size_t(size) > ModuleBufferSize) return false;
    size_t offset = (ModuleBufferSize - size_t(size)) & ~size_t(31);
    uint8_t* source = gModuleBuffer + offset;
    // Expanded towards its own compressed bytes; refused before it would
    // overwrite any it has not read.
    int32_t expanded = LoadPrsFileTo(fileName, gModuleBuffer, ModuleBufferSize, source, ModuleBufferSize - offset);
    if (expanded < int32_t(kWorkSizeOffset + 4)) return false;
    uint8_t* work = AlignUp32(gModuleBuffer + expanded);
    // The garden's module keeps its work size in host order. Its work area
    // lies in the rest of the buffer and must end within it.
    uint32_t workSize;
    std::memcpy(&workSize, gModuleBuffer + kWorkSizeOffset, 4);
    uint64_t workEnd = (uint64_t(work - gModuleBuffer) + workSize + 31) & ~uint64_t(31);
    if (workEnd > ModuleBufferSize) return false;
    ModuleBase = gModuleBuffer;
    ModuleWork = work;
    ModuleWorkEnd = gModuleBuffer + workEnd;
    QTX_DebugPrint("Expanding %s SIZE:%x\n", fileName, unsigned(expanded));
    QTX_DebugPrint("header %x\n", unsigned(reinterpret_cast<uintptr_t>(ModuleBase)));
    QTX_DebugPrint("bss    %x\n", unsigned(reinterpret_cast<uintptr_t>(ModuleWork)));
    QTX_DebugPrint("bssEnd %x\n\n", unsigned(reinterpret_cast<uintptr_t>(ModuleWorkEnd)));
    if (const ModeTableRow* row = FindModeRow("POMUMAIN")) return RunProlog(row);
    return true;
}

void FreeCurrentMode() {
    if (CurrentMode && CurrentMode->free) CurrentMode->free();
    if (CurrentModeRow) {
        CurrentModeRow->epilog();
        CurrentModeRow = nullptr;
    }
    if (ModeInHeap) {
        // Display lists are cached by address: the module's models go with
        // its block, and a later module may be loaded at the same place.
        vxClearDisplayListCache();
        FreeTagged(ModuleWorkBlock, FileCtlSourceName, 1454);
        ModuleWorkBlock = nullptr;
        ModuleWork = nullptr;
        FreeTagged(ModuleBlock, FileCtlSourceName, 1459);
        ModuleBlock = nullptr;
        ModuleBase = nullptr;
    }
}

void ClearStoryProgress() {
    std::memset(StoryFlags, 0, sizeof StoryFlags);
    std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
}

void StartScreenModeTasks() {
    LogicSteps = 1;
    if (GameHooks.freeStreamTask != nullptr) GameHooks.freeStreamTask();
    // The save indicator is made once and kept across sessions: dropped from
    // the lists it would stay unreachable, and no later save would show it.
    // Freed, the next session makes it again.
    if (FrontEndCalls.freeCardIndicator != nullptr) FrontEndCalls.freeCardIndicator();
    // So is the camera: its task would keep its object record and collision
    // buffer out of every list, and the next session's start would reuse the
    // unlinked task, which never runs.
    if (GameHooks.freeCamera != nullptr) GameHooks.freeCamera();
    // The lists are emptied by freeing what is left in them: the session's
    // tasks of levels 0 and 1 outlive the stage (the path manager, the death
    // zones, the sorted-display task, the background, the result panel, the
    // action windows, the session's extra task with the land buffers). Dropped
    // from the lists they would never be freed, not even at the program's end,
    // and the pointers their owners keep would stop the next session from
    // making them again.
    FreeAllTasks();
    if (GameHooks.createStreamTask != nullptr) GameHooks.createStreamTask();
}
