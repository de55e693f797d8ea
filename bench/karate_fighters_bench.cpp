// The karate fighters' share of a bout frame, beside the same frame with the
// fighters waiting in their intro state (timed in the same run):
//   BM_KarateFightersBoutFrame  two fighters of strong creatures facing off
//                             on generated land in karate area 10, with
//                             their creatures. bout_us is one logic step of
//                             both fighters fighting (states, hits, spirit,
//                             moves and motions, movement, land check,
//                             collision) and of their creatures, plus the
//                             collision pass; waiting_us the same step with
//                             both fighters held in state 1. fighting_share
//                             is the share of the bout side's fighter frames
//                             spent closing in, attacking, evading or hit.
//   BM_KarateBoutFrame        the whole bout's logic step: the same fighters
//                             with the judge following them, the four
//                             drummers, the camera framing them and the bout
//                             display's clock, gauges, plates and panel;
//                             waiting_us the same step with both fighters
//                             held in state 1 (the rest running as in the
//                             bout).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/camera/camera.h"
#include "src/pomu/stg_karate/karate_display.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"

namespace {

constexpr int kKarateBenchFrames = 180;

void KarateBenchStep() {
    ExecTaskLevel(2);
    ExecTaskLevel(3);
    ExecTaskLevel(4);
    CollisionPass();
    SweepDeferredFree(0);
}

// Puts both fighters back into a fresh face-off (or the intro) with full
// gauges and a charge close to the attack, so every iteration closes in,
// attacks, dodges and takes hits from the same start.
void KarateBenchReset(Task* const fighters[2], uint8_t state) {
    for (int side = 0; side < 2; ++side) {
        Task* t = fighters[side];
        KarateFighterWork* f = KarateFighterWorkOf(t);
        if (f == nullptr) continue;
        t->objectWork->action = state;
        t->objectWork->nextAction = 1;
        t->objectWork->flags = 0;
        t->objectWork->pos = {side == 0 ? 15.0f : 25.0f, 3.0f, 0.0f};
        f->health = f->maxHealth;
        f->spirit = kKarateSpiritMax;
        f->charge = 300.0f;
    }
}

// Two strong fighters in area 10 on the generated land, the flow record
// pointing at them; with `everything`, the onlookers, the camera and the bout
// display too, as children of a stand-in for the flow's task.
struct KarateBenchBout {
    KarateMainWork flow{};
    PomuData records[2];
    Task* fighters[2] = {};
    bool Make(bool everything) {
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        AL_CurrentArea = AL_NextArea = 10;
        crt::srand(7);
        ALW_CreateControl();
        flow.winner = kKarateNoResult;
        KarateMain = &flow;
        for (int side = 0; side < 2; ++side) {
            std::memset(&records[side], 0, sizeof records[side]);
            records[side].kind = 5;
            records[side].genes.applied = 1;
            for (uint16_t& w : records[side].statPoints) w = 1500;
            const VxVector at{side == 0 ? 15.0f : 25.0f, 3.0f, 0.0f};
            fighters[side] = CreateKaratePomu(&records[side], &at, side == 0 ? 0x4000 : -0x4000, side, 1);
            flow.fighter[side] = fighters[side];
            if (fighters[side] == nullptr) return false;
            flow.health[side] = &KarateFighterWorkOf(fighters[side])->health;
            flow.spirit[side] = &KarateFighterWorkOf(fighters[side])->spirit;
        }
        if (!everything) return true;
        for (CameraLayer& l : CameraBlocks[0].modes) l.number = 0;
        CameraBlocks[0].top = 0;
        Task* main = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "KarateBenchFlow");
        if (main == nullptr) return false;
        KarateMainTask = main;
        main->objectWork->action = kKarateStateBout;
        flow.boutPhase = kKarateBoutRunning;
        flow.cameraTask = CreateKarateCamera();
        flow.clockTask = CreateKarateClock(main);
        Task* judge = CreateKarateJudge(main);
        Task* drummers = CreateKarateDrummerMgr();
        if (flow.cameraTask == nullptr || flow.clockTask == nullptr || judge == nullptr || drummers == nullptr)
            return false;
        judge->objectWork->action = kKarateJudgeFollow;
        flow.cameraTask->objectWork->action = kKarateCameraFraming;
        CreateKarateHudPanel(main);
        CreateKarateClockDisplay(main);
        for (int side = 0; side < 2; ++side) {
            CreateKarateNamePlate(main, KarateFighterWorkOf(fighters[side])->pomuTask, side);
            CreateKarateHealthGauge(main, side, flow.health[side]);
            CreateKarateSpiritGauge(main, side, flow.spirit[side]);
        }
        CreateKarateProgressMarkers(main);
        return true;
    }
    ~KarateBenchBout() {
        KarateMain = nullptr;
        KarateMainTask = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
};

// One run of bout frames and one of waiting frames per iteration.
void KarateBenchRun(benchmark::State& state, KarateBenchBout& b) {
    SideTimer bout, waiting;
    double fighting = 0;  // fighter frames spent closing in, attacking, evading or hit
    for (auto _ : state) {
        KarateBenchReset(b.fighters, kKarateFighterFaceOff);
        for (int i = 0; i < kKarateBenchFrames; ++i) {
            if (KarateMain->clockTask != nullptr) KarateMain->secondsLeft = 90;  // the bout never ends on time
            const auto t0 = SideTimer::Clock::now();
            KarateBenchStep();
            bout.Add(t0, SideTimer::Clock::now());
            for (Task* t : b.fighters) {
                const uint8_t s = t->objectWork->action;
                if (s >= kKarateFighterCloseIn && s <= kKarateFighterHit) fighting += 1;
            }
        }
        KarateBenchReset(b.fighters, kKarateFighterIntro);
        for (int i = 0; i < kKarateBenchFrames; ++i) {
            const auto t1 = SideTimer::Clock::now();
            KarateBenchStep();
            waiting.Add(t1, SideTimer::Clock::now());
        }
    }
    SetSideCounters(state, "bout_us", "waiting_us", "bout_over_waiting", bout, waiting,
                    double(kKarateBenchFrames) * static_cast<double>(state.iterations()), 1e6);
    state.counters["fighting_share"] =
        fighting / (2.0 * double(kKarateBenchFrames) * static_cast<double>(state.iterations()));
}

void BM_KarateBoutFrame(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    {
        KarateBenchBout b;
        if (!b.Make(true)) state.SkipWithError("the bout was not made");
        else KarateBenchRun(state, b);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    scene.Stop();
}
BENCHMARK(BM_KarateBoutFrame)->Unit(benchmark::kMicrosecond);

void BM_KarateFightersBoutFrame(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    {
        KarateBenchBout b;
        if (!b.Make(false)) state.SkipWithError("the fighters were not made");
        else KarateBenchRun(state, b);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    scene.Stop();
}
BENCHMARK(BM_KarateFightersBoutFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
