// The ghost boss's tail parts: which vertices of a tail mesh flutter and by
// how much (seen in the boss's frame through the tail node's place in the
// tree), the loaded list given back byte for byte, and the vertex lists
// that leave a tail as loaded (one that runs out, a chunk of another kind).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/murkane/bogy_tail.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/debug_lines.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"

namespace {

constexpr double kTailTestTurn = 2.0 * 3.14159265358979323846 / 65536.0;

uint32_t TailTestBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A vertex chunk of kind 41 (6 words a vertex) or 44 (7) of the positions.
void TailTestChunk(std::vector<uint32_t>& w, int kind, const std::vector<VxVector>& points) {
    const uint32_t per = kind == 41 ? 6 : 7;
    const uint32_t n = uint32_t(points.size());
    w.push_back(uint32_t(kind) | ((1 + per * n) << 16));
    w.push_back(n << 16);
    for (const VxVector& p : points) {
        w.insert(w.end(), {TailTestBits(p.x), TailTestBits(p.y), TailTestBits(p.z), 0u, TailTestBits(1.0f), 0u});
        if (per == 7) w.push_back(0xFFu << 16);
    }
}

// The tail node's place: a root at (5, 0, 0) whose child, the tail node, sits
// at (5, 1, 0) turned half a turn about y. A point (x, y, z) of the tail
// model stands at (10 - x, 1 + y, -z) in the boss's frame.
VxVector TailTestModelPoint(const VxVector& world) { return {10.0f - world.x, world.y - 1.0f, -world.z}; }

class BogyTailTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "tail owner");
        ASSERT_NE(boss_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        win::SetDebugOutputSink(nullptr, nullptr);
        ReleaseDataModule();
        ModelScene::TearDown();
    }
    // A data module with the tree above over a model with the vertex words
    // (the list last in the module's data).
    void LoadTree(const std::vector<uint32_t>& words) {
        fixture::PeDataModuleBuilder b;
        const uint32_t model = b.Add(std::vector<uint8_t>(24, 0));
        const uint32_t root = b.Add(std::vector<uint8_t>(52, 0));
        const uint32_t tail = b.Add(std::vector<uint8_t>(52, 0));
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        const uint32_t list = b.Add(bytes);
        b.SetPointer(model, list);
        auto put = [&](uint32_t at, float v) { std::memcpy(&b.Data()[at], &v, 4); };
        auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(&b.Data()[at], &v, 4); };
        for (uint32_t node : {root, tail})
            for (int i = 0; i < 3; ++i) put(node + 32 + 4 * i, 1.0f);
        put(root + 8, 5.0f);
        put(tail + 8, 5.0f);
        put(tail + 12, 1.0f);
        put32(tail + 24, 0x8000);
        b.SetPointer(root + 44, tail);
        b.SetPointer(tail + 4, model);
        b.Export("tailRoot", root);
        b.Export("tailNode", tail);
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
        root_ = static_cast<VxObject*>(QTX_GetDataDllSymbol("tailRoot"));
        node_ = static_cast<VxObject*>(QTX_GetDataDllSymbol("tailNode"));
        ASSERT_NE(root_, nullptr);
        ASSERT_NE(node_, nullptr);
        loaded_ = node_->chunkModel()->vlist.get();
        loadedBytes_.assign(reinterpret_cast<const uint8_t*>(loaded_),
                            reinterpret_cast<const uint8_t*>(loaded_) + words.size() * 4);
    }
    // The position of the vertex at word `at` of the model's current list.
    VxVector VertexAt(size_t at) const {
        VxVector v;
        std::memcpy(&v, node_->chunkModel()->vlist.get() + at, sizeof v);
        return v;
    }
    static void Step() {
        ExecAllTaskLevels();
        SweepDeferredFree(0);
    }

    Task* boss_ = nullptr;
    VxObject* root_ = nullptr;
    VxObject* node_ = nullptr;
    int32_t* loaded_ = nullptr;
    std::vector<uint8_t> loadedBytes_;
};

struct TailVertexRow {
    const char* name;
    VxVector world;    // in the boss's frame
    double amplitude;  // 0: stays
    int32_t phaseOffset;
};

TEST_F(BogyTailTest, VerticesFlutterByTheirDistanceAndTheOthersStay) {
    const TailVertexRow rows[] = {
        {"x 40, y -3: the full swing", {40.0f, -3.0f, 0.0f}, 6.4, 0},
        {"x 43.5: d 3.5, three eighths of a turn on", {43.5f, 0.0f, 2.0f}, 0.08 * (80.0 - 3.5), 3 * 8192},
        {"x 120: no swing", {120.0f, -3.0f, 0.0f}, 0.0, 0},
        {"y above 50", {60.0f, 51.0f, 0.0f}, 0.0, 0},
        {"inside the slant x <= y / 3 + 40", {45.0f, 20.0f, 0.0f}, 0.0, 0},
        {"x below 40", {39.0f, -3.0f, 0.0f}, 0.0, 0},
    };
    // The first three in a chunk of kind 41, the others in one of kind 44.
    std::vector<uint32_t> words;
    TailTestChunk(
        words, 41,
        {TailTestModelPoint(rows[0].world), TailTestModelPoint(rows[1].world), TailTestModelPoint(rows[2].world)});
    TailTestChunk(
        words, 44,
        {TailTestModelPoint(rows[3].world), TailTestModelPoint(rows[4].world), TailTestModelPoint(rows[5].world)});
    words.push_back(255);
    LoadTree(words);
    if (HasFatalFailure()) return;
    Task* tail = CreateBogyTail(boss_, root_, node_);
    ASSERT_NE(tail, nullptr);
    ASSERT_NE(BogyTailFlutter(tail), nullptr);
    const size_t at[6] = {2, 8, 14, 2 + 18 + 2, 2 + 18 + 2 + 7, 2 + 18 + 2 + 14};
    for (int frame = 1; frame <= 40; ++frame) {
        Step();
        // The phase the step used: 896 a frame from 0.
        const double phase = double(896 * (frame - 1));
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(rows[i].name);
            const VxVector rest = TailTestModelPoint(rows[i].world);
            const double swing = rows[i].amplitude * std::sin((rows[i].phaseOffset + phase) * kTailTestTurn);
            const VxVector v = VertexAt(at[i]);
            EXPECT_NEAR(v.x, rest.x, 1e-3);
            EXPECT_NEAR(v.y, rest.y, 1e-3);
            // Along z of the boss's frame, which is -z of the model's.
            EXPECT_NEAR(v.z, rest.z - swing, 2e-3) << "frame " << frame;
        }
    }
    // The swing of the first reaches 6.4 (phase a quarter turn near frame 19).
    double most = 0.0;
    for (int frame = 0; frame < 80; ++frame) {
        Step();
        most = std::max(most, double(std::fabs(VertexAt(2).z - TailTestModelPoint(rows[0].world).z)));
    }
    EXPECT_NEAR(most, 6.4, 0.01);
    // The loaded list itself is never written.
    EXPECT_EQ(std::memcmp(loaded_, loadedBytes_.data(), loadedBytes_.size()), 0);
}

TEST_F(BogyTailTest, TheFreeGivesTheModelItsLoadedListBackByteForByte) {
    std::vector<uint32_t> words;
    TailTestChunk(words, 41, {TailTestModelPoint({40.0f, -3.0f, 0.0f}), TailTestModelPoint({70.0f, 0.0f, 5.0f})});
    TailTestChunk(words, 44, {TailTestModelPoint({50.0f, 10.0f, -4.0f})});
    words.push_back(255);
    LoadTree(words);
    if (HasFatalFailure()) return;
    Task* tail = CreateBogyTail(boss_, root_, node_);
    ASSERT_NE(BogyTailFlutter(tail), nullptr);
    EXPECT_NE(node_->chunkModel()->vlist.get(), loaded_);  // it draws its copy
    for (int i = 0; i < 13; ++i) Step();
    FreeTask(tail);
    ASSERT_EQ(node_->chunkModel()->vlist.get(), loaded_);
    EXPECT_EQ(std::memcmp(node_->chunkModel()->vlist.get(), loadedBytes_.data(), loadedBytes_.size()), 0);
}

TEST_F(BogyTailTest, AListThatRunsOutOrHoldsAnotherKindLeavesTheTailAsLoadedSaidOnce) {
    // A chunk of kind 35 before the end word.
    std::vector<uint32_t> words;
    TailTestChunk(words, 41, {TailTestModelPoint({40.0f, -3.0f, 0.0f})});
    words.insert(words.end(), {35u | (5u << 16), 1u << 16, 0, 0, 0, 0xFFFFFFFFu});
    words.push_back(255);
    LoadTree(words);
    if (HasFatalFailure()) return;
    Task* a = CreateBogyTail(boss_, root_, node_);
    Task* b = CreateBogyTail(boss_, root_, node_);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BogyTailFlutter(a), nullptr);
    EXPECT_EQ(BogyTailFlutter(b), nullptr);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(node_->chunkModel()->vlist.get(), loaded_);
    EXPECT_EQ(std::memcmp(loaded_, loadedBytes_.data(), loadedBytes_.size()), 0);
    EXPECT_EQ(stagetest::SaidContaining("stays as loaded"), 1);
    FreeTask(a);
    FreeTask(b);
    EXPECT_EQ(node_->chunkModel()->vlist.get(), loaded_);
}

TEST_F(BogyTailTest, TheWalkStaysInsideItsBoundAndStopsAtTheEndWord) {
    std::vector<uint32_t> good;
    TailTestChunk(good, 41, {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    TailTestChunk(good, 44, {{7.0f, 8.0f, 9.0f}});
    good.push_back(255);
    // Each list in a block of its own size, so that a read past it is caught.
    auto count = [](const std::vector<uint32_t>& w) {
        std::vector<int32_t> block(w.begin(), w.end());
        return BogyCountVertexWords(block.data(), block.data() + block.size());
    };
    EXPECT_EQ(count(good), int32_t(good.size()));
    std::vector<uint32_t> noEnd(good.begin(), good.end() - 1);
    EXPECT_EQ(count(noEnd), -1);
    std::vector<uint32_t> cut(good.begin(), good.begin() + 10);  // inside the first chunk
    EXPECT_EQ(count(cut), -1);
    std::vector<uint32_t> other = {35u | (5u << 16), 1u << 16, 0, 0, 0, 0, 255};
    EXPECT_EQ(count(other), -1);
    std::vector<uint32_t> endOnly = {255};
    EXPECT_EQ(count(endOnly), 1);
    EXPECT_EQ(BogyCountVertexWords(nullptr, nullptr), -1);
}

TEST_F(BogyTailTest, ATailNodeOutsideTheTreeLeavesTheTailAsLoaded) {
    std::vector<uint32_t> words;
    TailTestChunk(words, 41, {TailTestModelPoint({40.0f, -3.0f, 0.0f})});
    words.push_back(255);
    LoadTree(words);
    if (HasFatalFailure()) return;
    // The tree is only the tail node's own subtree: the root is not in it.
    Task* tail = CreateBogyTail(boss_, node_->child, root_);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(BogyTailFlutter(tail), nullptr);
    Step();
    EXPECT_EQ(node_->chunkModel()->vlist.get(), loaded_);
}

}  // namespace
