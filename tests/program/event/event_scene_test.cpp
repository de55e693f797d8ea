// Scene playback over scenes built in memory: the clock and its end, cut
// selection and local frames, the camera of a cut (and the view kept by a cut
// without cameras), draw kinds, the step sequence, animated textures; and
// pictures drawn off-screen: an unfogged kind-4 entity, the upgrade objects'
// visibility, and the shade limit.
#include "src/event/event_scene.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/event/event_movie.h"
#include "src/event/event_timeline.h"
#include "src/kernel/mode.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/kernel/tint.h"
#include "tests/support/low_object.h"
#include "tests/support/still_motion.h"
#include "tests/support/model_scene.h"
#include "tests/support/play_session.h"

namespace {

using lowtest::LowObject;
using lowtest::LowVector;

// A table of motion references below 4 GiB.
LowVector<Ref32<VxMotion>> Motions(std::initializer_list<VxMotion*> motions) {
    return LowVector<Ref32<VxMotion>>(motions.begin(), motions.end());
}

struct SceneSet {
    LowVector<EventScene> scenes;
    EventSceneFile file{};
    std::vector<uint8_t> timeline = std::vector<uint8_t>(0x3A800, 0);
    explicit SceneSet(std::vector<int32_t> lengths) : scenes(lengths.size()) {
        for (size_t i = 0; i < lengths.size(); ++i) scenes[i].length = lengths[i];
        file.scenes = reinterpret_cast<uint8_t*>(scenes.data());
        file.lastScene = int32_t(lengths.size()) - 1;
        SetPlaybackScene(&file);
        SetPlaybackTimeline(timeline.data());
    }
    ~SceneSet() {
        SetPlaybackScene(nullptr);
        SetPlaybackTimeline(nullptr);
    }
};

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        EventState = 3;
        CurrentEvent = 5;
        ResetEventView();
    }
    void TearDown() override {
        EventState = 0;
        ControlRecords[0].pressed = 0;
    }
};

TEST_F(Playback, Scene0Of301FramesEndsAfter599Steps) {
    SceneSet set({301, 301});
    ResetSceneClock();
    EXPECT_EQ(SceneFrame, 0.5f);
    for (int i = 0; i < 598; ++i) eventExec(nullptr);
    EXPECT_EQ(EventState, 3);
    EXPECT_EQ(SceneFrame, 299.5f);
    eventExec(nullptr);
    EXPECT_EQ(EventState, 4);
    EXPECT_EQ(SceneFrame, 300.0f);
    EXPECT_EQ(PrevSceneFrame, 299.5f);
    // States 2 and 7 hold the clock.
    EventState = 7;
    eventExec(nullptr);
    EXPECT_EQ(SceneFrame, 300.0f);
}

// The clock waits while the game is paused (by a player or the system) or a
// blocking movie plays, and in the caption and save states.
TEST_F(Playback, TheClockWaitsWhilePausedOrWhileABlockingMoviePlays) {
    SceneSet set({301, 301});
    struct Case {
        uint8_t pause;
        int32_t movie;
        int32_t state;
        float after;
    };
    for (const Case& c : {Case{0, 0, 3, 10.5f}, Case{1, 0, 3, 10.0f}, Case{3, 0, 3, 10.0f}, Case{0, 1, 3, 10.0f},
                          Case{0, 0, 2, 10.0f}, Case{0, 0, 7, 10.0f}}) {
        SceneFrame = 10.0f;
        PauseOwner = c.pause;
        MoviePlayingFlag = c.movie;
        EventState = c.state;
        eventExec(nullptr);
        EXPECT_EQ(SceneFrame, c.after) << int(c.pause) << " " << c.movie << " " << c.state;
    }
    PauseOwner = 0;
    MoviePlayingFlag = 0;
}

TEST_F(Playback, CutsFollowTheirLengthsAndTheLocalFrameNeverGoesBelow0) {
    SceneSet set({400, 100, 50});
    struct Case {
        float frame;
        int32_t cut;
        float local;
    };
    const Case cases[] = {{0.5f, 1, 0.5f},    {99.0f, 1, 99.0f},  {99.5f, 2, 0.0f},
                          {120.0f, 2, 20.0f}, {149.0f, 2, 49.0f}, {300.0f, 2, 200.0f}};
    for (const Case& c : cases) {
        SceneFrame = c.frame;
        SelectSceneCut();
        EXPECT_EQ(SceneCut, c.cut) << c.frame;
        EXPECT_FLOAT_EQ(SceneLocalFrame, c.local) << c.frame;
    }
    // The reset's start frames: cut 1 at 0, cut 2 at 100, then scene 0's length.
    ResetEventTimeline();
    EXPECT_EQ(EventSceneStarts[0], 0);
    EXPECT_EQ(EventSceneStarts[1], 100);
    EXPECT_EQ(EventSceneStarts[2], 400);
    EXPECT_EQ(EventSceneStarts[3], -1);
}

TEST_F(Playback, ALastSceneIndexPastTheStartTableIsBounded) {
    std::vector<int32_t> lengths(64, 10);
    lengths[0] = 1000;
    SceneSet set(lengths);
    for (int32_t n : {64, 1000, 0x7FFFFFFF}) {
        set.file.lastScene = n;
        EXPECT_EQ(PlaybackLastScene(), 63) << n;
        ResetEventTimeline();
        EXPECT_EQ(EventSceneStarts[62], 620) << n;
        EXPECT_EQ(EventSceneStarts[63], 1000) << n;
        EXPECT_EQ(PlaybackSceneRecord(64), nullptr);
    }
    set.file.lastScene = -3;
    EXPECT_EQ(PlaybackLastScene(), 0);
    EXPECT_EQ(PlaybackSceneRecord(1), nullptr);
}

TEST_F(Playback, TheCameraFollowsItsCutAndACutWithoutCamerasKeepsTheView) {
    SceneSet set({400, 100, 100});
    lowtest::StillMotion camera(100.0f, 200.0f, 300.0f);
    LowVector<Ref32<VxMotion>> cameras = Motions({&camera.motion});
    set.scenes[1].cameras = cameras.data();
    set.scenes[1].cameraCount = 1;
    SceneFrame = 50.0f;
    SelectSceneCut();
    SceneCameraIndex = 3;  // past the cut's one camera: camera 0
    SetEventSceneCamera();
    EXPECT_EQ(SceneCameraIndex, 0);
    EXPECT_FLOAT_EQ(EventCamera.eye[0], 100.0f);
    EXPECT_FLOAT_EQ(EventCamera.eye[2], 300.0f);
    // The look vector falls back on the view record's (0, 0, -1): yaw 0, pitch 0.
    EXPECT_FLOAT_EQ(EventCamera.target[2], 299.0f);
    EXPECT_EQ(EventCamera.yaw, 0);
    EXPECT_EQ(EventCamera.pitch, 0);
    SceneFrame = 150.0f;
    SelectSceneCut();
    ASSERT_EQ(SceneCut, 2);
    SetEventSceneCamera();
    EXPECT_FLOAT_EQ(EventCamera.eye[0], 100.0f);
    EXPECT_FLOAT_EQ(EventCamera.eye[1], 200.0f);
}

TEST_F(Playback, DrawKindsFollowTheModelMotionsAndFlags) {
    LowObject<VxObject> tree;
    lowtest::StillMotion m(0, 0, 0);
    LowObject<VxMotion> shape(m.motion);
    struct Case {
        bool chunk, mesh, motion, shape;
        uint32_t flags;
        int32_t kind;
    };
    const Case cases[] = {
        {false, false, true, false, 0, 0},  {true, false, false, false, 0, 1},    {false, true, false, false, 0x2, 4},
        {true, false, true, false, 0, 2},   {true, false, true, true, 0, 3},      {true, false, true, false, 0x40, 9},
        {true, false, true, false, 0x8, 6}, {true, false, true, true, 0x20, 7},   {true, false, true, true, 0x204, 3},
        {true, false, true, false, 0x1, 2}, {true, false, false, false, 0x40, 1}, {false, true, true, false, 0x4, 6},
    };
    for (const Case& c : cases) {
        EventEntity e{};
        e.object = c.chunk ? tree.get() : nullptr;
        e.meshObject = c.mesh ? tree.get() : nullptr;
        e.motion = c.motion ? &m.motion : nullptr;
        e.shapeMotion = c.shape ? shape.get() : nullptr;
        e.drawFlags = c.flags;
        EXPECT_EQ(GetEntityDrawKind(&e), c.kind) << c.flags << " " << c.motion << c.shape;
    }
}

TEST_F(Playback, InTheEndingEventsEntitiesOutsideTheViewAreCulled) {
    SceneSet set({400, 300});
    lowtest::StillMotion camera(0.0f, 0.0f, 0.0f);  // at the origin, looking down -z
    LowVector<Ref32<VxMotion>> cameras = Motions({&camera.motion});
    set.scenes[1].cameras = cameras.data();
    set.scenes[1].cameraCount = 1;
    SceneFrame = 10.0f;
    SelectSceneCut();
    LowObject<VxObject> tree;
    lowtest::StillMotion far(0.0f, 0.0f, 9000.0f);
    struct Case {
        float x, y, z;
        uint32_t flags;
        bool moving;
        int32_t kind;
    };
    // Q lies 750 behind the eye (z 750); the up-down test looks from z 1150,
    // the sideways test from z 3350, both within 45 degrees.
    const Case cases[] = {
        {0, 0, -1000, 0, false, 1},    {0, 0, 700, 0, false, 1},      {0, 0, 800, 0, false, 0},
        {0, 0, 1000, 0x2, false, 4},   {5000, 0, -1000, 0, false, 0}, {3000, 0, -1000, 0, false, 1},
        {0, 3000, -1000, 0, false, 0}, {0, 1500, -1000, 0, false, 1}, {0, 0, -1000, 0, true, 0},
    };
    for (int32_t event : {361, 5}) {
        CurrentEvent = event;
        for (const Case& c : cases) {
            EventEntity e{};
            e.object = tree.get();
            e.position[0] = c.x, e.position[1] = c.y, e.position[2] = c.z;
            e.drawFlags = c.flags;
            e.motion = c.moving ? &far.motion : nullptr;  // the motion puts it behind the camera
            const int32_t expected = event == 361 ? c.kind : (c.moving ? 2 : (c.flags & 0x2) ? 4 : 1);
            EXPECT_EQ(GetEntityDrawKind(&e), expected) << event << ": " << c.x << " " << c.y << " " << c.z;
        }
    }
}

TEST_F(Playback, AStepSequenceWaitsForTheAButtonBeforeEachStepAndEnds) {
    SceneSet set({400, 300});
    lowtest::StillMotion a(0, 0, 0, 2), b(0, 0, 0, 3);
    LowVector<Ref32<VxMotion>> pairs = Motions({&a.motion, nullptr, &b.motion, nullptr});
    LowObject<VxObject> tree;
    LowObject<EventStepSequence> seq(EventStepSequence{tree.get(), pairs.data(), 2, 0});
    set.scenes[1].steps = seq.get();
    ResetSceneClock();
    for (int i = 0; i < 10; ++i) eventExec(nullptr);
    EXPECT_EQ(SceneStepState.index, 0);
    EXPECT_EQ(SceneStepState.playing, 0);
    ControlRecords[0].pressed = input_bits::kA;
    StepEventTimeline();
    ControlRecords[0].pressed = 0;
    EXPECT_EQ(SceneStepState.playing, 1);
    for (int i = 0; i < 3; ++i) eventExec(nullptr);
    EXPECT_EQ(SceneStepState.index, 0);
    eventExec(nullptr);  // the clock reaches the first motion's 2 frames
    EXPECT_EQ(SceneStepState.index, 1);
    EXPECT_EQ(SceneStepState.playing, 0);
    for (int i = 0; i < 10; ++i) eventExec(nullptr);
    EXPECT_EQ(SceneStepState.index, 1);
    ControlRecords[0].pressed = input_bits::kA;
    StepEventTimeline();
    ControlRecords[0].pressed = 0;
    for (int i = 0; i < 6; ++i) eventExec(nullptr);
    EXPECT_EQ(SceneStepState.index, -1);
    // A looping sequence starts over instead.
    seq->loop = 1;
    SceneStepState = EventStepState{1, 0.0f, 1, 1};
    for (int i = 0; i < 6; ++i) eventExec(nullptr);
    EXPECT_EQ(SceneStepState.index, 0);
}

TEST_F(Playback, AnimatedTexturesCycleTheirWordsAndSkipPairsWithoutTextures) {
    SceneSet set({400, 300});
    // The records as the scene file holds them (32-bit words), below 4 GiB.
    LowVector<uint16_t> words{0xC005, 0x4007, 0x0009};
    uint16_t &word10 = words[0], &word20 = words[1], &word30 = words[2];
    struct Anim {
        int32_t key;
        Ref32<uint16_t> word;
        int32_t count;
        Ref32<void> entries;
    };
    LowVector<Anim> anims{{10, &word10, 0, nullptr}, {20, &word20, 0, nullptr}, {30, &word30, 0, nullptr}};
    LowVector<Ref32<void>> list{&anims[0], &anims[1], &anims[2]};
    LowObject<VxObject> tree;
    struct ModelRecord {
        Ref32<void> tree;
        int32_t count;
        Ref32<Ref32<void>> list;
    };
    static_assert(sizeof(ModelRecord) == 12, "a model record is three words");
    LowVector<ModelRecord> models{{tree.get(), 3, list.data()}, {nullptr, 0, nullptr}};
    const LowVector<int32_t> pairs{10, 4, 20, 0, 30, -2};
    struct Set {
        Ref32<void> models;
        Ref32<const int32_t> pairs;
        int32_t count;
    };
    LowObject<Set> animated(Set{models.data(), pairs.data(), 3});
    set.file.animatedTextures = reinterpret_cast<uint8_t*>(animated.get());
    SceneFrame = 5.5f;
    eventExec(nullptr);  // 6.0
    EXPECT_EQ(word10, 0xC000 | (10 + 6 % 4));
    EXPECT_EQ(word20, 0x4007);
    EXPECT_EQ(word30, 0x0009);
    SceneFrame = 8.5f;
    eventExec(nullptr);  // 9.0
    EXPECT_EQ(word10, 0xC000 | (10 + 9 % 4));
}

TEST_F(Playback, TheDeformersTakeTheirNodesPlacesUntilTheyAreFreed) {
    testplay::ResetPlaySession();
    modeltest::ColourQuad quadA(255, 0, 0), quadB(0, 255, 0);
    LowVector<VxObject> nodes(3);
    VxObject &owner = nodes[0], &first = nodes[1], &second = nodes[2];
    first.model = &quadA.model;
    second.model = &quadB.model;
    first.flags = second.flags = 0x6;
    for (VxObject* n : {&first, &second})
        for (float& f : n->scl) f = 1.0f;
    owner.child = &first;
    first.sibling = &second;
    LowObject<Ref32<VxObject>> deformable(&owner);
    SceneSet set({400, 300});
    set.file.deformable = deformable.get();
    CreateEventDeformers();
    VxObject* copyA = owner.child;
    ASSERT_NE(copyA, &first);
    VxObject* copyB = copyA->sibling;
    ASSERT_NE(copyB, &second);
    EXPECT_EQ(copyA->model != nullptr, true);
    EXPECT_EQ(copyA->flags & 0x2u, 0u);
    EXPECT_EQ(copyB->flags & 0x6u, 0u);
    EXPECT_EQ(copyB->scl[0], -1.0f);
    EXPECT_EQ(copyB->scl[2], -1.0f);
    // The sources keep their own flags and scale.
    EXPECT_EQ(first.flags, 0x6u);
    EXPECT_EQ(second.scl[0], 1.0f);
    UpdateEventDeformers();
    FreeEventDeformers();
    EXPECT_EQ(owner.child, &first);
    EXPECT_EQ(first.sibling, &second);
    testplay::ResetPlaySession();
}

// ---- Pictures ----

class ScenePictures : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedFog_ = vxFogSettings;
        ResetEventView();
        EventState = 3;
        CurrentEvent = 5;
        SceneFrame = 10.0f;
        SceneCut = 1;
    }
    void TearDown() override {
        // The whole fog record goes back, not only its switch: a later test
        // that turns fog on must not find this test's colour and distances.
        vxFogSettings = savedFog_;
        vxFogSettings.enable = 0;
        vxApplyFog();
        std::memset(StoryStateBlock, 0, 29);
        EventState = 0;
        ModelScene::TearDown();
    }
    VxFogSettings savedFog_{};
    static void Place(VxObject& node, VxChunkModel* model, float x) {
        node = VxObject{};
        node.model = model;
        node.pos[0] = x;
        for (float& s : node.scl) s = 1.0f;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py);
    }
};

TEST_F(ScenePictures, AKind4EntityIsDrawnWithoutFogWhileTheOthersKeepIt) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0), green(0, 255, 0);
    LowVector<VxObject> nodes(2);
    VxObject &left = nodes[0], &right = nodes[1];
    Place(left, &red.model, -1.2f);
    Place(right, &green.model, 1.2f);
    LowVector<EventEntity> entities(2);
    entities[0].object = &left;
    entities[0].drawFlags = 0x2;  // static, no fog
    entities[1].object = &right;
    EventScene scene{};
    scene.entities = entities.data();
    scene.entityCount = 2;
    // Linear fog that is complete well before the quads (5 units away): blue.
    vxFogSettings = VxFogSettings{2, 0.5f, 1.0f, 0xFFFF0000u, 1, 0};
    vxApplyFog();
    DrawSceneEntities(&scene, 0, 0);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -1.2f), 0xFFFF0000u, 8)) << std::hex << At(frame, -1.2f);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.2f), 0xFF0000FFu, 8)) << std::hex << At(frame, 1.2f);
    EXPECT_EQ(vxFogSettings.enable, 1);
    // Another layer draws nothing.
    ClearFrame();
    DrawSceneEntities(&scene, 1, 0);
    EXPECT_EQ(At(Frame(), -1.2f) & 0xFFFFFF, 0u);
}

TEST_F(ScenePictures, UpgradeByteSetHidesTheThirdGroupObjectAndShowsTheOthers) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    LowVector<VxObject> nodes(4);
    VxObject &first = nodes[0], &second = nodes[1], &third = nodes[2], &child = nodes[3];
    Place(first, &red.model, -1.6f);
    Place(second, &blue.model, 0.0f);
    Place(third, &green.model, 1.6f);
    Place(child, &green.model, 0.0f);
    child.pos[1] = -0.9f;
    third.child = &child;
    LowVector<Ref32<VxObject>> upgrades(93, nullptr);
    upgrades[3] = &first;
    upgrades[31 + 3] = &second;
    upgrades[62 + 3] = &third;
    SceneSet set({400, 300});
    set.file.upgrades = upgrades.data();
    LowVector<EventEntity> entities(3);
    entities[0].object = &first;
    entities[1].object = &second;
    entities[2].object = &third;
    EventScene& scene = set.scenes[0];
    scene.entities = entities.data();
    scene.entityCount = 3;
    struct Case {
        uint8_t byte;
        bool firstShown, thirdShown;
    };
    for (const Case& c : {Case{1, true, false}, Case{0, false, true}}) {
        for (VxObject* n : {&first, &second, &third, &child}) n->flags = 0;
        StoryStateBlock[3] = c.byte;
        ApplyUpgradeVisibility();
        ClearFrame();
        DrawSceneEntities(&scene, 0, 0);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_EQ(modeltest::Near(At(frame, -1.6f), 0xFFFF0000u, 8), c.firstShown) << int(c.byte);
        EXPECT_EQ(modeltest::Near(At(frame, 0.0f), 0xFF0000FFu, 8), c.firstShown) << int(c.byte);
        EXPECT_EQ(modeltest::Near(At(frame, 1.6f), 0xFF00FF00u, 8), c.thirdShown) << int(c.byte);
        int px = 0, py = 0;
        Project(1.6f, -0.9f, &px, &py);
        EXPECT_EQ(modeltest::Near(Pixel(frame, px, py), 0xFF00FF00u, 8), c.thirdShown) << "child " << int(c.byte);
    }
}

TEST_F(ScenePictures, AFlaggedEntityIsMirroredAcrossEachPlaneWithThePlanesOpacity) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0);
    LowObject<VxObject> node;
    Place(*node, &red.model, 1.2f);
    LowObject<EventEntity> entityRecord;
    EventEntity& entity = *entityRecord;
    entity.object = node.get();
    entity.drawFlags = 0x80;
    SceneSet set({400, 300});
    set.scenes[0].entities = &entity;
    set.scenes[0].entityCount = 1;
    // One plane x = 0 (corners in the y-z plane, in any winding).
    const LowVector<float> corners{0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1};
    struct Planes {
        int32_t count;
        int32_t opacity[32];
        Ref32<const float> corners;
    };
    static_assert(offsetof(Planes, corners) == 0x84, "corner pointer at 0x84");
    LowObject<Planes> planeRecord;
    Planes& planes = *planeRecord;
    planes.count = 1;
    planes.corners = corners.data();
    set.file.reflections = reinterpret_cast<uint8_t*>(&planes);
    struct Case {
        int32_t opacity;
        uint32_t flags;
        int lowRed, highRed;
    };
    for (const Case& c : {Case{100, 0x80, 0xF0, 0xFF}, Case{50, 0x80, 0x60, 0xA0}, Case{100, 0, 0, 0x08}}) {
        planes.opacity[0] = c.opacity;
        entity.drawFlags = c.flags;
        ClearFrame();
        DrawSceneReflections(&set.scenes[0]);
        const std::vector<uint8_t> frame = Frame();
        const int redAt = int((At(frame, -1.2f) >> 16) & 0xFF);
        EXPECT_GE(redAt, c.lowRed) << c.opacity << " " << c.flags;
        EXPECT_LE(redAt, c.highRed) << c.opacity << " " << c.flags;
        // The entity itself is not drawn by the reflection pass.
        EXPECT_EQ(At(frame, 1.2f) & 0xFFFFFF, 0u);
    }
}

TEST_F(ScenePictures, TheTwoEventLightsAreFarDirectionalLightsOfTheirTracks) {
    if (HasFatalFailure()) return;
    EventLights[0] = EventLightSettings{{3.0f, 0.0f, 4.0f}, {0.2f, 0.4f, 0.6f}, 1.0f, {0.5f, 0.5f, 0.5f}};
    EventLights[1] = EventLightSettings{{0.0f, -3.0f, 4.0f}, {1.0f, 0.5f, 0.25f}, 0.0f, {0.0f, 0.0f, 0.0f}};
    vxIdentityMatrix(nullptr);
    SetEventSceneLights();
    // Directions normalised in place; light 2 takes its track's direction as it is.
    EXPECT_FLOAT_EQ(EventLights[1].direction[1], -0.6f);
    EXPECT_FLOAT_EQ(EventLights[1].direction[2], 0.8f);
    const VxLight* two = vxLightTable[2];
    EXPECT_FLOAT_EQ(two->dir[1], -0.6f);
    EXPECT_FLOAT_EQ(two->dir[2], 0.8f);
    EXPECT_FLOAT_EQ(two->pos[1], 60000.0f);
    EXPECT_FLOAT_EQ(two->pos[2], -80000.0f);
    EXPECT_NEAR(two->color[1], 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(two->color[2], 0.25f, 1.0f / 255.0f);
    // Light 1 (identity matrix): the first track's direction.
    const VxLight* one = vxLightTable[1];
    EXPECT_FLOAT_EQ(one->dir[0], 0.6f);
    EXPECT_FLOAT_EQ(one->pos[2], -80000.0f);
    EXPECT_NEAR(one->color[2], 0.6f, 1.0f / 255.0f);
    EventLights[0] = EventLights[1] = EventLightSettings{};
}

TEST_F(ScenePictures, TheDisplayPassesDrawFromTheCutsCameraAndTheFadeCoversTheScreen) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0);
    LowObject<VxObject> node;
    Place(*node, &red.model, 0.0f);
    LowObject<EventEntity> entityRecord;
    EventEntity& entity = *entityRecord;
    entity.object = node.get();
    SceneSet set({400, 100, 100});
    set.scenes[0].entities = &entity;
    set.scenes[0].entityCount = 1;
    lowtest::StillMotion eyeLeft(0.0f, 0.0f, 5.0f), eyeRight(1.2f, 0.0f, 5.0f);
    LowVector<Ref32<VxMotion>> firstCameras = Motions({&eyeLeft.motion});
    LowVector<Ref32<VxMotion>> secondCameras = Motions({&eyeRight.motion});
    set.scenes[1].cameras = firstCameras.data();
    set.scenes[1].cameraCount = 1;
    set.scenes[2].cameras = secondCameras.data();
    set.scenes[2].cameraCount = 1;
    EventLights[0] = EventLightSettings{{0, -1, 0}, {0, 0, 0}, 1.0f, {1.0f, 1.0f, 1.0f}};
    EventLights[1] = EventLightSettings{{0, -1, 0}, {0, 0, 0}, 0.0f, {0, 0, 0}};
    EventFadeColour = EventSecondColour = 0;
    struct Case {
        float frame;
        float redX, darkX;
    };
    // Cut 1 looks at the quad from straight in front; cut 2 from 1.2 to the
    // right, so the quad moves 1.2 to the left in the picture.
    for (const Case& c : {Case{50.0f, 0.0f, -1.2f}, Case{150.0f, -1.2f, 0.3f}}) {
        SceneFrame = c.frame;
        SelectSceneCut();
        ClearFrame();
        EventScenePreDisplay(nullptr);
        EventSceneDisplay(nullptr);
        EventSceneLateDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, c.redX), 0xFFFF0000u, 8))
            << c.frame << std::hex << " " << At(frame, c.redX);
        EXPECT_EQ(At(frame, c.darkX) & 0xFFFFFF, 0u) << c.frame;
    }
    // An opaque fade colour covers everything in the third pass.
    EventFadeColour = 0xFF00FF00u;
    ClearFrame();
    EventSceneDisplay(nullptr);
    EventSceneLateDisplay(nullptr);
    const std::vector<uint8_t> covered = Frame();
    EXPECT_TRUE(modeltest::Near(At(covered, -1.2f), 0xFF00FF00u, 4)) << std::hex << At(covered, -1.2f);
    EXPECT_TRUE(modeltest::Near(Pixel(covered, 2, 2), 0xFF00FF00u, 4)) << std::hex << Pixel(covered, 2, 2);
    EventFadeColour = 0;
    EventLights[0] = EventLights[1] = EventLightSettings{};
}

// While the game is paused none of the three passes draws: neither the scene
// nor the fade.
TEST_F(ScenePictures, APausedGameDrawsNoSceneAndNoFade) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0);
    LowObject<VxObject> node;
    Place(*node, &red.model, 0.0f);
    LowObject<EventEntity> entityRecord;
    EventEntity& entity = *entityRecord;
    entity.object = node.get();
    SceneSet set({400, 100});
    set.scenes[0].entities = &entity;
    set.scenes[0].entityCount = 1;
    lowtest::StillMotion eye(0.0f, 0.0f, 5.0f);
    LowVector<Ref32<VxMotion>> cameras = Motions({&eye.motion});
    set.scenes[1].cameras = cameras.data();
    set.scenes[1].cameraCount = 1;
    EventLights[0] = EventLightSettings{{0, -1, 0}, {0, 0, 0}, 1.0f, {1.0f, 1.0f, 1.0f}};
    EventSecondColour = 0;
    struct Case {
        uint8_t pause;
        uint32_t fade;
        uint32_t centre, corner;  // expected colours
    };
    for (const Case& c :
         {Case{0, 0, 0xFFFF0000u, 0xFF000000u}, Case{3, 0, 0xFF000000u, 0xFF000000u},
          Case{0, 0x800000FFu, 0xFF7F0080u, 0xFF000080u}, Case{1, 0x800000FFu, 0xFF000000u, 0xFF000000u}}) {
        PauseOwner = c.pause;
        EventFadeColour = c.fade;
        SceneFrame = 50.0f;
        SelectSceneCut();
        ClearFrame();
        EventScenePreDisplay(nullptr);
        EventSceneDisplay(nullptr);
        EventSceneLateDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        // Colours only (the alpha the blend leaves in the picture is not shown).
        const uint32_t centre = At(frame, 0.0f) | 0xFF000000u, corner = Pixel(frame, 2, 2) | 0xFF000000u;
        EXPECT_TRUE(modeltest::Near(centre, c.centre, 8)) << int(c.pause) << std::hex << " " << centre;
        EXPECT_TRUE(modeltest::Near(corner, c.corner, 8)) << int(c.pause) << std::hex << " " << corner;
    }
    PauseOwner = 0;
    EventFadeColour = 0;
    EventLights[0] = EventLightSettings{};
}

// Chunk shader-mode word and motion special byte as seen by the chunk drawer's
// channel set-up during each draw.
int32_t gSeenShaderMode = 0;
int32_t gSeenSpecialByte = 0;
int32_t gChannelSetUps = 0;
void RecordDrawModes(int) {
    ++gChannelSetUps;
    if (VxChunkShaderMode > gSeenShaderMode) gSeenShaderMode = VxChunkShaderMode;
    if (VxMotionSpecialByte > gSeenSpecialByte) gSeenSpecialByte = VxMotionSpecialByte;
}

// Events 22, 131 and 200 draw their static entities flagged 0x1 or 0x200 with
// the chunk shader-mode word 1; event 207 draws entity 3 of cut 7 and entity 2
// of cut 9 with the motion special byte 1, event 131 entity 4 of cuts 4 and 5
// with the shader-mode word 1 (both with their motions, flagged the same way).
// Both are 0 again after the draw, and the entity is drawn as any other.
TEST_F(ScenePictures, AFewEventsDrawTheirFlaggedEntitiesInTheSpecialShaderModes) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad red(255, 0, 0);
    LowObject<VxObject> node;
    Place(*node, &red.model, 0.0f);
    lowtest::StillMotion still(0.0f, 0.0f, 0.0f);
    SceneSet set({1000, 100, 100, 100, 100, 100, 100, 100, 100, 100});
    EventLights[0] = EventLightSettings{{0, -1, 0}, {0, 0, 0}, 1.0f, {1.0f, 1.0f, 1.0f}};
    SetEventSceneLights();
    struct Case {
        int32_t event, cut, index;
        bool motion;
        uint32_t flags;
        int32_t shaderMode, specialByte;
    };
    const Case cases[] = {
        {22, 1, 0, false, 0x1, 1, 0},   {200, 1, 0, false, 0x200, 1, 0}, {131, 2, 1, false, 0x1, 1, 0},
        {22, 1, 0, false, 0x0, 0, 0},   {21, 1, 0, false, 0x1, 0, 0},    {207, 7, 3, false, 0x1, 0, 0},
        {207, 7, 3, true, 0x1, 0, 1},   {207, 9, 2, true, 0x200, 0, 1},  {207, 7, 2, true, 0x1, 0, 0},
        {207, 9, 2, true, 0x0, 0, 0},   {207, 8, 3, true, 0x1, 0, 0},    {131, 4, 4, true, 0x1, 1, 0},
        {131, 5, 4, true, 0x200, 1, 0}, {131, 6, 4, true, 0x1, 0, 0},    {131, 4, 3, true, 0x1, 0, 0},
        {22, 1, 0, true, 0x1, 0, 0},
    };
    const uint32_t drawFlags = VxDrawFlags;
    VxDrawFlags |= kVxDrawMaterialHooks;
    VxChannelHook = RecordDrawModes;
    for (const Case& c : cases) {
        CurrentEvent = c.event;
        SceneCut = c.cut;
        LowVector<EventEntity> entities(size_t(c.index) + 1);  // the others have no model
        entities[size_t(c.index)].object = node.get();
        entities[size_t(c.index)].motion = c.motion ? &still.motion : nullptr;
        entities[size_t(c.index)].drawFlags = c.flags;
        EventScene& scene = set.scenes[size_t(c.cut)];
        scene.entities = entities.data();
        scene.entityCount = int32_t(entities.size());
        gSeenShaderMode = gSeenSpecialByte = gChannelSetUps = 0;
        ClearFrame();
        DrawSceneEntities(&scene, 0, 0);
        scene.entities = nullptr;
        scene.entityCount = 0;
        const std::vector<uint8_t> frame = Frame();
        const std::string what = std::to_string(c.event) + " cut " + std::to_string(c.cut) + " entity " +
                                 std::to_string(c.index) + (c.motion ? " motion" : " static");
        EXPECT_GT(gChannelSetUps, 0) << what;
        EXPECT_EQ(gSeenShaderMode, c.shaderMode) << what;
        EXPECT_EQ(gSeenSpecialByte, c.specialByte) << what;
        EXPECT_EQ(VxChunkShaderMode, 0) << what;
        EXPECT_EQ(VxMotionSpecialByte, 0) << what;
        // Drawn (in the colour the recording channel set-up leaves: not black).
        EXPECT_NE(At(frame, 0.0f) & 0xFFFFFF, 0u) << what;
    }
    VxChannelHook = nullptr;
    VxDrawFlags = drawFlags;
    EventLights[0] = EventLightSettings{};
}

TEST_F(ScenePictures, SixteenShadeEntitiesCastFifteenShades) {
    if (HasFatalFailure()) return;
    modeltest::ColourQuad white(255, 255, 255);
    LowVector<VxObject> nodes(16);
    LowVector<EventEntity> entities(16);
    for (int i = 0; i < 16; ++i) {
        Place(nodes[i], &white.model, float(i));
        entities[i].object = &nodes[i];
        entities[i].shadeObject = &nodes[i];
    }
    SceneSet set({400, 300});
    set.file.shadeSwitch = 1;
    set.scenes[0].entities = entities.data();
    set.scenes[0].entityCount = 16;
    CreateMovieTextureSlots();
    ResetPointLights();
    EventScenePreDisplay(nullptr);
    EXPECT_EQ(PointLightCount, 15);
    EXPECT_EQ(EventShadeCount(), 15);
    // Each light sits at its entity and carries a texture of its own.
    EXPECT_FLOAT_EQ(PointLights[14].position.x, 14.0f);
    EXPECT_NE(PointLights[0].texture, PointLights[1].texture);
    // Without the scene's shade switch no shade is cast.
    set.file.shadeSwitch = 0;
    ResetPointLights();
    EventScenePreDisplay(nullptr);
    EXPECT_EQ(PointLightCount, 0);
    ReleaseMovieTextureSlots();
}

}  // namespace
