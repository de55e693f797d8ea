// The garden's controller input task (its record, its work, the copy of both
// players' masks each frame) and the draw of eight entries without repetition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "platform/crt.h"
#include "port/pad.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/garden_input.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

TEST(GardenJoyInput, TheTaskStartsFromAClearRecordAndCopiesBothPlayersMasks) {
    sampletest::ObjectKernelHooks hooks;
    hooks.Install();
    FreeAllTasks();
    std::memset(&AL_JoyInput, 0xA5, sizeof AL_JoyInput);
    Task* task = AL_CreateJoyInput();
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "FExec");
    EXPECT_EQ(task->exec, &AL_JoyInputExec);
    EXPECT_EQ(TaskLevelHeads[2], task);
    const auto* work = reinterpret_cast<const AL_JoyInputWork*>(task->userWork);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->guard, 0x12345678u);
    EXPECT_EQ(work->word, 0u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&AL_JoyInput);
    for (size_t i = 0; i < sizeof AL_JoyInput; ++i) ASSERT_EQ(bytes[i], 0) << i;

    // Player 1 holds confirm (0x04) and up (0x10), player 2 holds 0x100.
    const PadState saved[2] = {PadStates[0], PadStates[1]};
    PadStates[0].support = PadStates[1].support = input_bits::kConnected;
    PadStates[0].stickX = PadStates[0].stickY = PadStates[1].stickX = PadStates[1].stickY = 0;
    std::set<int> upRepeats;
    for (int frame = 1; frame <= 45; ++frame) {
        PadStates[0].held = 0x14;
        PadStates[0].pressed = frame == 1 ? 0x14 : 0;
        PadStates[1].held = 0x100;
        PadStates[1].pressed = frame == 3 ? 0x100 : 0;
        UpdateMenuInput();
        ExecTaskLevel(2);
        EXPECT_EQ(AL_JoyInput.held1, 0x14u);
        EXPECT_EQ(AL_JoyInput.pressed1, frame == 1 ? 0x14u : 0u);
        EXPECT_EQ(AL_JoyInput.held2, 0x100u);
        EXPECT_EQ(AL_JoyInput.pressed2, frame == 3 ? 0x100u : 0u);
        EXPECT_EQ(AL_JoyInput.repeat2, frame == 3 ? 0x100u : 0u);  // no direction held
        EXPECT_EQ(AL_JoyInput.repeat1 & ~0x10u, frame == 1 ? 0x04u : 0u);
        if (AL_JoyInput.repeat1 & 0x10u) upRepeats.insert(frame);
        for (uint32_t word : AL_JoyInput.rest) EXPECT_EQ(word, 0u);
    }
    // The press, then once held past 30 frames every 6 frames.
    EXPECT_EQ(upRepeats, (std::set<int>{1, 32, 38, 44}));
    PadStates[0] = saved[0];
    PadStates[1] = saved[1];
    UpdateMenuInput();
    FreeAllTasks();
    hooks.Restore();
}

// The draw's own formula on the 15-bit generator: n = trunc(r / 32768 x 7.999)
// until a free entry turns up.
std::vector<int> ExpectedOrder(uint32_t seed) {
    crt::srand(seed);
    bool taken[8] = {};
    std::vector<int> order;
    while (order.size() < 8) {
        const int n = int(double(crt::rand()) / 32768.0 * 7.999);
        if (taken[n]) continue;
        taken[n] = true;
        order.push_back(n);
    }
    return order;
}

TEST(GardenDrawTable, EightDrawsGiveEachValueOnceAndANinthIsRefused) {
    for (uint32_t seed : {0u, 1u, 12345u}) {
        SCOPED_TRACE(seed);
        const std::vector<int> order = ExpectedOrder(seed);
        const int after = crt::rand();  // the value that follows the eighth draw
        AL_ClearDrawTable();
        for (int i = 0; i < kDrawEntries; ++i) {
            AL_DrawTable.entries[i].value = 100 + 7 * i;
            AL_DrawTable.entries[i].second = i;
        }
        crt::srand(seed);
        std::set<int32_t> values;
        for (int i = 0; i < kDrawEntries; ++i) {
            const int32_t v = AL_DrawFromTable();
            EXPECT_EQ(v, 100 + 7 * order[size_t(i)]) << i;
            values.insert(v);
        }
        EXPECT_EQ(values.size(), size_t(kDrawEntries));
        for (const AL_DrawEntry& e : AL_DrawTable.entries) EXPECT_NE(e.taken, 0);
        // A full table: refused at once, the generator untouched.
        EXPECT_EQ(AL_DrawFromTable(), -1);
        EXPECT_EQ(AL_DrawFromTable(), -1);
        EXPECT_EQ(crt::rand(), after);
        // A clear frees every entry (and the values with the block).
        AL_ClearDrawTable();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&AL_DrawTable);
        for (size_t i = 0; i < sizeof AL_DrawTable; ++i) ASSERT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(AL_DrawFromTable(), 0);
    }
}

}  // namespace
