// The base of tests that drive a kindergarten room: the allocator and the
// object kernel's hooks in place, no tasks, no input and no demo, the text in
// language 1, the menu effects countable on the sound layer's channels
// (menu_effect_rows.h) and the rooms' shared record cleared; all undone after.
// KinderRoomDriver adds the driving of one room task frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/sound.h"
#include "tests/support/kinder_room_frame.h"
#include "tests/support/menu_effect_rows.h"
#include "tests/support/object_kernel_hooks.h"

namespace soundtest {

class KinderRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        ResetPlayerInput();
        DemoMode = 0;
        TextLanguage = 1;
        sound_.Start();
        KinderGlobals = KinderGlobalsRecord{};
    }
    void TearDown() override {
        FreeAllTasks();
        sound_.Stop();
        SweepDeferredFree(1);
        hooks_.Restore();
        KinderGlobals = KinderGlobalsRecord{};
        ResetPlayerInput();
    }
    sampletest::ObjectKernelHooks hooks_;
    MenuEffectRows sound_;
};

// A room test that drives the room task `room_` (whose context `ContextOf`
// finds): frames of pad 0 input, the states seen after each, and runs until a
// condition holds with `kWaitPress` pressed on every other frame to end the
// room window's waits. `Base` is KinderRoomTest or a fixture made on it.
template <class Context, Context* (*ContextOf)(Task*), uint32_t kWaitPress, class Base = KinderRoomTest>
class KinderRoomDriver : public Base {
protected:
    Context* C() { return ContextOf(room_); }
    uint32_t State() { return C() != nullptr ? C()->state : 99; }
    // What a fixture looks at after each frame, before its state is noted.
    virtual void Watch() {}
    // One frame with the presses (also held) seen by the menus and the
    // windows' waits.
    void Frame(uint32_t pressed) {
        kindertest::KinderRoomFrame(pressed);
        Watch();
        states_.insert(State());
    }
    // A press with the sounds of the frame before it stopped.
    void Press(uint32_t pressed) {
        StopAllSoundEffects();
        Frame(pressed);
    }
    // Frames until the condition holds; false after `limit` frames.
    template <class Cond>
    bool RunUntil(Cond cond, int limit = 2000, uint32_t press = kWaitPress) {
        for (int i = 0; i < limit; ++i) {
            if (cond()) return true;
            Frame(i % 2 == 0 ? press : 0u);
        }
        ADD_FAILURE() << "stuck in state " << State();
        return false;
    }
    bool RunTo(uint32_t state, int limit = 2000) {
        return RunUntil([&] { return State() == state; }, limit);
    }
    bool Saw(uint32_t state) const { return states_.count(state) != 0; }
    Task* room_ = nullptr;
    std::set<uint32_t> states_;
};

}  // namespace soundtest
