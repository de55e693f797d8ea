#include "src/kernel/tint.h"

#include "port/vx_tint.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"

int32_t TintCounter = 0;
uint8_t StageTintSwitch = 0;
int32_t CurrentEvent = -1;
float CurrentEventFrame = 0.0f;

namespace {

struct KeyedWindows {
    int32_t key;
    int32_t count;
    const TintWindow* windows;
};

constexpr TintWindow kEvent360[] = {{178.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent361[] = {{178.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent100[] = {{25.0f, 385.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent101[] = {{3100.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent3[] = {{1770.0f, 1840.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent206[] = {{1.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent207[] = {{1.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kEvent208[] = {{270.0f, 960.0f, 1.0f, 1.0f, 1.0f}};
constexpr KeyedWindows kEventTints[] = {{360, 1, kEvent360}, {361, 1, kEvent361}, {100, 1, kEvent100},
                                        {101, 1, kEvent101}, {3, 1, kEvent3},     {206, 1, kEvent206},
                                        {207, 1, kEvent207}, {208, 1, kEvent208}};

constexpr TintWindow kMovie420[] = {{1.0f, 600000.0f, 1.0f, 1.0f, 1.0f}};
constexpr TintWindow kMovie401[] = {{180.0f, 240.0f, 1.0f, 1.0f, 1.0f}};
constexpr KeyedWindows kMovieTints[] = {{420, 1, kMovie420}, {401, 1, kMovie401}};

// The stage and mini-event tables hold no rows: their lookups end in white.
struct StageTintRow {
    int32_t stage;
    int32_t character0;
    int32_t character1;
    int32_t count;
    const TintWindow* windows;
};
constexpr const StageTintRow* kStageTints = nullptr;
constexpr int32_t kStageTintRows = 0;
constexpr const KeyedWindows* kMiniEventTints = nullptr;
constexpr int32_t kMiniEventTintRows = 0;

void ApplyKeyed(const KeyedWindows* rows, int32_t count, int32_t key, float time) {
    for (int32_t i = 0; rows != nullptr && i < count; ++i) {
        if (rows[i].key == key) {
            ApplyTintWindows(rows[i].windows, rows[i].count, time);
            return;
        }
    }
    vxSetColorTint(1.0f);
}

template <class T, int N>
constexpr int32_t CountOf(const T (&)[N]) {
    return N;
}

}  // namespace

void ApplyEventTint(int32_t event, float frame) { ApplyKeyed(kEventTints, CountOf(kEventTints), event, frame); }

void ApplyMovieTint(int32_t movie, float frame) { ApplyKeyed(kMovieTints, CountOf(kMovieTints), movie, frame); }

void ApplyMiniEventTint(int32_t miniEvent, float frame) {
    ApplyKeyed(kMiniEventTints, kMiniEventTintRows, miniEvent, frame);
}

void ApplyStageTint(float time) {
    for (int32_t i = 0; kStageTints != nullptr && i < kStageTintRows; ++i) {
        const StageTintRow& row = kStageTints[i];
        if (row.stage == CurrentStage && row.character0 == PlayerCharacter[0] && row.character1 == PlayerCharacter[1]) {
            ApplyTintWindows(row.windows, row.count, time);
            return;
        }
    }
    vxSetColorTint(1.0f);
}

void PrepareFrameTint() {
    switch (GameMainState) {
        case MainStateEvent: ApplyEventTint(CurrentEvent, CurrentEventFrame); break;
        case MainStatePrepareDemo:
            vxSetColorTint(1.0f);
            TintCounter = 0;
            break;
        case MainStateDemo:
            ApplyStageTint(static_cast<float>(TintCounter));
            ++TintCounter;
            break;
        default:
            if (StageTintSwitch == 1) ApplyStageTint(static_cast<float>(TintCounter));
            else vxSetColorTint(1.0f);
            break;
    }
}
