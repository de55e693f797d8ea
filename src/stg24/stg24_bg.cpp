// Stage 24's background task: the land UV key animations, the space sky, and
// the two land sets drawn with swapped textures.
#include "src/stg24/stg24_bg.h"

#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/kernel/stage_data.h"
#include "src/stg24/stg24_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/kernel/task_display.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

Stage24Data Stage24DataNow = {};
Task* Stage24BgTask = nullptr;
uint32_t Stage24LandSetDraws = 0;

namespace {

VxObject* TakeSky(Stg24Data what) {
    const char* name = Stg24DataName(what);
    auto* node = static_cast<VxObject*>(FindStageData(name));
    if (node == nullptr || !SoundLandNode(node)) {
        SayOnce(std::string("stg24: ") + name + " is not a sound model in the stage data: the sky lacks it\n");
        return nullptr;
    }
    return node;
}

// Whether an animation's tables lie inside the data module and every word
// they write lies inside the model's polygon data there: the key groups
// (vertex entries of three words), the patterns (single words), the key
// intervals.
constexpr int32_t kMostKeyGroups = 256, kMostKeys = 1024, kMostGroupVertices = 4096, kMostPatterns = 1024;
bool SoundAnimation(const KeyAnimation* a, const VxChunkModel* model) {
    const int16_t* words = model->plist;
    auto writable = [&](int32_t index, int32_t count) {
        return words != nullptr && index >= 0 && count >= 0 &&
               InsideDataModule(words + index, sizeof(int16_t) * size_t(count));
    };
    int32_t keyCount = 0;
    if (a->keys != nullptr) {
        if (!InsideDataModule(a->keys, 2 * sizeof(int16_t))) return false;
        const int32_t groups = a->keys[0];
        keyCount = a->keys[1];
        if (groups < 0 || groups > kMostKeyGroups || keyCount < 0 || keyCount > kMostKeys) return false;
        const int16_t* g = a->keys + 2;
        for (int32_t i = 0; i < groups; ++i) {
            if (!InsideDataModule(g, 2 * sizeof(int16_t))) return false;
            const int32_t first = g[0], n = g[1];
            if (n < 0 || n > kMostGroupVertices) return false;
            const size_t pairs = size_t(keyCount) * size_t(n);
            if (!InsideDataModule(g + 2, sizeof(int16_t) * 2 * pairs) || !writable(first, 3 * n)) return false;
            g += 2 + 2 * pairs;
        }
    } else if (a->secondKeys != nullptr) {
        if (!InsideDataModule(a->secondKeys, 2 * sizeof(int16_t))) return false;
        keyCount = a->secondKeys[1];
    }
    if (a->durations != nullptr && keyCount > 1 &&
        !InsideDataModule(a->durations, sizeof(float) * size_t(keyCount - 1)))
        return false;
    if (a->patterns != nullptr) {
        if (!InsideDataModule(a->patterns, sizeof(int16_t))) return false;
        const int32_t count = a->patterns[0];
        if (count < 0 || count > kMostPatterns ||
            !InsideDataModule(a->patterns + 1, sizeof(int16_t) * 3 * size_t(count)))
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (!writable(a->patterns[1 + 3 * i], 1)) return false;
    }
    return true;
}

// The animation records and their count; a null table or count, or a count
// the table cannot hold, is an empty table, and so is a table with a record
// whose model or animation does not fit the data module.
void TakeUvRecords(Stage24Data& d) {
    auto* records = static_cast<Stage24UvRecord*>(QTX_GetDataDllSymbol("uvcd_stg24"));
    const auto* count = static_cast<const int32_t*>(QTX_GetDataDllSymbol("uvcdCount_stg24"));
    if (records == nullptr || count == nullptr || !InsideDataModule(count, sizeof *count)) {
        SayOnce("stg24: uvcd_stg24 or its count is not in the data module: the land is not animated\n");
        return;
    }
    const int32_t n = *count;
    if (n < 0 || uint32_t(n) > kStage24UvRecordCapacity ||
        (n > 0 && !InsideDataModule(records, sizeof(Stage24UvRecord) * size_t(n)))) {
        SayOnce("stg24: uvcd_stg24 does not fit its count: the land is not animated\n");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!SoundLandNode(records[i].node) || LandNodeChunk(records[i].node) == nullptr ||
            !InsideDataModule(records[i].animation, sizeof(KeyAnimation)) ||
            !SoundAnimation(static_cast<const KeyAnimation*>(records[i].animation), LandNodeChunk(records[i].node))) {
            SayOnce("stg24: a record of uvcd_stg24 does not fit the data module: the land is not animated\n");
            return;
        }
    d.uvRecords = records;
    d.uvCount = n;
}

// Fog off for a draw: the enable byte cleared and the fog applied unless it
// is locked off; and back on.
void FogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}
void FogOn() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// A list is drawn with only when every entry found its texture (an entry
// left unmatched still holds its load-time index, not a texture).
bool Usable(const VxTexlist* list) {
    if (list == nullptr || list->textures == nullptr) return false;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->textures[i].globalIndex == -1) return false;
    return true;
}

int DrawChunkCallback(void* model) { return vxDrawChunkModel(static_cast<VxChunkModel*>(model)); }

uint32_t ScreenGroups() { return LandVisibleGroups[CurrentViewportIndex == 1 ? 1 : 0]; }

// One land set with entry k of its list as the only texture: each entry whose
// group word is 0 or meets the screen's groups, and whose centre's view depth
// lies between -radius and the far limit, drawn at its node (translate, turn
// Z, Y, X) as the node's chunk model alone.
void DrawLandSet(const LandTable* table, VxTexlist* list, int32_t k) {
    if (table == nullptr) return;
    static VxTexlist view = {nullptr, 0};
    if (Usable(list) && k >= 0 && uint32_t(k) < list->count) {
        view = {list->textures + k, 1};
        vxSetTexlist(&view);
    } else {
        vxSetTexlist(nullptr);
    }
    const uint32_t groups = ScreenGroups();
    if (!vxPushMatrix()) return;
    Stage24LandSetDraws += uint32_t(DrawLandSetEntries(table, groups, kStage24LandSetFar));
    vxPopMatrix();
}

// The two-part sky turning around the camera.
void DrawSky(const VxVector& eye, uint32_t counter) {
    const Stage24Data& d = Stage24DataNow;
    FogOff();
    vxSetTexlist(Stage24SkyTexlist());
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, eye.x, eye.y, eye.z);
        const int32_t tilt = int32_t(counter + 0x3000u);
        if (tilt != 0) vxRotateX(m, tilt);
        if (vxPushMatrix()) {
            const int32_t turn = int32_t(2u * counter);
            if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
            if (d.skyA != nullptr) vxWalkObjectTree(d.skyA, &DrawChunkCallback);
            vxPopMatrix();
        }
        if (vxPushMatrix()) {
            VxMatrix* b = vxCurrentMatrix();
            vxScale(b, 0.7f, 0.75f, 0.7f);
            vxRotateX(b, 0x1000);
            const int32_t turn = int32_t(4u * counter);
            if (turn != 0) vxRotateY(b, turn);
            if (d.skyB != nullptr) vxWalkObjectTree(d.skyB, &DrawChunkCallback);
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    FogOn();
}

}  // namespace

void Stage24TakeData() {
    Stage24Data& d = Stage24DataNow;
    d = Stage24Data{};
    d.landUv = TakeStageLandSet("stg24", "objLandTable0024_uv");
    d.landPoison = TakeStageLandSet("stg24", "objLandTable0024_Poison");
    d.texUv = TakeStageTexlist("stg24", "texlist_landtx24_uv", "its land set draws untextured", kStage24UvTextures);
    d.texPoison =
        TakeStageTexlist("stg24", "texlist_landtx24_Poison", "its land set draws untextured", kStage24PoisonTextures);
    TakeUvRecords(d);
    d.skyA = TakeSky(Stg24Data::SkyPartA);
    d.skyB = TakeSky(Stg24Data::SkyPartB);
}

void Stage24ForgetData() { Stage24DataNow = Stage24Data{}; }

int32_t Stage24UvTexture(uint32_t frame) {
    const uint32_t h = (frame / 2u) % 9u;
    return int32_t(h < 5u ? h : 9u - h);
}

int32_t Stage24PoisonTexture(uint32_t frame) { return int32_t((frame / 2u) % 13u); }

void Stage24BgDestroy(Task* task) {
    if (Stage24BgTask == task) Stage24BgTask = nullptr;
}

void stg24::BgExec(Task* task) {
    Stage24BgTask = task;
    const Stage24Data& d = Stage24DataNow;
    for (int32_t i = 0; i < d.uvCount; ++i) {
        const Stage24UvRecord& r = d.uvRecords[i];
        VxChunkModel* model = LandNodeChunk(r.node);
        if (model != nullptr)
            EvalKeyAnimation(model, 4u * StageFrameCounter, static_cast<const KeyAnimation*>(r.animation));
    }
}

void Stage24BgDisplay(Task*) {
    const Stage24Data& d = Stage24DataNow;
    const uint32_t counter = StageFrameCounter;
    const VxVector eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const float dx = eye.x - kStage24NoSkyX, dz = eye.z - kStage24NoSkyZ;
    if (!(dx * dx + dz * dz < kStage24NoSkyRadius * kStage24NoSkyRadius)) DrawSky(eye, counter);
    DrawLandSet(d.landUv, d.texUv, Stage24UvTexture(counter));
}

void Stage24PoisonLandDisplay(Task*) {
    const Stage24Data& d = Stage24DataNow;
    DrawLandSet(d.landPoison, d.texPoison, Stage24PoisonTexture(StageFrameCounter));
}
