#include "src/stagecommon/stage_land.h"

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task_display.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/say_once.h"

bool SoundLandNode(const VxObject* node) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    return node != nullptr && InsideDataModule(node, sizeof *node) && LandCheckNodeTree(node, base, size, false) != 0;
}

VxChunkModel* LandNodeChunk(const VxObject* node) {
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, sizeof(VxChunkModel)))
        return nullptr;
    return node->chunkModel();
}

LandTable* TakeStageLandSet(const char* logName, const char* name) {
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol(name));
    if (table == nullptr) {
        SayOnce(std::string(logName) + ": " + name + " is not in the data module: nothing of it is drawn\n");
        return nullptr;
    }
    bool sound =
        InsideDataModule(table, sizeof *table) && table->entryCount >= 0 &&
        (table->entryCount == 0 || InsideDataModule(table->entries, sizeof(LandEntry) * size_t(table->entryCount)));
    for (int i = 0; sound && i < table->entryCount; ++i) sound = SoundLandNode(table->entries[i].object);
    if (!sound) {
        SayOnce(std::string(logName) + ": " + name + " does not fit the data module: nothing of it is drawn\n");
        return nullptr;
    }
    return table;
}

VxTexlist* TakeStageTexlist(const char* logName, const char* name, const char* without, uint32_t least, uint32_t most) {
    if (name == nullptr) return nullptr;
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(name));
    if (list == nullptr) {
        SayOnce(std::string(logName) + ": " + name + " is not in the data module: " + without + "\n");
        return nullptr;
    }
    // The count is bounded before it sizes the check: a count near the top of
    // the word must not wrap to a small size that passes.
    const bool fits = InsideDataModule(list, sizeof *list) && list->count >= least && list->count <= most &&
                      (list->count == 0 || (list->count <= SIZE_MAX / sizeof(VxTexName) &&
                                            InsideDataModule(list->textures, sizeof(VxTexName) * list->count)));
    if (!fits) {
        SayOnce(std::string(logName) + ": " + name + " does not fit the data module: " + without + "\n");
        return nullptr;
    }
    return list;
}

int32_t DrawLandSetEntries(const LandTable* table, uint32_t groups, float far, uint32_t anyDepth) {
    int32_t drawn = 0;
    for (int i = 0; i < table->entryCount; ++i) {
        const LandEntry& e = table->entries[i];
        if (e.groups != 0 && (e.groups & groups) == 0) continue;
        const float depth = -TaskViewDepth(VxVector{e.centreX, e.centreY, e.centreZ});
        if (!(depth > -e.radius && ((e.attributes & anyDepth) != 0 || depth < far))) continue;
        VxChunkModel* model = LandNodeChunk(e.object);
        if (model == nullptr || !vxPushMatrix()) continue;
        const VxObject* n = e.object;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
        if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
        if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
        if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
        vxDrawChunkModel(model);
        ++drawn;
        vxPopMatrix();
    }
    return drawn;
}

void DrawLandTableUVOffset(LandTable* table, int16_t dv) {
    if (table == nullptr) return;
    DrawLandEntriesUVScroll(table, dv);
}
