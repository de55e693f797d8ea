// Stage 25's drawing side (see stg25_draw.h): the pool heights and the view
// test, the colours, the additive and spark draws, the fog switch and the
// background and floor displays.
#include "src/stg25/stg25_draw.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/stg25/stg25_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

FogData Stage25FogRecord{};
FogData Stage59FogRecord{};

namespace {

// The entries start without a texture (a null entry, not the index -1 of an
// unloaded list): the chunk binder reads the entry of a texture chunk as it
// stands, and a pool drawn while the archive is missing must find no texture
// there rather than a wild pointer.
VxTexName gWaterNames[kStage25WaterPictures] = {
    {"stg25_water00", 0, {0}}, {"stg25_water01", 0, {0}}, {"stg25_water02", 0, {0}}, {"stg25_water03", 0, {0}},
    {"stg25_water04", 0, {0}}, {"stg25_water05", 0, {0}}, {"stg25_water06", 0, {0}}, {"stg25_water07", 0, {0}},
    {"stg25_water08", 0, {0}}, {"stg25_water09", 0, {0}}, {"stg25_water10", 0, {0}}, {"stg25_water11", 0, {0}},
    {"stg25_water12", 0, {0}}, {"stg25_water13", 0, {0}},
};

}  // namespace

VxTexlist Stage25WaterTexlist = {gWaterNames, kStage25WaterPictures};

const uint8_t kStage25TilePhase[3][8] = {
    {0, 1, 2, 3, 3, 2, 1, 0},
    {1, 2, 3, 0, 0, 3, 2, 1},
    {0, 1, 2, 3, 3, 2, 1, 0},
};
const uint8_t kStage25TileModel[2][3] = {{2, 1, 0}, {2, 1, 0}};

namespace {

int32_t ScreenIndex() { return CurrentViewportIndex == 1 ? 1 : 0; }
const CameraState* ScreenCamera() { return CameraStates[ScreenIndex()]; }
uint32_t ScreenWord() { return LandVisibleGroups[ScreenIndex()]; }

// ---- The built-in plain shape ----

PlainSquareModel& Plain() {
    static PlainSquareModel shape(10.0f);
    return shape;
}

// ---- The loaded sets ----

struct DrawSet {
    Stage25DrawModels models{};
    Stage25SparkFrame sparks[kStage25SparkFrames]{};
};
DrawSet gSets[2];
bool gFloorOfStage59 = false;

const char* Tag(bool stage59) { return stage59 ? "stg59: " : "stg25: "; }

VxChunkModel* TakeModel(Stg25DrawData data, bool stage59) {
    const char* name = Stg25DrawDataName(data, stage59);
    VxObject* node = FindStageModelNode(name);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model != nullptr && InsideDataModule(model, sizeof *model) && model->vlist != nullptr &&
        InsideDataModule(model->vlist, 8) && model->plist != nullptr && InsideDataModule(model->plist, 4))
        return model;
    SayOnce(std::string(Tag(stage59)) + name + " is missing: a plain shape is drawn in its place\n");
    return Stage25PlainShape();
}

VxTexlist* TakeTexlist(Stg25DrawData data, bool stage59) {
    return TakeStageTexlist(stage59 ? "stg59" : "stg25", Stg25DrawDataName(data, stage59), "it is not used", 0,
                            kVxScratchTexlistCapacity);
}

// A run of consecutive stage-data models or texture lists from `first` on,
// taken in order into out[0..count-1].
template <typename T>
void TakeRun(T** out, Stg25DrawData first, int count, bool stage59, T* (*take)(Stg25DrawData, bool)) {
    for (int i = 0; i < count; ++i) out[i] = take(Stg25DrawData(int(first) + i), stage59);
}
static_assert(int(Stg25DrawData::Hall3) == int(Stg25DrawData::Hall1) + 2 &&
                  int(Stg25DrawData::East2) == int(Stg25DrawData::East1) + 1 &&
                  int(Stg25DrawData::EastTexlist2) == int(Stg25DrawData::EastTexlist1) + 1 &&
                  int(Stg25DrawData::Pool3) == int(Stg25DrawData::Pool1) + 2 &&
                  int(Stg25DrawData::Tile3) == int(Stg25DrawData::Tile1) + 2 &&
                  int(Stg25DrawData::TileTexlist3) == int(Stg25DrawData::TileTexlist1) + 2,
              "the numbered stage-data runs are consecutive");

// The nodes of a (sound) tree in walk order, or 0 past the bound.
uint32_t CountNodes(const VxObject* tree) {
    constexpr uint32_t kMaxNodes = 256;
    const VxObject* stack[kMaxNodes];
    uint32_t depth = 0, nodes = 0;
    stack[depth++] = tree;
    while (depth > 0) {
        const VxObject* n = stack[--depth];
        if (++nodes > kMaxNodes) return 0;
        if (n->sibling != nullptr) {
            if (depth >= kMaxNodes) return 0;
            stack[depth++] = n->sibling;
        }
        if (n->child != nullptr) {
            if (depth >= kMaxNodes) return 0;
            stack[depth++] = n->child;
        }
    }
    return nodes;
}

// A model placed at (x, y, z), turned about Y, and drawn tinted.
void PlaceTinted(VxChunkModel* model, float x, float y, float z, int32_t angleY, uint32_t colour) {
    if (model == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, x, y, z);
    if (angleY != 0) vxRotateY(m, angleY);
    DrawChunkModelTinted(colour, model);
    vxPopMatrix();
}

void SetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

int DrawPreTransformed(void* model) {
    if (model != nullptr) vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model));
    return 0;
}

void DrawHall(const Stage25DrawModels& d, uint32_t f, uint32_t pulse) {
    SetList(d.hallTexlist);
    PlaceTinted(d.hall[0], 0.0f, 200.0f, 0.0f, 0, pulse);
    PlaceTinted(d.hall[1], 0.0f, 80.0f, 0.0f, 0, pulse);
    PlaceTinted(d.hall[2], 0.0f, 0.0f, 0.0f, 8192, pulse);
    SetList(d.machineTexlist);
    if (d.machine != nullptr && vxPushMatrix()) {
        vxResetChunkDrawState();
        if (d.machineMotion != nullptr) {
            vxSetMotion(d.machineMotion, float(f % 60u));
            vxSetMotionModelCallback(&DrawPreTransformed);
            vxDrawMotionTree(d.machine);
            vxSetMotionModelCallback(nullptr);
        } else {
            vxWalkObjectTree(d.machine, &DrawPreTransformed);
        }
        vxPopMatrix();
    }
    if (d.rotor != nullptr && vxPushMatrix()) {
        vxRotateY(vxCurrentMatrix(), int32_t(f * 64u));
        vxDrawChunkModel(d.rotor);
        vxPopMatrix();
    }
    VxVector points[4];
    Stage25MachinePoints(f, points);
    for (const VxVector& p : points) DrawStage25Spark(p);
}

void DrawWater(const Stage25DrawModels& d, uint32_t word, uint32_t f) {
    struct Surface {
        uint32_t bits;
        float x, z;
    };
    static constexpr Surface kSurfaces[3] = {
        {0x800u | 0x1000u, -200.0f, -200.0f}, {0x10000u, -770.0f, -770.0f}, {0x8u, 800.0f, -800.0f}};
    vxSetTexlist(&Stage25WaterTexlist);
    for (int i = 0; i < 3; ++i) {
        VxChunkModel* model = d.pool[i];
        if ((word & kSurfaces[i].bits) == 0 || model == nullptr) continue;
        // The fire kinds' first-texture writer also steps the water pictures.
        SetFlameTextureNumber(model, f % kStage25WaterPictures);
        if (!vxPushMatrix()) continue;
        vxTranslate(vxCurrentMatrix(), kSurfaces[i].x, 0.0f, kSurfaces[i].z);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
}

void DrawBackground(const Stage25DrawModels& d, uint32_t hallBits) {
    const uint32_t word = ScreenWord();
    const uint32_t f = StageFrameCounter;
    const uint32_t pulse = Stage25PulseColour(f);
    if ((word & hallBits) != 0) DrawHall(d, f, pulse);
    if ((word & (0x2u | 0x200000u)) != 0) PlaceTinted(d.pit, -470.0f, -30.0f, 860.0f, 0, pulse);
    if ((word & (0x4u | 0x200000u)) != 0) PlaceTinted(d.pit, 470.0f, -30.0f, 860.0f, 0xC000, pulse);
    if ((word & 0x200000u) != 0) PlaceTinted(d.gate, 0.0f, -130.0f, 785.0f, 0, pulse);
    if ((word & 0x400000u) != 0) PlaceTinted(d.farHall, -160.0f, 100.0f, 1330.0f, 0, pulse);
    if ((word & 0x80000000u) != 0) {
        SetList(d.eastTexlist[0]);
        PlaceTinted(d.gate, 1400.0f, -30.0f, 0.0f, 0x4000, pulse);
        PlaceTinted(d.east[0], 1400.0f, -30.0f, 480.0f, 0, pulse);
        SetList(d.eastTexlist[1]);
        PlaceTinted(d.east[1], 1400.0f, -30.0f, -480.0f, 0, pulse);
    }
    const CameraState* camera = ScreenCamera();
    const float h = GetStage25WaterHeight();
    if (camera != nullptr && !(h > camera->eye.y) && CameraViewCrossesHeight(h) == 0) DrawWater(d, word, f);
}

void FogDisplay(const FogData* record) {
    const CameraState* camera = ScreenCamera();
    const float h = GetStage25WaterHeight();
    if (camera != nullptr && (h > camera->eye.y || CameraViewCrossesHeight(h) == 1)) {
        vxUnlockFog();
        ApplyFogData(record);
    } else {
        vxFogSettings.enable = 0;
        vxLockFogOff();
    }
}

// The tinted copy of a floor tile (words).
constexpr uint32_t kTileScratchWords = 8192;
int32_t gTileScratch[kTileScratchWords];

void DrawTile(VxChunkModel* model, uint32_t colour) {
    if (model == nullptr) return;
    if (colour == 0xFFFFFFFFu || model->vlist == nullptr || (model->vlist[0] & 0xFF) != kVxChunkVertexColorPos ||
        TintChunkVertexColours(colour, model->vlist, gTileScratch, kTileScratchWords) == 0) {
        vxDrawChunkModel(model);
        return;
    }
    if ((VxDrawFlags & kVxDrawCull) != 0 && model->r > 0.0f && vxIsModelCulled(model)) return;
    int32_t* saved = model->vlist;
    model->vlist = gTileScratch;
    vxResetChunkDrawState();
    vxRenderChunkModel(model);
    model->vlist = saved;
}

void DrawFloor(const Stage25DrawModels& d, int floor, uint32_t f) {
    for (int r = 0; r < 3; ++r) {
        const uint8_t index = kStage25TileModel[floor][r];
        VxChunkModel* model = d.tile[index];
        for (int i = 0; i < 8; ++i) {
            const uint32_t colour = Stage25FloorTileColour(Stage25TileLevel(f, kStage25TilePhase[r][i]));
            if (!vxPushMatrix()) continue;
            VxMatrix* m = vxCurrentMatrix();
            if (floor == 0) {
                vxTranslate(m, 31.25f * float(i) - 125.0f, -130.0f, 730.0f + 55.0f * float(r));
            } else {
                vxTranslate(m, 1345.0f + 55.0f * float(r), -30.0f, 125.0f - 31.25f * float(i));
                vxRotateY(m, 0x4000);
            }
            SetList(d.tileTexlist[index]);
            DrawTile(model, colour);
            vxPopMatrix();
        }
    }
}

}  // namespace

float GetStage25WaterHeight() {
    const CameraState* camera = ScreenCamera();
    if (camera == nullptr) return -20000.0f;
    const float x = camera->eye.x, z = camera->eye.z;
    if (-820.0f < x && x <= -720.0f && -820.0f < z && z <= -720.0f) return -45.0f;
    if (-1010.0f < x && x <= -690.0f && -1010.0f < z && z <= -570.0f) return -95.0f;
    if (-690.0f < x && x <= 320.0f && -1010.0f < z && z <= 320.0f) return -10.0f;
    if (750.0f < x && x <= 850.0f && -850.0f < z && z <= -750.0f) return 10.0f;
    if (750.0f < x && x <= 920.0f && -920.0f < z && z <= -750.0f) return -40.0f;
    return -20000.0f;
}

void Stage25MachinePoints(uint32_t frame, VxVector out[4]) {
    const int32_t angle = int32_t(frame * 64u);
    const float s = vxSin(angle);
    const float c = vxCos(angle);
    const float k = 35.5f;
    out[0] = {k * (c + s), 160.0f, k * (c - s)};
    out[1] = {-k * (c + s), 160.0f, -k * (c - s)};
    out[2] = {k * (s - c), 160.0f, k * (c + s)};
    out[3] = {k * (c - s), 160.0f, -k * (c + s)};
}

uint32_t Stage25PulseColour(uint32_t frame) {
    const uint32_t c = frame % 60u;
    const float alpha = c < 5u ? float(c) * 0.25f * 255.0f : float(59u - c) / 54.0f * 255.0f;
    const uint32_t a = uint32_t(crt::FloatToInt(alpha)) & 0xFFu;
    return (a << 24) | 0xFFFFFFu;
}

uint32_t Stage25FloorTileColour(float level) {
    const float l = level, k = 1.0f - level;
    auto channel = [&](float low) { return uint32_t(crt::FloatToInt(255.0f * l + low * k)) & 0xFFu; };
    return 0xFF000000u | (channel(80.0f) << 16) | (channel(60.0f) << 8) | channel(50.0f);
}

float Stage25TileLevel(uint32_t frame, uint32_t phase) {
    const uint32_t e = (frame + phase * 60u) % 180u;
    float level = 0.0f;
    if (e >= 120u) level = 0.0f;
    else if (e < 5u) level = float(e) * 0.25f;
    else level = float(119u - e) / 114.0f;
    return level < 0.2f ? 0.2f : level;
}

void DrawChunkModelAdditive(uint32_t colour, VxChunkModel* model) {
    if (model == nullptr) return;
    const AdditiveDrawState saved = BeginAdditiveDraw();
    if (colour != 0xFFFFFFFFu) DrawChunkModelTinted(colour, model);
    else vxDrawChunkModel(model);
    EndAdditiveDraw(saved);
}

void DrawStage25Spark(const VxVector& position) {
    const Stage25DrawModels& d = Stage25Models(gFloorOfStage59);
    if (d.sparks == nullptr) return;
    const Stage25SparkFrame& frame = d.sparks[StageFrameCounter % kStage25SparkFrames];
    if (frame.model == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, position.x, position.y, position.z);
    if (const CameraState* camera = ScreenCamera()) vxRotateY(m, camera->angleY);
    SetList(frame.texlist);
    DrawChunkModelAdditive(0xA0C0A0A0u, frame.model);
    vxPopMatrix();
}

void Stage25BgDisplay(Task*) {
    gFloorOfStage59 = false;
    DrawBackground(Stage25Models(false), 0x20u | 0x1000u);
}

void Stage59BgDisplay(Task*) {
    const int32_t screen = ScreenIndex();
    if (SplitScreen == 3 || (SplitScreen == 1 && screen == 0) || (SplitScreen == 2 && screen == 1)) return;
    gFloorOfStage59 = true;
    DrawBackground(Stage25Models(true), 0x20u | 0x1000u | 0x8000u);
}

void Stage25FogDisplay(Task*) { FogDisplay(&Stage25FogRecord); }
void Stage59FogDisplay(Task*) { FogDisplay(&Stage59FogRecord); }

void Stage25FloorDisplay(Task*) {
    const Stage25DrawModels& d = Stage25Models(gFloorOfStage59);
    const uint32_t word = ScreenWord();
    const uint32_t f = StageFrameCounter;
    VxDrawFlags |= 0x2400u;
    if ((word & 0x200000u) != 0) DrawFloor(d, 0, f);
    if ((word & 0x80000000u) != 0) DrawFloor(d, 1, f);
    VxDrawFlags &= ~0x2400u;
}

Task* CreateStage25FloorTask() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "ObjectFloorExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = &EmptyFunction;
    task->display = &Stage25FloorDisplay;
    return task;
}

Stage25DrawModels& Stage25Models(bool stage59) { return gSets[stage59 ? 1 : 0].models; }

VxChunkModel* Stage25PlainShape() { return &Plain().model; }

void LoadStage25DrawData(bool stage59) {
    DrawSet& set = gSets[stage59 ? 1 : 0];
    set = DrawSet{};
    gFloorOfStage59 = stage59;
    Stage25DrawModels& d = set.models;
    using D = Stg25DrawData;
    TakeRun(d.hall, D::Hall1, 3, stage59, TakeModel);
    d.hallTexlist = TakeTexlist(D::HallTexlist, stage59);
    d.machineTexlist = TakeTexlist(D::MachineTexlist, stage59);
    d.rotor = TakeModel(D::Rotor, stage59);
    d.pit = TakeModel(D::Pit, stage59);
    d.gate = TakeModel(D::Gate, stage59);
    d.farHall = TakeModel(D::FarHall, stage59);
    TakeRun(d.east, D::East1, 2, stage59, TakeModel);
    TakeRun(d.eastTexlist, D::EastTexlist1, 2, stage59, TakeTexlist);
    TakeRun(d.pool, D::Pool1, 3, stage59, TakeModel);
    TakeRun(d.tile, D::Tile1, 3, stage59, TakeModel);
    TakeRun(d.tileTexlist, D::TileTexlist1, 3, stage59, TakeTexlist);

    // The machine: its tree, and its motion when it has the 60 frames and
    // keys for every node of the tree.
    const char* treeName = Stg25DrawDataName(D::MachineTree, stage59);
    d.machine = FindStageModelNode(treeName);
    if (d.machine == nullptr) {
        static VxObject plainNode{};
        plainNode.model = Stage25PlainShape();
        plainNode.scl[0] = plainNode.scl[1] = plainNode.scl[2] = 1.0f;
        d.machine = &plainNode;
        SayOnce(std::string(Tag(stage59)) + treeName + " is missing: a plain shape is drawn in its place\n");
    } else {
        const char* motionName = Stg25DrawDataName(D::MachineMotion, stage59);
        auto* motion = static_cast<const VxMotion*>(FindStageData(motionName));
        const uint32_t nodes = CountNodes(d.machine);
        if (motion != nullptr) {
            if (InsideDataModule(motion, sizeof *motion) && motion->frameCount == 60 && nodes != 0 &&
                MotionKeysInsideDataModule(motion, nodes))
                d.machineMotion = motion;
            else SayOnce(std::string(Tag(stage59)) + motionName + " is not a 60-frame motion of the machine\n");
        }
    }

    // The spark's frames: a frame whose model is missing or outside the module
    // is the plain shape.
    const char* sparkName = Stg25DrawDataName(D::SparkFrames, stage59);
    auto* frames = static_cast<const Stage25SparkFrame*>(FindStageData(sparkName));
    if (frames != nullptr && !InsideDataModule(frames, sizeof(Stage25SparkFrame) * kStage25SparkFrames)) {
        SayOnce(std::string(Tag(stage59)) + sparkName + " is shorter than its 64 frames\n");
        frames = nullptr;
    }
    bool plainFrames = frames == nullptr;
    for (uint32_t i = 0; i < kStage25SparkFrames; ++i) {
        Stage25SparkFrame frame{nullptr, Stage25PlainShape()};
        if (frames != nullptr) {
            VxChunkModel* model = frames[i].model;
            VxTexlist* list = frames[i].texlist;
            if (model != nullptr && InsideDataModule(model, sizeof *model)) frame.model = model;
            else plainFrames = true;
            if (list != nullptr && InsideDataModule(list, sizeof *list)) frame.texlist = list;
        }
        set.sparks[i] = frame;
    }
    if (plainFrames && frames != nullptr)
        SayOnce(std::string(Tag(stage59)) + sparkName + " has frames without a model: plain shapes drawn\n");
    d.sparks = set.sparks;
}

void ForgetStage25DrawData() {
    gSets[0] = DrawSet{};
    gSets[1] = DrawSet{};
    gFloorOfStage59 = false;
}
