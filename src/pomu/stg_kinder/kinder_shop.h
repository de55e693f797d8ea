// The kindergarten's shop (room kind 2): the player buys eggs, fruit, seeds,
// hats and three special items with the banked rings and sells the garden
// item it carries. The stock (up to 32 entries) is renewed every few minutes
// of play from the program's tables and the emblem count; bought goods wait
// in the garden's delivery queue (at most five) until the garden hands them
// out; special items set an unlock byte of the main save instead. The shop's
// drawing, the preview's turning and the shopkeeper are in
// kinder_shop_screen.h; the room calls KinderShopDisplay(Task*) and
// KinderShopDisplay3(Task*) (its display passes),
// KinderShopTurnPreview(KinderShopContext*) every frame and creates a child
// task with KinderShopkeeperExec(Task*).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/garden_title.h"

struct Task;

// ---- Goods ----

// Item categories the shop deals in (the garden's item kinds).
constexpr uint8_t kKinderGoodsEgg = 1;
constexpr uint8_t kKinderGoodsFruit = 3;
constexpr uint8_t kKinderGoodsSeed = 7;
constexpr uint8_t kKinderGoodsHat = 9;
constexpr uint8_t kKinderGoodsSpecial = 16;

// One row of the item tables: the catalogue's entry. values[0] is the emblem
// threshold, values[1] the name and values[2] the description (numbers of
// messages in "MsgAlItem"); values[3] is not read by the shop.
using KinderItemRow = AL_CatalogueEntry;
static_assert(sizeof(KinderItemRow) == 16, "an item row is 16 bytes");
constexpr int32_t kKinderRowThreshold = 0;
constexpr int32_t kKinderRowName = 1;
constexpr int32_t kKinderRowDescription = 2;

// A good: {category, index}; the stock, the deliveries and the preview use it.
struct KinderStockEntry {
    uint8_t category;
    uint8_t index;
};
static_assert(sizeof(KinderStockEntry) == 2, "a stock entry is 2 bytes");

// The row of a good, or null when it has none (a category above 16, an
// index outside the category's table).
const KinderItemRow* KinderShopRow(KinderStockEntry item);

// ---- The shop's state kept with the garden ----
// The stock lives in the live garden state (saved at 2,572 to 2,659 of the
// garden record): its 32 entries in `shopData`, its length in `shopValueA`,
// the restock time in `shopValueB`; the deliveries are `pending` with
// `pendingCount`.
constexpr int32_t kKinderStockMax = 32;
constexpr int32_t kKinderDeliveriesMax = 5;
// The stock's entries and its length as read for use: a saved length above
// 32 is held at 32.
KinderStockEntry* KinderStockEntries();
int32_t KinderStockLength();
void KinderSetStockLength(int32_t length);
// The frame-counter value at which the stock is next renewed.
uint32_t KinderRestockTime();
void KinderSetRestockTime(uint32_t frame);
// The number of pending deliveries (a saved count above 5 is held at 5).
int32_t KinderDeliveryCount();

// The logic-step clock the restock time is measured on.
uint32_t KinderShopClock();

// ---- Restock ----
// A 256-bit set of item indices, word 0 first.
using KinderBitMask = uint32_t[8];
// The number of the lowest set bit, cleared, or -1 when none is set.
int32_t KinderTakeBits(uint32_t* mask);
// Appends {category, n} for every set bit n, lowest first (the mask ends
// empty). Like the tables it serves it does not check the 32-entry limit: a
// restock holds at most 24 entries.
void KinderAppendStock(uint32_t* mask, uint8_t category);
// Appends one entry when fewer than 32 are listed.
void KinderStockAppend(uint8_t category, uint8_t index);
// Builds a new stock from the tables, the current garden's identity, the
// emblem count and the generator (the draws in a fixed order).
void KinderRestock();

// The timing of the restock on entering (room state 2): renews the stock when
// it is due (and returns 1, else 0), offers special 2 at its end, and
// schedules the next renewal 10,800 to 25,199 frames on unless the time is
// still ahead by at most 25,200.
int32_t KinderShopRestockTiming();

// ---- Main-save state the shop reads ----
// The unlock byte of special item 0 to 2 (null for another index).
uint8_t* KinderSpecialUnlock(int32_t index);

// ---- The room ----

// Room states (0 to 15).
enum KinderShopState : uint32_t {
    kKinderShopSetUp = 0,
    kKinderShopLink = 1,
    kKinderShopRestock = 2,
    kKinderShopMenuOpen = 3,
    kKinderShopMenuStart = 4,
    kKinderShopMenu = 5,
    kKinderShopChosen = 6,
    kKinderShopListOpen = 7,
    kKinderShopBuying = 8,
    kKinderShopListClose = 9,
    kKinderShopSellOpen = 10,
    kKinderShopSelling = 11,
    kKinderShopSellClose = 12,
    kKinderShopInfoClose = 13,
    kKinderShopLeave = 14,
    kKinderShopDone = 15,
};

// Buy steps while the list is open.
enum KinderShopBuyStep : int8_t {
    kKinderShopBrowse = 0,
    kKinderShopConfirm = 1,
    kKinderShopBought = 2,
    kKinderShopWaitWindow = 3,
};

// Panel frames the screens draw (indices of `panels`).
constexpr int32_t kKinderShopPanelA = 0;
constexpr int32_t kKinderShopPanelB = 1;
constexpr int32_t kKinderShopPanelList = 2;
constexpr int32_t kKinderShopPanelSell = 3;

struct KinderShopContext {
    Task* task;  // the room task
    uint32_t state;
    int8_t menuCursor;  // 0 buy, 1 sell, 2 leave
    int16_t dimLevel;   // 0 to 64: the scene's dimming
    int16_t dimTarget;
    uint8_t* messages;             // "MsgAlKinderBl" (offsets converted), or null
    Task* menuWindows[4];          // the menu window and its three option buttons
    Task* menuPlates[3];           // the option texts
    uint8_t titleShown;            // 1 while the room title is drawn
    uint8_t panels[4];             // frame A, frame B, the list panel, the selling panel
    float spin;                    // grows by 0.7 a frame, wrapping by 4
    AL_MsgWin* window;             // the shop's message window
    uint8_t moneyShown;            // 1 while the money display is slid in
    int32_t moneySlide;            // 0 to 30
    uint8_t* itemNames;            // "MsgAlItem" (offsets converted), or null
    uint8_t iconsShown;            // 1 while the pending-delivery icons are drawn
    uint8_t previewOn;             // 1 while an item preview is shown
    uint8_t selling;               // 1 when the preview shows a sell price
    uint8_t infoShown;             // 1 while the description window is open
    KinderStockEntry item;         // the item of the preview
    const KinderItemRow* itemRow;  // its row, or null
    AL_MsgWin infoWindow;          // the description window
    int32_t previewTurnX;          // the preview's rotation about x and y
    int32_t previewTurnY;
    float previewZoom;   // 1.0 to 3.0
    float previewFrame;  // the preview's animation frame
    uint8_t listOn;      // 1 while the buying list is open
    int8_t buyStep;      // KinderShopBuyStep
    uint8_t restocked;   // 1 when the stock was renewed on entering
    int32_t listCursor;
    int32_t listTop;        // the first visible row
    int32_t iconTurn;       // grows by 256 a frame
    int8_t answer;          // 0 yes, 1 no (purchase confirmation); -1 before input
    Task* confirmTasks[4];  // the two answer buttons, then the two plates
    uint8_t sellOn;         // 1 while the selling offer is open
    int8_t sellAnswer;      // 0 yes, 1 no; -1 before input
    Task* sellTasks[4];     // the selling offer's buttons, then its plates
    int8_t counter;         // frames spent in state 1
    uint8_t linkSeen;       // 1 when a link port was busy during state 1
    // The sizes and entry counts of the two loaded files (every lookup is
    // bounded by them).
    uint32_t messagesSize;
    uint32_t itemNamesSize;
    int32_t messageCount;
    int32_t itemNameCount;
};

// Sounds of the room.
constexpr int32_t kKinderShopSoundCursor = 0x8000;
constexpr int32_t kKinderShopSoundConfirm = 4103;
constexpr int32_t kKinderShopSoundBack = 4106;
constexpr int32_t kKinderShopSoundError = 0x8009;

// The banner colour of the room title and the panels.
constexpr uint32_t kKinderShopColor = 0x99282FFFu;

// Room exec of kind 2: makes the context on its first call (installing the
// destructor and the two display passes), then steps it.
void KinderShopExec(Task* room);
// Releases what the room holds, then frees the context.
void KinderShopDestructor(Task* room);
// Closes the description window and the selling offer, frees the money
// display, the message window, both message files, the camera layer and the
// land manager.
void KinderShopRelease(KinderShopContext* context);
// The context of a shop room task (null for anything else).
KinderShopContext* KinderShopContextOf(Task* room);
// One state step, then the per-frame parts (spin, dimming, money slide,
// window, preview turn, buying and selling input).
void KinderShopStep(KinderShopContext* context);

// Messages of "MsgAlKinderBl": message n, or null when it is not an entry
// of the loaded file; the item file's message n likewise.
const char* KinderShopMessage(const KinderShopContext* context, int32_t n);
const char* KinderShopItemText(const KinderShopContext* context, int32_t n);
// Queue message n (or a text) in the shop's window; a plain wait (type 4);
// the closing wait (type 5).
void KinderShopPutMessage(KinderShopContext* context, int32_t n);
void KinderShopPutText(KinderShopContext* context, const char* text);
void KinderShopWait(KinderShopContext* context);
void KinderShopCloseWindow(KinderShopContext* context);
// 1 when the shop's window has nothing queued.
int32_t KinderShopWindowEmpty(const KinderShopContext* context);
// Makes the shop's message window with its frame.
void KinderShopCreateWindow(KinderShopContext* context, float x, float y, float width, float height, float depth);
// Message `text` with its first "%d" replaced by `value` (any other '%'
// kept as it is); a new block sized from its parts (free with FreeMemory),
// or null when memory runs out.
char* KinderShopFormatNumber(const char* text, int32_t value);

// The preview's item and row, zoom 1.0, turns and frame 0, and the
// description window opened with the row's description; the preview is not
// switched on.
void KinderShopShowItem(KinderShopContext* context, KinderStockEntry item);
void KinderShopShowCursorItem(KinderShopContext* context);
// Closes the description window when shown; preview off.
void KinderShopCloseInfo(KinderShopContext* context);
// Slides the money display in (420 + slide^2 / 4) or out (540 + slide^2 / 4).
void KinderShopSlideMoney(KinderShopContext* context);
// The carried item as a good: the carried-item kind and the first short of
// its entry ({255, 255} when nothing is carried).
KinderStockEntry KinderShopHeldItem();

// The buying list and the selling offer.
void KinderShopOpenList(KinderShopContext* context);
void KinderShopCloseList(KinderShopContext* context);
void KinderShopOpenSell(KinderShopContext* context);
void KinderShopCloseSell(KinderShopContext* context);
void KinderShopCloseYesNo(KinderShopContext* context);
// Input of the list and the offer from player 0's pressed and held buttons
// this frame (nothing while 0x200 is held: it turns the preview).
void KinderShopBuyInput(KinderShopContext* context, uint32_t pressed, uint32_t held);
void KinderShopSellInput(KinderShopContext* context, uint32_t pressed, uint32_t held);

// How a purchase ended.
enum KinderShopPurchaseEnd : int32_t {
    kKinderShopPaid = 0,
    kKinderShopQueueFull = 1,  // five deliveries pending: nothing paid
    kKinderShopNoRoom = 2,     // the garden has no room: nothing paid
};
// The purchase of the good under the list cursor (the confirmation answered
// yes).
KinderShopPurchaseEnd KinderShopPurchase(KinderShopContext* context);
