#include "src/pomu/stg_kinder/kinder_shop_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/shell_state.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/stagecommon/stage_data_finds.h"

// ---- Layout ----
// Frame A stands round the message window (x 50, y 368, 382 x 52), the list
// panel on the left (rows from y 125), the preview on the right (x 326 to
// 606) and the selling panel round the answers (centre x 525, y 383 and
// 416). Texture rects are in 1/4096 of the texture: the frames' pieces lie in the
// plain part of texture 0, the pictures in rows of their own textures.
const KinderSpriteRect kKinderShopFrameA[4] = {
    {40, 442, 358, 364, 136, 392, 1064, 1160},
    {40, 442, 424, 430, 136, 392, 1064, 1160},
    {40, 46, 364, 424, 136, 392, 1064, 1160},
    {436, 442, 364, 424, 136, 392, 1064, 1160},
};
// Frame B stands round the pending-delivery icons (from x 384, y 48).
const KinderSpriteRect kKinderShopFrameB[4] = {
    {360, 592, 24, 28, 136, 392, 1064, 1160},
    {360, 592, 60, 63, 136, 392, 1064, 1160},
    {360, 364, 28, 60, 136, 392, 1064, 1160},
    {588, 592, 28, 60, 136, 392, 1064, 1160},
};
const KinderSpriteRect kKinderShopListPanel[3] = {
    {36, 316, 92, 118, 136, 392, 1064, 1160},
    {36, 40, 118, 330, 136, 392, 1064, 1160},
    {312, 316, 118, 330, 136, 392, 1064, 1160},
};
const KinderSpriteRect kKinderShopListHeader = {44, 204, 94, 116, 0, 2048, 0, 1024};
const KinderSpriteRect kKinderShopSellPanel[3] = {
    {452, 598, 344, 366, 136, 392, 1064, 1160},
    {452, 456, 366, 440, 136, 392, 1064, 1160},
    {594, 598, 366, 440, 136, 392, 1064, 1160},
};
const KinderSpriteRect kKinderShopSellHeader = {460, 580, 346, 364, 0, 2048, 1024, 2048};
const KinderSpriteRect kKinderShopPreviewTall[4] = {
    {326, 606, 96, 100, 136, 392, 1064, 1160},
    {326, 606, 330, 334, 136, 392, 1064, 1160},
    {326, 330, 100, 330, 136, 392, 1064, 1160},
    {602, 606, 100, 330, 136, 392, 1064, 1160},
};
const KinderSpriteRect kKinderShopPreviewShort[4] = {
    {326, 606, 128, 132, 136, 392, 1064, 1160},
    {326, 606, 330, 334, 136, 392, 1064, 1160},
    {326, 330, 132, 330, 136, 392, 1064, 1160},
    {602, 606, 132, 330, 136, 392, 1064, 1160},
};
const KinderSpriteRect kKinderShopPreviewTitle = {500, 598, 72, 94, 0, 2048, 3072, 3584};
const KinderSpriteRect kKinderShopArrowUp = {270, 300, 120, 134, 1928, 2552, 1064, 1576};
const KinderSpriteRect kKinderShopArrowDown = {270, 300, 300, 314, 2552, 1928, 1576, 1064};
// The labels' rects in the tall frame (the short frame moves them down 32).
const KinderSpriteRect kKinderShopLabels[kKinderShopLabelCount] = {
    {336, 456, 102, 126, 0, 2048, 0, 512},     {336, 456, 102, 126, 0, 2048, 512, 1024},
    {336, 456, 102, 126, 0, 2048, 1024, 1536}, {336, 456, 102, 126, 0, 2048, 1536, 2048},
    {336, 456, 102, 126, 0, 2048, 2048, 2560},
};

namespace {

constexpr const char* kKinShopScrSource = "Pomu/stg_kinder/alg_kinder_bl_disp";
constexpr int32_t kKinShopScrLight = 10;
constexpr float kKinShopScrShortDrop = 32.0f;  // the labels' drop in the short frame
// The cursor frame behind the list: five pieces of 46 from y 92; the
// browsing variant and the one of the later buy steps.
constexpr KinderSpriteRect kKinShopScrCursorBrowse = {4, 280, 92, 138, 136, 392, 1064, 1160};
constexpr KinderSpriteRect kKinShopScrCursorBuying = {4, 280, 92, 138, 520, 776, 1064, 1160};

// ---- Models ----

const char* const* KinShopScrModelNames() {
    struct Names {
        const char* table[kinder_shop_model_data::kCount];
        Names() {
            for (int32_t i = 0; i < kinder_shop_model_data::kCount; ++i) table[i] = KinderShopModelDataName(i);
        }
    };
    static const Names names;
    return names.table;
}

StageDataFinds& KinShopScrFinds() {
    static StageDataFinds finds("", "the kindergarten shop's models", KinShopScrModelNames(),
                                kinder_shop_model_data::kCount, KinderShopModelOverride);
    return finds;
}

StageDataFinds& KinShopScrEggFinds() {
    static const char* names[1] = {GardenEggDataName(GardenEggData::Egg)};
    static StageDataFinds finds("", "the shop's egg", names, 1, nullptr);
    return finds;
}

// The motion item for a tree item, taken only when it lies whole in the data
// module and its keys fit the tree (an override as it is).
VxMotion* KinShopScrMotion(VxObject* tree, int32_t motionItem) {
    StageDataFinds& finds = KinShopScrFinds();
    if (tree == nullptr) return nullptr;
    if (const void* own = finds.Overridden(motionItem)) return static_cast<VxMotion*>(const_cast<void*>(own));
    if (void* kept = finds.Kept(motionItem)) return static_cast<VxMotion*>(kept);
    if (finds.Missed(motionItem)) return nullptr;
    auto* motion = static_cast<VxMotion*>(FindStageData(finds.Name(motionItem)));
    VxObject* nodes[256];
    nodes[0] = tree;
    const uint32_t count = uint32_t(ListObjectTree(nodes, 0, 256));
    if (motion != nullptr && InsideDataModule(motion, sizeof *motion) && MotionKeysInsideDataModule(motion, count))
        return static_cast<VxMotion*>(finds.Keep(motionItem, motion));
    finds.SayMissing(motionItem, " is missing: the model stands still\n");
    finds.KeepMiss(motionItem);
    return nullptr;
}

// A model posed at the frame, or the plain stand-in box.
void KinShopScrDrawPosed(int32_t treeItem, int32_t motionItem, float frame, float hx, float hy, float hz,
                         uint32_t standIn) {
    VxObject* tree = KinShopScrFinds().Node(treeItem);
    if (tree == nullptr) {
        vxDrawPlainBox3D(hx, hy, hz, standIn);
        return;
    }
    VxMotion* motion = KinShopScrMotion(tree, motionItem);
    if (motion != nullptr) AL_DrawMotionObject(tree, motion, frame);
    else AL_DrawObjectTree(tree);
}

// The stand-ins' half sizes and colours (ARGB) by category, sized for the
// depths the list and the preview give them.
struct KinShopScrStandIn {
    float half;
    uint32_t argb;
};
constexpr KinShopScrStandIn kKinShopScrEggShape = {1.8f, 0xFFF2EAC8u};
constexpr KinShopScrStandIn kKinShopScrFruitShape = {1.2f, 0xFFE0402Cu};
constexpr KinShopScrStandIn kKinShopScrSeedShape = {0.6f, 0xFF8A5A24u};
constexpr KinShopScrStandIn kKinShopScrHatShape = {1.4f, 0xFF3C64E0u};
constexpr KinShopScrStandIn kKinShopScrSpecialShape = {4.5f, 0xFFE8C020u};

void KinShopScrStandInBox(const KinShopScrStandIn& s) { vxDrawPlainBox3D(s.half, s.half, s.half, s.argb); }

void KinShopScrDrawNode(VxObject* node, const KinShopScrStandIn& s) {
    if (node != nullptr) AL_DrawObjectTree(node);
    else KinShopScrStandInBox(s);
}

// The hat lists: two lists of 16 node references.
struct KinShopScrHatLists {
    Ref32<VxObject> lists[2][kKinderHatListEntries];
};
static_assert(sizeof(KinShopScrHatLists) == 128, "the hat lists are 32 references");

bool KinShopScrHatFromFirst(int32_t hat) { return hat == 4 || hat == 5 || hat == 7 || hat == 9 || hat == 15; }

// ---- Laid-out texts ----
// A text laid out once and kept while its source, entry and colour stay.
struct KinShopScrText {
    const void* file;
    int32_t entry;
    uint32_t color;
    int32_t doubleByte;
    int32_t valid;
    AL_MsgText text;
};
// The texts of the list's four rows, the preview's name and its price.
struct KinShopScrTexts {
    KinShopScrText rows[kKinderShopListRows];
    KinShopScrText name;
    KinShopScrText price;
};

void KinShopScrDropText(KinShopScrText* t) {
    if (t->valid != 0) AL_MsgFontFreeText(&t->text);
    *t = KinShopScrText{};
}

void KinShopScrDropTexts(KinShopScrTexts* texts) {
    for (KinShopScrText& t : texts->rows) KinShopScrDropText(&t);
    KinShopScrDropText(&texts->name);
    KinShopScrDropText(&texts->price);
}

// The text laid out for (file, entry, colour): kept when it matches, else
// laid out again. Null when there is no text to show.
const AL_MsgText* KinShopScrLayout(KinShopScrText* t, const void* file, int32_t entry, uint32_t color,
                                   const char* bytes) {
    const int32_t doubleByte = TextLanguage == 0 ? 1 : 0;
    if (t->valid != 0 && t->file == file && t->entry == entry && t->color == color && t->doubleByte == doubleByte)
        return &t->text;
    KinShopScrDropText(t);
    if (bytes == nullptr) return nullptr;
    const uint32_t saved = AL_MsgFontColors[0];
    AL_MsgFontColors[0] = color;
    AL_MsgFontLayoutText(bytes, doubleByte, &t->text, 640);
    AL_MsgFontColors[0] = saved;
    t->file = file;
    t->entry = entry;
    t->color = color;
    t->doubleByte = doubleByte;
    t->valid = 1;
    return &t->text;
}

// The shopkeeper's block: its record first, then the texts the room's
// display keeps laid out (freed with the shopkeeper, which lives as long as
// the room).
struct KinShopScrKeeperBlock {
    KinderShopkeeperRecord record;
    KinShopScrTexts texts;
};

// The room's shopkeeper child, or null.
KinShopScrKeeperBlock* KinShopScrKeeperOf(const KinderShopContext* c) {
    if (c == nullptr || c->task == nullptr || c->task->child == nullptr) return nullptr;
    Task* first = c->task->child;
    Task* t = first;
    do {
        if (t->exec == KinderShopkeeperExec && t->destructor == KinderShopkeeperDestructor && t->userWork != nullptr)
            return reinterpret_cast<KinShopScrKeeperBlock*>(t->userWork);
        t = t->next;
    } while (t != nullptr && t != first);
    return nullptr;
}

// The texts of a draw: the shopkeeper's kept ones, or, without a
// shopkeeper, ones laid out for this draw and dropped after it.
struct KinShopScrTextScope {
    explicit KinShopScrTextScope(const KinderShopContext* c) {
        KinShopScrKeeperBlock* keeper = KinShopScrKeeperOf(c);
        texts = keeper != nullptr ? &keeper->texts : &own;
    }
    ~KinShopScrTextScope() {
        if (texts == &own) KinShopScrDropTexts(&own);
    }
    KinShopScrTextScope(const KinShopScrTextScope&) = delete;
    KinShopScrTextScope& operator=(const KinShopScrTextScope&) = delete;
    KinShopScrTexts own{};
    KinShopScrTexts* texts;
};

void KinShopScrBegin2D() {
    vxSetBlendFactors(4, 5, 1);
    vxSetZModeTranslucent();
    KinderBegin2D();
}

float KinShopScrSin(int32_t angle) { return std::sin(float(angle) * (6.2831855f / 65536.0f)); }

// The row's name entry in "MsgAlItem" (0: none).
int32_t KinShopScrNameEntry(const KinderItemRow* row) { return row != nullptr ? row->values[kKinderRowName] : 0; }

// A list icon: the good at its row's place, depth and turn.
void KinShopScrDrawIcon(const KinderShopContext* c, KinderStockEntry item, float y, bool cursorRow) {
    float dy = 0.0f, depth = -44.0f, scale = 1.0f;
    int32_t turnX = 0, swingY = 0, swingX = 0;
    switch (item.category) {
        case kKinderGoodsEgg:
            dy = 2.0f;
            depth = -68.0f;
            break;
        case kKinderGoodsFruit:
            dy = -13.0f;
            depth = -44.0f;
            scale = item.index == 20 || item.index == 21 ? 1.0f : 0.8f;
            break;
        case kKinderGoodsSeed: depth = -22.0f; break;
        case kKinderGoodsHat:
            dy = -15.0f;
            depth = item.index == 15 ? -48.0f : -52.0f;
            if (item.index == 4 || (item.index >= 6 && item.index <= 9)) turnX = 0x8000;
            break;
        case kKinderGoodsSpecial:
            dy = -14.0f;
            depth = -170.0f;
            swingY = crt::FloatToInt(KinShopScrSin(c->iconTurn) * 8192.0f);
            swingX = crt::FloatToInt(KinShopScrSin(-3 * c->iconTurn / 16) * 2048.0f);
            break;
        default: return;
    }
    KinderSetScreenMatrix(kKinderShopIconX, y + dy, depth);
    VxMatrix* m = vxCurrentMatrix();
    if (cursorRow) vxRotateY(m, c->iconTurn);
    if (swingY != 0) vxRotateY(m, swingY);
    if (swingX != 0) vxRotateX(m, swingX);
    if (turnX != 0) vxRotateX(m, turnX);
    if (scale != 1.0f) vxScale(m, scale, scale, scale);
    KinderShopDrawGood(item);
    vxPopMatrix();
}

// The preview's depth for a good (before the zoom), 0 for none.
float KinShopScrPreviewDepth(KinderStockEntry item) {
    switch (item.category) {
        case kKinderGoodsEgg: return -34.0f;
        case kKinderGoodsFruit: return -22.0f;
        case kKinderGoodsSeed: return -11.0f;
        case kKinderGoodsHat: return item.index == 15 ? -13.0f : -26.0f;
        case kKinderGoodsSpecial: return -85.0f;
        default: return 0.0f;
    }
}

}  // namespace

const void* KinderShopModelOverride[kinder_shop_model_data::kCount] = {};

VxObject* KinderHatModel(int32_t hat) {
    if (hat < 0 || hat >= kKinderHatListEntries) return nullptr;
    static uint32_t seenGeneration = 0;
    static const KinShopScrHatLists* lists = nullptr;
    // The lists are looked up again whenever another data module is loaded.
    const uint32_t generation = DataModuleGeneration() + 1;
    if (seenGeneration != generation) {
        seenGeneration = generation;
        lists = static_cast<const KinShopScrHatLists*>(FindStageData(kKinderHatListName));
        if (lists != nullptr && !InsideDataModule(lists, sizeof *lists)) lists = nullptr;
    }
    if (lists == nullptr) {
        StageDataSayOnce("MaskObjObjectList is missing: plain shapes stand in for the hats\n");
        return nullptr;
    }
    VxObject* node = lists->lists[KinShopScrHatFromFirst(hat) ? 0 : 1][hat];
    if (node == nullptr || !InsideDataModule(node, sizeof *node)) return nullptr;
    return node;
}

KinderShopLabel KinderShopLabelOf(KinderStockEntry item) {
    switch (item.category) {
        case kKinderGoodsEgg: return kKinderShopLabelEgg;
        case kKinderGoodsFruit: return item.index < 20 ? kKinderShopLabelFruit : kKinderShopLabelGeneral;
        case kKinderGoodsSeed: return kKinderShopLabelSeed;
        case kKinderGoodsSpecial: return kKinderShopLabelSpecial;
        default: return kKinderShopLabelGeneral;
    }
}

void KinderShopDrawGood(KinderStockEntry item) {
    namespace k = kinder_shop_model_data;
    switch (item.category) {
        case kKinderGoodsEgg: {
            // Egg rows 1 to 13 and their rarer variants 28 to 40: the index
            // is the egg's colour code.
            if (item.index < 1 || item.index > 40) return;
            VxObject* egg = KinShopScrEggFinds().Node(0);
            if (egg != nullptr) AL_DrawObjectWithColour(item.index, egg);
            else KinShopScrStandInBox(kKinShopScrEggShape);
            return;
        }
        case kKinderGoodsFruit:
            if (item.index >= 24) return;
            KinShopScrDrawNode(KinShopScrFinds().Node(k::kFruitFirst + item.index), kKinShopScrFruitShape);
            return;
        case kKinderGoodsSeed:
            if (item.index >= 7) return;
            KinShopScrDrawNode(KinShopScrFinds().Node(k::kSeedFirst + item.index), kKinShopScrSeedShape);
            return;
        case kKinderGoodsHat:
            if (item.index >= kKinderHatListEntries) return;
            KinShopScrDrawNode(KinderHatModel(item.index), kKinShopScrHatShape);
            return;
        case kKinderGoodsSpecial:
            if (item.index >= 3) return;
            KinShopScrDrawNode(KinShopScrFinds().Node(k::kSpecialFirst + item.index), kKinShopScrSpecialShape);
            return;
        default: return;
    }
}

// ---- Display passes ----

void KinderShopDisplay(Task* room) { KinderShopDrawScene(KinderShopContextOf(room)); }

void KinderShopDisplay3(Task* room) {
    if (KinderShopContext* c = KinderShopContextOf(room)) KinderShopDraw(c);
}

void KinderShopDrawScene(const KinderShopContext* c) {
    if (c == nullptr) return;
    namespace k = kinder_shop_model_data;
    if (VxTexlist* list = KinderObjectTexlist(); list != nullptr && list->count > 0) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    // Behind the shopkeeper (who stands at z -11.9).
    vxTranslate(vxCurrentMatrix(), -2.4f, 3.4f, -16.0f);
    KinShopScrDrawPosed(k::kBackdrop, k::kBackdropMotion, c->spin, 2.0f, 2.0f, 0.3f, 0xFF8C6E50u);
    vxPopMatrix();
}

void KinderShopDraw(KinderShopContext* c) {
    if (c == nullptr || vxRenderState == nullptr) return;
    KinShopScrBegin2D();
    KinderShopDim(c);
    KinderShopDrawFrames(c);
    if (c->window != nullptr) AL_MsgWinDraw(c->window);
    KinderShopDrawList(c);
    KinderShopDrawPreview(c);
    if (c->titleShown != 0) KinderDrawRoomTitle();
    if (c->iconsShown != 0) AL_DrawItemIcons();
}

void KinderShopDim(const KinderShopContext* c) {
    if (c == nullptr || c->dimLevel <= 0) return;
    const uint32_t alpha = uint32_t(c->dimLevel > 255 ? 255 : c->dimLevel);
    vxSetBlendFactors(4, 5, 1);
    vxSetZModeTranslucent();
    KinderBegin2DNoTexture();
    KinderDrawFullScreenRect(alpha, -1000.0f);
}

void KinderShopDrawFrames(const KinderShopContext* c) {
    if (c == nullptr) return;
    KinShopScrBegin2D();
    KinderBindTexture(kKinderTexFrames);
    const auto draw = [](const KinderSpriteRect* rects, int32_t n) {
        for (int32_t i = 0; i < n; ++i) KinderDrawSprite(&rects[i], kKinderShopColor);
    };
    if (c->panels[kKinderShopPanelA] != 0) draw(kKinderShopFrameA, 4);
    if (c->panels[kKinderShopPanelB] != 0) draw(kKinderShopFrameB, 4);
    if (c->panels[kKinderShopPanelList] != 0) draw(kKinderShopListPanel, 3);
    if (c->panels[kKinderShopPanelSell] != 0) draw(kKinderShopSellPanel, 3);
    if (c->panels[kKinderShopPanelList] == 0 && c->panels[kKinderShopPanelSell] == 0) return;
    KinderBindTexture(TextLanguage == 0 ? kKinderTexTitleA : kKinderTexTitleB);
    if (c->panels[kKinderShopPanelList] != 0) KinderDrawSprite(&kKinderShopListHeader, 0xFFFFFFFFu);
    if (c->panels[kKinderShopPanelSell] != 0) KinderDrawSprite(&kKinderShopSellHeader, 0xFFFFFFFFu);
}

void KinderShopDrawList(KinderShopContext* c) {
    if (c == nullptr || c->listOn == 0) return;
    const bool browsing = c->buyStep == kKinderShopBrowse;
    KinShopScrBegin2D();
    KinderBindTexture(kKinderTexFrames);
    KinderDrawCursorFrame(0.0f, browsing ? &kKinShopScrCursorBrowse : &kKinShopScrCursorBuying);
    const float barY = float(c->listCursor - c->listTop) * kKinderShopRowStep + kKinderShopBarY;
    KinderDrawCursorBar(barY, browsing ? kKinderShopBarBrowse : kKinderShopBarBuying);

    const KinderStockEntry* stock = KinderStockEntries();
    const int32_t length = stock != nullptr ? KinderStockLength() : 0;
    KinShopScrTextScope scope(c);
    // Names.
    for (int32_t row = 0; row < kKinderShopListRows; ++row) {
        const int32_t n = c->listTop + row;
        KinShopScrText* slot = &scope.texts->rows[row];
        if (n < 0 || n >= length) {
            KinShopScrDropText(slot);
            continue;
        }
        const int32_t entry = KinShopScrNameEntry(KinderShopRow(stock[n]));
        const uint32_t color = n == c->listCursor ? kKinderShopNameLit : kKinderShopNameDim;
        const char* bytes = entry != 0 ? KinderShopItemText(c, entry) : nullptr;
        const AL_MsgText* text = KinShopScrLayout(slot, c->itemNames, entry, color, bytes);
        if (text == nullptr || text->count <= 0) continue;
        const float y = kKinderShopFirstRowY + kKinderShopRowStep * float(row);
        if (float(text->width) > kKinderShopNameWidth)
            AL_MsgFontDrawTextPart(-1, text, kKinderShopNameX, y, -1.0f, 480.0f, 0.0f, 208.0f / float(text->width),
                                   1.0f);
        else AL_MsgFontDrawText(text, kKinderShopNameX, y, -1.0f);
    }
    // Icons, in the shop's light.
    SetStageLight(kKinShopScrLight);
    for (int32_t row = 0; row < kKinderShopListRows; ++row) {
        const int32_t n = c->listTop + row;
        if (n < 0 || n >= length) continue;
        const float y = kKinderShopFirstRowY + kKinderShopRowStep * float(row);
        KinShopScrDrawIcon(c, stock[n], y, n == c->listCursor);
    }
    SetStageLight(StageLightIndexes.defaultIndex);
    // Arrows.
    KinShopScrBegin2D();
    KinderBindTexture(kKinderTexFrames);
    if (c->listTop > 0) KinderDrawSprite(&kKinderShopArrowUp, kKinderShopColor);
    if (c->listTop + kKinderShopListRows < length) KinderDrawSprite(&kKinderShopArrowDown, kKinderShopColor);
}

void KinderShopDrawPreview(KinderShopContext* c) {
    if (c == nullptr || c->previewOn == 0) return;
    const KinderItemRow* row = c->itemRow;
    const int32_t nameEntry = KinShopScrNameEntry(row);
    const bool tall = row != nullptr && nameEntry != 0;
    // 1. The frame and the title picture.
    KinShopScrBegin2D();
    KinderBindTexture(kKinderTexFrames);
    for (const KinderSpriteRect& r : tall ? kKinderShopPreviewTall : kKinderShopPreviewShort)
        KinderDrawSprite(&r, kKinderShopColor);
    KinderBindTexture(TextLanguage == 0 ? kKinderTexLabelsJ : kKinderTexLabelsE);
    KinderDrawSprite(&kKinderShopPreviewTitle, 0xFFFFFFFFu);
    // 2. The category label.
    KinderDrawSpriteAt(&kKinderShopLabels[KinderShopLabelOf(c->item)], 0xFFFFFFFFu, 0,
                       tall ? 0 : int32_t(kKinShopScrShortDrop));

    KinShopScrTextScope scope(c);
    // 3. The price.
    const int32_t price = row == nullptr ? 0 : int32_t(c->selling != 0 ? row->sellValue : row->buyPrice);
    if (price > 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", price);
        const AL_MsgText* text = KinShopScrLayout(&scope.texts->price, nullptr, price, 0x000000FFu, digits);
        if (text != nullptr && text->count > 0)
            AL_MsgFontDrawText(text, kKinderShopPriceRight - float(text->width), kKinderShopPriceY, -1.0f);
    } else {
        KinShopScrDropText(&scope.texts->price);
    }
    // 4. The name.
    if (tall) {
        const char* bytes = KinderShopItemText(c, nameEntry);
        const AL_MsgText* text = KinShopScrLayout(&scope.texts->name, c->itemNames, nameEntry, 0xFFFFFFFFu, bytes);
        if (text != nullptr && text->count > 0) {
            const float scale = TextLanguage >= 2 && nameEntry >= 23 && nameEntry <= 25 ? 0.8f : 1.0f;
            AL_MsgFontDrawTextEx(text, kKinderShopPreviewNameX, kKinderShopPreviewNameY, -1.0f, scale);
        }
    } else {
        KinShopScrDropText(&scope.texts->name);
    }
    // 5. The description.
    if (c->infoShown != 0) AL_MsgWinDraw(&c->infoWindow);
    // 6. The model.
    const float depth = KinShopScrPreviewDepth(c->item);
    if (depth == 0.0f) return;
    const float zoom = c->previewZoom > 0.0f ? c->previewZoom : 1.0f;
    SetStageLight(kKinShopScrLight);
    KinderSetScreenMatrix(kKinderShopModelX, kKinderShopModelY, depth / zoom);
    VxMatrix* m = vxCurrentMatrix();
    vxRotateX(m, c->previewTurnX);
    vxRotateY(m, c->previewTurnY);
    KinderShopDrawGood(c->item);
    vxPopMatrix();
    SetStageLight(StageLightIndexes.defaultIndex);
}

void KinderShopTurnPreview(KinderShopContext* c) {
    if (c == nullptr || c->previewOn == 0) return;
    const PadState& pad = ControlRecords[0];
    if ((pad.held & kKinderShopTurnButton) != 0) {
        c->previewTurnX += pad.stickY;
        c->previewTurnY += pad.stickX;
        float zoom = c->previewZoom + float(int32_t(pad.rAnalog) - int32_t(pad.lAnalog)) * kKinderShopZoomStep;
        if (zoom < kKinderShopZoomMin) zoom = kKinderShopZoomMin;
        if (zoom > kKinderShopZoomMax) zoom = kKinderShopZoomMax;
        c->previewZoom = zoom;
    }
    if (c->infoShown != 0) AL_MsgWinUpdate(&c->infoWindow);
}

// ---- The shopkeeper ----
namespace {

struct KinShopScrMotionRow {
    float speed;
    float end;
};
constexpr KinShopScrMotionRow kKinShopScrKeeperMotions[3] = {{0.2f, 8.0f}, {0.1f, 18.0f}, {0.35f, 16.0f}};

}  // namespace

void KinderShopkeeperStep(KinderShopkeeperRecord* r, float (*random)()) {
    if (r == nullptr) return;
    const int32_t motion = r->state >= 1 && r->state <= 3 ? r->state - 1 : 0;
    r->frame += kKinShopScrKeeperMotions[motion].speed;
    if (r->frame <= kKinShopScrKeeperMotions[motion].end) return;
    const float pick = random();
    if (pick < 0.05f) r->state = 2;
    else if (pick < 0.1f) r->state = 3;
    else r->state = 1;
    r->motion = r->state - 1;
    r->frame = 0.0f;
}

KinderShopkeeperRecord* KinderShopkeeperOf(Task* keeper) {
    if (keeper == nullptr || keeper->destructor != KinderShopkeeperDestructor || keeper->userWork == nullptr)
        return nullptr;
    return &reinterpret_cast<KinShopScrKeeperBlock*>(keeper->userWork)->record;
}

void KinderShopkeeperExec(Task* keeper) {
    if (keeper == nullptr) return;
    if (keeper->destructor != KinderShopkeeperDestructor || keeper->userWork == nullptr) {
        // A user work the task was made with gives way to the larger block.
        if (keeper->userWork != nullptr) FreeTaskWorkSlot(keeper, &keeper->userWork);
        auto* block =
            static_cast<KinShopScrKeeperBlock*>(CallocTagged(1, sizeof(KinShopScrKeeperBlock), kKinShopScrSource, 1));
        if (block == nullptr) return;
        keeper->userWork = reinterpret_cast<TaskUserWork*>(block);
        keeper->display = KinderShopkeeperDisplay;
        keeper->destructor = KinderShopkeeperDestructor;
    }
    KinderShopkeeperStep(KinderShopkeeperOf(keeper), crt::Rand01);
}

void KinderShopkeeperDisplay(Task* keeper) {
    const KinderShopkeeperRecord* r = KinderShopkeeperOf(keeper);
    if (r == nullptr) return;
    namespace k = kinder_shop_model_data;
    const int32_t motion = r->motion >= 0 && r->motion < 3 ? r->motion : 0;
    if (VxTexlist* list = KinderObjectTexlist(); list != nullptr && list->count > 0) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -11.9f);
    KinShopScrDrawPosed(k::kKeeperModelFirst + motion, k::kKeeperMotionFirst + motion, r->frame, 1.5f, 3.0f, 1.0f,
                        0xFFC07850u);
    vxPopMatrix();
}

void KinderShopkeeperDestructor(Task* keeper) {
    if (keeper == nullptr || keeper->userWork == nullptr) return;
    auto* block = reinterpret_cast<KinShopScrKeeperBlock*>(keeper->userWork);
    KinShopScrDropTexts(&block->texts);
    FreeTagged(block, kKinShopScrSource, 2);
    keeper->userWork = nullptr;
}
