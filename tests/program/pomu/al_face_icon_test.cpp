// The creature's face and emotion icon: eye and mouth textures by the tables
// (read from the face models' polygon lists), timed expressions, the eyelids,
// the blink and its quick second blink; the icon's handlers and their queue,
// the ball colours, the halo frames, and the ball drawn by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

// A texture-swappable face model: a chunk model, its four slots, and a
// polygon list of three texture chunks (data words with their top flag bits
// 0xC000, 0x4000 and 0) and the end chunk.
struct FaceModel {
    struct Record {
        VxChunkModel model;
        int16_t slots[4];
    };
    lowtest::LowObject<Record> record;
    lowtest::LowVector<uint16_t> words;
    FaceModel() {
        words = lowtest::ToLow(std::vector<uint16_t>{8, 0xC000 | 101, 8, 0x4000 | 102, 8, 103, 255, 0});
        std::memset(record.get(), 0, sizeof(Record));
        record->model.plist = reinterpret_cast<int16_t*>(words.data());
        for (int16_t& s : record->slots) s = -1;
    }
    VxChunkModel* get() { return &record->model; }
    int Texture(int chunk) const { return words[size_t(2 * chunk + 1)] & 0x1FFF; }
    int Flags(int chunk) const { return words[size_t(2 * chunk + 1)] & 0xC000; }
};

class AlFaceIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        crt::srand(4321);
        task = CreateTask(2, nullptr, "FACE");
        ASSERT_NE(task, nullptr);
        task->objectWork = static_cast<ObjectWork*>(CallocTagged(1, sizeof(PomuWork), "test", 1));
        ASSERT_NE(task->objectWork, nullptr);
        std::memset(&data, 0, sizeof data);
        work()->data = &data;
        data.kind = 2;
    }
    void TearDown() override {
        FreeTagged(task->objectWork, "test", 2);
        task->objectWork = nullptr;
        FreeTask(task);
    }
    PomuWork* work() { return PomuWorkOf(task); }
    // The face set up for the record's kind, with the test's models.
    void Face() {
        AL_FaceInit(task);
        work()->face.leftEyeModel = left.get();
        work()->face.rightEyeModel = right.get();
        work()->face.mouthModel = mouth.get();
    }
    Task* task = nullptr;
    PomuData data;
    FaceModel left, right, mouth;
};

TEST_F(AlFaceIconTest, EyeTexturesFollowTheTablesByKindAndVariant) {
    struct Case {
        uint8_t kind;
        int eye;
        int texture;
    } cases[] = {
        {2, 3, 3},   {2, 8, 5},   {2, 13, 12}, {2, 0, 0},   {2, 9, 0},  {2, 10, 0},  {6, 0, 9},
        {6, 5, 5},   {7, 10, 8},  {8, 9, 0},   {20, 0, 10}, {20, 7, 7}, {21, 0, 11}, {21, 7, 7},
        {21, 3, 11}, {22, 9, 12}, {2, 14, 0},  {2, 200, 0}, {2, -3, 0},  // outside the table: eye 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " eye " << c.eye);
        data.kind = c.kind;
        Face();
        AL_FaceSetEye(-1, c.eye, task);
        for (FaceModel* m : {&left, &right}) {
            EXPECT_EQ(m->Texture(0), c.texture);
            EXPECT_EQ(m->Texture(2), c.texture);  // every texture chunk
            EXPECT_EQ(m->Flags(0), 0xC000);       // the top flag bits stay
            EXPECT_EQ(m->Flags(1), 0x4000);
        }
    }
}

TEST_F(AlFaceIconTest, AnEyeSetForSixtyFramesReturnsToRestAndSuspendsTheBlink) {
    data.restEye = 0;
    Face();
    AL_FaceSetEye(60, 3, task);
    for (int f = 1; f <= 59; ++f) {
        AL_FaceUpdate(task);
        ASSERT_EQ(left.Texture(0), 3) << f;
        ASSERT_EQ(work()->face.blinkState, kBlinkSuspended) << f;
        ASSERT_EQ(work()->face.blinkAngle, 0) << f;
    }
    AL_FaceUpdate(task);  // the 60th
    EXPECT_EQ(left.Texture(0), 0);
    EXPECT_EQ(right.Texture(0), 0);
    EXPECT_EQ(work()->face.eye, 0);
    EXPECT_EQ(work()->face.eyeTimer, -1);
    EXPECT_EQ(work()->face.blinkState, kBlinkWaiting);  // blinking again
}

TEST_F(AlFaceIconTest, KindTenRestsHalfClosed) {
    data.kind = 10;
    data.restEye = 4;  // its personality's eye is overruled
    Face();
    EXPECT_EQ(data.restEye, 10);
    EXPECT_EQ(work()->face.restEye, 10);
    EXPECT_EQ(work()->face.eyelidATarget, 0x3555);
    EXPECT_EQ(work()->face.eyelidBTarget, 0xE38);
    for (int f = 0; f < 20; ++f) AL_FaceUpdate(task);
    EXPECT_EQ(work()->face.eyelidA, 0x3555);  // 1024 a frame
    EXPECT_EQ(work()->face.eyelidB, 0xE38);   // 512 a frame
    AL_FaceSetEye(-1, 0, task);               // eye 0 of a creature resting with 10
    EXPECT_EQ(work()->face.eyelidATarget, 0x3555);
    EXPECT_EQ(work()->face.eyelidBTarget, 0xE38);
    data.kind = 2;
    data.restEye = 0;
    Face();
    AL_FaceSetEye(-1, 0, task);
    EXPECT_EQ(work()->face.eyelidATarget, 0);
    EXPECT_EQ(work()->face.eyelidBTarget, 0);
}

TEST_F(AlFaceIconTest, EyeNineClosesItsLidsAndThenShowsTextureFive) {
    Face();
    AL_FaceSetEye(-1, 9, task);
    EXPECT_EQ(work()->face.eyelidATarget, 0x4000);
    int frames = 0;
    while (left.Texture(0) != 5 && frames < 100) {
        AL_FaceUpdate(task);
        ++frames;
    }
    // Eyelid A passes 15,360 on the 16th frame (1024 a frame).
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(right.Texture(0), 5);
}

TEST_F(AlFaceIconTest, BlinksWaitLongOrAQuickZeroToFourFrames) {
    Face();
    int quick = 0, slow = 0;
    int prev = work()->face.blinkState;
    for (int f = 0; f < 400000 && (quick < 20 || slow < 20); ++f) {
        AL_FaceUpdate(task);
        const PomuFaceBlock& face = work()->face;
        if (prev == kBlinkOpening && face.blinkState == kBlinkWaiting) {
            const int w = face.blinkWait;
            ASSERT_TRUE((w >= 0 && w <= 4) || (w >= 100 && w <= 499)) << w;
            (w <= 4 ? quick : slow) += 1;
        }
        ASSERT_LE(face.blinkAngle + face.eyelidA, 0x8000);
        prev = face.blinkState;
    }
    EXPECT_GE(quick, 20);
    EXPECT_GE(slow, 20);
}

TEST_F(AlFaceIconTest, MouthPairsGoToTheFirstTwoTextureChunks) {
    struct Case {
        uint8_t kind;
        int mouth;
        int first, second;
    } cases[] = {{2, 8, 11, 10}, {2, 1, 2, 1}, {2, 11, 16, 15}, {2, 4, 5, 0}, {2, 13, 0, 0}, {21, 8, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " mouth " << c.mouth);
        mouth.words[1] = 0xC000 | 101;
        mouth.words[3] = 0x4000 | 102;
        mouth.words[5] = 103;
        data.kind = c.kind;
        Face();
        AL_FaceSetMouth(task, -1, c.mouth);
        EXPECT_EQ(mouth.words[1], 0xC000 | c.first);
        EXPECT_EQ(mouth.words[3], 0x4000 | c.second);
        EXPECT_EQ(mouth.words[5], 103);  // the third chunk is left alone
    }
    // A timed mouth returns to the resting one.
    data.kind = 2;
    data.restMouth = 9;
    Face();
    AL_FaceSetMouth(task, 30, 8);
    for (int f = 0; f < 29; ++f) AL_FaceUpdate(task);
    EXPECT_EQ(mouth.Texture(0), 11);
    AL_FaceUpdate(task);
    EXPECT_EQ(mouth.Texture(0), 13);
    EXPECT_EQ(mouth.Texture(1), 12);
}

// ---- The icon ----

TEST_F(AlFaceIconTest, HandlerOneRisesHoldsFallsAndGivesWayToHandlerZero) {
    AL_IconInit(task);
    AL_IconStep(task);
    EXPECT_EQ(work()->icon.handler, 0);
    EXPECT_EQ(work()->icon.symbol, kIconNoSymbol);
    AL_SetEmotion(task, 1, 60);
    AL_IconStep(task);  // handler 0 finishes on the request: handler 1's first frame
    ASSERT_EQ(work()->icon.handler, 1);
    EXPECT_EQ(work()->icon.requestCounter, 59);
    float prev = 0.0f;
    // It runs in the 59 frames left of its 60, rising.
    for (int f = 1; f <= 59; ++f) {
        AL_IconStep(task);
        const float rise = work()->icon.symbolOffset.y;
        ASSERT_EQ(work()->icon.handler, 1) << f;
        ASSERT_EQ(work()->icon.symbol, 1) << f;
        if (f < 5) EXPECT_LT(rise, 2.0f) << f;
        else EXPECT_EQ(rise, 2.0f) << f;
        EXPECT_GE(rise, prev) << f;
        prev = rise;
    }
    int falls = 0;
    while (work()->icon.handler == 1 && falls < 20) {
        AL_IconStep(task);
        if (work()->icon.handler != 1) break;
        ++falls;
        EXPECT_NEAR(work()->icon.symbolOffset.y, 2.0f - 0.22f * float(falls), 1e-5f) << falls;
    }
    EXPECT_EQ(falls, 9);  // 2.0 - 9 x 0.22 = 0.02; one more would go below 0
    EXPECT_EQ(work()->icon.handler, 0);
    AL_IconStep(task);
    EXPECT_EQ(work()->icon.symbol, kIconNoSymbol);
}

TEST_F(AlFaceIconTest, ARequestDuringASymbolWaitsForItsEnd) {
    AL_IconInit(task);
    AL_SetEmotion(task, 3, 40);
    AL_IconStep(task);
    ASSERT_EQ(work()->icon.handler, 3);
    for (int f = 0; f < 10; ++f) AL_IconStep(task);
    AL_SetEmotion(task, 1, 30);
    float prev = work()->icon.symbolOffset.y;
    int frames = 0;
    while (work()->icon.handler == 3 && frames < 100) {
        AL_IconStep(task);
        ++frames;
        if (work()->icon.handler != 3) break;
        EXPECT_EQ(work()->icon.symbol, 2);
        EXPECT_LE(work()->icon.symbolOffset.y, prev);  // symbol 2 falls away first
        prev = work()->icon.symbolOffset.y;
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(work()->icon.handler, 1);
    EXPECT_EQ(work()->icon.requestCounter, 29);  // its own 30 frames, one gone
}

TEST_F(AlFaceIconTest, BallColoursByKindAlignmentAndProgress) {
    struct Case {
        uint8_t kind;
        float alignment, progress;
        uint32_t colour;
    } cases[] = {
        {2, 0.0f, 0.0f, 0xFFFFFF4Cu},  {2, 1.0f, 0.0f, 0xFF007FFFu},  {2, -1.0f, 0.0f, 0xFFFF7F7Fu},
        {5, 0.0f, 0.0f, 0xFFFFCC7Fu},  {13, 0.0f, 0.0f, 0xFF00CCFFu}, {19, 0.6f, 0.0f, 0xFFFFCC00u},
        {20, 0.0f, 1.0f, 0xFFFFFFFFu}, {21, 0.0f, 0.0f, 0xFFFFFF00u}, {22, 0.0f, 0.0f, 0xFFFFFFFFu},
        {23, 0.0f, 0.0f, 0xFF4CFF00u}, {24, 0.5f, 0.5f, 0xFF4CFF00u}, {25, 0.0f, 0.0f, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind));
        data.kind = c.kind;
        data.alignment = c.alignment;
        data.evolution = c.progress;
        EXPECT_EQ(AL_IconColour(task), c.colour);
    }
    // Half way to the hero side, grown: (1 - h) M(neutral) + h M(hero side),
    // each M by the axes, worked out here in double precision.
    data.kind = 2;
    data.alignment = 0.5f;
    data.evolution = 0.5f;
    data.axisA = 0.5f;
    data.axisB = -0.5f;
    const double n[6][3] = {{255, 255, 76}, {255, 255, 0}, {0, 178, 255}, {255, 255, 0}, {0, 255, 178}, {255, 153, 51}};
    const double h[6][3] = {{0, 127, 255},   {0, 127, 255},   {127, 255, 0},
                            {178, 127, 255}, {255, 153, 153}, {255, 255, 0}};
    const auto M = [](const double s[6][3], int k) {
        const double x = (0.5 * s[5][k] + 0.5 * s[1][k]) * 0.5 + (0.5 * s[2][k] + 0.5 * s[1][k]) * 0.5;
        return 0.5 * x + 0.5 * s[0][k];
    };
    const uint32_t colour = AL_IconColour(task);
    for (int k = 0; k < 3; ++k) {
        const int want = int(0.5 * M(n, k) + 0.5 * M(h, k));
        const int got = int((colour >> (16 - 8 * k)) & 0xFF);
        EXPECT_NEAR(got, want, 1) << k;
    }
}

TEST_F(AlFaceIconTest, HaloFramesByDegrees) {
    const int cases[][2] = {{0, 1},   {14, 1},  {15, 2},   {45, 5},   {50, 5},   {51, 6},  {90, 18},
                            {91, 18}, {92, 19}, {165, 34}, {166, 35}, {180, 35}, {181, 1}, {226, 5}};
    for (const auto& c : cases) EXPECT_EQ(AL_IconHaloFrame(c[0]), c[1]) << c[0];
}

// ---- The ball by pixels ----

class AlIconDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        vxInitTextureTable(textureTable);
        vxInitTextureInfoPool(texturePool);
        for (int i = 0; i < kTextures; ++i) {
            pixels[i].assign(16, i == 0 ? 0xFFFFFFFFu : 0xFFFFFF00u | uint32_t(4 * i));
            *raws[i] = VxRawTexture{pixels[i].data(), 6, {0, 0}, 4, 4};
            names[size_t(i)] = VxTexName{raws[i].get(), kVxTexAttrRaw, {}};
            names[size_t(i)].globalIndex = 1700 + i;
        }
        *list = VxTexlist{names.data(), kTextures};
        vxLoadTexlist(list.get());
        AL_IconTexlist = list.get();
        task = CreateTask(2, nullptr, "ICON");
        ASSERT_NE(task, nullptr);
        task->objectWork = static_cast<ObjectWork*>(CallocTagged(1, sizeof(PomuWork), "test", 1));
        ASSERT_NE(task->objectWork, nullptr);
        std::memset(&data, 0, sizeof data);
        PomuWork* w = PomuWorkOf(task);
        w->data = &data;
        data.kind = 2;
        w->flags = kPomuFlagDrawIcon;
        w->object.pos = {0.0f, -6.0f, 0.0f};  // head point 5.0 above: the base at the origin
        AL_IconInit(task);
        AL_IconColour(task);
        w->icon.spinAngle = 0x4000;  // pulse 1.0: sin(0x8000) = 0
    }
    void TearDown() override {
        AL_IconTexlist = nullptr;
        vxReleaseTexlist(list.get());
        FreeTagged(task->objectWork, "test", 2);
        task->objectWork = nullptr;
        FreeTask(task);
        ModelScene::TearDown();
    }
    static constexpr int kTextures = 58;
    static inline VxTexTableEntry textureTable[kVxTextureTableSize];
    static inline VxTexInfo texturePool[kVxTextureTableSize];
    std::vector<uint32_t> pixels[kTextures];
    lowtest::LowObject<VxRawTexture> raws[kTextures];
    lowtest::LowVector<VxTexName> names{size_t(kTextures)};
    lowtest::LowObject<VxTexlist> list;
    Task* task = nullptr;
    PomuData data;
};

TEST_F(AlIconDrawTest, TheNeutralChildsBallShowsItsColourAboveTheHead) {
    ClearFrame();
    AL_IconDraw(task);
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    // The ball: a square of half size 0.55 raised 0.3 above the base.
    int cx, cy, top, bottom, outside;
    Project(0.0f, 0.3f, &cx, &cy);
    Project(0.0f, 0.3f + 0.45f, &cx, &top);
    Project(0.0f, 0.3f - 0.45f, &cx, &bottom);
    Project(0.0f, 0.3f + 0.75f, &cx, &outside);
    for (int y : {cy, top, bottom}) {
        const uint32_t p = Pixel(frame, cx, y) & 0xFFFFFFu;
        EXPECT_NEAR(int(p >> 16), 255, 2) << std::hex << p;
        EXPECT_NEAR(int((p >> 8) & 255), 255, 2) << std::hex << p;
        EXPECT_NEAR(int(p & 255), 76, 2) << std::hex << p;
    }
    EXPECT_EQ(Pixel(frame, cx, outside) & 0xFFFFFFu, 0u);
    // Headgear 12 hides the ball.
    data.headgear = 12;
    ClearFrame();
    AL_IconDraw(task);
    vxEndPrimitive();
    const std::vector<uint8_t> hidden = Frame();
    EXPECT_EQ(Pixel(hidden, cx, cy) & 0xFFFFFFu, 0u);
}

// A creature's icon starts after its shape, whose morph gave the ball its
// colour: starting the icon keeps that colour on the screen.
TEST_F(AlIconDrawTest, StartingTheIconKeepsTheBallColourTheShapeGaveIt) {
    AL_IconInit(task);
    PomuWorkOf(task)->icon.spinAngle = 0x4000;
    ClearFrame();
    AL_IconDraw(task);
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    int cx, cy;
    Project(0.0f, 0.3f, &cx, &cy);
    const uint32_t p = Pixel(frame, cx, cy) & 0xFFFFFFu;
    EXPECT_NEAR(int(p >> 16), 255, 2) << std::hex << p;
    EXPECT_NEAR(int((p >> 8) & 255), 255, 2) << std::hex << p;
    EXPECT_NEAR(int(p & 255), 76, 2) << std::hex << p;
}

TEST_F(AlIconDrawTest, AHeldCreaturesBallDropsByOne) {
    PomuWorkOf(task)->object.flags |= 0x8000;
    ClearFrame();
    AL_IconDraw(task);
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    int cx, cy, old;
    Project(0.0f, -0.7f, &cx, &cy);
    Project(0.0f, 0.3f + 0.5f, &cx, &old);  // above where it stood
    const uint32_t p = Pixel(frame, cx, cy) & 0xFFFFFFu;
    EXPECT_NEAR(int(p >> 16), 255, 2) << std::hex << p;
    EXPECT_NEAR(int(p & 255), 76, 2) << std::hex << p;
    EXPECT_EQ(Pixel(frame, cx, old) & 0xFFFFFFu, 0u);
}

// A halo kind: the frame by the angle between the head's up and the line of
// sight (texture frame + 6, each halo texture's blue 4 x its number, times the
// ball's blue 255), drawn at twice the size.
TEST_F(AlIconDrawTest, TheHaloFrameFollowsTheLineOfSight) {
    data.kind = 6;
    AL_IconColour(task);
    EXPECT_EQ(PomuWorkOf(task)->icon.colour, 0xFF7FFFFFu);  // kind 6 at progress 0
    struct Case {
        bool camera;
        int frame;                          // halo frame
    } cases[] = {{false, 35}, {true, 18}};  // no camera: straight up, 180 degrees; ahead: 90
    const int32_t savedCurrent = CameraCurrent;
    CameraState* const saved = CameraStates[0];
    CameraState eye{};
    eye.eye = {0.0f, 0.0f, 5.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        CameraCurrent = c.camera ? 0 : -1;
        CameraStates[0] = c.camera ? &eye : nullptr;
        ClearFrame();
        AL_IconDraw(task);
        vxEndPrimitive();
        const std::vector<uint8_t> frame = Frame();
        int cx, cy, wide, outside;
        Project(0.0f, 0.3f, &cx, &cy);
        Project(0.9f, 0.3f, &wide, &cy);  // inside 2 x 0.55, outside 0.55
        Project(1.3f, 0.3f, &outside, &cy);
        for (int x : {cx, wide}) {
            const uint32_t p = Pixel(frame, x, cy) & 0xFFFFFFu;
            EXPECT_NEAR(int(p >> 16), 127, 2) << std::hex << p;
            EXPECT_NEAR(int((p >> 8) & 255), 255, 2) << std::hex << p;
            EXPECT_NEAR(int(p & 255), 4 * (c.frame + 6), 2) << std::hex << p;
        }
        EXPECT_EQ(Pixel(frame, outside, cy) & 0xFFFFFFu, 0u);
    }
    CameraStates[0] = saved;
    CameraCurrent = savedCurrent;
}

}  // namespace
