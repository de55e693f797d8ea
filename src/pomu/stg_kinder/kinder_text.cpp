// The kindergarten's common texts, text plates, message bar and word insertion.
#include "src/pomu/stg_kinder/kinder_text.h"

#include <cstring>

#include "port/byte_order.h"
#include "port/render/vertex_stream.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/world_freeze.h"
#include "src/pomu/al_message.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_windows.h"

// The index table of set 0: message numbers and links (0x1000 continues with
// the next entry, -1 ends the text).
const KinderMessageIndex kKinderMessageIndex[kKinderMessageIndexCount] = {
    {0, -1},       {1, -1},       {2, -1},       {3, -1},       {4, -1},       {5, -1},       {6, -1},
    {7, -1},       {8, -1},       {9, 0x1000},   {10, -1},      {11, -1},      {12, 0x1000},  {13, 0x1000},
    {14, -1},      {15, -1},      {16, -1},      {17, -1},      {18, -1},      {19, -1},      {20, -1},
    {21, -1},      {50, -1},      {51, 0x1000},  {52, -1},      {53, -1},      {58, -1},      {59, -1},
    {55, 0x1000},  {56, -1},      {23, -1},      {24, -1},      {25, -1},      {26, -1},      {27, -1},
    {28, -1},      {29, -1},      {30, -1},      {31, -1},      {32, -1},      {33, -1},      {34, -1},
    {35, -1},      {36, -1},      {37, -1},      {38, -1},      {39, -1},      {40, -1},      {41, -1},
    {42, -1},      {43, -1},      {44, -1},      {45, -1},      {46, -1},      {47, -1},      {62, 0x1000},
    {63, -1},      {67, 0x1000},  {68, -1},      {86, 0x1000},  {87, -1},      {88, 0x1000},  {89, -1},
    {96, -1},      {97, -1},      {161, -1},     {162, 0x1000}, {163, -1},     {189, 0x1000}, {190, 0x1000},
    {191, 0x1000}, {192, -1},     {168, 0x1000}, {169, -1},     {170, 0x1000}, {171, -1},     {172, 0x1000},
    {173, -1},     {174, 0x1000}, {175, -1},     {180, -1},     {181, 0x1000}, {182, 0x1000}, {183, 0x1000},
    {184, -1},     {194, 0x1000}, {195, -1},     {187, -1},     {197, 0x1000}, {198, 0x1000}, {199, -1},
    {200, 0x1000}, {201, -1},     {202, 0x1000}, {203, -1},     {204, 0x1000}, {205, -1},     {206, 0x1000},
    {207, -1},     {210, -1},     {209, -1},     {212, -1},     {211, -1},     {213, -1},     {215, -1},
    {220, -1},     {222, -1},     {216, -1},     {221, -1},     {219, -1},     {218, -1},     {217, -1},
    {223, -1},     {224, -1},     {225, -1},     {214, -1},     {227, -1},     {228, -1},     {229, -1},
    {230, -1},     {231, -1},     {177, 0x1000}, {178, -1},     {194, 0x1000}, {195, -1},     {156, -1},
    {157, -1},     {158, -1},     {235, 0x1000}, {236, -1},     {237, -1},     {238, 0x1000}, {239, -1},
    {239, 0x1000}, {240, -1},     {241, 0x1000}, {242, -1},     {243, -1},     {244, -1},     {245, -1},
    {246, -1},     {277, 0x1000}, {278, -1},     {279, -1},     {280, -1},     {281, -1},     {282, -1},
};

// Seven lines of "DUMMY" ten times.
const char kKinderMeasureString[] =
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n"
    "DUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMYDUMMY\n";
static_assert(sizeof(kKinderMeasureString) == 358, "the measuring text holds 357 characters");

namespace {

struct KinTxtSet {
    void* owned;  // a block of the file layer, freed with the set
    const uint8_t* image;
    size_t size;
    int32_t count;  // offsets counted inside the image
    const KinderMessageIndex* table;
    int32_t tableCount;
};
KinTxtSet g_kinTxtSets[kKinderMessageSets];

Task* g_kinTxtBarTask = nullptr;
TextSurface* g_kinTxtBarText = nullptr;
int16_t g_kinTxtBarWidth = 0;
int16_t g_kinTxtBarHeight = 0;
TextSurface* g_kinTxtMeasure = nullptr;

// Set 1 is its own; every other number means set 0.
KinTxtSet& KinTxtSetOf(int32_t set) { return g_kinTxtSets[set == 1 ? 1 : 0]; }

// The bar text's size, kept in the 16-bit globals.
int16_t KinTxtClamp16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// The chain's next entry after `entry` (-1 when the text ends there).
int32_t KinTxtNextEntry(const KinTxtSet& s, int32_t entry) {
    if (s.table == nullptr || entry < 0 || entry >= s.tableCount) return -1;
    const int32_t link = s.table[entry].link;
    if (link == kKinderLinkNext) return entry + 1;
    if (link == kKinderLinkEnd || link < 0) return -1;
    return link;
}

void KinTxtFreeSurface(TextSurface* surface) {
    if (surface != nullptr) FreeTextSurface(surface);
}

// ---- Screen drawing of the texts ----

struct KinTxtVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct KinTxtColorVertex {
    float x, y, z;
    uint32_t color;
};

// The screen-space mode for translucent screen pieces: the 640 x 480 matrix,
// source-alpha blending, the translucent depth mode, no fog or lighting.
void KinTxtBeginScreen() {
    vxBegin2D();
    vxSetBlendFactors(4, 5, 1);
    vxSetZModeTranslucent();
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    vxDisableChannelLighting();
}

// The left and right edges of the screen: the 4:3 area widened on both sides.
void KinTxtScreenEdges(float* left, float* right) {
    *left = KinderScreenLeft();
    *right = KinderScreenRight();
}

}  // namespace

// ---- Message sets ----

int32_t KinderCountMessageOffsets(const void* image, size_t size) {
    if (image == nullptr) return 0;
    const auto* bytes = static_cast<const uint8_t*>(image);
    size_t firstText = size;
    int32_t count = 0;
    for (size_t i = 0; i * 4 + 4 <= firstText; ++i) {
        const uint32_t offset = byte_order::ReadLe32(bytes + i * 4);
        if (offset == kAL_MsgTableEnd) break;
        ++count;
        // A text the table points to ends the table: it cannot run into it.
        if (offset >= i * 4 + 4 && offset < firstText) firstText = offset;
    }
    return count;
}

const char* KinderMessageText(const void* image, size_t size, int32_t count, int32_t n) {
    if (image == nullptr || n < 0 || n >= count || size_t(n) * 4 + 4 > size) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(image);
    const uint32_t offset = byte_order::ReadLe32(bytes + size_t(n) * 4);
    if (offset >= size) return nullptr;
    if (std::memchr(bytes + offset, 0, size - offset) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(bytes + offset);
}

void KinderLoadWholeMessages() {
    KinderFreeMessageSet(0);
    char name[64];
    std::strcpy(name, kKinderWholeMessageStem);
    const size_t stem = std::strlen(name);
    name[stem] = '_';
    name[stem + 1] = AL_MsgLanguageLetter(TextLanguage);
    std::strcpy(name + stem + 2, ".prs");
    size_t size = 0;
    void* file = LoadPrsFileAlloc(name, &size);
    if (file == nullptr) return;
    KinTxtSet& s = g_kinTxtSets[0];
    s.owned = file;
    s.image = static_cast<const uint8_t*>(file);
    s.size = size;
    s.count = KinderCountMessageOffsets(file, size);
}

void KinderSetMessageIndex(int32_t set, const KinderMessageIndex* table, int32_t count) {
    KinTxtSet& s = KinTxtSetOf(set);
    s.table = count > 0 ? table : nullptr;
    s.tableCount = table != nullptr && count > 0 ? count : 0;
}

void KinderUseMessageImage(int32_t set, const void* image, size_t size) {
    KinTxtSet& s = KinTxtSetOf(set);
    if (s.owned != nullptr) FreeFileAlloc(s.owned);
    s.owned = nullptr;
    s.image = static_cast<const uint8_t*>(image);
    s.size = image != nullptr ? size : 0;
    s.count = KinderCountMessageOffsets(image, s.size);
}

void KinderFreeMessageSet(int32_t set) {
    KinTxtSet& s = KinTxtSetOf(set);
    if (s.owned != nullptr) FreeFileAlloc(s.owned);
    s = KinTxtSet{};
}

int32_t KinderMessageCount(int32_t set) {
    const KinTxtSet& s = KinTxtSetOf(set);
    return s.image != nullptr ? s.count : 0;
}

const char* KinderGetMessage(int32_t entry, int32_t set) {
    const KinTxtSet& s = KinTxtSetOf(set);
    if (s.image == nullptr || s.table == nullptr || entry < 0 || entry >= s.tableCount) return nullptr;
    return KinderMessageText(s.image, s.size, s.count, s.table[entry].message);
}

TextSurface* KinderMakeTextSurface(const char* text, int32_t* outWidth, int32_t* outHeight) {
    return AL_CreateMessageText(outWidth, text, outHeight);
}

char* KinderJoinMessageText(int32_t entry, int32_t set) {
    if (entry < 0) return nullptr;
    const KinTxtSet& s = KinTxtSetOf(set);
    // A chain visits each entry at most once: a table whose links loop ends
    // its text where the loop closes.
    const int32_t limit = s.tableCount > 0 ? s.tableCount : 1;
    size_t total = 0;
    int32_t steps = 0;
    for (int32_t e = entry; e >= 0 && steps < limit; e = KinTxtNextEntry(s, e), ++steps) {
        const char* text = KinderGetMessage(e, set);
        const size_t length = text != nullptr ? std::strlen(text) : 0;
        if (length > 0) total += length + 1;
    }
    auto* buffer = static_cast<char*>(CallocTagged(1, uint32_t(total + 1), kKinderTextSource, 1));
    if (buffer == nullptr) return nullptr;
    size_t used = 0;
    steps = 0;
    for (int32_t e = entry; e >= 0 && steps < limit; e = KinTxtNextEntry(s, e), ++steps) {
        const char* text = KinderGetMessage(e, set);
        const size_t length = text != nullptr ? std::strlen(text) : 0;
        // An empty text adds neither a line nor a separator.
        if (length == 0) continue;
        if (used > 0) buffer[used++] = '\n';
        std::memcpy(buffer + used, text, length);
        used += length;
    }
    buffer[used] = 0;
    return buffer;
}

TextSurface* KinderBuildMessageText(int32_t entry, int32_t set, int32_t* outWidth, int32_t* outHeight) {
    if (outWidth != nullptr) *outWidth = 0;
    if (outHeight != nullptr) *outHeight = 0;
    char* joined = KinderJoinMessageText(entry, set);
    if (joined == nullptr) return nullptr;
    // A chain without any text makes no surface.
    TextSurface* surface = joined[0] != 0 ? KinderMakeTextSurface(joined, outWidth, outHeight) : nullptr;
    FreeTagged(joined, kKinderTextSource, 2);
    return surface;
}

void KinderFreeText(TextSurface* surface) { KinTxtFreeSurface(surface); }

// ---- Text plates ----

KinderPlate* KinderPlateOf(Task* plate) {
    return plate != nullptr ? reinterpret_cast<KinderPlate*>(plate->userWork) : nullptr;
}

Task* KinderCreatePlate(Task* parent, const KinderPlateParams* params) {
    if (params == nullptr) return nullptr;
    Task* task = parent == nullptr ? CreateTask(2, AL_KinderPMessageExec, "AL_KinderPMessageExec")
                                   : CreateChildTask(0, AL_KinderPMessageExec, parent);
    if (task == nullptr) return nullptr;
    auto* plate = static_cast<KinderPlate*>(CallocTagged(1, sizeof(KinderPlate), kKinderTextSource, 3));
    if (plate == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(plate);
    task->display3 = KinderPlateDisplay;
    task->destructor = KinderPlateDestructor;

    int32_t w = 0, h = 0;
    if ((params->flags & kPlateLiteral) != 0) {
        plate->text = AL_CreateMessageText(&w, params->text, &h);
    } else {
        plate->text = KinderBuildMessageText(params->entry, params->set, &w, &h);
    }
    if (plate->text == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    if ((params->flags & kPlateCursor) != 0) {
        plate->flags |= kKinderPlateBound;
        plate->cursor = params->cursor;
        plate->cursorValue = params->cursorValue;
    }
    float scale = params->scale;
    if ((params->flags & kPlateFit) != 0) {
        scale = params->maxWidth > float(w) ? 1.0f : params->maxWidth / float(w);
        if (params->scale != 0.0f && params->scale != 1.0f) scale *= params->scale;
    }
    plate->scale = scale;
    plate->x = params->x;
    plate->y = params->y;
    if ((params->flags & kPlateCentred) != 0) {
        plate->x = params->x - float(w) * 0.5f * scale;
        plate->y = params->y - float(h) * 0.5f * scale + 2.0f;
    }
    plate->depth = params->depth;
    plate->normalColor = params->normalColor;
    plate->selectedColor = params->selectedColor;
    plate->width = float(w) * scale;
    plate->height = float(h) * scale;
    return task;
}

void AL_KinderPMessageExec(Task* task) {
    KinderPlate* plate = KinderPlateOf(task);
    if (plate == nullptr || WorldFrozen()) return;
    if ((plate->flags & kKinderPlateBound) == 0) return;
    const bool on = plate->cursor != nullptr && uint8_t(*plate->cursor) == plate->cursorValue;
    if (on) plate->flags |= kKinderPlateSelected;
    else plate->flags &= uint16_t(~kKinderPlateSelected);
}

void KinderPlateDisplay(Task* task) {
    const KinderPlate* plate = KinderPlateOf(task);
    if (plate == nullptr) return;
    const uint32_t color = (plate->flags & kKinderPlateSelected) != 0 ? plate->selectedColor : plate->normalColor;
    KinderDrawTextQuad(plate->text, color, plate->x, plate->y, plate->scale, plate->scale, plate->depth);
}

void KinderPlateDestructor(Task* task) {
    KinderPlate* plate = KinderPlateOf(task);
    if (plate != nullptr) {
        KinTxtFreeSurface(plate->text);
        plate->text = nullptr;
    }
    FreeTaskWorkSlot(task, &task->userWork);
}

void KinderDrawTextQuad(const TextSurface* surface, uint32_t color, float x, float y, float scaleX, float scaleY,
                        float depth) {
    if (surface == nullptr || surface->texture == nullptr) return;
    const float x1 = x + float(surface->textureWidth) * scaleX;
    const float y1 = y + float(surface->textureHeight) * scaleY;
    // A screen point (x, y) at depth d goes out as (x d, y d, d).
    const float d = depth != 0.0f ? depth : -1.0f;
    const KinTxtVertex v[4] = {{x * d, y1 * d, d, color, 0.0f, 1.0f},
                               {x * d, y * d, d, color, 0.0f, 0.0f},
                               {x1 * d, y1 * d, d, color, 1.0f, 1.0f},
                               {x1 * d, y * d, d, color, 1.0f, 0.0f}};
    KinTxtBeginScreen();
    vxUseStandardDeclaration(kVxDeclTextured);
    vxport::SetPixelFloat(0, 0.0f);
    vxport::SetTexCoordSource(0, 0);
    vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
    vxport::SetVertexFloat(155, 1.0f);
    vxTexBindingOverride.control = 0;
    VxTexBinding binding;
    vxInitTexBinding(&binding, surface->texture, kVxWrapClamp, kVxWrapClamp, 0);
    vxSetTexBindingFilters(&binding, 1, 1);
    vxBindTexture(&binding, 0);
    vxWritePrimitive(kVxPrimStrip, v, 4, int32_t(sizeof(KinTxtVertex)));
    vxApplyFog();
}

// ---- The message bar ----

Task* KinderMessageBarTask() { return g_kinTxtBarTask; }

KinderMessageBar* KinderMessageBarRecord() {
    return g_kinTxtBarTask != nullptr ? reinterpret_cast<KinderMessageBar*>(g_kinTxtBarTask->userWork) : nullptr;
}

TextSurface* KinderMessageBarText() { return g_kinTxtBarText; }
int32_t KinderMessageBarTextWidth() { return g_kinTxtBarWidth; }
int32_t KinderMessageBarTextHeight() { return g_kinTxtBarHeight; }

Task* KinderCreateMessageBar(Task* parent) {
    if (parent == nullptr) return nullptr;
    if (g_kinTxtBarTask != nullptr) return g_kinTxtBarTask;
    Task* task = CreateChildTask(0, KinderMessageBarExec, parent);
    if (task == nullptr) return nullptr;
    auto* bar = static_cast<KinderMessageBar*>(CallocTagged(1, sizeof(KinderMessageBar), kKinderTextSource, 4));
    if (bar == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(bar);
    task->display3 = KinderMessageBarDisplay;
    task->destructor = KinderMessageBarDestructor;
    bar->state = kKinderBarIdle;
    for (int16_t& e : bar->entries) e = -1;
    bar->current = 255;  // the first pass of state 3 wraps it to 0
    g_kinTxtBarTask = task;
    return task;
}

void KinderMessageBarExec(Task* task) {
    auto* bar = reinterpret_cast<KinderMessageBar*>(task->userWork);
    if (bar == nullptr) return;
    const int8_t before = bar->state;
    switch (bar->state) {
        case kKinderBarDelay:
            if (bar->delay == 0) bar->state = kKinderBarFadeIn;
            else --bar->delay;
            break;
        case kKinderBarFadeIn:
            if (bar->barAlpha < 248) {
                bar->barAlpha = uint8_t(bar->barAlpha + 7);
            } else {
                bar->barAlpha = 255;
                bar->state = kKinderBarIdle;
            }
            break;
        case kKinderBarIdle: bar->state = kKinderBarNext; break;
        case kKinderBarNext: {
            bar->barAlpha = 255;
            // The record holds four entries whatever count the owner wrote.
            const int32_t count = bar->count > 4 ? 4 : bar->count;
            if (int32_t(bar->current) >= count - 1) bar->current = 0;
            else if (bar->change == 0) ++bar->current;
            KinTxtFreeSurface(g_kinTxtBarText);
            g_kinTxtBarText = nullptr;
            int32_t w = 0, h = 0;
            if (bar->literalPending != 0) {
                g_kinTxtBarText = KinderMakeTextSurface(bar->literalText, &w, &h);
                bar->literalPending = 0;
                FreeTagged(bar->literalText, kKinderTextSource, 5);
                bar->literalText = nullptr;
            } else {
                g_kinTxtBarText =
                    KinderBuildMessageText(bar->entries[bar->current], bar->sets[bar->current] & 0xFF, &w, &h);
            }
            g_kinTxtBarWidth = KinTxtClamp16(w);
            g_kinTxtBarHeight = KinTxtClamp16(h);
            if (g_kinTxtBarText == nullptr) {
                bar->state = kKinderBarIdle;  // tried again two frames later
                break;
            }
            bar->change = 0;
            bar->textX = 20.0f;
            bar->textAlpha = 255;
            bar->textDelay = 10;
            bar->state = kKinderBarShown;
            break;
        }
        case kKinderBarShown:
            if (bar->textDelay > 0) --bar->textDelay;
            if (bar->change != 0) bar->state = kKinderBarFading;
            break;
        case kKinderBarFading:
            bar->textAlpha = int16_t(bar->textAlpha - 20);
            if (bar->textAlpha < 0) {
                bar->textAlpha = 0;
                bar->state = kKinderBarNext;
            }
            break;
        case kKinderBarClosing:
            bar->prompt = 0;
            if (bar->barAlpha > 7) bar->barAlpha = uint8_t(bar->barAlpha - 8);
            else task->exec = FreeTask;
            break;
        default: break;
    }
    if (bar->state != before) bar->subState = 0;
}

void KinderMessageBarDisplay(Task* task) {
    const auto* bar = reinterpret_cast<const KinderMessageBar*>(task->userWork);
    if (bar == nullptr) return;
    float left = 0.0f, right = 640.0f;
    KinTxtScreenEdges(&left, &right);
    const uint32_t black = uint32_t(bar->barAlpha) << 24;
    const VxScreenVertexColored rect[4] = {{left, 438.0f, 0.1f, black},
                                           {left, 368.0f, 0.1f, black},
                                           {right, 438.0f, 0.1f, black},
                                           {right, 368.0f, 0.1f, black}};
    KinTxtBeginScreen();
    vxDrawPolygon2D(1, 4, rect);
    vxApplyFog();
    if (g_kinTxtBarText != nullptr && bar->textDelay == 0) {
        const float w = vxScreenWidth(), h = vxScreenHeight();
        const float x = bar->textX + (h > 0.0f && w / h < 1.6f ? 30.0f : 0.0f);
        const int32_t alpha = bar->textAlpha < 0 ? 0 : bar->textAlpha > 255 ? 255 : bar->textAlpha;
        const uint32_t white = uint32_t(alpha) << 24 | 0x00FFFFFFu;
        DrawTextSurface(g_kinTxtBarText, &white, x, 373.0f, 1.0f, 1.0f);
    }
    if (bar->textAlpha == 255 && bar->prompt == 1 && GlobalFrameCounter % 30 < 15)
        KinderDrawSheetSprite(580.0f, 404.0f, 0.4f);
}

void KinderMessageBarDestructor(Task* task) {
    auto* bar = reinterpret_cast<KinderMessageBar*>(task->userWork);
    KinTxtFreeSurface(g_kinTxtBarText);
    g_kinTxtBarText = nullptr;
    if (bar != nullptr && bar->literalText != nullptr) {
        FreeTagged(bar->literalText, kKinderTextSource, 6);
        bar->literalText = nullptr;
    }
    if (g_kinTxtBarTask == task) g_kinTxtBarTask = nullptr;
    FreeTaskWorkSlot(task, &task->userWork);
}

// ---- Insertion and the measuring text ----

int32_t KinderInsertText(const char* templateText, const char* text, char** outResult) {
    if (outResult != nullptr) *outResult = nullptr;
    const char* t = templateText != nullptr ? templateText : "";
    const char* word = text != nullptr ? text : "";
    const size_t templateLength = std::strlen(t), wordLength = std::strlen(word);
    const char* mark = std::strchr(t, '<');
    // Before the mark, and what follows the mark and the one character after it.
    const size_t head = mark != nullptr ? size_t(mark - t) : templateLength;
    const char* tail = "";
    if (mark != nullptr) tail = mark[1] != 0 ? mark + 2 : mark + 1;
    const size_t tailLength = std::strlen(tail);
    const size_t total = head + wordLength + tailLength + 1;
    auto* out = static_cast<char*>(AllocTagged(uint32_t(total), kKinderTextSource, 7));
    if (out == nullptr) return 0;
    std::memcpy(out, t, head);
    std::memcpy(out + head, word, wordLength);
    std::memcpy(out + head + wordLength, tail, tailLength);
    out[total - 1] = 0;
    if (outResult != nullptr) *outResult = out;
    else FreeTagged(out, kKinderTextSource, 8);
    return 1;
}

void KinderCreateMeasureText() {
    KinderFreeMeasureText();
    g_kinTxtMeasure = KinderMakeTextSurface(kKinderMeasureString, nullptr, nullptr);
}

void KinderFreeMeasureText() {
    KinTxtFreeSurface(g_kinTxtMeasure);
    g_kinTxtMeasure = nullptr;
}

TextSurface* KinderMeasureText() { return g_kinTxtMeasure; }
