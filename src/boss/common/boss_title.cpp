// The title caption: the boss's name spelt glyph by glyph in the middle of the
// screen, with an optional second strip under it; it ends after a set time or
// zooms and fades away when the boss dismisses it.
#include <cstdint>

#include "src/boss/common/boss_common.h"
#include "platform/crt.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

Task* BossTitleTask = nullptr;
VxTexlist* BossTitleTexlist = nullptr;

namespace {

constexpr const char* kTitleSource = "boss_title";
constexpr float kTitleDepth = 0.9f;
constexpr int32_t kSubStripWait = 60;
constexpr float kSubStripFadeIn = 0.003f;

// A main-strip glyph child, in its aux work; its place is in its ObjectWork
// (pos.x, pos.y) and its scale in scale.x.
struct GlyphChild {
    const BossTitleGlyph* glyph;
    int32_t index;
    uint32_t colour;  // ARGB
    float u, v;
};
// The second-strip child, in its aux work; its place is in its ObjectWork
// (pos.x, pos.y) and its scale in scale.x.
struct SubStripChild {
    const BossTitleGlyph* glyphs;
    int32_t count;
    uint32_t colour;  // RGB
    float alpha;
    int32_t wait;
};
static_assert(sizeof(GlyphChild) <= sizeof(TaskAuxWork), "the glyph record fits the aux work");
static_assert(sizeof(SubStripChild) <= sizeof(TaskAuxWork), "the strip record fits the aux work");

BossTitleDescriptor* RecordOf(Task* caption) {
    return caption != nullptr ? reinterpret_cast<BossTitleDescriptor*>(caption->userWork) : nullptr;
}

bool Frozen() { return ObjectFreezeFlag != 0 || MiniEventActive != 0; }

bool CaptionHeld(const Task* caption) {
    return caption != nullptr && caption->objectWork != nullptr && (caption->objectWork->flags & kBossTitleHold) != 0;
}

uint32_t ColourWithAlpha(uint32_t rgb, float alpha) {
    int32_t a = crt::FloatToInt(alpha * 255.0f);
    if (a < 0) a = 0;
    if (a > 255) a = 255;
    return (rgb & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

BossTitleGlyph* NewGlyphCopy(const BossTitleGlyph* source, int32_t count, int32_t delayOverride) {
    if (source == nullptr || count < 1) return nullptr;
    auto* copy = static_cast<BossTitleGlyph*>(
        CallocTagged(static_cast<uint32_t>(count), sizeof(BossTitleGlyph), kTitleSource, 70));
    if (copy != nullptr) CopyTitleGlyphs(source, copy, count, delayOverride);
    return copy;
}

uint32_t g_savedFog = 0;
uint32_t g_savedBlend = 0;

void BeginBossTitleDraw() {
    g_savedFog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxRenderState != nullptr) {
        g_savedBlend = vxRenderState->materialB;
        vxRenderState->materialB = (g_savedBlend & 0x03FFFFFFu) | 0x94000000u;  // source alpha, inverse
    }
    vxSetTexlist(BossTitleTexlist);
}

void EndBossTitleDraw() {
    if (vxRenderState != nullptr) vxRenderState->materialB = g_savedBlend;
    vxFogSettings.enable = static_cast<uint8_t>(g_savedFog);
    vxApplyFog();
}

// The caption's first child opens its drawing and its last child closes it.
bool MayDraw(const Task* child) {
    const Task* caption = child->parent;
    return MiniEventActive == 0 && HudVisible != 0 && !CaptionHeld(caption);
}
bool FirstChild(const Task* child) { return child->parent != nullptr && child->parent->child == child; }
bool LastChild(const Task* child) { return child->parent != nullptr && child->next == child->parent->child; }

void DrawQuad(uint32_t key, float x, float y, float w, float h, float u, float v, uint32_t colour) {
    const VxScreenVertexTextured quad[4] = {{x, y, kTitleDepth, 0.0f, 0.0f, colour},
                                            {x, y + h, kTitleDepth, 0.0f, v, colour},
                                            {x + w, y, kTitleDepth, u, 0.0f, colour},
                                            {x + w, y + h, kTitleDepth, u, v, colour}};
    vxDrawTexturedPolygon2D(4, static_cast<int32_t>(key), quad, 1);
}

Task* CreateBossTitleGlyph(Task* caption, int32_t index, float x, float y) {
    BossTitleDescriptor* record = RecordOf(caption);
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, BossTitleGlyphExec, caption);
    if (child == nullptr) return nullptr;
    const BossTitleGlyph* glyph = &record->glyphs[index];
    child->objectWork->pos = {x, y, 0.0f};
    child->objectWork->scale = {record->scale, record->scale, 1.0f};
    auto* work = reinterpret_cast<GlyphChild*>(child->auxWork);
    work->glyph = glyph;
    work->index = index;
    work->colour = ColourWithAlpha(record->colour, 1.0f);
    work->u = glyph->textureWidth != 0 ? static_cast<float>(glyph->width) / glyph->textureWidth : 0.0f;
    work->v = glyph->textureHeight != 0 ? static_cast<float>(glyph->height) / glyph->textureHeight : 0.0f;
    child->display3 = DisplayBossTitleGlyph;
    return child;
}

Task* CreateBossTitleSubStrip(Task* caption, float x, float y) {
    BossTitleDescriptor* record = RecordOf(caption);
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkAux, BossTitleSubStripExec, caption);
    if (child == nullptr) return nullptr;
    child->objectWork->pos = {x, y, 0.0f};
    child->objectWork->scale = {record->scale, record->scale, 1.0f};
    auto* work = reinterpret_cast<SubStripChild*>(child->auxWork);
    work->glyphs = record->subGlyphs;
    work->count = record->subCount;
    work->colour = record->colour & 0xFFFFFFu;
    work->alpha = 0.0f;
    work->wait = kSubStripWait;
    child->display3 = DisplayBossTitleSubStrip;
    return child;
}

}  // namespace

void CopyTitleGlyphs(const BossTitleGlyph* source, BossTitleGlyph* destination, int32_t count, int32_t delayOverride) {
    for (int32_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        if (i > 0) {
            if (destination[i].texture == 1) {
                destination[i].texture = destination[i - 1].texture + 1;
            } else if (destination[i].texture == 2) {
                destination[i].texture = destination[i - 1].texture;
            }
        }
        if (delayOverride > 0) destination[i].delay = static_cast<int16_t>(delayOverride);
    }
}

float MeasureTitleStrip(int32_t count, const BossTitleGlyph* glyphs, int32_t spacing, float scale) {
    if (count < 1 || glyphs == nullptr) return 0.0f;
    float width = 0.0f;
    for (int32_t i = 0; i < count; ++i) width += static_cast<float>(glyphs[i].width + spacing) * scale;
    return width;
}

Task* CreateBossTitle(Task* parent, const BossTitleDescriptor* descriptor) {
    if (BossTitleTask != nullptr || descriptor == nullptr || descriptor->texlist == nullptr) return nullptr;
    // The main strip is required and holds 1 to 127 glyphs (its counter is a signed byte).
    if (descriptor->glyphs == nullptr || descriptor->count < 1 || descriptor->count > 127) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, BossTitleExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, BossTitleExec, "BossTitleExec");
    if (task == nullptr) return nullptr;
    auto* record = static_cast<BossTitleDescriptor*>(CallocTagged(1, sizeof(BossTitleDescriptor), kTitleSource, 190));
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    *record = *descriptor;
    record->glyphs = nullptr;
    record->subGlyphs = nullptr;
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    ObjectWork* o = task->objectWork;
    o->ang.x = CurrentStage < 60 ? 0x801E : 2;
    o->spare = (record->flags & 1) != 0 ? static_cast<uint16_t>(record->frames) : 0;
    if ((record->flags & 2) == 0) record->scale = 1.0f;

    if (descriptor->subGlyphs != nullptr && descriptor->subCount > 0) {
        record->subGlyphs = NewGlyphCopy(descriptor->subGlyphs, descriptor->subCount, 0);
        if (record->subGlyphs == nullptr) {
            FreeTask(task);
            return nullptr;
        }
        const float w2 = MeasureTitleStrip(record->subCount, record->subGlyphs, 0, record->scale);
        if (CreateBossTitleSubStrip(task, record->x - w2 / 2.0f, record->y) == nullptr) {
            FreeTagged(record->subGlyphs, kTitleSource, 212);
            FreeTask(task);
            return nullptr;
        }
    } else {
        record->subCount = 0;
    }
    record->glyphs = NewGlyphCopy(descriptor->glyphs, record->count, (record->flags & 4) != 0 ? 0 : record->delay);
    if (record->glyphs == nullptr) {
        if (record->subGlyphs != nullptr) FreeTagged(record->subGlyphs, kTitleSource, 220);
        FreeTask(task);
        return nullptr;
    }
    const float width = MeasureTitleStrip(record->count, record->glyphs, record->spacing, record->scale);
    o->pos.x = record->x - width / 2.0f;
    o->pos.y = record->y - static_cast<float>(record->glyphs[0].height) * record->scale;
    o->nextAction = static_cast<uint8_t>((record->glyphs[0].delay & 0xFF) + 20);
    o->action = 0;
    BossTitleTexlist = descriptor->texlist;
    task->destructor = FreeBossTitle;
    BossTitleTask = task;
    return task;
}

void BossTitleExec(Task* task) {
    if (Frozen()) return;
    ObjectWork* o = task->objectWork;
    BossTitleDescriptor* record = RecordOf(task);
    if (o == nullptr || record == nullptr || (o->flags & kBossTitleHold) != 0) return;
    int32_t shown = static_cast<int8_t>(o->action);
    if (shown < record->count && o->nextAction > 0) {
        --o->nextAction;
        if (o->nextAction == 0) {
            const BossTitleGlyph& glyph = record->glyphs[shown];
            if (glyph.texture != 0) {
                CreateBossTitleGlyph(task, shown, o->pos.x, o->pos.y);
                if (o->ang.x != -1) PlaySoundEffect(o->ang.x, 0, 0, 0);
            }
            o->pos.x += static_cast<float>(glyph.width + record->spacing) * record->scale;
            ++shown;
            o->action = static_cast<uint8_t>(shown);
            // A glyph whose delay is 0 is never passed: the sequence stops there.
            o->nextAction = shown < record->count ? static_cast<uint8_t>(record->glyphs[shown].delay & 0xFF) : 0;
        }
    }
    if (o->spare > 0) {
        --o->spare;
        if (o->spare == 0) {
            task->exec = FreeTask;
            return;
        }
    }
    if ((o->flags & kBossTitleDismissing) != 0) {
        record->scale *= 1.08f;
        o->scale.x -= o->scale.y;
        if (o->scale.x <= 0.0f) task->exec = FreeTask;
    }
}

void BossTitleGlyphExec(Task* task) {
    if (Frozen() || CaptionHeld(task->parent) || !IsBossTitleDismissing()) return;
    Task* caption = task->parent;
    if (caption != BossTitleTask) return;
    const BossTitleDescriptor* record = RecordOf(caption);
    auto* work = reinterpret_cast<GlyphChild*>(task->auxWork);
    if (record == nullptr || work == nullptr || task->objectWork == nullptr) return;
    const float scale = record->scale;
    const float left = record->x - MeasureTitleStrip(record->count, record->glyphs, record->spacing, scale) / 2.0f;
    task->objectWork->pos.x = left + MeasureTitleStrip(work->index, record->glyphs, record->spacing, scale);
    task->objectWork->pos.y = record->y - static_cast<float>(record->glyphs[0].height) * scale;
    task->objectWork->scale.x = scale;
    work->colour = ColourWithAlpha(record->colour, caption->objectWork->scale.x);
}

void BossTitleSubStripExec(Task* task) {
    if (Frozen() || CaptionHeld(task->parent)) return;
    auto* work = reinterpret_cast<SubStripChild*>(task->auxWork);
    if (work == nullptr || task->objectWork == nullptr) return;
    if (work->wait > 0) {
        --work->wait;
    } else if (work->alpha < 1.0f) {
        work->alpha += kSubStripFadeIn;
        if (work->alpha > 1.0f) work->alpha = 1.0f;
    }
    if (IsBossTitleDismissing() && task->parent == BossTitleTask) {
        const BossTitleDescriptor* record = RecordOf(task->parent);
        const float scale = record->scale;
        task->objectWork->pos.x = record->x - MeasureTitleStrip(work->count, work->glyphs, 0, scale) / 2.0f;
        task->objectWork->pos.y = record->y;
        task->objectWork->scale.x = scale;
        work->alpha = task->parent->objectWork->scale.x;
    }
}

void DisplayBossTitleGlyph(Task* task) {
    if (!MayDraw(task)) return;
    const auto* work = reinterpret_cast<const GlyphChild*>(task->auxWork);
    if (FirstChild(task)) BeginBossTitleDraw();
    if (work != nullptr && work->glyph != nullptr && task->objectWork != nullptr) {
        const float scale = task->objectWork->scale.x;
        DrawQuad(work->glyph->texture, task->objectWork->pos.x, task->objectWork->pos.y, work->glyph->width * scale,
                 work->glyph->height * scale, work->u, work->v, work->colour);
    }
    if (LastChild(task)) EndBossTitleDraw();
}

void DisplayBossTitleSubStrip(Task* task) {
    if (!MayDraw(task)) return;
    const auto* work = reinterpret_cast<const SubStripChild*>(task->auxWork);
    if (FirstChild(task)) BeginBossTitleDraw();
    if (work != nullptr && work->glyphs != nullptr && task->objectWork != nullptr) {
        const float scale = task->objectWork->scale.x;
        const float size = 16.0f * scale;
        const uint32_t colour = ColourWithAlpha(work->colour, work->alpha);
        float x = task->objectWork->pos.x;
        for (int32_t i = 0; i < work->count; ++i) {
            DrawQuad(work->glyphs[i].texture, x, task->objectWork->pos.y, size, size, 1.0f, 1.0f, colour);
            x += size;
        }
    }
    if (LastChild(task)) EndBossTitleDraw();
}

void FreeBossTitle(Task* task) {
    BossTitleDescriptor* record = RecordOf(task);
    if (record != nullptr) {
        if (record->glyphs != nullptr) FreeTagged(record->glyphs, kTitleSource, 330);
        if (record->subGlyphs != nullptr) FreeTagged(record->subGlyphs, kTitleSource, 331);
        record->glyphs = nullptr;
        record->subGlyphs = nullptr;
    }
    if (BossTitleTask == task) {
        BossTitleTask = nullptr;
        BossTitleTexlist = nullptr;
    }
}

int32_t IsBossTitleDismissing() {
    return BossTitleTask != nullptr && BossTitleTask->objectWork != nullptr &&
                   (BossTitleTask->objectWork->flags & kBossTitleDismissing) != 0
               ? 1
               : 0;
}

void DismissBossTitle() {
    if (BossTitleTask == nullptr || BossTitleTask->objectWork == nullptr) return;
    BossTitleTask->objectWork->flags = static_cast<uint16_t>(BossTitleTask->objectWork->flags | kBossTitleDismissing);
    BossTitleTask->objectWork->scale.y = 0.05f;
    BossTitleTask->objectWork->scale.x = 1.0f;
}

BossTitleDescriptor* BossTitleRecord() { return RecordOf(BossTitleTask); }
