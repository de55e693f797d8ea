// What the kindergarten's shop draws: the turning backdrop and the
// shopkeeper behind the counter, the dimming layer over the scene, the panel
// frames, the stock list with small 3-D icons of the goods, and the item
// preview with its large turning model, name, price and description. All
// flat drawing goes through the kindergarten's screen primitives; the fields
// read are those of the shop's context (kinder_shop.h).
#pragma once
#include <cstdint>

#include "src/kernel/stage_data.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop.h"

struct Task;
struct VxObject;

// ---- The room's display passes ----
// Pass 1: the backdrop at the frame of the shop's spin phase.
void KinderShopDisplay(Task* room);
// Pass 3: KinderShopDraw.
void KinderShopDisplay3(Task* room);
// In this order: the dimming, the panel frames, the message window, the
// list, the preview, the room title (while shown) and the pending-delivery
// icons (while shown).
void KinderShopDraw(KinderShopContext* context);
void KinderShopDrawScene(const KinderShopContext* context);
// Black over the whole screen at depth -1000 with alpha = the dim level.
void KinderShopDim(const KinderShopContext* context);
void KinderShopDrawFrames(const KinderShopContext* context);
// The stock list (while the list is on) and the preview (while on).
void KinderShopDrawList(KinderShopContext* context);
void KinderShopDrawPreview(KinderShopContext* context);

// Every frame of the shop: while player 0 holds 0x200 the stick turns the
// preview (x by the stick's y, y by its x) and the triggers zoom it by
// (right - left) x 0.00013 within 1 to 3; the description window is stepped
// while shown.
void KinderShopTurnPreview(KinderShopContext* context);
constexpr uint32_t kKinderShopTurnButton = 0x200;
constexpr float kKinderShopZoomStep = 0.00013f;
constexpr float kKinderShopZoomMin = 1.0f;
constexpr float kKinderShopZoomMax = 3.0f;

// ---- The list's layout ----
constexpr int32_t kKinderShopListRows = 4;
constexpr float kKinderShopRowStep = 46.0f;
constexpr float kKinderShopFirstRowY = 136.0f;  // the first name's y
constexpr float kKinderShopBarY = 125.0f;       // the cursor bar's y on the first row
constexpr float kKinderShopNameX = 96.0f;
constexpr float kKinderShopNameWidth = 207.0f;  // wider names are squeezed to 208
constexpr float kKinderShopIconX = 56.0f;
constexpr uint32_t kKinderShopBarBrowse = 0xFFCC33FFu;  // RGBA
constexpr uint32_t kKinderShopBarBuying = 0xC5FF31FFu;
constexpr uint32_t kKinderShopNameLit = 0xFFFF6AFFu;
constexpr uint32_t kKinderShopNameDim = 0xCECECEFFu;

// ---- The preview's layout ----
constexpr float kKinderShopPriceRight = 580.0f;  // the price ends here
constexpr float kKinderShopPriceY = 198.0f;
constexpr float kKinderShopPreviewNameX = 336.0f;
constexpr float kKinderShopPreviewNameY = 132.0f;
constexpr float kKinderShopModelX = 390.0f;
constexpr float kKinderShopModelY = 212.0f;

// The sprites of the shop's layout (screen rectangles and texture rects):
// frames A and B (four each), the list and selling panels (three each and a
// header picture), the preview's two frames (four each) and title picture,
// the category labels and the two arrows.
extern const KinderSpriteRect kKinderShopFrameA[4];
extern const KinderSpriteRect kKinderShopFrameB[4];
extern const KinderSpriteRect kKinderShopListPanel[3];
extern const KinderSpriteRect kKinderShopListHeader;
extern const KinderSpriteRect kKinderShopSellPanel[3];
extern const KinderSpriteRect kKinderShopSellHeader;
extern const KinderSpriteRect kKinderShopPreviewTall[4];
extern const KinderSpriteRect kKinderShopPreviewShort[4];
extern const KinderSpriteRect kKinderShopPreviewTitle;
extern const KinderSpriteRect kKinderShopArrowUp;
extern const KinderSpriteRect kKinderShopArrowDown;
// The category labels: eggs, fruit, seeds, special items, the general one;
// drawn at the label's x, from y 102 in the tall frame and 134 in the short.
enum KinderShopLabel : int32_t {
    kKinderShopLabelEgg,
    kKinderShopLabelFruit,
    kKinderShopLabelSeed,
    kKinderShopLabelSpecial,
    kKinderShopLabelGeneral,
    kKinderShopLabelCount,
};
extern const KinderSpriteRect kKinderShopLabels[kKinderShopLabelCount];
KinderShopLabel KinderShopLabelOf(KinderStockEntry item);

// ---- The goods' models ----
// The hats 0 to 15 from the data module's "MaskObjObjectList": two lists of
// 16 node-tree references; hats 4, 5, 7, 9 and 15 come from the first, the
// others from the second. Null for a hat outside 0-15, a missing list or a
// reference outside the data module.
VxObject* KinderHatModel(int32_t hat);
constexpr const char* kKinderHatListName = "MaskObjObjectList";
constexpr int32_t kKinderHatListEntries = 16;
// Draws a good's model at the current matrix (the plain stand-in when its
// model is missing; nothing for a good outside its model table).
void KinderShopDrawGood(KinderStockEntry item);
// Tests put records of their own here (null: the stage data's).
extern const void* KinderShopModelOverride[kinder_shop_model_data::kCount];

// ---- The shopkeeper ----
// A child of the room: plays motion 0 (0.2 a frame to frame 8), 1 (0.1 to 18)
// or 2 (0.35 to 16); when one ends the next is chosen with r = rand / 32768:
// r < 0.05 motion 1, r < 0.1 motion 2, else motion 0.
struct KinderShopkeeperRecord {
    int32_t state;   // 0 first, then 1 to 3 (motion + 1)
    int32_t unused;  // cleared
    int32_t motion;  // 0 to 2
    float frame;
};
static_assert(sizeof(KinderShopkeeperRecord) == 16, "the shopkeeper's record is four 32-bit values");
void KinderShopkeeperExec(Task* keeper);
void KinderShopkeeperDisplay(Task* keeper);
void KinderShopkeeperDestructor(Task* keeper);
// The shopkeeper's record (null for another task).
KinderShopkeeperRecord* KinderShopkeeperOf(Task* keeper);
// One frame of the record: advances the frame and, past the motion's end,
// picks the next motion with r in [0, 1) from `random`.
void KinderShopkeeperStep(KinderShopkeeperRecord* record, float (*random)());
