#include "src/stg38/stg38.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/o_msger.h"
#include "src/object/stage_lights.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/section_rows.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_debris.h"
#include "src/stg38/stg38_data.h"

ModeDescriptor Stg38Mode = {
    {'S', 'T', 'G', '3', '8', ' ', ' ', ' '}, ModeKindPlay, InitStage38, FreeStage38, Stage38ExecSetup};

// Light A then light B: direction, the two scales, the colour.
const StageLight kStg38DefaultLights[2] = {
    {{0.2f, -1.0f, 0.3f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

uint32_t Stage38PreviousMask = 0;
int32_t Stage38FogState = 0;
Task* Stage38DebrisTask = nullptr;
Task* Stage38Fences[2] = {};
uint8_t Stage38MessageShown[2] = {};
int32_t Stage38SetupRuns = 0;

namespace {

constexpr int kStage = 38;

// The texture tables. The object table: five archives, then the land's list
// (a nameless pair). The background table: "bgtex38", then the land's list.
constexpr uint32_t kStg38TexCapacity = 64;
VxTexName gStg38CcCommon[kStg38TexCapacity] = {};
VxTexName gStg38EffCommon[kStg38TexCapacity] = {};
VxTexName gStg38ObjCommon[kStg38TexCapacity] = {};
VxTexName gStg38Water[14] = {};
VxTexName gStg38Poison[kStg38TexCapacity] = {};
VxTexName gStg38BgTex[7] = {};
VxTexlist gStg38Lists[6] = {{gStg38CcCommon, kStg38TexCapacity},  {gStg38EffCommon, kStg38TexCapacity},
                            {gStg38ObjCommon, kStg38TexCapacity}, {gStg38Water, 14},
                            {gStg38Poison, kStg38TexCapacity},    {gStg38BgTex, 7}};
TexlistPair gStg38ObjectTextures[7] = {{"objtex_cc_common", &gStg38Lists[0]},
                                       {"efftex_common", &gStg38Lists[1]},
                                       {"objtex_common", &gStg38Lists[2]},
                                       {"stg38_water", &gStg38Lists[3]},
                                       {"cc_poison", &gStg38Lists[4]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
constexpr int kStg38ObjectLandPair = 5;
TexlistPair gStg38BackgroundTextures[3] = {{"bgtex38", &gStg38Lists[5]}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr int kStg38BackgroundLandPair = 1;

// The object hooks of the shaft: the frame's pair, the water ripple, the
// splash and the rings' second slot.
const int kStg38HookSlots[] = {0, 1, 2, 7, 9};

// The two fog records, the under-water one first.
FogData gStg38Fogs[2] = {};

const char* Stg38Bank() { return "se_ac_cc_kn.mlt"; }
const char* Stg38Track() { return FindStageModuleString(StageModuleData::Music, kStage); }
const DeathZoneEntry* Stg38DeathZones() { return FindStageDeathZonesOrSay(kStage, "stg38"); }

void MakeStg38ClipTask() { CreateTaskWithWorks(kTaskWorkObject, 0, &Stage38BgClip, "BgClip"); }

void Stg38AfterInit(int step) {
    if (step == 9) {
        // The background task's third pass: the glow.
        if (Task* bg = StageFrameNow.backgroundTask) bg->display3 = &Stage38BgDisplayGlow;
    } else if (step == 13) {
        LoadFogFile("stg38_fogB.bin", Stage38AboveFog());
        LoadFogFile("stg38_fog.bin", Stage38UnderFog());
        WaterMoteTexlist = Stg38Finds().Texlist(Stg38Data::MoteTexlist, 1);
        if (Stage38DebrisTask == nullptr) water_debris::StartMizugomi(&Stage38DebrisTask);
    }
}

void Stg38AfterFree(int step) {
    // The fog manager is gone: no record of ours stays current.
    if (step == 3) {
        if (FogControl.a == &gStg38Fogs[0] || FogControl.a == &gStg38Fogs[1]) FogControl.a = nullptr;
        if (FogControl.b == &gStg38Fogs[0] || FogControl.b == &gStg38Fogs[1]) FogControl.b = nullptr;
    }
    if (step == 2 && Stage38DebrisTask != nullptr) {
        Task* debris = Stage38DebrisTask;
        Stage38DebrisTask = nullptr;
        FreeTask(debris);
    }
}

std::string gStg38MotionListName;

StageFrame MakeStg38Frame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg38";
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = kStg38BackColour;
    f.earlyTasks = MakeStg38ClipTask;
    f.objectTextures = gStg38ObjectTextures;
    f.landPair = kStg38ObjectLandPair;
    f.backgroundTextures = gStg38BackgroundTextures;
    f.backgroundLandPair = kStg38BackgroundLandPair;
    f.setMinimumEntries = kStg38SetMinimum;
    f.objectList = Stg38ObjectList;
    f.defaultLights[0] = &kStg38DefaultLights[0];
    f.defaultLights[1] = &kStg38DefaultLights[1];
    f.lightFile = "stg38_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg38Track;
    f.backgroundExec = &Stage38FogSwitch;
    f.backgroundDisplay = &Stage38BgDisplay;
    f.findDeathZones = Stg38DeathZones;
    f.hookSlots = kStg38HookSlots;
    f.hookSlotCount = int(sizeof kStg38HookSlots / sizeof kStg38HookSlots[0]);
    f.splash = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0038";
    f.smoke = true;
    f.bank = Stg38Bank;
    f.seTable = &kSectionSeTable;
    f.afterInitStep = Stg38AfterInit;
    f.afterFreeStep = Stg38AfterFree;
    return f;
}

StageFrame gStg38Frame = MakeStg38Frame();

void Stg38ModeTaskExec(Task*) { Stage38Exec(); }

// ---- Collision volumes ----

const CollisionShape kStg38PoisonBox = {0, kShapeBox, 0x77, 0x22, 0x2000, {0, 0, 0}, 135, 5, 135, 0, 0, 0};
const CollisionShape kStg38Fence1Box = {0, kShapeBox, 0x77, 0x0c, 0x2000, {0, 310, -255}, 25, 25, 2.5f, 0, 0, 0};
const CollisionShape kStg38Fence2Box = {0, kShapeBox, 0x77, 0x0c, 0x2000, {0, 380, -905}, 25, 25, 2.5f, 0, 0, 0};

void PoisonColiExec(Task* task) { CollisionRegister(task); }

void MakePoisonColi(const VxVector& at) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &PoisonColiExec, "PoisonColi");
    if (task == nullptr) return;
    task->objectWork->pos = at;
    if (CollisionInit(task, &kStg38PoisonBox, 1, 4) == 0) FreeTask(task);
}

// ---- Beam fences ----

struct FenceShot {
    VxVector eye, target;
};
constexpr FenceShot kFenceShots[2] = {{{50, 360, -155}, {0, 310, -255}}, {{0, 400, -705}, {0, 360, -905}}};
// Fence 1's saved camera points (eye, look-at).
VxVector gFenceSaved[2] = {};

uint32_t& FenceCounter(Task* task) { return TaskSpareWord32(task, 0); }

void FenceShotStart(int fence) {
    if (CameraGetTopLayer(0) < kCameraLayerCount - 1) {
        CameraSetMode(0, CameraGetTopLayer(0) + 1, kCameraModeEasySet);
        CameraSetAdjust(CameraGetTopLayer(0), 0, 0);
    }
    CameraWork& cam = CameraEasySetBuffer[0];
    cam.resolveKind = 0;
    cam.eye = kFenceShots[fence].eye;
    cam.target = kFenceShots[fence].target;
}

void FenceExec(Task* task, int fence) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    switch (o->nextAction) {
        case 0: {
            CollisionRegister(task);
            const int id = fence == 0 ? 1 : 3;
            if ((SwitchChannelStates[id] & 1) == 0) return;
            FenceCounter(task) = 0;
            o->nextAction = 1;
            if (fence == 0) {
                ControlLock[0] = 0;
                if (const CameraState* c = CameraStates[0]) {
                    gFenceSaved[0] = c->eye;
                    gFenceSaved[1] = c->target;
                }
            }
            FenceShotStart(fence);
            return;
        }
        case 1:
            if (++FenceCounter(task) < kStg38FenceOpenFrames) return;
            if (fence == 0) {
                CameraWork& cam = CameraEasySetBuffer[0];
                cam.resolveKind = 0;
                cam.eye = gFenceSaved[0];
                cam.target = gFenceSaved[1];
                ControlLock[0] = 1;
            } else {
                ControlLock[0] = 1;
                CameraReleaseLayer(CameraGetTopLayer(0), 0);
            }
            o->nextAction = 2;
            return;
        case 2:
            if (fence == 0) {
                CameraReleaseLayer(CameraGetTopLayer(0), 0);
                o->nextAction = 3;
            }
            return;
        default: return;
    }
}

void BeamFence1Exec(Task* task) { FenceExec(task, 0); }
void BeamFence2Exec(Task* task) { FenceExec(task, 1); }

// Fence 1 ending while it holds the pad gives it back.
void BeamFenceDestructor(Task* task) {
    for (Task*& f : Stage38Fences)
        if (f == task) f = nullptr;
    if (task->exec == &BeamFence1Exec && task->objectWork != nullptr && task->objectWork->nextAction == 1)
        ControlLock[0] = 1;
}

Task* MakeFence(int fence) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, fence == 0 ? &BeamFence1Exec : &BeamFence2Exec,
                                     fence == 0 ? "BgBeamFence1OpenExec" : "BgBeamFence2OpenExec");
    if (task == nullptr) return nullptr;
    if (CollisionInit(task, fence == 0 ? &kStg38Fence1Box : &kStg38Fence2Box, 1, 4) == 0) {
        FreeTask(task);
        return nullptr;
    }
    task->display = fence == 0 ? &BeamFence1Display : &BeamFence2Display;
    task->destructor = &BeamFenceDestructor;
    Stage38Fences[fence] = task;
    return task;
}

void FenceDraw(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const uint32_t t = StageFrameCounter;
    if (o->nextAction == 0) {
        if ((t & 1) != 0) {
            VxObject* list = Stg38Finds().ChunkNode(Stg38Data::FenceModels);
            if (list != nullptr) vxDrawChunkObject(list);
        } else {
            DrawTintedModelList(int32_t(0x80808080u));
        }
    } else if (o->nextAction == 1 && TaskSpareWord32(task, 0) < kStg38FenceFadeFrames && (t & 1) != 0) {
        const uint32_t c =
            uint32_t(crt::FloatToInt((1.0f - float(TaskSpareWord32(task, 0)) / float(kStg38FenceFadeFrames)) * 255.0f));
        DrawTintedModelList(int32_t((c << 24) | (c << 16) | (c << 8) | c));
    }
}

// ---- Scenery nodes ----

// The child nodes of a data node, each with a chunk model, at most 4,096 and
// each inside the data module.
template <class F>
void ForEachStg38Child(VxObject* root, F f) {
    if (root == nullptr) return;
    int guard = 0;
    for (VxObject* n = root->child.get(); n != nullptr && guard < 4096; n = n->sibling.get(), ++guard) {
        if (!InsideDataModule(n, sizeof *n)) return;
        f(n);
    }
}

void DrawTexturedNodes(Stg38Data nodes, Stg38Data texlist, uint32_t least, uint32_t number) {
    VxObject* root = Stg38Finds().Node(nodes);
    VxTexlist* list = Stg38Finds().Texlist(texlist, least);
    if (root == nullptr) return;
    if (list != nullptr) vxSetTexlist(list);
    ForEachStg38Child(root, [&](VxObject* n) {
        VxChunkModel* model = n->chunkModel();
        if (model == nullptr) return;
        SetChunkFirstTexture(model, number);
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), n->pos[0], n->pos[1], n->pos[2]);
        vxResetChunkDrawState();
        vxDrawChunkModel(model);
        vxPopMatrix();
    });
}

// The layer counter of the under-water glow.
uint32_t gStg38LayerCounter = 0;

}  // namespace

FogData* Stage38UnderFog() { return &gStg38Fogs[0]; }
FogData* Stage38AboveFog() { return &gStg38Fogs[1]; }

const SeTable* Stg38SeTable() { return &kSectionSeTable; }
const StageFrame& Stg38Frame() {
    gStg38MotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gStg38Frame.motionListSymbol =
        FindStageData(gStg38MotionListName.c_str()) != nullptr ? gStg38MotionListName.c_str() : nullptr;
    return gStg38Frame;
}

void Stg38Select() { SetCurrentMode(&Stg38Mode); }

void InitStage38() {
    Stage38SetupRuns = 0;
    Stage38FogState = 0;
    Stage38PreviousMask = 0;
    gStg38LayerCounter = 0;
    std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
    RunStageInit(Stg38Frame());
}

void FreeStage38() {
    RunStageFree();
    WaterMoteTexlist = nullptr;
}

// ---- Areas ----

uint32_t Stage38AreaAt(const VxVector& c) {
    if (c.z < -1100.0f) return 0x1000;
    if (c.y < 200.0f && c.z < -700.0f) return 0x8;
    if (c.y < 200.0f && c.z < -350.0f) return 0x4;
    if (c.z < -450.0f) return 0x800;
    if (c.y < 400.0f) return 0x2;
    if (c.y < 560.0f) return 0x200000;
    return 0x400000;
}

void Stage38BgClip(Task*) {
    Stage38PreviousMask = LandVisibilityMask[0];
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    LandVisibilityMask[0] = Stage38AreaAt(camera->eye);
}

// ---- The fog switch ----

int32_t ViewDipsBelow(float level) {
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (camera == nullptr) return 0;
    const VxVector p = camera->eye;
    if (level > p.y || p.y > level + 3.0f) return 0;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, p.x, p.y, p.z);
    vxRotateX(&m, camera->angleX);
    const VxVector edge{0.0f, -240.0f / (320.0f / std::tan(0.6108118f)), -1.0f};
    VxVector out;
    vxTransformPoint(&m, &out, &edge);
    return out.y < level ? 1 : 0;
}

void Stage38FogSwitch(Task*) {
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    const VxVector c = camera->eye;
    if ((Stage38FogState == 0 || Stage38FogState == 2) && c.z < kStg38UnderFogZ &&
        (c.y <= kStg38WaterLevel || ViewDipsBelow(kStg38WaterLevel) != 0)) {
        FogControl.a = Stage38UnderFog();
        FogControl.b = nullptr;
        FogControl.blend = 0.0f;
        if (Stage38DebrisTask != nullptr && Stage38DebrisTask->objectWork != nullptr)
            Stage38DebrisTask->objectWork->action = 0;
        Stage38FogState = 1;
        return;
    }
    if ((Stage38FogState == 0 || Stage38FogState == 1) && c.y > kStg38WaterLevel &&
        ViewDipsBelow(kStg38WaterLevel) == 0) {
        FogControl.a = Stage38AboveFog();
        FogControl.b = nullptr;
        FogControl.blend = 0.0f;
        if (Stage38DebrisTask != nullptr && Stage38DebrisTask->objectWork != nullptr)
            Stage38DebrisTask->objectWork->action = 1;
        Stage38FogState = 2;
    }
}

// ---- Displays ----

namespace {

// Atlas lists, each when its areas meet the visibility mask, with the
// scenery's list.
struct Stg38AtlasList {
    Stg38Data list;
    uint32_t mask;
};
void DrawStg38AtlasLists(const Stg38AtlasList* lists, int32_t count, SectionAtlasOffset cell, bool additive) {
    StageItemFinds<Stg38Data>& f = Stg38Finds();
    for (int32_t i = 0; i < count; ++i) {
        if ((LandVisibilityMask[0] & lists[i].mask) == 0) continue;
        VxObject* tree = f.Node(lists[i].list);
        if (tree == nullptr) continue;
        if (VxTexlist* texlist = f.Texlist(Stg38Data::SceneryTexlist)) vxSetTexlist(texlist);
        DrawSectionAtlasList(lists[i].mask, tree, cell, additive);
    }
}

// A motion model `times` times, turned `turn` further about Y each time, at
// frame (t mod cycle) / divisor with cycle = k x L - (k - 1) (L its motion's
// frame count; frame 0 for a motion without frames).
void DrawStg38Motion(Stg38Data node, Stg38Data motionItem, uint32_t k, float divisor, int32_t times, int32_t turn,
                     uint32_t t) {
    StageItemFinds<Stg38Data>& f = Stg38Finds();
    const auto* motion = static_cast<const VxMotion*>(f.Record(motionItem, sizeof(VxMotion)));
    VxObject* model = f.ChunkNode(node);
    if (motion == nullptr || model == nullptr) return;
    const uint64_t L = motion->frameCount;
    const uint64_t cycle = L >= 1 ? k * L - (k - 1) : 0;
    const float frame = cycle > 0 ? float(uint64_t(t) % cycle) / divisor : 0.0f;
    for (int32_t i = 0; i < times; ++i) {
        if (vxPushMatrix() == 0) return;
        if (i != 0) vxRotateY(vxCurrentMatrix(), i * turn);
        vxDrawMotion(motion, model, frame);
        vxPopMatrix();
    }
}

// A flipbook's frame i mod its count: the data module's only when the count
// is 1 to 256 and the book and the frame lie whole in it; an override as it
// is.
constexpr uint32_t kStg38FlipbookMost = 256;
VxChunkModel* Stg38FlipbookFrame(Stg38Data book, uint32_t i) {
    StageItemFinds<Stg38Data>& f = Stg38Finds();
    struct Head {
        uint32_t count;
        Ref32<VxChunkModel> frames[1];
    };
    if (const void* o = f.Overridden(book)) {
        const auto* head = static_cast<const Head*>(o);
        return head->count == 0 ? nullptr : head->frames[i % head->count].get();
    }
    const auto* head = static_cast<const Head*>(f.Record(book, 4));
    if (head == nullptr) return nullptr;
    if (head->count == 0 || head->count > kStg38FlipbookMost ||
        !InsideDataModule(head, 4 + sizeof(Ref32<VxChunkModel>) * size_t(head->count))) {
        f.SayMissing(book, " does not fit the data module: left out\n");
        return nullptr;
    }
    VxChunkModel* model = head->frames[i % head->count].get();
    return model != nullptr && InsideDataModule(model, sizeof(VxChunkModel)) ? model : nullptr;
}

// The model at every child node of a tree, at the node's transform.
void DrawStg38ModelAtNodes(VxObject* tree, VxChunkModel* model) {
    if (tree == nullptr || model == nullptr) return;
    VxObject* nodes[64];
    const int32_t n = CollectSectionNodes(tree, nodes, 64);
    for (int32_t i = 0; i < n; ++i) {
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, nodes[i]->pos[0], nodes[i]->pos[1], nodes[i]->pos[2]);
        if (nodes[i]->ang[2] != 0) vxRotateZ(m, nodes[i]->ang[2]);
        if (nodes[i]->ang[1] != 0) vxRotateY(m, nodes[i]->ang[1]);
        if (nodes[i]->ang[0] != 0) vxRotateX(m, nodes[i]->ang[0]);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
}

}  // namespace

void Stage38BgDisplay(Task*) {
    const uint32_t t = StageFrameCounter;
    const uint32_t area = LandVisibilityMask[0];
    const SectionAtlasOffset cell2 = AtlasCellOffset(t, 2);
    // 1. The upper atlas lists.
    static const Stg38AtlasList kUpper[] = {{Stg38Data::Atlas600806, 0x600806u}, {Stg38Data::Atlas600002, 0x600002u}};
    DrawStg38AtlasLists(kUpper, 2, cell2, false);
    // 2. The turning model, four times a quarter turn apart, at frame
    // (t mod (4L - 3)) x 0.25.
    if ((area & 0x600006u) != 0) DrawStg38Motion(Stg38Data::Turning, Stg38Data::TurningMotion, 4, 4.0f, 4, 0x4000, t);
    // 3. The lower atlas lists.
    static const Stg38AtlasList kLower[] = {{Stg38Data::Atlas00c, 0xcu}, {Stg38Data::Atlas1000, 0x1000u}};
    DrawStg38AtlasLists(kLower, 2, cell2, false);
    // 4. The poison surfaces of the lower areas, their texture running through
    // the 13 frames.
    if ((area & (0xcu | 0x1000u)) != 0)
        DrawTexturedNodes(Stg38Data::PoisonNodes, Stg38Data::PoisonTexlist, 13, t % 13u);
    // 5. The three 16-frame flipbooks at the nodes of their lists, with the
    // control bits 0x2400.
    static const struct {
        Stg38Data book, nodes;
        uint32_t mask;
    } kFlipbooks[] = {
        {Stg38Data::Flipbook1, Stg38Data::Flip1Nodes006, 0x6u},
        {Stg38Data::Flipbook1, Stg38Data::Flip1Nodes200802, 0x200802u},
        {Stg38Data::Flipbook1, Stg38Data::Flip1Nodes1800, 0x1800u},
        {Stg38Data::Flipbook1, Stg38Data::Flip1Nodes1000, 0x1000u},
        {Stg38Data::Flipbook2, Stg38Data::Flip2Nodes200006, 0x200006u},
        {Stg38Data::Flipbook2, Stg38Data::Flip2Nodes200802, 0x200802u},
        {Stg38Data::Flipbook2, Stg38Data::Flip2Nodes00c, 0xcu},
        {Stg38Data::Flipbook2, Stg38Data::Flip2Nodes1800, 0x1800u},
        {Stg38Data::Flipbook2, Stg38Data::Flip2Nodes1000, 0x1000u},
        {Stg38Data::Flipbook3, Stg38Data::Flip3Nodes006, 0x6u},
        {Stg38Data::Flipbook3, Stg38Data::Flip3Nodes802, 0x802u},
        {Stg38Data::Flipbook3, Stg38Data::Flip3Nodes00c, 0xcu},
        {Stg38Data::Flipbook3, Stg38Data::Flip3Nodes1800, 0x1800u},
        {Stg38Data::Flipbook3, Stg38Data::Flip3Nodes1000, 0x1000u},
    };
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    for (const auto& book : kFlipbooks) {
        if ((area & book.mask) == 0) continue;
        VxObject* nodes = Stg38Finds().Node(book.nodes);
        if (nodes != nullptr) DrawStg38ModelAtNodes(nodes, Stg38FlipbookFrame(book.book, t % 16u));
    }
    VxDrawFlags = savedFlags;
    // 6. The later atlas lists.
    static const Stg38AtlasList kLate[] = {{Stg38Data::AtlasLate00c, 0xcu},
                                           {Stg38Data::AtlasLate1800, 0x1800u},
                                           {Stg38Data::AtlasLate1000, 0x1000u},
                                           {Stg38Data::AtlasLate600000, 0x600000u}};
    DrawStg38AtlasLists(kLate, 4, cell2, false);
    // 7. The top model at (0, 630, 0), at frame (t mod (3L - 2)) / 3, once
    // and once more half a turn about.
    if ((area & 0x600000u) != 0 && vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 630.0f, 0.0f);
        DrawStg38Motion(Stg38Data::Top, Stg38Data::TopMotion, 3, 3.0f, 2, 0x8000, t);
        vxPopMatrix();
    }
}

void Stage38BgDisplayGlow(Task*) {
    const uint32_t t = StageFrameCounter;
    if (Stage38FogState == 2) {
        if ((LandVisibilityMask[0] & 0x400000u) != 0)
            DrawTexturedNodes(Stg38Data::WaterNodes, Stg38Data::WaterTexlist, 14, t % 14u);
        gStg38LayerCounter = 0;
    } else if (Stage38FogState == 1) {
        // Under water: the two moving additive layers, a cell a frame, one
        // risen and one sunk by (c mod 180) / 180 x 635, the fog off.
        const uint8_t fog = vxFogSettings.enable;
        vxFogSettings.enable = 0;
        vxApplyFog();
        const float rise = float(gStg38LayerCounter % 180u) / 180.0f * 635.0f;
        const SectionAtlasOffset cell = AtlasCellOffset(t, 1);
        const struct {
            Stg38Data list;
            float dy;
        } layers[2] = {{Stg38Data::GlowLayerUp, rise}, {Stg38Data::GlowLayerDown, -rise}};
        for (const auto& layer : layers) {
            if ((LandVisibilityMask[0] & 0x600806u) == 0 || vxPushMatrix() == 0) continue;
            vxTranslate(vxCurrentMatrix(), 0.0f, layer.dy, 0.0f);
            const Stg38AtlasList list{layer.list, 0x600806u};
            DrawStg38AtlasLists(&list, 1, cell, true);
            vxPopMatrix();
        }
        vxFogSettings.enable = fog;
        vxApplyFog();
        if (SequenceState != 17) ++gStg38LayerCounter;
    }
}

void BeamFence1Display(Task* task) {
    if ((LandVisibilityMask[0] & 0x200002u) == 0) return;
    FenceDraw(task);
}

void BeamFence2Display(Task* task) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 70.0f, -650.0f);
    FenceDraw(task);
    vxPopMatrix();
}

void DrawTintedModelList(int32_t tint) {
    VxObject* first = Stg38Finds().ChunkNode(Stg38Data::FenceModels);
    if (first == nullptr) return;
    if (VxTexlist* list = Stg38Finds().Texlist(Stg38Data::FenceTexlist, 1)) vxSetTexlist(list);
    int guard = 0;
    for (VxObject* n = first; n != nullptr && guard < 4096; n = n->sibling.get(), ++guard) {
        if (!InsideDataModule(n, sizeof *n)) return;
        VxChunkModel* model = n->chunkModel();
        if (model == nullptr) continue;
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), n->pos[0], n->pos[1], n->pos[2]);
        vxResetChunkDrawState();
        if (tint == -1) vxDrawChunkModel(model);
        else DrawChunkModelTinted(uint32_t(tint), model);
        vxPopMatrix();
    }
}

Task* CreateBeamFence1() { return MakeFence(0); }
Task* CreateBeamFence2() { return MakeFence(1); }

// ---- The set-up and the mode exec ----

int32_t Stage38ExecSetup() {
    if (StageModeTask == nullptr && Stage38SetupRuns > 0) return Stage38Exec();
    ++Stage38SetupRuns;
    MakePoisonColi({0.0f, 133.0f, -550.0f});
    MakePoisonColi({0.0f, 455.0f, -1400.0f});
    CreateBeamFence1();
    CreateBeamFence2();
    Stage38FogState = 0;
    Stage38MessageShown[0] = Stage38MessageShown[1] = 0;
    CreateMessenger(1, nullptr, nullptr, 0, kStg38OpeningMessage);
    if (StageModeTask != nullptr) StageModeTask->exec = &Stg38ModeTaskExec;
    return 0;
}

int32_t Stage38Exec() {
    StartFogTaskNoFile();
    Task* mode = StageModeTask;
    if (PauseOwner == 0) {
        const uint32_t owner = SoundOwnerKey(mode);
        const uint32_t m = LandVisibilityMask[0];
        if (m == 0x2u || m == 0x200000u || m == 0x400000u) {
            PlaySoundEffectTimed(kStg38QuietHum, owner, 1, 0, 10);
            SetSoundEffectVolume(kStg38QuietHumVolume, kStg38QuietHum, owner);
        } else {
            PlaySoundEffectTimed(kStg38PulseHum, owner + 1, 1, 0, 10);
            const int32_t angle = int32_t((uint64_t(StageFrameCounter) * 65536u / 480u) & 0xFFFFu);
            SetSoundEffectVolume(crt::FloatToInt(vxSin(angle) * 20.0f + 10.0f), kStg38PulseHum, owner + 1);
        }
    }
    if (Stage38MessageShown[1] == 0 && (Stage38PreviousMask & 0x2u) != 0 && (LandVisibilityMask[0] & 0x800u) != 0) {
        CreateMessenger(1, nullptr, nullptr, 0, kStg38AreaMessage);
        Stage38MessageShown[1] = 1;
    }
    return 0;
}

namespace {
const StageDataNames kStg38DataRow = {
    38, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg38DeathZones", nullptr};
}  // namespace

// Stage 38's entry in the stage list.
extern const StageModule Stg38Module = {.mode = {"stg38", Stg38Select, NoModeEpilog()}, .dataNames = &kStg38DataRow};
