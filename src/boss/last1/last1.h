// The first final boss arena ("LASTBS1 ", stage 65): a ring of floor about
// the arena centre (0, -3, 0) in water, the set-object manager with the
// arena's 48-row object list, the stage lights, the music, messages, the
// sound bank with the arena's effect table, the five boss texture lists and
// the player's glide motion in slot 202. The mode task's first exec creates
// the boss (last1_body.h) and then keeps player 0 inside the ring every frame
// and draws the water.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"

struct ObjectList;
struct SeTable;
struct StageLight;
struct Task;
struct VxTexlist;

// ---- The mode

extern ModeDescriptor LastBoss1Mode;  // "LASTBS1 "
// The row's prolog: makes the descriptor current.
void SelectLastBoss1Mode();
void LastBoss1StageInit();
void LastBoss1StageFree();
// The mode task's first exec: creates the boss, then hands the mode task
// LastBoss1StageExec and LastBoss1StageDisplay.
int32_t LastBoss1StageSetup();
// The ring limit and the gap kill for player 0.
void LastBoss1StageExec(Task* modeTask);
// The water (texture frame = game frame counter & 15).
void LastBoss1StageDisplay(Task* modeTask);

// ---- The arena

// Every angle about the arena is measured about this point in the x-z plane.
inline constexpr VxVector kBL1ArenaCentre = {0.0f, -3.0f, 0.0f};
constexpr float kBL1RingRadius = 345.0f;
// The ring's measure takes this constant as its height component.
constexpr float kBL1RingHeight = 6.0f;
// The gap in the ring and the distance within which a glider is lost there.
inline constexpr VxVector kBL1RingGap = {0.0f, 0.0f, 345.0f};
constexpr float kBL1GapReach = 50.0f;
// The player's glide motion (slot of CharacterMotionTable, its nodes).
constexpr int32_t kBL1GlideMotionSlot = 202;
constexpr int16_t kBL1GlideMotionNodes = 62;
// The boss's defeat state: no glider is lost at the gap during it.
constexpr uint8_t kBL1DefeatState = 12;

// The ring limit of one frame on player 0 (the exec's body).
void BL1KeepPlayerInRing();

// Slot 202 takes the stage's glide motion only when it holds none; the undo
// empties it only while it still holds that motion.
void InstallBossPlayerMotions();
void ReleaseBossPlayerMotions();

// The tables.
constexpr int kBL1ObjectRows = 48;
constexpr int kBL1SparkRow = 46;  // "ENESPARK"
const ObjectList* Last1ObjectList();
// The effect table of the bank: row n plays cue n of cue-sheet slot 5.
constexpr int kBL1SeRows = 64;
const SeTable* Last1SeTable();
constexpr int kBL1LightCount = 5;
extern const int32_t kBL1LightSlots[kBL1LightCount];
extern const StageLight kBL1Lights[kBL1LightCount];
// Light 8 lights the body, light 9 the defence flash; 2 is the object light.
constexpr int32_t kBL1BodyLight = 8;
constexpr int32_t kBL1FlashLight = 9;
constexpr int32_t kBL1ObjectLight = 2;

// The files and names.
inline constexpr const char* kBL1LandTable = "objLandTableBossLast1";
inline constexpr const char* kBL1SetFiles[2] = {"set_b_Last1_s.bin", "set_b_Last1_u.bin"};
inline constexpr const char* kBL1LightFile = "stgbl1_light.bin";
inline constexpr const char* kBL1Music = "boss_06.adx";
inline constexpr const char* kBL1Messages = "mh0065";
inline constexpr const char* kBL1SoundBank = "se_ac_lb1.mlt";
inline constexpr const char* kBL1EffectTexArchive = "efftex_bosslast1";
inline constexpr const char* kBL1Effect2TexArchive = "efftex2_bosslast1";
inline constexpr const char* kBL1ModelTexArchive = "modeltex_bosslast1";
inline constexpr const char* kBL1WaterTexArchive = "watertex_bosslast1";
inline constexpr const char* kBL1TitleTexArchive = "titletex_bosslast1";
constexpr uint32_t kBL1Effect2TexCount = 14;
constexpr uint32_t kBL1TexCapacity = 64;

// The five boss lists loaded by name (the init's step; a second load keeps
// the first), and released.
void LoadLast1BossTextures();
void ReleaseLast1BossTextures();
// The boss texture lists (null until they are loaded).
VxTexlist* BL1EffectTexlist();
VxTexlist* BL1Effect2Texlist();
VxTexlist* BL1ModelTexlist();
VxTexlist* BL1WaterTexlist();
VxTexlist* BL1TitleTexlist();

// The set-file block the init read (null: none).
void* Last1SetData();
