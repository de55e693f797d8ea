// The icon rows of the collected animals and drives: see objects.h.
#include <cmath>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/sound/sound.h"

ExtraIconRow ExtraIconRows[3] = {};
Task* ExtraDisplayTask = nullptr;
int32_t ExtraDisplayResets = 0;

const uint8_t ExtraIconTextureNumbers[kExtraIconKinds] = {17, 4, 13, 7, 2, 9, 11, 19, 5,  10, 16, 6, 18,
                                                          14, 0, 15, 8, 1, 3, 20, 12, 21, 24, 23, 22};

namespace {

constexpr int32_t kNewIconTimer = 30;
constexpr int32_t kDroppedTimer = 60;
constexpr int32_t kRowHold = 60;
constexpr int32_t kPauseState = 17;
constexpr int32_t kGardenStage = 90;

VxTexName g_panelNames[kExtraIconKinds];
bool g_panelLoaded = false;

void ResetPanelNames() {
    for (int32_t i = 0; i < kExtraIconKinds; ++i) {
        g_panelNames[i].name = nullptr;
        g_panelNames[i].attributes = 0;
        g_panelNames[i].globalIndex = kExtraIconTextureBase + i;
    }
}

VxTexlist g_panelList = {g_panelNames, kExtraIconKinds};

bool RowActive(const ExtraIconRow& row) {
    const bool newest = row.count > 0 && row.count <= kExtraRowIcons && row.icons[row.count - 1].timer > 0;
    return newest || row.dropped[kExtraRowIcons - 1].timer > 0 || row.shift > 0.0f;
}

void StepRow(ExtraIconRow& row) {
    if (RowActive(row)) {
        row.slide += 0.1f;
        if (row.slide >= 1.0f) {
            row.slide = 1.0f;
            for (int32_t c = 0; c < row.count && c < kExtraRowIcons; ++c)
                if (row.icons[c].timer > 0) --row.icons[c].timer;
            for (int32_t i = kExtraRowIcons - 1; i >= 0 && row.dropped[i].timer > 0; --i) --row.dropped[i].timer;
            if (row.shift > 1.0f) row.shift *= 0.96f;
            else row.shift = row.shift - 0.04f > 0.0f ? row.shift - 0.04f : 0.0f;
        }
        row.hold = kRowHold;
        return;
    }
    if (row.hold >= 1) {
        --row.hold;
        row.slideSpeed = 0.0f;
        return;
    }
    if (row.slide > -0.3f) {
        row.slideSpeed -= 0.001f;
        row.slide += row.slideSpeed;
    }
}

// Stages whose screens keep the rows off.
bool StageWithoutRows(int32_t stage) {
    return stage == 19 || stage == 20 || stage == 29 || stage == 33 || stage == 42 || (stage >= 60 && stage <= 67) ||
           stage == 70 || stage == 71;
}

void WhiteSquare(float x, float y, float h, float depth) {
    const VxScreenVertexColored v[4] = {{x - h, y - h, depth, 0xFFFFFFFFu},
                                        {x + h, y - h, depth, 0xFFFFFFFFu},
                                        {x - h, y + h, depth, 0xFFFFFFFFu},
                                        {x + h, y + h, depth, 0xFFFFFFFFu}};
    vxDrawPolygon2D(0, 4, v);
}

void IconSquare(uint32_t kind, float x, float y, float h, float depth) {
    const VxScreenVertexTextured v[4] = {{x - h, y - h, depth, 0.0f, 0.0f, 0xFFFFFFFFu},
                                         {x + h, y - h, depth, 1.0f, 0.0f, 0xFFFFFFFFu},
                                         {x - h, y + h, depth, 0.0f, 1.0f, 0xFFFFFFFFu},
                                         {x + h, y + h, depth, 1.0f, 1.0f, 0xFFFFFFFFu}};
    vxDrawTexturedPolygon2D(4, ExtraIconGlobalTexture(kind), v, 1);
}

// A falling icon: the square turned by the angle, corners in strip order.
void TurnedSquares(uint32_t kind, float x, float y, float r, int32_t angle, int32_t i) {
    const float a = static_cast<float>(angle) * kAngleToRadiansF;
    const float p = std::sin(a) * r, q = std::cos(a) * r;
    const float pw = p - 2.0f, qw = q - 2.0f;
    const float white = 0.9f + static_cast<float>(i) / 1000.0f;
    const VxScreenVertexColored w[4] = {{x + pw, y - qw, white, 0xFFFFFFFFu},
                                        {x - qw, y - pw, white, 0xFFFFFFFFu},
                                        {x + qw, y + pw, white, 0xFFFFFFFFu},
                                        {x - pw, y + qw, white, 0xFFFFFFFFu}};
    vxDrawPolygon2D(0, 4, w);
    const float depth = 0.98f + static_cast<float>(i) / 1000.0f;
    const VxScreenVertexTextured v[4] = {{x + p, y - q, depth, 0.0f, 0.0f, 0xFFFFFFFFu},
                                         {x - q, y - p, depth, 1.0f, 0.0f, 0xFFFFFFFFu},
                                         {x + q, y + p, depth, 0.0f, 1.0f, 0xFFFFFFFFu},
                                         {x - p, y + q, depth, 1.0f, 1.0f, 0xFFFFFFFFu}};
    vxDrawTexturedPolygon2D(4, ExtraIconGlobalTexture(kind), v, 1);
}

void DrawRow(const ExtraIconRow& row) {
    const float width = vxBackBufferWidth(), height = vxBackBufferHeight();
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    const float aspect = (width / 640.0f) / (height / 480.0f);
    const float x0 = (aspect - 1.0f) * 320.0f, y0 = 424.0f, w = 640.0f;
    const int32_t count = row.count < kExtraRowIcons ? row.count : kExtraRowIcons;
    if (SequenceState == kPauseState) {
        for (int32_t c = 0; c < count; ++c) {
            const float x = x0 + w * (1.09375f - static_cast<float>(c + 2) / 16.0f);
            const float xs = x - (aspect - 1.0f) * (x - 320.0f);
            const float h = w * 0.025f;
            const float cx = xs + (aspect - 1.0f) * (xs + h - 320.0f);
            IconSquare(row.icons[c].kind, cx, y0, h, 0.98f + static_cast<float>(c + 10) / 1000.0f);
        }
        return;
    }
    if (CurrentStage == kGardenStage) return;
    for (int32_t c = count - 1; c >= 0; --c) {
        const int32_t timer = row.icons[c].timer;
        if (timer >= kNewIconTimer) continue;
        const float x = x0 + w * (1.09375f - (static_cast<float>(c + 2) + row.shift) * row.slide / 16.0f);
        const float s = timer > 0 ? 0.05f + static_cast<float>(timer) / 1200.0f : 0.05f;
        const float h = w * s / 2.0f;
        const float xs = x - (aspect - 1.0f) * (x - 320.0f);
        const float cx = xs + (aspect - 1.0f) * (xs - 320.0f);
        const float depth = 0.9f + static_cast<float>(c + 10) / 1000.0f;
        WhiteSquare(cx, y0, h - 2.0f, depth);
        IconSquare(row.icons[c].kind, cx, y0, h, depth);
    }
    const float r = w * 0.5f * 1.4142135f * 0.05f;
    for (int32_t i = kExtraRowIcons - 1; i >= 0; --i) {
        const int32_t t = row.dropped[i].timer;
        if (t <= 0) break;
        const float x = x0 + w * (1.09375f - (static_cast<float>(i - 8) + row.shift) * row.slide / 16.0f);
        const float cx = x + (aspect - 1.0f) * (x - 320.0f);
        const float cy = y0 + static_cast<float>(kDroppedTimer - t) * w * 0.00625f;
        TurnedSquares(row.dropped[i].kind, cx, cy, r, 0xD400 - 768 * t, i);
    }
}

}  // namespace

int32_t ExtraIconGlobalTexture(uint32_t kind) {
    if (kind >= static_cast<uint32_t>(kExtraIconKinds)) return -1;
    return kExtraIconTextureBase + ExtraIconTextureNumbers[kind];
}

int32_t ExtraIconRowOf(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerWorks[player] == nullptr) return 2;
    switch (PlayerWorks[player]->characterId) {
        case 0:
        case 2:
        case 4:
        case 6:
        case 8: return 0;
        default: return 1;
    }
}

void AddExtraIcon(uint32_t kind, int32_t player) {
    ExtraIconRow& row = ExtraIconRows[ExtraIconRowOf(player)];
    if (row.count < 0 || row.count > kExtraRowIcons) row.count = 0;
    if (row.count == kExtraRowIcons) {
        // The twenty entries, dropped then icons, move one place toward the
        // start: the first dropped entry is lost, the oldest icon falls away.
        std::memmove(&row.dropped[0], &row.dropped[1], sizeof row.dropped - sizeof row.dropped[0]);
        row.dropped[kExtraRowIcons - 1] = {row.icons[0].kind, kDroppedTimer};
        std::memmove(&row.icons[0], &row.icons[1], sizeof row.icons - sizeof row.icons[0]);
        row.count = kExtraRowIcons - 1;
        row.shift += 1.0f;
    } else {
        row.shift = 0.0f;
    }
    row.icons[row.count] = {kind, kNewIconTimer};
    ++row.count;
    const ObjectWork* at = player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
    const int32_t sound = kind < 21 ? 0x800F : 0x8011;
    if (at != nullptr) PlaySoundEffectAt(&at->pos, sound, 0, 0, 120);
    else PlaySoundEffect(sound, 0, 0, 120);
}

bool LoadExtraIconTextures() {
    if (g_panelLoaded) return true;
    ResetPanelNames();
    g_panelList = {g_panelNames, kExtraIconKinds};
    if (LoadTexlistFile(kExtraIconPack, &g_panelList) != 1) {
        ResetPanelNames();
        static bool said = false;
        SayOnce(said, "the icon panel textures (AL_PANEL) are missing; the icon rows draw plain squares\n");
        return false;
    }
    g_panelLoaded = true;
    return true;
}

void ReleaseExtraIconTextures() {
    if (g_panelLoaded) vxReleaseTexlist(&g_panelList);
    g_panelLoaded = false;
    ResetPanelNames();
}

void Extra_Exec(Task* task) {
    if (task == nullptr) return;
    if (ExtraDisplayTask != task) {
        ExtraDisplayTask = task;
        // The destructor stays the session's, which calls Extra_Destructor.
        task->display = &DisplayExtraRows;
        LoadExtraIconTextures();
    }
    StepRow(ExtraIconRows[0]);
    StepRow(ExtraIconRows[1]);
}

void Extra_Destructor(Task* task) {
    if (ExtraDisplayTask != task) return;
    ExtraDisplayTask = nullptr;
    ReleaseExtraIconTextures();
}

void DisplayExtraRows(Task*) {
    if (TwoPlayerMode != 0 || StageEnded != 0 || TimeStopOwner != 0 || HudVisible == 0) return;
    if (StageWithoutRows(CurrentStage)) return;
    DrawRow(ExtraIconRows[ExtraIconRowOf(0)]);
}

void ResetExtraDisplay() {
    ++ExtraDisplayResets;
    for (int32_t r = 0; r < 2; ++r) {
        ExtraIconRows[r].count = 0;
        ExtraIconRows[r].slide = 0.0f;
        ExtraIconRows[r].shift = 0.0f;
    }
}
