// The lobby: the garden's hub. Its ground shows which gardens are open; its
// gates lead to the gardens and the kindergarten, and its exit gate, after a
// question, out of the garden. It places no set-file objects and no creatures
// of its own (only the creature the player carries in).
//
// The prolog makes the lobby master; the master's first exec builds the lobby
// (ground, textures, lights, music, camera, registry, gates), its later exec
// starts the message system once, and its destructor gives everything back.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// ---- Ground variants ----
// 0 new garden, 1 with the kindergarten, 2 hero open, 3 dark open, 4 both.
constexpr uint32_t kLobbyKinderOpen = 0x04;
constexpr uint32_t kLobbyHeroOpen = 0x10;
constexpr uint32_t kLobbyDarkOpen = 0x40;
constexpr int32_t kLobbyVariantCount = 5;
int32_t AL_LobbyGroundVariant(uint32_t flags);
struct AL_LobbyVariantRow {
    const char* module;  // the area module loaded into module slot 2
    const char* land;    // the land table's data-module symbol
};
extern const AL_LobbyVariantRow AL_LobbyVariants[kLobbyVariantCount];
constexpr int32_t kLobbyVariantModuleSlot = 2;
extern const char* const kLobbyMusic;  // "pomu_hall.adx"

// ---- The area ----
void AL_LobbyProlog();
void AL_LobbyEpilog();
void AL_LobbyMaster(Task* task);  // the build (first exec)
void AL_LobbyMessageStart(Task* task);
void AL_LobbyDestructor(Task* task);
extern Task* AL_LobbyMasterTask;  // null while no lobby runs

// ---- Gates ----
enum LobbyGate : int32_t {
    kLobbyGateExit = 0,
    kLobbyGateNeut = 1,
    kLobbyGateHero = 2,
    kLobbyGateDark = 3,
    kLobbyGateKinder = 4,
    kLobbyGateCount = 5,
};
struct AL_LobbyGateRow {
    const char* name;  // the task's name
    uint32_t bit;      // the open-garden bit it needs (0: always)
    VxVector position;
    int32_t angleY;
    int32_t shapes;
    int32_t area;  // where it leads (-1: out of the garden)
};
extern const AL_LobbyGateRow AL_LobbyGates[kLobbyGateCount];
// Each returns the gate's task, or null when the task or its work cannot be had.
Task* ALO_CreateLobbyExit(const VxVector* position);
Task* ALO_CreateLobbyGateNeut(const VxVector* position);
Task* ALO_CreateLobbyGateHero(const VxVector* position);
Task* ALO_CreateLobbyGateDark(const VxVector* position);
Task* ALO_CreateLobbyGateKinder(const VxVector* position);
void ALO_LobbyExitExecutor(Task* task);
void ALO_LobbyGateNeutExecutor(Task* task);
void ALO_LobbyGateHeroExecutor(Task* task);
void ALO_LobbyGateDarkExecutor(Task* task);
void ALO_LobbyGateKinderExecutor(Task* task);
// The kindergarten gate's display: its three trees, and a fourth 9 in front,
// with the chunk renderer's highlight flags 0x2400 set while they are drawn.
void ALO_LobbyGateKinderDisplay(Task* task);
// The dark gate sends nobody away during its first frames.
constexpr int32_t kLobbyDarkGateQuietFrames = 11;

// ---- The exit question ----
// The exit gate's states (its action byte).
enum LobbyExitState : uint8_t {
    kLobbyExitWaiting = 0,
    kLobbyExitReady = 1,
    kLobbyExitAsking = 4,
    kLobbyExitChoosing = 5,
};
constexpr uint16_t kLobbyExitDeclined = 0x100;  // in the gate's flags word
constexpr int32_t kLobbyExitMessage = 49;       // of the warning messages
constexpr float kLobbyChoiceX = 120.0f, kLobbyChoiceY = 240.0f, kLobbyChoiceWidth = 120.0f;
// The warning window the question opens (al_warn.h): its rectangle.
constexpr float kLobbyWarningX = 120.0f, kLobbyWarningY = 120.0f;
constexpr float kLobbyWarningWidth = 400.0f, kLobbyWarningHeight = 98.0f;
// 1 while a garden menu holds the pad (the exit question sets it).
extern uint8_t AL_GardenMenuActive;
