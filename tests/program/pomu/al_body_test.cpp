// The creature's body drawing and the ground shades, probed by pixel on an
// off-screen device over the sample tree (its headgear, egg-shell and costume
// objects come from the data module): a creature of the test's own, 39
// squares of distinct colours in a grid, one per node, shows which nodes are
// drawn; the accessories show where they stand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_body.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "tests/support/low_object.h"
#include "tests/support/sample_scene.h"
#include "tests/support/garden_save_file.h"
#include "tools/fixture/sample_garden_body.h"

namespace {

constexpr int kBodyNodes = 40;
constexpr float kBodyHalf = 0.3f;  // each node's square

struct BodyRgb {
    int r, g, b;
};
// Node n's colour: distinct for every node, never near black or red.
BodyRgb BodyNodeColour(int n) { return {40 + (n * 37) % 180, 60 + (n * 71) % 170, 50 + (n * 113) % 190}; }

// Where node n's square stands, relative to the creature: 8 columns 1.2
// apart, rows 1.5 apart; the head (16) apart at the lower right so the
// headgear has room above it.
VxVector BodyNodePlace(int n) {
    if (n == kBodyNodeHead) return {5.8f, -3.0f, 0.0f};
    const int col = (n - 1) % 8, row = (n - 1) / 8;
    return {-4.2f + 1.2f * float(col), 3.0f - 1.5f * float(row), 0.0f};
}

// A square facing +z in layout 35 (position and colour) with the same
// colour as its diffuse material, one strip.
struct BodyModel {
    lowtest::LowVector<uint32_t> vlist;
    lowtest::LowVector<uint16_t> plist;
    void Build(BodyRgb c, float half = kBodyHalf) {
        // The vertex colour word: red in the high byte, alpha in the low one.
        const uint32_t packed = uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | 0xFFu;
        const float v[4][2] = {{-half, half}, {-half, -half}, {half, half}, {half, -half}};
        vlist.clear();
        vlist.push_back(35u | (1u + 4u * 4u) << 16);
        vlist.push_back(4u << 16);
        for (const auto& p : v) {
            uint32_t w[3];
            const float f[3] = {p[0], p[1], 0.0f};
            std::memcpy(w, f, sizeof w);
            vlist.insert(vlist.end(), {w[0], w[1], w[2], packed});
        }
        vlist.push_back(255);
        plist = {17, 2, uint16_t(c.g << 8 | c.b), uint16_t(0xFF00 | c.r), 64, 6, 1, 4, 0, 1, 2, 3, 255};
    }
};

// The creature's tree: node 0 (no model) with nodes 1-39 as its children in
// one sibling chain, numbered in that order.
struct BodyTree {
    lowtest::LowVector<AL_ShapeNode> nodes;
    lowtest::LowVector<VxChunkModel> models;
    std::vector<BodyModel> lists;
    BodyTree() : nodes(kBodyNodes), models(kBodyNodes), lists(kBodyNodes) {
        for (int n = 0; n < kBodyNodes; ++n) {
            AL_ShapeNode& s = nodes[size_t(n)];
            std::memset(&s, 0, sizeof s);
            s.object.scl[0] = s.object.scl[1] = s.object.scl[2] = 1.0f;
            if (n == 0) {
                s.object.child = &nodes[1].object;
                continue;
            }
            const VxVector p = BodyNodePlace(n);
            s.object.pos[0] = p.x;
            s.object.pos[1] = p.y;
            s.object.pos[2] = p.z;
            s.parent = &nodes[0];
            if (n + 1 < kBodyNodes) s.object.sibling = &nodes[size_t(n + 1)].object;
            lists[size_t(n)].Build(BodyNodeColour(n));
            VxChunkModel& m = models[size_t(n)];
            m.vlist = reinterpret_cast<int32_t*>(lists[size_t(n)].vlist.data());
            m.plist = reinterpret_cast<int16_t*>(lists[size_t(n)].plist.data());
            m.r = 0.0f;
            s.object.model = &m;
        }
    }
};

// A one-square object tree of the test's own (part models, props).
struct BodyObject {
    lowtest::LowObject<VxObject> node;
    lowtest::LowObject<VxChunkModel> model;
    BodyModel list;
    BodyObject(BodyRgb c, float half) {
        list.Build(c, half);
        model->vlist = reinterpret_cast<int32_t*>(list.vlist.data());
        model->plist = reinterpret_cast<int16_t*>(list.plist.data());
        node->model = model.get();
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

BodyRgb Channels(uint32_t argb) { return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }
bool NearRgb(uint32_t argb, BodyRgb want, int tolerance) {
    const BodyRgb c = Channels(argb);
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}
bool IsBlack(uint32_t argb) { return NearRgb(argb, {0, 0, 0}, 4); }

const VxVector kBodyEye{0.0f, 0.0f, 12.0f};
const VxVector kBodyLook{0.0f, 0.0f, -1.0f};

class AlBodyPicture : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        data_ = PomuData{};
        data_.kind = kPomuKindChild;
        data_.genes.applied = 1;
        const VxVector at{0.0f, 0.0f, 0.0f};
        task_ = CreatePomu(&data_, 0, nullptr, &at, 0);
        ASSERT_NE(task_, nullptr);
        work_ = PomuWorkOf(task_);
        // The test's own tree in place of the kind's, standing still.
        AL_FreeShape(task_);
        work_->shape.root = &tree_.nodes[0];
        work_->motion.motion = nullptr;
        work_->motion.table = nullptr;
        std::memset(&work_->face, 0, sizeof work_->face);
    }
    void TearDown() override {
        if (work_ != nullptr) {
            work_->shape.root = nullptr;
            for (AL_HeldProp& p : work_->shape.heldProps) p = AL_HeldProp{};
        }
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot() {
        FadeColour = 0;
        return ShootFromTestCamera(kBodyEye, kBodyLook);
    }
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        return PixelOfWorldPoint(frame, kBodyEye, kBodyLook, p);
    }
    uint32_t AtNode(const std::vector<uint8_t>& frame, int n, float dy = 0.0f) const {
        VxVector p = BodyNodePlace(n);
        p.y += dy;
        return At(frame, p);
    }
    // Node n's square shows its own colour (true) or the clear black (false).
    void ExpectNode(const std::vector<uint8_t>& frame, int n, bool shown) const {
        const uint32_t c = AtNode(frame, n);
        if (shown) EXPECT_TRUE(NearRgb(c, BodyNodeColour(n), 12)) << "node " << n << " " << std::hex << c;
        else EXPECT_TRUE(IsBlack(c)) << "node " << n << " " << std::hex << c;
    }
    VxVector Head(float dx, float dy) const {
        const VxVector h = BodyNodePlace(kBodyNodeHead);
        return {h.x + dx, h.y + dy, 0.0f};
    }

    BodyTree tree_;
    PomuData data_{};
    Task* task_ = nullptr;
    PomuWork* work_ = nullptr;
};

TEST_F(AlBodyPicture, HeadgearNineDrawsThreeObjectsAtTheHeadAndOfTheFaceOnlyNodesTwentyAndTwentyEight) {
    // Bare-headed (the eyelids closing, so that every face node draws): every
    // node shows, nothing stands above the head.
    work_->face.eyelidA = 0x2000;
    const auto bare = Shoot();
    for (int n = 1; n < kBodyNodes; ++n) ExpectNode(bare, n, true);
    // The fixture's stewpan, its eye and its jaw stand at these places above the head.
    const VxVector spots[3] = {Head(-0.35f, 0.5f), Head(0.0f, 0.75f), Head(0.35f, 0.5f)};
    for (const VxVector& s : spots) EXPECT_TRUE(IsBlack(At(bare, s))) << std::hex << At(bare, s);

    data_.headgear = 9;
    const auto worn = Shoot();
    for (const VxVector& s : spots) EXPECT_FALSE(IsBlack(At(worn, s))) << std::hex << At(worn, s);
    // The stewpan's three parts in their own colours (blue, yellow, cyan families).
    const BodyRgb pan = Channels(At(worn, spots[0])), eye = Channels(At(worn, spots[1])),
                  jaw = Channels(At(worn, spots[2]));
    EXPECT_GT(pan.b, pan.r + 60);
    EXPECT_GT(eye.r, eye.b + 60);
    EXPECT_GT(jaw.g, jaw.r + 60);
    // Of nodes 18 to 31 only 20 and 28 draw; the head's own model gives way.
    for (int n = 18; n <= 31; ++n) ExpectNode(worn, n, n == 20 || n == 28);
    ExpectNode(worn, kBodyNodeHead, false);
    for (int n : {1, 2, 15, 17, 32, 39}) ExpectNode(worn, n, true);
}

TEST_F(AlBodyPicture, AnEggShellOfTwentyFiveIsDrawnFlatRedWithItsEyeAndJaw) {
    data_.headgear = 25;
    const auto frame = Shoot();
    // The shell's root stands raised by its own height (0.4 in the fixture).
    const uint32_t shell = At(frame, Head(0.0f, 0.4f));
    EXPECT_TRUE(NearRgb(shell, {255, 0, 0}, 2)) << std::hex << shell;
    // Its eye and jaw beside it (their own colours, drawn without an effect).
    const uint32_t eye = At(frame, Head(-0.35f, 0.5f)), jaw = At(frame, Head(0.35f, 0.5f));
    EXPECT_TRUE(NearRgb(eye, {20, 20, 20}, 12)) << std::hex << eye;
    EXPECT_TRUE(NearRgb(jaw, {200, 60, 60}, 12)) << std::hex << jaw;
    for (int n : {18, 19, 21, 22, 27}) ExpectNode(frame, n, false);
}

TEST_F(AlBodyPicture, EyelidsAreDrawnOnlyWhileTheyClose) {
    struct Row {
        const char* what;
        int32_t eyelidA, blink;
        bool drawn;
    };
    const Row rows[] = {{"both angles zero", 0, 0, false}, {"closing", 0x2000, 0, true}, {"blinking", 0, 0x1000, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        work_->face.eyelidA = row.eyelidA;
        work_->face.blinkAngle = row.blink;
        const auto frame = Shoot();
        ExpectNode(frame, kBodyNodeLeftLid, row.drawn);
        ExpectNode(frame, kBodyNodeRightLid, row.drawn);
        ExpectNode(frame, kBodyNodeLeftEye, true);
        ExpectNode(frame, kBodyNodeRightEye, true);
    }
}

TEST_F(AlBodyPicture, AHeldCreatureIsDrawnOneLower) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "standing");
        if (held) work_->object.flags = uint16_t(work_->object.flags | 0x8000u);
        const auto frame = Shoot();
        for (int n : {1, 12, 30}) {
            SCOPED_TRACE(n);
            const uint32_t place = AtNode(frame, n), lower = AtNode(frame, n, -1.0f);
            EXPECT_EQ(NearRgb(place, BodyNodeColour(n), 12), !held) << std::hex << place;
            EXPECT_EQ(NearRgb(lower, BodyNodeColour(n), 12), held) << std::hex << lower;
        }
    }
}

TEST_F(AlBodyPicture, KindsTwentyAndUpDrawNeitherTheCostumeNorAnimalParts) {
    BodyObject part({250, 140, 0}, 0.25f);
    tree_.nodes[5].partModel = part.node.get();
    data_.costume = 1;
    struct Row {
        uint8_t kind;
        bool dressed;
    };
    for (const Row row : {Row{kPomuKindChild, true}, Row{19, true}, Row{20, false}, Row{25, false}}) {
        SCOPED_TRACE(int(row.kind));
        data_.kind = row.kind;
        const auto frame = Shoot();
        // The costume (a cross of half size 0.7 in the fixture) reaches past
        // the body's own square; the nodes it hides give way.
        const VxVector beside{BodyNodePlace(1).x + 0.5f, BodyNodePlace(1).y, 0.0f};
        EXPECT_EQ(IsBlack(At(frame, beside)), !row.dressed) << std::hex << At(frame, beside);
        for (int n : {6, 8, 13, 37, 39}) ExpectNode(frame, n, !row.dressed);
        // The animal part in place of node 5's own model below kind 20.
        const uint32_t five = AtNode(frame, 5);
        if (row.dressed) EXPECT_TRUE(NearRgb(five, {250, 140, 0}, 12)) << std::hex << five;
        else EXPECT_TRUE(NearRgb(five, BodyNodeColour(5), 12)) << std::hex << five;
    }
    tree_.nodes[5].partModel = nullptr;
}

TEST_F(AlBodyPicture, PropsInTheHandsAndNodeOverridesAreDrawnWhenSet) {
    BodyObject prop({230, 230, 40}, 0.2f), cap({40, 230, 230}, 0.2f);
    work_->shape.hand1 = {-2.0f, -4.0f, 0.0f};
    work_->shape.hand2 = {2.0f, -4.0f, 0.0f};
    const VxVector over{BodyNodePlace(33).x, BodyNodePlace(33).y + 0.6f, 0.0f};
    const auto empty = Shoot();
    for (const VxVector& p : {work_->shape.hand1, work_->shape.hand2, over}) EXPECT_TRUE(IsBlack(At(empty, p)));
    // A prop in hand 2 at its scale 1.5; an override at node 33, moved up 0.6
    // by its pose, at weight 1.
    work_->shape.heldProps[1] = AL_HeldProp{prop.node.get(), nullptr, 1.5f, 0.0f};
    AL_NodeOverride& o = tree_.nodes[33].override_;
    o.tree = cap.node.get();
    o.weight = 1.0f;
    o.active = 1;
    o.mode = 1;
    o.pose[1] = 0.6f;
    const auto frame = Shoot();
    EXPECT_TRUE(IsBlack(At(frame, work_->shape.hand1)));
    EXPECT_FALSE(IsBlack(At(frame, work_->shape.hand2)));
    // At scale 1.5 the prop's square reaches 0.3 from the hand.
    EXPECT_FALSE(IsBlack(At(frame, {2.25f, -4.0f, 0.0f})));
    EXPECT_TRUE(NearRgb(At(frame, over), {40, 230, 230}, 12)) << std::hex << At(frame, over);
    ExpectNode(frame, 33, true);
    o = AL_NodeOverride{};
}

// ---- Ground shades in the neutral garden ----

class AlBodyShades : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        gardenfile::PlaceGardenRecord(GardenSaveData);  // the garden the mode loads
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_GardenLoaded = 0;
        AL_ModeTask = nullptr;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
        ASSERT_NE(task, nullptr);
        for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) {
            PomuMainExecTask(task);
            gardenfile::FinishConfirmLoad();  // the garden file's load runs beside the mode
        }
        ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
        ASSERT_NE(AL_ShadeTask, nullptr);
        for (int f = 0; f < 20; ++f) {
            for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
            UpdateLandPolygonCache();
            SweepDeferredFree(0);
        }
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> ShootGround() {
        // The shade target round the spot, as the exec would centre it ahead of the camera.
        AL_ShadeTask->objectWork->pos = {kSpot.x, 0.0f, kSpot.z + 10.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        auto frame = ShootFromTestCamera(kEye, kLook);
        CameraCountInUse = cameras;
        return frame;
    }
    uint32_t Ground(const std::vector<uint8_t>& frame, float dx) const {
        return PixelOfWorldPoint(frame, kEye, kLook, {kSpot.x + dx, 0.0f, kSpot.z});
    }
    static constexpr VxVector kSpot{59.0f, 0.0f, -115.0f};  // clear of the creatures and the player
    static constexpr VxVector kEye{59.0f, 40.0f, -95.0f};
    static constexpr VxVector kLook{0.0f, -40.0f, -20.0f};
    ObjectWork player_{};
};

TEST_F(AlBodyShades, TheGroundUnderAShadeIsDarkerThanBesideIt) {
    const auto before = ShootGround();
    const BodyRgb plain = Channels(Ground(before, 0.0f));
    // A shade of size 1.0: a disc of radius 5 round the spot.
    AL_RegisterShade(&kSpot, 1.0f);
    const auto frame = ShootGround();
    const BodyRgb under = Channels(Ground(frame, 0.0f)), edge = Channels(Ground(frame, 3.5f)),
                  beside = Channels(Ground(frame, 9.0f));
    // The shade texel (0x60 grey) is taken from the floor's colour.
    EXPECT_LT(under.g, plain.g - 50) << under.r << "," << under.g << "," << under.b;
    EXPECT_LE(under.r, plain.r);
    EXPECT_LE(under.b, plain.b);
    EXPECT_LT(edge.g, plain.g - 50);
    EXPECT_NEAR(beside.g, plain.g, 3);
    EXPECT_NEAR(beside.r, plain.r, 3);
}

TEST_F(AlBodyShades, ASixtyFifthShadeInAFrameIsDropped) {
    AL_ShadeRecord* record = AL_ShadeRecordOf(AL_ShadeTask);
    ASSERT_NE(record, nullptr);
    // The creatures' own this frame, then far ones up to 64.
    const VxVector far{kSpot.x + 300.0f, 0.0f, kSpot.z};
    while (record->count < kShadeCapacity - 1) AL_RegisterShade(&far, 0.1f);
    AL_RegisterShade(&far, 0.1f);  // the 64th
    ASSERT_EQ(record->count, kShadeCapacity);
    AL_RegisterShade(&kSpot, 1.0f);  // a 65th
    EXPECT_EQ(record->count, kShadeCapacity);
    const auto frame = ShootGround();
    const BodyRgb spot = Channels(Ground(frame, 0.0f)), beside = Channels(Ground(frame, 9.0f));
    EXPECT_NEAR(spot.g, beside.g, 3);
    // The next frame starts empty: the same shade is drawn then.
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    AL_RegisterShade(&kSpot, 1.0f);
    const auto next = ShootGround();
    EXPECT_LT(Channels(Ground(next, 0.0f)).g, Channels(Ground(next, 9.0f)).g - 50);
}

}  // namespace
