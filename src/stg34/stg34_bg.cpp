// Stage 34's bands and background drawing: see stg34_bg.h.
#include "src/stg34/stg34_bg.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

uint32_t Stage34PreviousMask = 0;
Stage34BgWork Stage34Bg = {};
uint32_t Stage34BgModelDraws = 0;

uint32_t Stage34BandAt(float x, float z) {
    if (z >= -1250.0f) return 0x2;
    if (z >= -1650.0f) return 0x4;
    if (z >= -2150.0f) return x >= -350.0f ? 0x8 : 0x10;
    if (z >= -2450.0f) return 0x20;
    if (z >= -2660.0f) return 0x40;
    if (z >= -2940.0f) return 0x80;
    if (z >= -3750.0f) return 0x100;
    if (z >= -4800.0f) return 0x200;
    if (z >= -5600.0f) return 0x400;
    if (z >= -6700.0f) return 0x800;
    if (z >= -8700.0f) return 0x1000;
    return 0x2000;
}

void ResetStage34BgWork() {
    // The random table is refilled by the first exec; the fan and the count start over.
    Stage34Bg.fanState = 0;
    Stage34Bg.fanStep = 0;
    Stage34Bg.fanStart = 0;
    Stage34Bg.fanAngle = 0;
    Stage34Bg.frames = 0;
}

namespace {

struct FrameArraySpec {
    const char* name;
    uint32_t modulus;
};
constexpr FrameArraySpec kFrameArrays[int(Stage34FrameArray::Count)] = {
    {"sUn0Tuuro0", 16}, {"sUn0Tuuro1", 16}, {"sUn0Tuuro2", 16}, {"sUn1Back", 16},     {"sUn2Kabe", 8},
    {"sUn3Kabe", 16},   {"sUn4Kabe", 8},    {"sUn5Kabe1", 16},  {"sUn5Kabe2", 16},    {"sUn5Kabe3", 16},
    {"sUn5Kabe4", 16},  {"sUn5Water6", 30}, {"sUn5Water5", 60}, {"sUn5Water5_2", 60}, {"sUn1Beam", 49},
    {"sUn2Beam", 79},   {"sUn3Beam", 80},   {"sUn5Denki", 30},
};

// The hall parts by the names the drawing uses.
enum Obj : int {
    kTuuro0Bk01,
    kTuuro0Bk060708,
    kTuuro1Bk01,
    kTuuro1Bk0102,
    kTuuro1Bk060708,
    kTuuro2Bk0102,
    kTuuro2Bk070809,
    kCylinder,
    kLight1,
    kBack1,
    kKabe1,
    kKabe3,
    kHako,
    kLight3,
    kKabelig4,
    kBeam4a,
    kBeam4b,
    kWater4,
    kKuruma4,
    kKabee1,
    kKabee2a,
    kKabee2b,
    kKabee3a,
    kKabee3b,
    kKabee4a,
    kKabee4b,
    kWater5a,
    kWater5b,
    kWater6a,
    kWater6b,
    kWater6c,
    kWater6,
    kWater5,
    kWater7,
    kBeam1a,
    kBeam1b,
    kBeam1c,
    kBeam2,
    kBeam3,
    kDenkiA,
    kDenkiB,
    kObjCount
};
constexpr const char* kObjNames[kObjCount] = {
    "object_lvantu_un0_tuuro0_BK01__un0_tuuro0_BK01_",
    "object_lvantu_un0_tuuro0_BK060708__un0_tuuro0_BK060708_",
    "object_lvantu_un0_tuuro1_BK01__un0_tuuro1_BK01_",
    "object_lvantu_un0_tuuro1_BK0102__un0_tuuro1_BK0102_",
    "object_lvantu_un0_tuuro1_BK060708__un0_tuuro1_BK060708_",
    "object_lvantu_un0_tuuro2_BK0102__un0_tuuro2_BK0102_",
    "object_lvantu_un0_tuuro2_BK070809__un0_tuuro2_BK070809_",
    "object_lvantu_unit1_cylinder_unit1_cylinder",
    "object_lvantu_un1_light_BK010203__un1_light_BK010203_",
    "object_lvantu_un1_back_BK010203__un1_back_BK010203_",
    "object_lvantu_un2_kabe1_BK01020304__un2_kabe1_BK01020304_",
    "object_lvantu_un3_kabe1_BK03040506__un3_kabe1_BK03040506_",
    "object_lvantu_unit3_hako_unit3_hako",
    "object_lvantu_un3_light_BK0304__un3_light_BK0304_",
    "object_lvantu_un4_kabelig_BK050607__un4_kabelig_BK050607_",
    "object_lvantu_un4_beam_BK04050607__nc_un4_beam1_",
    "object_lvantu_un4_beam_BK04050607__nc_un4_beam2_",
    "object_lvantu_un4_water_BK04050607__un4_water_BK04050607_",
    "object_lvantu_un4_kuruma_BK040506__un4_kuruma_BK040506_",
    "object_lvantu_un5_kabee1_BK0809_un5_kabee1_BK0809",
    "object_lvantu_un5_kabee2_BK0809_un5_kabee2_BK0809",
    "object_lvantu_un5_kabee2_BK0910_un5_kabee2_BK0910",
    "object_lvantu_un5_kabee3_BK0809_un5_kabee3_BK0809",
    "object_lvantu_un5_kabee3_BK0910_un5_kabee3_BK0910",
    "object_lvantu_un5_kabee4_BK070809__un5_kabee4_BK070809_",
    "object_lvantu_un5_kabee4_BK0910__un5_kabee4_BK0910_",
    "object_lvantu_un5_water_BK0809_un5_water_BK0809",
    "object_lvantu_un5_water_BK0910_un5_water_BK0910",
    "object_lvantu_un6_water_BK1011_un6_water_BK1011",
    "object_lvantu_un6_water_BK1112_un6_water_BK1112",
    "object_lvantu_un6_water_BK1213_un6_water_BK1213",
    "object_lvantu_un5_water6_BK07080910__un5_water6_BK07080910_",
    "object_lvantu_un5_water5_BK0809__un5_water5_BK0809_",
    "object_lvantu_un7_water1_BK13_un7_water1_BK13",
    "object_lvantu_un1_beam1_BK010203__un1_beam1_BK010203_",
    "object_lvantu_un1_beam2_BK010203__un1_beam2_BK010203_",
    "object_lvantu_un1_beam3_BK010203__un1_beam3_BK010203_",
    "object_lvantu_un2_beam_BK020304__un2_beam_BK020304_",
    "object_lvantu_un3_beam_BK030405__un3_beam_BK030405_",
    "object_lvantu_un5_denki_BK0809__un5_denki_BK0809_",
    "object_lvantu_un5_denki_BK0910__un5_denki_BK0910_",
};

enum BgModel : int { kFan1, kFan2, kWaterModel4, kKurumaReverse, kModelCount };
constexpr const char* kModelNames[kModelCount] = {
    "model_lvantu_un2_kabe2_BK01020304__nc_un2_kabe21_",
    "model_lvantu_un2_kabe2_BK01020304__nc_un2_kabe22_",
    "model_lvantu_un4_water_BK04050607__nc_un4_water_",
    "model_lvantu_un4_kuruma_BK040506__nc_un4_kuruma_11",
};

enum List : int {
    kLTuuro0,
    kLTuuro1,
    kLTuuro2,
    kLCylinder,
    kLLight1,
    kLBack,
    kLKabe1,
    kLKabe2,
    kLKabe3,
    kLHako,
    kLLight3,
    kLKabelight4,
    kLBeam4,
    kLKuruma4,
    kLKabee1,
    kLKabee2,
    kLKabee3,
    kLKabee4,
    kLBeam1,
    kLBeam2,
    kLBeam3,
    kListCount
};
constexpr const char* kListNames[kListCount] = {
    "texlist_lvantu_pt_un0_tuuro0",        "texlist_lvantu_pt_un0_tuuro1",         "texlist_lvantu_pt_un0_tuuro2",
    "texlist_lvantu_unit1_cylinder",       "texlist_lvantu_un1_light_BK010203_",   "texlist_lvantu_pt_un1_back",
    "texlist_lvantu_pt_un2_kabe1",         "texlist_lvantu_un2_kabe2_BK01020304_", "texlist_lvantu_pt_un3_kabe1",
    "texlist_lvantu_unit3_hako",           "texlist_lvantu_un3_light_BK0304_",     "texlist_lvantu_pt_un4_kabelight1",
    "texlist_lvantu_un4_beam_BK04050607_", "texlist_lvantu_un4_kuruma_BK040506_",  "texlist_lvantu_pt_un5_kabee1",
    "texlist_lvantu_pt_un5_kabee2",        "texlist_lvantu_pt_un5_kabee3",         "texlist_lvantu_pt_un5_kabee4",
    "texlist_lvantu_pt_un1_beam",          "texlist_lvantu_pt_un2_beam",           "texlist_lvantu_pt_un3_beam",
};

enum Motion : int { kMCylinder, kMHako, kMotionCount };
constexpr const char* kMotionNames[kMotionCount] = {"motion_lvantu_unit1_cylinder", "motion_lvantu_unit3_hako"};

struct HallData {
    const uint8_t* base = nullptr;  // the module image the data was taken from
    size_t size = 0;
    bool taken = false;
    VxObject* objects[kObjCount] = {};
    VxChunkModel* models[kModelCount] = {};
    VxTexlist* lists[kListCount] = {};
    const VxMotion* motions[kMotionCount] = {};
    const Ref32<VxChunkModel>* arrays[int(Stage34FrameArray::Count)] = {};
};
HallData gHall;

bool Inside(const void* p, size_t bytes) { return p != nullptr && InsideDataModule(p, bytes); }

const Ref32<VxChunkModel>* TakeFrameArray(const char* name, uint32_t modulus) {
    auto* array = static_cast<const Ref32<VxChunkModel>*>(QTX_GetDataDllSymbol(name));
    if (array == nullptr) return nullptr;
    if (modulus == 0 || !Inside(array, sizeof(Ref32<VxChunkModel>) * size_t(modulus))) {
        SayOnce(std::string("stg34: ") + name + " is shorter than its frames: it is not drawn\n");
        return nullptr;
    }
    return array;
}

// An entry of a checked array: the model must lie inside the module.
VxChunkModel* Entry(const Ref32<VxChunkModel>* array, uint32_t modulus, uint32_t i) {
    if (array == nullptr || modulus == 0) return nullptr;
    VxChunkModel* model = array[i % modulus];
    return Inside(model, sizeof(VxChunkModel)) ? model : nullptr;
}

// Taken once per data module image: a module loaded since is taken again.
const HallData& Hall() {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (gHall.taken && gHall.base == base && gHall.size == size) return gHall;
    gHall = HallData{};
    gHall.taken = true;
    gHall.base = base;
    gHall.size = size;
    if (base == nullptr) return gHall;
    for (int i = 0; i < kObjCount; ++i) {
        auto* o = static_cast<VxObject*>(QTX_GetDataDllSymbol(kObjNames[i]));
        if (o == nullptr) continue;
        if (!Inside(o, sizeof *o) || LandCheckNodeTree(o, base, size, false) == 0) {
            SayOnce(std::string("stg34: ") + kObjNames[i] + " is not a sound tree: it is not drawn\n");
            continue;
        }
        gHall.objects[i] = o;
    }
    for (int i = 0; i < kModelCount; ++i) {
        auto* m = static_cast<VxChunkModel*>(QTX_GetDataDllSymbol(kModelNames[i]));
        gHall.models[i] = Inside(m, sizeof *m) ? m : nullptr;
    }
    for (int i = 0; i < kListCount; ++i) {
        auto* l = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(kListNames[i]));
        gHall.lists[i] = Inside(l, sizeof *l) ? l : nullptr;
    }
    for (int i = 0; i < kMotionCount; ++i) {
        auto* m = static_cast<const VxMotion*>(QTX_GetDataDllSymbol(kMotionNames[i]));
        gHall.motions[i] = Inside(m, sizeof *m) ? m : nullptr;
    }
    for (int i = 0; i < int(Stage34FrameArray::Count); ++i)
        gHall.arrays[i] = TakeFrameArray(kFrameArrays[i].name, kFrameArrays[i].modulus);
    return gHall;
}

VxChunkModel* Frame(Stage34FrameArray which, uint32_t i) {
    const int k = int(which);
    return Entry(Hall().arrays[k], kFrameArrays[k].modulus, i);
}

// A data-module list is used only when every entry found its texture.
VxTexlist* Usable(VxTexlist* list) {
    if (list == nullptr || list->textures == nullptr) return nullptr;
    if (!Inside(list->textures, sizeof(VxTexName) * size_t(list->count))) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->textures[i].globalIndex == -1) return nullptr;
    return list;
}

void UseList(int list) { vxSetTexlist(Usable(Hall().lists[list])); }

void Draw(VxChunkModel* model) {
    if (model == nullptr) return;
    ++Stage34BgModelDraws;
    vxDrawChunkModel(model);
}

int DrawBgChunkCallback(void* model) {
    if (model == nullptr) return 0;
    ++Stage34BgModelDraws;
    return vxDrawChunkModel(static_cast<VxChunkModel*>(model));
}

int DrawBgPreTransformedCallback(void* model) {
    if (model == nullptr) return 0;
    ++Stage34BgModelDraws;
    return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model));
}

// The child nodes of an object: its child and that child's siblings.
template <class F>
void ForEachChildNode(VxObject* object, F f) {
    if (object == nullptr) return;
    int guard = 0;
    for (VxObject* n = object->child; n != nullptr && guard < 4096; n = n->sibling, ++guard) f(n, guard);
}

void PlaceNode(const VxObject* n, bool rotate = true) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
    if (!rotate) return;
    if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
    if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
    if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
}

VxChunkModel* NodeModel(const VxObject* n) {
    return n != nullptr && Inside(n->model, sizeof(VxChunkModel)) ? n->chunkModel() : nullptr;
}

// Writes the number into the model's first texture chunk (low 14 bits; the
// top two kept). The walk stays inside the data module.
void SetTextureNumber(VxChunkModel* model, int32_t number) {
    if (model == nullptr || model->plist == nullptr) return;
    int16_t* p = model->plist;
    for (int guard = 0; guard < 4096 && Inside(p, 4); ++guard) {
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd || type == kVxPolyCache) return;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (uint32_t(number) & 0x3FFFu));
            return;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}

constexpr uint32_t kBgScratchWords = 4096;
int32_t gScratch[kBgScratchWords];

// A lamp model with its vertex colours tinted (alpha in the top byte, white):
// only a model whose first vertex chunk is of type 35 is tinted, through the
// shared scratch copy, and drawn pre-transformed; others are drawn plainly.
void DrawTinted(VxChunkModel* model, uint32_t argb) {
    if (model == nullptr) return;
    if (model->vlist == nullptr || (model->vlist[0] & 0xFF) != 35) {
        Draw(model);
        return;
    }
    const uint32_t words = TintChunkVertexColours(argb, model->vlist, gScratch, kBgScratchWords);
    if (words == 0) {
        Draw(model);
        return;
    }
    int32_t* own = model->vlist;
    model->vlist = gScratch;
    ++Stage34BgModelDraws;
    vxDrawChunkModelPreTransformed(model);
    model->vlist = own;
}

void DrawLampRowA(VxObject* lamps, uint32_t T) {
    const uint32_t t = T % 420;
    if (t < 60 || (t >= 240 && t < 330) || t >= 390) return;
    UseList(kLLight1);
    ForEachChildNode(lamps, [&](VxObject* n, int i) {
        VxChunkModel* model = NodeModel(n);
        if (model == nullptr) return;
        if (t >= 330 && !(Stage34Bg.random[i % 8] < 0.5f)) return;
        if (!vxPushMatrix()) return;
        PlaceNode(n);
        if (t < 75) DrawTinted(model, (uint32_t(float(t - 60) / 15.0f * 255.0f) << 24) | 0xFFFFFFu);
        else if (t >= 225 && t < 240) DrawTinted(model, (uint32_t(float(240 - t) / 15.0f * 255.0f) << 24) | 0xFFFFFFu);
        else Draw(model);
        vxPopMatrix();
    });
}

void DrawLampRowB(VxObject* lamps, uint32_t T) {
    if (T % 80 < 40) return;
    UseList(kLLight3);
    ForEachChildNode(lamps, [&](VxObject* n, int i) {
        VxChunkModel* model = NodeModel(n);
        if (model == nullptr || !(Stage34Bg.random[i % 8] < 0.5f) || !vxPushMatrix()) return;
        PlaceNode(n, false);
        Draw(model);
        vxPopMatrix();
    });
}

void DrawWheels(VxObject* wheels, uint32_t T, VxChunkModel* reverse) {
    const int32_t angle = crt::FloatToInt(float(T % 360) * kDegreesToAngle3PlacesF);
    ForEachChildNode(wheels, [&](VxObject* n, int) {
        VxChunkModel* model = NodeModel(n);
        if (model == nullptr || !vxPushMatrix()) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
        vxRotateX(m, model == reverse ? -angle : angle);
        Draw(model);
        vxPopMatrix();
    });
}

void DrawMotionAt(VxObject* object, const VxMotion* motion, float frame, float x, float y, float z, int32_t angleY) {
    if (object == nullptr || motion == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, x, y, z);
    if (angleY != 0) vxRotateY(m, angleY);
    vxSetMotionModelCallback(&DrawBgPreTransformedCallback);
    vxDrawMotion(motion, object, frame);
    vxSetMotionModelCallback(nullptr);
    vxPopMatrix();
}

void WalkTree(VxObject* object) {
    if (object == nullptr) return;
    vxResetChunkDrawState();
    vxWalkObjectTree(object, &DrawBgChunkCallback);
}

}  // namespace

const char* Stage34FrameArrayName(Stage34FrameArray which) {
    const int k = int(which);
    return k >= 0 && k < int(Stage34FrameArray::Count) ? kFrameArrays[k].name : nullptr;
}

uint32_t Stage34FrameArrayModulus(Stage34FrameArray which) {
    const int k = int(which);
    return k >= 0 && k < int(Stage34FrameArray::Count) ? kFrameArrays[k].modulus : 0;
}

VxChunkModel* Stage34FrameModel(Stage34FrameArray which, uint32_t i) {
    const int k = int(which);
    if (k < 0 || k >= int(Stage34FrameArray::Count)) return nullptr;
    return Frame(which, i);
}

VxChunkModel* Stage34FrameModelByName(const char* name, uint32_t modulus, uint32_t i) {
    auto* array = static_cast<const Ref32<VxChunkModel>*>(QTX_GetDataDllSymbol(name));
    if (array == nullptr || modulus == 0 || !Inside(array, sizeof(Ref32<VxChunkModel>) * size_t(modulus)))
        return nullptr;
    return Entry(array, modulus, i);
}

void Stage34ForgetHallData() { gHall = HallData{}; }

void DrawModelAtNodes(VxObject* object, VxChunkModel* model) {
    if (model == nullptr) return;
    ForEachChildNode(object, [&](VxObject* n, int) {
        if (!vxPushMatrix()) return;
        PlaceNode(n);
        Draw(model);
        vxPopMatrix();
    });
}

void DrawNodesTextured(VxObject* object, int32_t texture) {
    ForEachChildNode(object, [&](VxObject* n, int) {
        VxChunkModel* model = NodeModel(n);
        if (model == nullptr) return;
        SetTextureNumber(model, texture);
        if (!vxPushMatrix()) return;
        PlaceNode(n);
        Draw(model);
        vxPopMatrix();
    });
}

void DrawModelAtNodesTextured(VxObject* object, VxChunkModel* model, int32_t texture) {
    if (model == nullptr) return;
    SetTextureNumber(model, texture);
    DrawModelAtNodes(object, model);
}

void Stage34BgDisplay(Task*) {
    const HallData& h = Hall();
    const uint32_t T = StageFrameCounter;
    const uint32_t M = LandVisibilityMask[0];
    VxObject* const* o = h.objects;
    using F = Stage34FrameArray;

    // Rows 1-7: land-like tunnel parts.
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    UseList(kLTuuro0);
    if (M & 0x2) DrawModelAtNodes(o[kTuuro0Bk01], Frame(F::Tuuro0, T));
    if (M & 0x1e0) DrawModelAtNodes(o[kTuuro0Bk060708], Frame(F::Tuuro0, T));
    UseList(kLTuuro1);
    if (M & 0x2) DrawModelAtNodes(o[kTuuro1Bk01], Frame(F::Tuuro1, T));
    if (M & 0xe) DrawModelAtNodes(o[kTuuro1Bk0102], Frame(F::Tuuro1, T));
    if (M & 0x3c0) DrawModelAtNodes(o[kTuuro1Bk060708], Frame(F::Tuuro1, T));
    UseList(kLTuuro2);
    if (M & 0xe) DrawModelAtNodes(o[kTuuro2Bk0102], Frame(F::Tuuro2, T));
    if (M & 0x380) DrawModelAtNodes(o[kTuuro2Bk070809], Frame(F::Tuuro2, T));
    VxDrawFlags = savedFlags & ~0x2400u;

    // Rows 8 and 9: the cylinders and lamp row A.
    if (M & 0xe) {
        UseList(kLCylinder);
        const float f = float(T % 840) * 0.5f;
        DrawMotionAt(o[kCylinder], h.motions[kMCylinder], f, 0.0f, -480.0f, -1580.0f, 0);
        DrawMotionAt(o[kCylinder], h.motions[kMCylinder], f, 240.0f, -480.0f, -1780.0f, -0x4000);
        DrawLampRowA(o[kLight1], T);
    }
    // Row 10.
    UseList(kLBack);
    if (M & 0xe) DrawModelAtNodes(o[kBack1], Frame(F::Back, T / 2));
    // Rows 11 and 12: the wall and the fan.
    if (M & 0x1e) {
        UseList(kLKabe1);
        DrawModelAtNodes(o[kKabe1], Frame(F::Kabe2, T / 2));
        UseList(kLKabe2);
        if (vxPushMatrix()) {
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, 0.0f, -445.0f, -1780.0f);
            vxRotateZ(m, Stage34Bg.fanAngle);
            Draw(h.models[kFan1]);
            if (Stage34Bg.fanState == 1) Draw(h.models[kFan2]);
            vxPopMatrix();
        }
    }
    // Rows 13 and 14.
    if (M & 0x78) {
        UseList(kLKabe3);
        DrawModelAtNodes(o[kKabe3], Frame(F::Kabe3, T / 2));
        UseList(kLHako);
        DrawMotionAt(o[kHako], h.motions[kMHako], float(T % 798) * 0.5f, -510.0f, -480.0f, -1780.0f, 0);
    }
    // Row 15.
    if (M & 0x18) DrawLampRowB(o[kLight3], T);
    // Rows 16 to 18.
    if (M & 0xf0) {
        UseList(kLKabelight4);
        DrawModelAtNodes(o[kKabelig4], Frame(F::Kabe4, T / 2));
        UseList(kLBeam4);
        WalkTree((T & 1) != 0 ? o[kBeam4a] : o[kBeam4b]);
        vxSetTexlist(Stage34WaterList());
        SetTextureNumber(h.models[kWaterModel4], int32_t(T % 16));
        if (o[kWater4] != nullptr && vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), 0.0f, vxCos(int32_t((T % 120) * 546)), 0.0f);
            WalkTree(o[kWater4]);
            vxPopMatrix();
        }
    }
    // Row 19.
    UseList(kLKuruma4);
    if (M & 0x38) DrawWheels(o[kKuruma4], T, h.models[kKurumaReverse]);
    // Rows 20 to 23.
    UseList(kLKabee1);
    if (M & 0x300) DrawModelAtNodes(o[kKabee1], Frame(F::Kabe5a, T / 2));
    UseList(kLKabee2);
    if (M & 0x300) DrawModelAtNodes(o[kKabee2a], Frame(F::Kabe5b, T / 2));
    if (M & 0x600) DrawModelAtNodes(o[kKabee2b], Frame(F::Kabe5b, T / 2));
    UseList(kLKabee3);
    if (M & 0x300) DrawModelAtNodes(o[kKabee3a], Frame(F::Kabe5c, T / 2));
    if (M & 0x600) DrawModelAtNodes(o[kKabee3b], Frame(F::Kabe5c, T / 2));
    UseList(kLKabee4);
    if (M & 0x380) DrawModelAtNodes(o[kKabee4a], Frame(F::Kabe5d, T / 2));
    if (M & 0x600) DrawModelAtNodes(o[kKabee4b], Frame(F::Kabe5d, T / 2));
    // Rows 24 to 27: the water.
    vxSetTexlist(Stage34WaterList());
    const int32_t w16 = int32_t(T % 16);
    if (M & 0x300) DrawNodesTextured(o[kWater5a], w16);
    if (M & 0x600) DrawNodesTextured(o[kWater5b], w16);
    if (M & 0xc00) DrawNodesTextured(o[kWater6a], w16);
    if (M & 0x1800) DrawNodesTextured(o[kWater6b], w16);
    if (M & 0x3000) DrawNodesTextured(o[kWater6c], w16);
    if (M & 0x780) DrawModelAtNodesTextured(o[kWater6], Frame(F::Water6, T), w16);
    vxSetTexlist(&texlist_stg34_water2);
    if (M & 0x300) DrawModelAtNodesTextured(o[kWater5], Frame(F::Water5, T), int32_t((T / 2) % 8));
    vxSetTexlist(Stage34WaterList());
    if (M & 0x2000) DrawNodesTextured(o[kWater7], w16);
}

void Stage34BgDisplayBeams(Task*) {
    const HallData& h = Hall();
    const uint32_t T = StageFrameCounter;
    const uint32_t M = LandVisibilityMask[0];
    VxObject* const* o = h.objects;
    using F = Stage34FrameArray;

    // Groups 1 to 3 are additive: the control bits lose 0x220 and keep the
    // chunk blend code 0x900 (one plus one) against the models' own material
    // blends; after each group the state word's top six bits take 0x94000000.
    // (The draw word's 0x10 and 0x800 of the set bits 0x8810 are this
    // renderer's colour replacement and strip override, which the additive
    // pass does not use here.)
    const uint32_t savedFlags = VxDrawFlags;
    auto additive = [&] {
        VxDrawFlags = (savedFlags & ~0x220u) | 0x8000u;
        VxChunkBlendWord = 0x900u;
        VxChunkDirty |= 8;
    };
    auto afterGroup = [] {
        if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    };
    if (M & 0xe) {
        additive();
        UseList(kLBeam1);
        VxChunkModel* f = Frame(F::Beam1, T);
        DrawModelAtNodes(o[kBeam1a], f);
        DrawModelAtNodes(o[(T % 98) < 49 ? kBeam1b : kBeam1c], f);
        afterGroup();
    }
    if (M & 0x1c) {
        additive();
        UseList(kLBeam2);
        DrawModelAtNodes(o[kBeam2], Frame(F::Beam2, T));
        afterGroup();
    }
    if (M & 0x38) {
        additive();
        UseList(kLBeam3);
        DrawModelAtNodes(o[kBeam3], Frame(F::Beam3, T));
        afterGroup();
    }
    // Groups 4 and 5 with the saved state and the plain blend code 0x2500
    // (source alpha over its inverse).
    VxDrawFlags = savedFlags;
    VxChunkBlendWord = 0x2500u;
    VxChunkDirty |= 8;
    if (M & 0x300) DrawModelAtNodes(o[kDenkiA], Frame(F::Denki, T));
    if (M & 0x600) DrawModelAtNodes(o[kDenkiB], Frame(F::Denki, T));
    if (M & 0x300) {
        vxSetTexlist(&texlist_stg34_water2);
        DrawModelAtNodesTextured(o[kWater5], Frame(F::Water5b, T), int32_t((T / 2) % 8));
    }
}

// ---- The background exec ----

namespace {

// The distance from p to the segment a-b.
float SegmentDistance(const VxVector& p, const VxVector& a, const VxVector& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float len2 = dx * dx + dy * dy + dz * dz;
    float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y, ez = a.z + dz * t - p.z;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
}

void Hum(uint32_t owner, int32_t volume) {
    PlaySoundEffectTimed(5, owner, 1, 0, 10);
    SetSoundEffectVolume(volume, 5, owner);
}

}  // namespace

void Stage34AmbientSounds(Task* task, const VxVector& c) {
    const uint32_t owner = SoundOwnerKey(task);
    if (c.y >= -530.0f && c.y < -455.0f && c.x > -610.0f && c.x < -410.0f && c.z > -2650.0f && c.z < -2150.0f)
        Hum(owner, crt::FloatToInt(60.0f - (c.y + 530.0f) * 1.1333f));
    const float d = SegmentDistance(c, {-510.0f, -1150.0f, -4450.0f}, {-510.0f, -1650.0f, -4450.0f}) - 25.0f;
    if (d <= 300.0f) Hum(owner, crt::FloatToInt((300.0f - d) * 0.48333f - 25.0f));
    if (c.z < -5200.0f) Hum(owner + 1, 40);
    else if (c.z < -3500.0f || c.y < -850.0f) Hum(owner + 1, 20);
}

void Stage34BgExec(Task* task) {
    if (task != nullptr) task->display3 = &Stage34BgDisplayBeams;
    if (WorldFreeze != 0) return;
    Stage34BgWork& w = Stage34Bg;
    for (float& r : w.random) r = float(crt::rand()) / 32768.0f;
    // The fan: a rest of 20 frames, then a turn by -8..7 eighths over 40.
    if (w.fanState == 0) {
        if (w.frames % 60 == 0) {
            const float r = float(crt::rand()) / 32768.0f;
            w.fanStep = (-8 - crt::FloatToInt(r * -16.0f)) * 8192;
            w.fanStart = w.fanAngle;
            w.fanState = 1;
        }
    } else {
        w.fanAngle += w.fanStep / 40;
        if (w.frames % 60 == 40) {
            w.fanAngle = w.fanStart + w.fanStep;
            w.fanState = 0;
        }
    }
    ++w.frames;
    const CameraState* camera = CameraStates[0];
    if (camera != nullptr && task != nullptr) Stage34AmbientSounds(task, camera->eye);
}
