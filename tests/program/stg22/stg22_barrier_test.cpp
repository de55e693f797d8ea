// Stage 22's poison barrier: a switch on its channel bursts it (its pieces,
// the burst sound before the hum), after which it neither kills nor collides
// and is gone 121 frames later; two barriers on one channel burst together;
// a touch kills the player whose collision touched it (the bubbles rise round
// that player); the sheet's texture runs through 13 pictures from number 4;
// its fade is drawn (pixels), alpha 0 at counter 120; the destructor releases
// the receiver and clears its slot; the sample tree's barrier group is found
// whole, its switch, barrier and shutter on one channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_container.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stg22/poison_barrier.h"
#include "src/stg22/stg22_kinds_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage22_barriers.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

constexpr int32_t kBarrierChannel = 5;

void ClearBarrierOverrides() {
    for (auto& o : Stg22KindOverride) o = nullptr;
}

// A five-row piece table over one small quad: the count word, then the rows.
struct BarrierPieceTable {
    uint32_t count = 5;
    CrashPiece rows[5]{};
};

class Stg22BarrierTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        // The stage's effects (0x15) and the common ones (0x1022) play.
        sounds_.Stop();
        sounds_.Start({0, 1}, 64);
        ClearBarrierOverrides();
        ClearSwitchChannelStates();
        ResetSignalReceivers();
        for (CrashPiece& r : pieces_->rows) r.model = &piece_.model;
        Stg22KindOverride[int(Stg22KindData::PoisonPieces)] = pieces_.get();
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        ClearSwitchChannelStates();
        FreeEverything();
        ResetSignalReceivers();
        ClearBarrierOverrides();
        FireScene::TearDown();
    }
    Task* Barrier(VxVector at, int16_t angleZ = kBarrierChannel) {
        Task* t = Place(&stg22::LoadPoisonBarrier, at, {0, 0, angleZ});
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e8f;
        t->exec(t);
        return t;
    }
    static int DebrisCount() {
        int n = 0;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
        return n;
    }
    bool Missed(int p) const { return (works_[p].status & kPlayerStatusMissed) != 0; }

    modeltest::ColourQuad piece_{200, 200, 200};
    lowtest::LowObject<BarrierPieceTable> pieces_;
    uint32_t savedFrame_ = 0;
};

// The switch turns its channel on between two frames: on the next the barrier
// bursts into its five pieces with 0x1022 (no owner, +100) before the hum of
// that frame; from then on a player standing in the sheet is neither killed nor
// stopped, and 121 frames after the burst the placement is gone for good (not
// on the 120th). A barrier on another channel stays whole and humming.
TEST_F(Stg22BarrierTest, ASwitchOnItsChannelBurstsItAndOpensTheWay) {
    PlayerAt({0.0f, 5000.0f, 0.0f});
    Task* t = Barrier({0.0f, 0.0f, 0.0f});
    Task* other = Barrier({400.0f, 0.0f, 0.0f}, kBarrierChannel + 1);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(t->exec, &stg22::PoisonBarrierExec);
    Step();
    EXPECT_EQ(t->objectWork->action, stg22::kPoisonIntact);
    EXPECT_NE(Playing(SoundOwnerKey(t), stg22::kPoisonHumEffect), nullptr);
    SwitchChannelStates[kBarrierChannel] = kSwitchChannelOn;
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectAt", "PlaySoundEffectTimedAt"}));
    EXPECT_EQ(t->objectWork->action, stg22::kPoisonBurst);
    EXPECT_EQ(DebrisCount(), 5);
    EXPECT_NE(Playing(0, stg22::kPoisonBurstEffect), nullptr);
    // The player walks into the sheet: nothing holds or kills him.
    PlayerAt({0.0f, 20.0f, 0.0f});
    for (int f = 1; f <= 121; ++f) {
        SCOPED_TRACE(f);
        if (f <= 120) {
            EXPECT_EQ(t->exec, &stg22::PoisonBarrierExec);
        }
        Step();
        if (f <= 120) {
            EXPECT_EQ(t->objectWork->spare, f);
        }
    }
    EXPECT_FALSE(Missed(0));
    EXPECT_EQ(CollisionGetHitCount(player_), 0);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(t->setEntry->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(other->objectWork->action, stg22::kPoisonIntact);
    EXPECT_NE(Playing(SoundOwnerKey(other), stg22::kPoisonHumEffect), nullptr);
}

// Channels are five bits: a barrier placed on 37 hears channel 5. Two barriers
// of one channel burst on the same frame.
TEST_F(Stg22BarrierTest, TwoBarriersOfOneChannelBurstTogether) {
    PlayerAt({0.0f, 5000.0f, 0.0f});
    Task* a = Barrier({0.0f, 0.0f, 0.0f}, kBarrierChannel);
    Task* b = Barrier({300.0f, 0.0f, 0.0f}, kBarrierChannel + 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Step();
    SwitchChannelStates[kBarrierChannel] = kSwitchChannelOn;
    Step();
    EXPECT_EQ(a->objectWork->action, stg22::kPoisonBurst);
    EXPECT_EQ(b->objectWork->action, stg22::kPoisonBurst);
    EXPECT_EQ(DebrisCount(), 10);
}

// A sender on the channel bursts it as the switch does.
TEST_F(Stg22BarrierTest, ASignalOnItsChannelBurstsIt) {
    PlayerAt({0.0f, 5000.0f, 0.0f});
    Task* t = Barrier({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    const VxVector from = {50.0f, 0.0f, 0.0f};
    EXPECT_EQ(SendSignal(kBarrierChannel, &from), 1);
    Step();
    EXPECT_EQ(t->objectWork->action, stg22::kPoisonBurst);
}

// The second player touching the sheet is the one killed; the first stays
// well. The barrier that killed stays solid (it keeps colliding) and is not
// destroyed after 121 frames.
TEST_F(Stg22BarrierTest, ATouchKillsThePlayerWhoTouchedIt) {
    MakePlayer(1);
    PlayerAt({0.0f, 5000.0f, 0.0f}, 0);
    PlayerAt({0.0f, 0.0f, 300.0f}, 1);
    CreateParticleCoreTask();
    Task* t = Barrier({0.0f, 0.0f, 300.0f});
    ASSERT_NE(t, nullptr);
    PlayerAt({10.0f, 20.0f, 300.0f}, 1);
    Step();
    Step();
    EXPECT_TRUE(Missed(1));
    EXPECT_FALSE(Missed(0));
    EXPECT_EQ(t->objectWork->action, stg22::kPoisonBurst);
    EXPECT_EQ(t->objectWork->nextAction, 1);
    // The poison bubbles (green) rise round the player who was killed.
    for (int f = 0; f < 60; ++f) Step();
    int bubbles = 0, strays = 0;
    for (const ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
        for (const ParticleNode* n = e->particles; n != nullptr; n = n->next) {
            if (n->color != stg22::kPoisonBubbleColour) continue;
            const bool near1 = std::fabs(n->position.x - 10.0f) < 30.0f && std::fabs(n->position.z - 300.0f) < 30.0f;
            ++(near1 ? bubbles : strays);
        }
    EXPECT_GT(bubbles, 10);
    EXPECT_EQ(strays, 0);
    for (int f = 0; f < 70; ++f) Step();
    EXPECT_EQ(t->exec, &stg22::PoisonBarrierExec);
    EXPECT_GT(CollisionGetHitCount(t), 0);
    EXPECT_GT(CollisionGetHitCount(players_[1]), 0);
}

// The texture number of the sheet's first texture chunk: 4 + (frame / 2) mod
// 13, the top two bits of the word kept.
TEST_F(Stg22BarrierTest, TheSheetRunsThroughThirteenPictures) {
    const std::vector<fixture::ChunkVertex> v = {
        {{-1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
    lowtest::LowVector<uint32_t> vwords =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(fixture::PolygonChunkList().Texture(9).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    pwords[1] = uint16_t(pwords[1] | 0xC000u);
    lowtest::LowObject<VxChunkModel> model;
    model->vlist = reinterpret_cast<int32_t*>(vwords.data());
    model->plist = reinterpret_cast<int16_t*>(pwords.data());
    lowtest::LowObject<VxObject> node;
    node->model = model.get();
    Stg22KindOverride[int(Stg22KindData::PoisonSheet)] = node.get();
    PlayerAt({0.0f, 5000.0f, 0.0f});
    Task* t = Barrier({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    struct Case {
        uint32_t frame;
        uint16_t number;
    };
    for (const Case c :
         {Case{0, 4}, Case{1, 4}, Case{2, 5}, Case{24, 16}, Case{25, 16}, Case{26, 4}, Case{53, 4}, Case{55, 5}}) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        t->exec(t);
        EXPECT_EQ(pwords[1] & 0x3FFFu, c.number);
        EXPECT_EQ(pwords[1] & 0xC000u, 0xC000u);
    }
    Stg22KindOverride[int(Stg22KindData::PoisonSheet)] = nullptr;
}

// The destructor releases the receiver slot and clears the velocity-work slot
// it freed.
TEST_F(Stg22BarrierTest, TheDestructorReleasesItsReceiverAndSlot) {
    Task* t = Barrier({0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    int used = 0;
    for (const SignalReceiver& s : SignalReceiverTable) used += s.variable != nullptr ? 1 : 0;
    EXPECT_EQ(used, 1);
    stg22::ReleasePoisonBarrier(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    for (const SignalReceiver& s : SignalReceiverTable) EXPECT_EQ(s.variable, nullptr);
    const VxVector from = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(SendSignal(kBarrierChannel, &from), 0);
}

// ---- Drawing ----

constexpr uint32_t kBarrierSheetColour = 0xFF40E080u;  // ARGB

class Stg22BarrierDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        ClearBarrierOverrides();
        ResetSignalReceivers();
        // A sheet of coloured vertices (type 35) 2 wide and 2 high at the origin.
        const std::vector<fixture::ChunkVertex> v = {
            {{-1, 2, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}}, {{1, 2, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}};
        const uint32_t rgba = (kBarrierSheetColour << 8) | (kBarrierSheetColour >> 24);
        vwords_ = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords_ = lowtest::ToLow(fixture::PolygonChunkList()
                                     .Blend(4, 5)
                                     .Strips(64, kVxStripNoLight | kVxStripBlend, {4}, {{0}, {1}, {2}, {3}})
                                     .Finish());
        model_->vlist = reinterpret_cast<int32_t*>(vwords_.data());
        model_->plist = reinterpret_cast<int16_t*>(pwords_.data());
        model_->r = 3.0f;
        node_->model = model_.get();
        node_->scl[0] = node_->scl[1] = node_->scl[2] = 1.0f;
        Stg22KindOverride[int(Stg22KindData::PoisonSheet)] = node_.get();
    }
    void TearDown() override {
        ClearBarrierOverrides();
        ResetSignalReceivers();
        EffectDrawScene::TearDown();
    }
    uint32_t SheetPixel(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        stg22::PoisonBarrierSortedDisplay(t);
        DrawSortQueue();
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 1.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    lowtest::LowVector<uint32_t> vwords_;
    lowtest::LowVector<uint16_t> pwords_;
    lowtest::LowObject<VxChunkModel> model_;
    lowtest::LowObject<VxObject> node_;
    std::list<SetObjectSlot> slots_;
};

// Over black, the intact sheet shows its colour; after the burst its alpha is
// (1 - counter / 120) x 255: half at 60, nothing at 120.
TEST_F(Stg22BarrierDrawTest, TheBurstSheetFadesOutOver120Frames) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg22::LoadPoisonBarrier, "POISON");
    ASSERT_NE(t, nullptr);
    SetObjectSlot& slot = slots_.emplace_back();
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    slot.task = t;
    slot.unloadRangeSquared = 1.0e12f;
    t->setEntry = &slot;
    t->exec(t);
    ASSERT_EQ(t->sortedDisplay, &stg22::PoisonBarrierSortedDisplay);
    const uint32_t whole = SheetPixel(t);
    EXPECT_TRUE(modeltest::Near(whole, kBarrierSheetColour & 0xFFFFFFu, 6)) << std::hex << whole;
    t->objectWork->action = stg22::kPoisonBurst;
    struct Case {
        uint16_t counter;
        int32_t alpha;
    };
    for (const Case c : {Case{30, 191}, Case{60, 127}, Case{119, 2}, Case{120, 0}}) {
        SCOPED_TRACE(c.counter);
        EXPECT_EQ(stg22::PoisonSheetAlpha(c.counter), c.alpha);
        t->objectWork->spare = c.counter;
        const uint32_t got = SheetPixel(t);
        const uint32_t want = (((kBarrierSheetColour >> 16) & 0xFF) * uint32_t(c.alpha) / 255u) << 16 |
                              (((kBarrierSheetColour >> 8) & 0xFF) * uint32_t(c.alpha) / 255u) << 8 |
                              ((kBarrierSheetColour & 0xFF) * uint32_t(c.alpha) / 255u);
        EXPECT_TRUE(modeltest::Near(got, want, 6)) << std::hex << got << " want " << want;
    }
    FreeTask(t);
    SweepDeferredFree(1);
}

// ---- The sample tree's items ----

// The sample data module's barrier group: every model, piece table (five rows
// for the barrier, three for the crate) and texture list (at least 17 for the
// sheet) is found under its name; the placements put the switch, the barrier
// and the mode-0 shutter on one channel, and the crates stand 20 apart on
// theirs, as the launcher aims at the bottom one.
class Stg22BarrierSampleTest : public modeltest::ModelScene {
protected:
    void TearDown() override {
        ReleaseDataModule();
        ModelScene::TearDown();
    }
};

TEST_F(Stg22BarrierSampleTest, TheSampleWritesEveryItemAndOnePlacementChannel) {
    fixture::PeDataModuleBuilder b;
    b.AddWords({0});
    std::vector<fixture::SetEntrySpec> entries;
    fixture::AddStage22BarrierData(b, entries);
    const std::vector<uint8_t> image = b.Build();
    std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
    std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_EQ(LoadDataModule(), 1);
    StageItemFinds<Stg22KindData>& finds = Stg22KindFinds();
    for (const Stg22KindData item :
         {Stg22KindData::PoisonSheet, Stg22KindData::PoisonSpinner, Stg22KindData::ShutterFrame,
          Stg22KindData::ShutterPanelRight, Stg22KindData::ShutterPanelLeft, Stg22KindData::ShutterPanelInner,
          Stg22KindData::ShutterBlinkLamp, Stg22KindData::ShutterRedLamp, Stg22KindData::ShutterGreenLamp,
          Stg22KindData::CrateModel}) {
        SCOPED_TRACE(finds.Name(item));
        EXPECT_NE(finds.ChunkNode(item), nullptr);
    }
    EXPECT_NE(finds.Node(Stg22KindData::PoisonFrame), nullptr);
    // The sheet's vertices are coloured (type 35) and its strips blend, so its fade shows.
    const VxChunkModel* sheet = finds.ChunkNode(Stg22KindData::PoisonSheet)->chunkModel();
    EXPECT_EQ(sheet->vlist[0] & 0xFF, kVxChunkVertexColorPos);
    EXPECT_NE(finds.Texlist(Stg22KindData::PoisonTexlist, 17), nullptr);
    EXPECT_NE(finds.Texlist(Stg22KindData::ShutterTexlist), nullptr);
    EXPECT_NE(finds.Texlist(Stg22KindData::CrateTexlist), nullptr);
    uint32_t rows = 0;
    EXPECT_NE(finds.CountedTable(Stg22KindData::PoisonPieces, sizeof(CrashPiece), 5, &rows), nullptr);
    EXPECT_EQ(rows, 5u);
    EXPECT_NE(finds.CountedTable(Stg22KindData::CratePieces, sizeof(CrashPiece), 3, &rows), nullptr);
    EXPECT_EQ(rows, 3u);

    int switches = 0, barriers = 0, shutters = 0, crates = 0, launchers = 0;
    for (const fixture::SetEntrySpec& e : entries) {
        if (e.index == fixture::kSampleStage22SwitchRow) {
            ++switches;
            EXPECT_EQ(e.scale[0], 0.0f);  // a toggle
            EXPECT_EQ(e.scale[1], float(fixture::kSampleStage22BarrierChannel));
            EXPECT_EQ(e.pos[0], fixture::kSampleStage22BarrierSwitchAt[0]);
            EXPECT_EQ(e.pos[2], fixture::kSampleStage22BarrierSwitchAt[2]);
        } else if (e.index == fixture::kSampleStage22PoisonRow) {
            ++barriers;
            EXPECT_EQ(e.ang[2] & 0x1F, fixture::kSampleStage22BarrierChannel);
        } else if (e.index == fixture::kSampleStage22ShutterRow) {
            ++shutters;
            EXPECT_EQ(e.ang[0] & 0xFF, fixture::kSampleStage22BarrierChannel);
            EXPECT_EQ(e.ang[2] & 3, 0);
        } else if (e.index == fixture::kSampleStage22CrateRow) {
            EXPECT_EQ(e.ang[2] & 0x1F, fixture::kSampleStage22CrateChannel);
            EXPECT_EQ(e.pos[1], fixture::kSampleStage22CrateAt[1] + 20.0f * float(crates));
            ++crates;
        } else if (e.index == fixture::kSampleStage22MissileRow) {
            ++launchers;
            EXPECT_EQ(e.ang[2] & 0x1F, fixture::kSampleStage22CrateChannel);
            EXPECT_EQ(e.scale[1], fixture::kSampleStage22CrateAt[1]);
        }
    }
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(barriers, 1);
    EXPECT_EQ(shutters, 1);
    EXPECT_EQ(crates, fixture::kSampleStage22CrateCount);
    EXPECT_EQ(launchers, 1);
}

}  // namespace
