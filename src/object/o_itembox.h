// Item boxes: the content table and its handlers, the boxes "ITEMBOX",
// "ITEMBOX2_B", "ITEMBOXAIR" and the hidden "SG_ITEMBOX", the balloon
// "ITEMBOXBALLOON" and its generator, the bomb blasts the bomb item (and other
// objects) start, and the item panel that shows a player what he took.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxChunkModel;

// One row of a content table: the item kind and its handler (box or null,
// player).
using ItemBoxHandler = void (*)(Task* box, int32_t player);
struct ItemBoxContent {
    int32_t kind;
    ItemBoxHandler handler;
};
constexpr int32_t kItemBoxRows = 11;
extern const ItemBoxContent ItemBoxContents[kItemBoxRows];

// Item kinds.
constexpr int32_t kItemTenRings = 0, kItemTwentyRings = 1, kItemFiveRings = 2, kItemNBarrier = 3, kItemBomb = 4,
                  kItemRepair = 5, kItemTBarrier = 6, kItemNothing = 7, kItemSpeedUp = 8, kItemInvincible = 9,
                  kItemExtraLife = 10;

// The row of a placement's first parameter: truncated, held to 0..10.
int32_t ItemBoxRowOf(float p1);

// Placement slot flags of the boxes.
constexpr uint16_t kItemSlotBroken = 0x0004;
constexpr uint16_t kItemSlotLifeTaken = 0x0020;

// Box states (ObjectWork action byte).
constexpr uint8_t kItemBoxStart = 0, kItemBoxGrow = 1, kItemBoxIdle = 2, kItemBoxBreak = 3, kItemBoxBroken = 4,
                  kItemBoxSolid = 5, kItemBoxRestart = 6;

// The content row a box keeps (its aux-work slot holds it as a plain value).
int32_t ItemBoxRowOfTask(const Task* box);

// Load functions.
void ItemBox(Task* task);
void ItemBox2B(Task* task);
void ItemBoxAir(Task* task);  // "ITEMBOXAIR": pops and is gone for good
void SGItemBox(Task* task);   // "SG_ITEMBOX": only for a player who sees hidden objects
void ItemBoxBalloon(Task* task);
void ItemBoxBalloonGenerator(Task* task);
void ItemBoxBalloonGeneratorExec(Task* task);

// The first ITEMBOX row of that kind given to the player without a box
// (nothing while the player is missed).
void ApplyItemContent(int32_t kind, int32_t player);

// Bomb blasts: each grows by 10 a frame up to its maximum radius and is then
// gone. One "ExpManExec" task owns the list.
struct BombBlast {
    VxVector position;
    float radius;
    float maximum;
    BombBlast* next;
};
constexpr float kItemBoxBombRadius = 500.0f;
BombBlast* AddBombBlast(const VxVector* position, float maximumRadius);
BombBlast* AddItemBoxBomb(const VxVector* position);
// 1 when the point lies inside the current radius of a blast, else 0.
int32_t IsInBombBlast(const VxVector* point);
// The global blast-area hook: IsInBombBlast while blasts exist.
using BlastAreaHookFn = int32_t (*)(const VxVector* point);
extern BlastAreaHookFn BlastAreaHook;
extern Task* BombBlastTask;
extern BombBlast* BombBlasts;
void ExpManExec(Task* task);

// The item panel: one "itemBoxManager" task per player (0 and 1).
constexpr int32_t kItemPanelCapacity = 20;
struct ItemPanelIcon {
    int32_t kind;
    float x;
    float size;
};
struct ItemPanel {
    int32_t count;
    int32_t timer;
    ItemPanelIcon icons[kItemPanelCapacity];
};
extern Task* ItemPanelTasks[2];
// The panel record of a player's panel task, or null.
ItemPanel* ItemPanelOf(int32_t player);
void ShowItemPanel(int32_t player, int32_t kind);
void itemBoxManager(Task* task);
// The icon drawn as a square of the size centred at the screen point (widened
// for screens wider than 4:3), coloured by its kind where the icon list lacks
// its picture.
void DrawItemIcon2D(const VxVector* position, int32_t kind, float size);
// The screen x of an icon at layout x on a screen of that size.
float ItemIconScreenX(float x, float width, float height);
// The plain colour of a kind's icon (ARGB) where no picture is loaded.
uint32_t ItemIconColor(int32_t kind);

// The item box family's texture pack ("objtex_itembox", our own), read into
// ItemBoxTexlist by position: the icons of kinds 0-9, the extra-life icons of
// characters 0-7 (kind 10 shows 10 + the viewing player's character), then the
// fireball's "bombfire".
inline constexpr const char* kItemBoxTexturePack = "objtex_itembox";
constexpr int32_t kItemIconCharacters = 8;
constexpr uint32_t kItemIconTextureCount = 10 + kItemIconCharacters;
constexpr uint32_t kItemBoxTexFireball = kItemIconTextureCount;
constexpr uint32_t kItemBoxTextureCount = kItemIconTextureCount + 1;
extern const char* const kItemBoxTextureNames[kItemBoxTextureCount];
extern VxTexlist ItemBoxTexlist;
// 1 when the pack was read; 0 when it is missing (said once in the debug
// output): icons then draw in plain colours and the fireball untextured.
int32_t LoadItemBoxTextures();
void ReleaseItemBoxTextures();
bool ItemBoxTexturesLoaded();
// The icon texture of a kind seen by a player of that character: the kind
// itself, 10 + the character for kind 10; -1 for kinds outside 0-10.
int32_t ItemIconTexture(int32_t kind, int32_t characterId);
// The 3D icon: a square of the size at the position, turned about Y by the
// angle (65,536 a turn), textured with the kind's icon as the current view's
// player sees it (nothing for kinds above 10).
void DrawItemIcon(int32_t kind, const VxVector* position, int32_t angleY, float size);
// The fireball of a blast: a sphere of bounding radius 10.6011 drawn at the
// current matrix scaled by radius / 10.6011, its colour LerpColor(white,
// 0x10FFFF80, fade), textured with "bombfire".
constexpr float kBombFireballRadius = 10.6011f;
void DrawBombFireball(float radius, float fade);
// The glow sphere (the common object hooks' slot 10): the fireball's sphere
// scaled to radius + 10, its colour from white toward 0x10FFFF80 by the
// factor.
void DrawGlowSphere(float radius, float factor);

// The balloon's and the box shell's models, found in the data when a box or
// balloon loads (null: not drawn).
extern VxChunkModel* ItemBoxBalloonModel;
extern VxChunkModel* ItemBoxShellModel;
