// The kindergarten shop's screen pass, beside a reference timed in the same run.
//   BM_KinderShopDisplayListAndPreview  the shop's third display pass with the
//                               list open on six goods (four rows: names,
//                               3-D icons, the cursor frame and bar, both
//                               arrows) and the preview of the cursor's good
//                               (frame, labels, price, name, model), the
//                               panels and the title on: shop_us and
//                               shop_draw_calls per pass; beside the
//                               corridor's display pass with a door's name
//                               banner shown: corridor_us and
//                               corridor_draw_calls. The names are laid out
//                               once (kept by the shopkeeper), not per pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "port/shell_state.h"
#include "port/vx_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/stg_kinder/kinder_corridor.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop.h"
#include "src/pomu/stg_kinder/kinder_shop_screen.h"

namespace {

bool KinShopBenchScene() {
    static bool tried = false, ready = false;
    if (tried) return ready;
    tried = true;
    static char dir[] = "/tmp/korvale-kinder-shop-bench-XXXXXX";
    ready = StartOffscreenBenchScene(dir);
    return ready;
}

uint64_t KinShopBenchDrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

// A message file as the shop holds it: entries 0 to 99, each a good's name.
std::vector<uint8_t> KinShopBenchItemFile() {
    constexpr int kCount = 100;
    std::vector<uint8_t> out(size_t(kCount + 1) * 4, 0);
    const uint32_t end = 0xFFFFFFFFu;
    std::memcpy(&out[size_t(kCount) * 4], &end, 4);
    for (int n = 0; n < kCount; ++n) {
        const uint32_t at = uint32_t(out.size());
        const std::string text = "Good number " + std::to_string(n);
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        std::memcpy(&out[size_t(n) * 4], &at, 4);
    }
    return out;
}

void BM_KinderShopDisplayListAndPreview(benchmark::State& state) {
    if (!KinShopBenchScene()) return state.SkipWithError("no off-screen device");
    InstallAllocatorTable();
    FreeAllTasks();
    TextLanguage = 1;
    AL_MsgFontStart();
    const AL_LiveGardenState savedGarden = AL_GardenState;
    const KinderStockEntry goods[6] = {{3, 5}, {3, 10}, {7, 0}, {7, 4}, {9, 3}, {16, 0}};
    for (int i = 0; i < 6; ++i) KinderStockEntries()[i] = goods[i];
    KinderSetStockLength(6);
    std::vector<uint8_t> items = KinShopBenchItemFile();
    Task* room = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderShopBenchRoom");
    auto* c = static_cast<KinderShopContext*>(CallocTagged(1, sizeof(KinderShopContext), __FILE__, __LINE__));
    if (room == nullptr || c == nullptr) return state.SkipWithError("no room");
    c->task = room;
    c->itemNames = items.data();
    c->itemNamesSize = uint32_t(items.size());
    c->itemNameCount = 100;
    c->titleShown = 1;
    c->panels[kKinderShopPanelA] = c->panels[kKinderShopPanelB] = c->panels[kKinderShopPanelList] = 1;
    c->dimLevel = 64;
    c->listOn = 1;
    c->listCursor = 4;
    c->listTop = 1;
    c->previewOn = 1;
    c->previewZoom = 1.0f;
    c->item = goods[4];
    c->itemRow = KinderShopRow(c->item);
    KinderSetRoomTitle(kKinderTitleShop, kKinderBannerShop);
    if (Task* keeper = CreateChildTask(kTaskWorkObject, KinderShopkeeperExec, room)) keeper->exec(keeper);
    // The corridor with door 0's banner shown in full.
    Task* corridor = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderCorridorBenchRoom");
    auto* w = static_cast<KinderCorridorWork*>(CallocTagged(1, sizeof(KinderCorridorWork), __FILE__, __LINE__));
    auto* label = static_cast<AL_MsgText*>(CallocTagged(1, sizeof(AL_MsgText), __FILE__, __LINE__));
    if (corridor == nullptr || w == nullptr || label == nullptr) return state.SkipWithError("no corridor");
    AL_MsgFontLayoutText("Shop", 0, label, 640);
    w->front = w->shown = 0;
    w->labelCounter = 1024;
    w->label = label;
    corridor->userWork = reinterpret_cast<TaskUserWork*>(w);
    corridor->destructor = KinderCorridorDestructor;
    SideTimer shop, reference;
    uint64_t shopCalls = 0, corridorCalls = 0;
    for (auto _ : state) {
        const uint64_t c0 = KinShopBenchDrawCalls();
        const auto t0 = SideTimer::Clock::now();
        KinderShopDraw(c);
        shop.Add(t0, SideTimer::Clock::now());
        const uint64_t c1 = KinShopBenchDrawCalls();
        const auto r0 = SideTimer::Clock::now();
        KinderCorridorDisplay(corridor);
        reference.Add(r0, SideTimer::Clock::now());
        const uint64_t c2 = KinShopBenchDrawCalls();
        shopCalls += c1 - c0;
        corridorCalls += c2 - c1;
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    SetSideCounters(state, "shop_us", "corridor_us", "shop_per_corridor", shop, reference, n, 1e6);
    state.counters["shop_draw_calls"] = double(shopCalls) / n;
    state.counters["corridor_draw_calls"] = double(corridorCalls) / n;
    FreeAllTasks();
    FreeTagged(c, __FILE__, __LINE__);
    AL_MsgFontRelease();
    AL_GardenState = savedGarden;
    SweepDeferredFree(1);
}
BENCHMARK(BM_KinderShopDisplayListAndPreview)->Unit(benchmark::kMicrosecond);

}  // namespace
