// The second final boss arena ("LASTBS2 ", stage 66): open space without land
// or placements. The init loads the cameras, the particle core, the arena's
// lights, the music, the two super forms as players 0 and 1 (last2_super.h),
// the fight's texture lists, the messages, the sound bank and the star field
// (last2_stars.h). The mode task's first exec creates the boss
// (last2_body.h) and hands the mode task its exec (the time-pressure
// fraction), its display (the space backdrop, the planet and the glow) and
// its third pass (the red overlay that deepens as the time runs out).
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"

struct SeTable;
struct StageLight;
struct Task;
struct VxTexlist;

// ---- The mode

extern ModeDescriptor LastBoss2Mode;  // "LASTBS2 "
// The row's prolog: makes the descriptor current.
void RegisterLastBoss2Mode();
void InitLastBoss2Stage();
void FreeLastBoss2Stage();
// The mode task's first exec: creates the boss (CreateLastBoss2), then hands
// the mode task LastBoss2ModeExec, LastBoss2ModeDisplay and
// LastBoss2ModeOverlay (third pass).
int32_t SetupLastBoss2ModeTask();
// The time-pressure fraction of the frame, kept in the mode task's last
// spare word.
void LastBoss2ModeExec(Task* modeTask);
// The backdrop, the planet and the glow, with fog off for the pass.
void LastBoss2ModeDisplay(Task* modeTask);
// The red overlay over the whole screen (additive).
void LastBoss2ModeOverlay(Task* modeTask);

// ---- The time pressure

constexpr int32_t kBL2StageNumber = 66;
// No tint up to 2 minutes, full from 5 minutes (60 frames a second).
constexpr uint32_t kBL2PressureStart = 7200;
constexpr uint32_t kBL2PressureFull = 18000;
// The fraction for a stage frame count: 0 up to 7,200, (f - 7,200) / 10,800
// between, 1 from 18,000.
float BL2PressureAt(uint32_t stageFrames);
// The fraction the mode task holds (0 while there is no mode task).
float LastBoss2TimeFraction();
// The overlay's colour: opaque black to 0xFF400000 by the fraction; the
// glow's: white to 0xFFFF8080.
constexpr uint32_t kBL2OverlayFrom = 0xFF000000u;
constexpr uint32_t kBL2OverlayTo = 0xFF400000u;
constexpr uint32_t kBL2GlowFrom = 0xFFFFFFFFu;
constexpr uint32_t kBL2GlowTo = 0xFFFF8080u;

// ---- The arena

// The backdrop's turn about Z, the planet's and the glow's places below the
// view, the planet's turn per stage frame.
constexpr int32_t kBL2BackdropTurn = 0x1555;
constexpr float kBL2PlanetDrop = -2509.28f;
constexpr float kBL2GlowDrop = -6207.66f;
constexpr int32_t kBL2PlanetTurnPerFrame = 3;

// The four arena lights (key, player, object, red) and the stage light slots
// they are copied into: the key light to 0, the player light to 1 and 2, the
// object light to 8 and 9, the red light to 6.
constexpr int kBL2LightCount = 4;
extern const StageLight kBL2Lights[kBL2LightCount];
constexpr int kBL2LightSlotCount = 6;
struct BL2LightSlot {
    int32_t slot;
    int32_t light;  // index in kBL2Lights
};
extern const BL2LightSlot kBL2LightSlots[kBL2LightSlotCount];
// Both players take slot 0; the default and object selections slot 2.
constexpr int32_t kBL2PlayerLight = 0;
constexpr int32_t kBL2ObjectLight = 2;

// The effect table of the bank: row n plays cue n of cue-sheet slot 5.
constexpr int kBL2SeRows = 64;
const SeTable* Last2SeTable();

// The files and names.
inline constexpr const char* kBL2LightFile = "stg66_light.bin";
inline constexpr const char* kBL2Music = "boss_07.adx";
inline constexpr const char* kBL2Messages = "mh0066";
inline constexpr const char* kBL2SoundBank = "se_ac_lb2.mlt";
inline constexpr const char* kBL2BackdropTexArchive = "bgtex_space0";
inline constexpr const char* kBL2ModelTexArchive = "modeltex_bosslast2";
inline constexpr const char* kBL2EffectTexArchive = "efftex_bosslast2";
inline constexpr const char* kBL2Effect2TexArchive = "efftex2_bosslast1";
inline constexpr const char* kBL2TitleTexArchive = "titletex_bosslast2";
constexpr uint32_t kBL2ModelTexCount = 16;
constexpr uint32_t kBL2EffectTexCount = 8;
constexpr uint32_t kBL2Effect2TexCount = 14;
constexpr uint32_t kBL2TitleTexCount = 24;

// The four fight lists and the stars' one-texture list "hikari" (loaded by
// the init, a second load keeps the first; released by the free).
void LoadLast2BossTextures();
void ReleaseLast2BossTextures();
// Null until loaded.
VxTexlist* BL2ModelTexlist();    // the boss and the weak point
VxTexlist* BL2EffectTexlist();   // beams, bombs and particles
VxTexlist* BL2Effect2Texlist();  // effects shared with the first final boss
VxTexlist* BL2TitleTexlist();    // the title caption
VxTexlist* BL2StarTexlist();     // "hikari"
// The backdrop's list ("bgtex_space0", loaded with the texture tables).
VxTexlist* BL2BackdropTexlist();
