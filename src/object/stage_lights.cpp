// Stage lights and object lights: see stage_lights.h.
#include "src/object/stage_lights.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"

StageLight StageLights[kStageLightSlots] = {};
StageLightOverride StageLightOverrides[kStageLightSlots] = {};
StageLightState StageLightIndexes = {0, 2, {0, 0}, {0, 0}};
Task* ObjLightManagerTask = nullptr;

namespace {

constexpr uint32_t kLightReadCapacity = 1024 * 1024;
constexpr const char* kObjLightSource = "ef_objlight";

// Copies at most `capacity` bytes of the file just read, whole words only, and
// converts exactly those words (fresh file data: no swap guard).
void CopyAndConvert(void* table, uint32_t capacity, int32_t size) {
    uint32_t n = static_cast<uint32_t>(size) < capacity ? static_cast<uint32_t>(size) : capacity;
    n &= ~3u;
    std::memcpy(table, FileScratchArea, n);
    auto* bytes = static_cast<uint8_t*>(table);
    for (uint32_t at = 0; at < n; at += 4) {
        uint32_t w;
        std::memcpy(&w, bytes + at, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + at, &w, 4);
    }
}

// "<name up to its first '.'>_gc.bin" into a 32-byte buffer; false when the
// name does not fit (over 31 characters, or over 24 before its first '.').
bool OverrideName(const char* name, char (&out)[32]) {
    const size_t length = std::strlen(name);
    if (length > 31) return false;
    const char* dot = std::strchr(name, '.');
    const size_t stem = dot != nullptr ? static_cast<size_t>(dot - name) : length;
    if (stem > 24) return false;
    std::snprintf(out, sizeof out, "%.*s_gc.bin", static_cast<int>(stem), name);
    return true;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void Normalize(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

ObjectLightTable* ManagerTable() {
    if (ObjLightManagerTask == nullptr) return nullptr;
    return reinterpret_cast<ObjectLightTable*>(ObjLightManagerTask->velocityWork);
}

void ManagerDestructor(Task* task) {
    FreeObjectLightTable(task);
    if (ObjLightManagerTask == task) ObjLightManagerTask = nullptr;
}

}  // namespace

// ---- The tables --------------------------------------------------------------

void ClearStageLightTables() {
    std::memset(StageLights, 0, sizeof StageLights);
    std::memset(StageLightOverrides, 0, sizeof StageLightOverrides);
}

int32_t LoadStageLights(const char* fileName) {
    if (fileName == nullptr) return 0;
    char overrideName[32];
    const bool haveOverride = OverrideName(fileName, overrideName);
    StageLights[0] = {};
    int32_t size = 0;
    if (ReadFileToBuffer(fileName, &size, FileScratchArea, kLightReadCapacity) == 0 && size > 0)
        CopyAndConvert(StageLights, kStageLightFileSize, size);
    StageLightOverrides[0] = {};
    for (int i = 0; i < kStageLightSlots; ++i) {
        const StageLight& l = StageLights[i];
        StageLightOverride& o = StageLightOverrides[i];
        for (int k = 0; k < 3; ++k) {
            o.dir[k] = l.dir[k];
            o.light[k] = l.rgb[k] * l.diffuse;
            o.ambient[k] = l.ambient;
        }
    }
    if (!haveOverride) return 0;
    size = 0;
    if (ReadFileToBuffer(overrideName, &size, FileScratchArea, kLightReadCapacity) != 0 || size <= 0) return 0;
    CopyAndConvert(StageLightOverrides, kStageLightOverrideSize, size);
    return 1;
}

void SetStageLight(int32_t slot) {
    if (slot < 0 || slot >= kStageLightSlots) return;
    float ambient[3], colour[3], dir[3];
    const StageLightOverride& o = StageLightOverrides[slot];
    if ((o.flags & kLightOverrideUse) != 0) {
        for (int k = 0; k < 3; ++k) {
            dir[k] = o.dir[k];
            colour[k] = o.light[k];
            ambient[k] = o.ambient[k];
        }
    } else {
        const StageLight& l = StageLights[slot];
        for (int k = 0; k < 3; ++k) {
            dir[k] = l.dir[k];
            colour[k] = l.rgb[k] * l.diffuse;
            ambient[k] = l.rgb[k] * l.ambient;
        }
    }
    vxSetAmbientColor(ambient[0], ambient[1], ambient[2]);
    vxSetLightColor(0, colour[0], colour[1], colour[2]);
    VxLight* light = vxLightTable[0];
    if (light == nullptr) return;
    light->spot[0] = 0.0f;
    light->spot[1] = 0.0f;
    light->spot[2] = 1.0f;
    light->spot[3] = 90.0f;
    light->atten[0] = 4.0f;
    light->atten[1] = 0.0f;
    light->atten[2] = -3.0f;
    vxSetChannelMaterialColor(1, 0xFFFFFFFFu);
    VxActiveLightMask |= vxLightMaskBits[0];
    const VxVector far = {dir[0] * -100000.0f, dir[1] * -100000.0f, dir[2] * -100000.0f};
    VxVector placed = far;
    if (VxMatrix* m = vxCurrentMatrix()) vxMatrixTransform(m, &placed, &far, 0);
    light->pos[0] = placed.x;
    light->pos[1] = placed.y;
    light->pos[2] = placed.z;
    vxUploadLightIndex(0);
}

void SetPlayerLight(int32_t player) { SetStageLight(StageLightIndexes.player[player & 1]); }

void SetStageLightRecord(int32_t slot, const StageLight* record) {
    if (slot < 0 || slot >= kStageLightSlots || record == nullptr) return;
    StageLights[slot] = *record;
}

void SetStageLightAmbient(int32_t slot, float value) {
    if (slot < 0 || slot >= kStageLightSlots) return;
    StageLights[slot].ambient = value;
}

void SetDefaultLightIndex(int32_t index) { StageLightIndexes.defaultIndex = static_cast<int8_t>(index); }
void SetObjectLightIndex(int32_t index) { StageLightIndexes.objectIndex = static_cast<int8_t>(index); }
void SetPlayerLightIndex(int32_t player, int32_t index) {
    StageLightIndexes.player[player & 1] = static_cast<int8_t>(index);
}

void ResetStageLightState() {
    StageLightIndexes = {0, 2, {0, 0}, {0, 0}};
    VxActiveLightMask |= vxLightMaskBits[0];
    for (int i = 1; i < kVxLightCount; ++i) VxActiveLightMask &= ~vxLightMaskBits[i];
}

// ---- The object-light manager ---------------------------------------------------------

Task* CreateObjLightManager() {
    if (ObjLightManagerTask != nullptr) FreeTask(ObjLightManagerTask);
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &EfObjLightExec, "EfObjLightExec");
    if (task == nullptr) return nullptr;
    auto* table = static_cast<ObjectLightTable*>(AllocTagged(sizeof(ObjectLightTable), kObjLightSource, 60));
    if (table == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    std::memset(table, 0, sizeof *table);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(table);
    task->display = &EmptyFunction;
    task->destructor = &ManagerDestructor;
    ObjLightManagerTask = task;
    return task;
}

void FreeObjectLightTable(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kObjLightSource, 80);
    task->velocityWork = nullptr;
}

StageLight* AddObjectLightForPlayer(int32_t player, const VxVector* source, const StageLight* templ, float range) {
    ObjectLightTable* table = ManagerTable();
    if (table == nullptr || player < 0 || player > 1 || source == nullptr || templ == nullptr) return nullptr;
    if (table->count[player] >= kObjectLightsPerPlayer) return nullptr;
    const ObjectWork* work = PlayerObjectWorks[player];
    if (work == nullptr) return nullptr;
    const float dx = work->pos.x - source->x, dy = work->pos.y - source->y, dz = work->pos.z - source->z;
    const float squared = dx * dx + dy * dy + dz * dz;
    const float d = squared < 0.025f ? 0.0f : std::sqrt(squared);
    if (!(range > d)) return nullptr;
    StageLight* entry = &table->entries[player][table->count[player]++];
    *entry = *templ;
    if (d > 0.0f) {
        entry->dir[0] = dx / d;
        entry->dir[1] = dy / d;
        entry->dir[2] = dz / d;
    } else {
        // At the source itself the direction is undefined: light straight down.
        entry->dir[0] = 0.0f;
        entry->dir[1] = -1.0f;
        entry->dir[2] = 0.0f;
    }
    const float scale = (range - d) / range;
    for (float& c : entry->rgb) c *= scale;
    return entry;
}

void JitterObjectLight(StageLight* entry) {
    if (entry == nullptr) return;
    const auto randomAngle = [] {
        const float degrees = static_cast<float>(crt::rand()) / 32768.0f * 60.0f - 30.0f;
        return crt::FloatToInt(degrees * kDegreesToAngleF);
    };
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, randomAngle());
    vxRotateX(&m, randomAngle());
    const VxVector in = {entry->dir[0], entry->dir[1], entry->dir[2]};
    VxVector out;
    vxMatrixTransform(&m, &out, &in, 1);
    entry->dir[0] = out.x;
    entry->dir[1] = out.y;
    entry->dir[2] = out.z;
    const float factor = 0.5f + 0.5f * (static_cast<float>(crt::rand()) / 32768.0f);
    for (float& c : entry->rgb) c *= factor;
}

void MixObjectLights(int32_t player, StageLight* out) {
    const int p = player & 1;
    const StageLight& base = StageLights[p];
    const ObjectLightTable* table = ManagerTable();
    const int n = table != nullptr ? table->count[p] : 0;
    if (n <= 0) {
        *out = base;
        return;
    }
    float sum[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    float weights = 0.0f, diffuse = 0.0f, ambient = 0.0f;
    for (int i = 0; i < n && i < kObjectLightsPerPlayer; ++i) {
        const StageLight& e = table->entries[p][i];
        for (int k = 0; k < 3; ++k) sum[k] += e.rgb[k];
        const float w = std::fabs(sum[0]) + std::fabs(sum[1]) + std::fabs(sum[2]);
        weights += w;
        for (int k = 0; k < 3; ++k) dir[k] += w * e.dir[k];
        diffuse += w * e.diffuse;
        ambient += w * e.ambient;
    }
    Normalize(dir);
    const float c = std::fabs(sum[0]) + std::fabs(sum[1]) + std::fabs(sum[2]);
    const float b = std::fabs(base.rgb[0]) + std::fabs(base.rgb[1]) + std::fabs(base.rgb[2]);
    const float a = c + b > 0.0f ? c / (c + b) : 0.0f;
    const float k = c + b > 0.0f ? b / (c + b) : 1.0f;
    StageLight r;
    for (int i = 0; i < 3; ++i) r.dir[i] = k * base.dir[i] + a * dir[i];
    Normalize(r.dir);
    float top = 0.0f;
    for (int i = 0; i < 3; ++i) {
        r.rgb[i] = sum[i] + base.rgb[i];
        if (r.rgb[i] > top) top = r.rgb[i];
    }
    if (top > 1.0f)
        for (float& v : r.rgb) v /= top;
    r.diffuse = (weights > 0.0f ? a * (diffuse / weights) : 0.0f) + k * base.diffuse;
    r.ambient = (weights > 0.0f ? a * (ambient / weights) : 0.0f) + k * base.ambient;
    for (float& v : r.rgb) v = Clamp01(v);
    r.diffuse = Clamp01(r.diffuse);
    r.ambient = Clamp01(r.ambient);
    *out = r;
}

void MixObjectLightsOverride(int32_t player, StageLightOverride* out) {
    const int p = player & 1;
    const StageLightOverride& base = StageLightOverrides[p];
    const ObjectLightTable* table = ManagerTable();
    const int n = table != nullptr ? table->count[p] : 0;
    if (n <= 0) {
        *out = base;
        return;
    }
    float sum[3] = {0, 0, 0}, dir[3] = {0, 0, 0}, amb[3] = {0, 0, 0};
    float weights = 0.0f;
    for (int i = 0; i < n && i < kObjectLightsPerPlayer; ++i) {
        const StageLight& e = table->entries[p][i];
        for (int k = 0; k < 3; ++k) sum[k] += e.rgb[k] * e.diffuse;
        const float w = std::fabs(sum[0]) + std::fabs(sum[1]) + std::fabs(sum[2]);
        weights += w;
        for (int k = 0; k < 3; ++k) {
            dir[k] += w * e.dir[k];
            amb[k] += w * e.ambient;
        }
    }
    Normalize(dir);
    const float c = std::fabs(sum[0]) + std::fabs(sum[1]) + std::fabs(sum[2]);
    const float b = std::fabs(base.light[0]) + std::fabs(base.light[1]) + std::fabs(base.light[2]);
    const float a = c + b > 0.0f ? c / (c + b) : 0.0f;
    const float k = c + b > 0.0f ? b / (c + b) : 1.0f;
    StageLightOverride r = base;
    for (int i = 0; i < 3; ++i) r.dir[i] = k * base.dir[i] + a * dir[i];
    Normalize(r.dir);
    float top = 0.0f;
    for (int i = 0; i < 3; ++i) {
        r.light[i] = sum[i] + base.light[i];
        if (r.light[i] > top) top = r.light[i];
    }
    if (top > 1.0f)
        for (float& v : r.light) v /= top;
    for (int i = 0; i < 3; ++i) {
        r.ambient[i] = (weights > 0.0f ? a * (amb[i] / weights) : 0.0f) + k * base.ambient[i];
        r.light[i] = Clamp01(r.light[i]);
        r.ambient[i] = Clamp01(r.ambient[i]);
    }
    *out = r;
}

void EfObjLightExec(Task* task) {
    auto* table = reinterpret_cast<ObjectLightTable*>(task->velocityWork);
    if (table == nullptr) return;
    for (int p = 0; p < 2; ++p) {
        if (PlayerObjectWorks[p] == nullptr) break;
        if (table->count[p] > 0) {
            if ((StageLightOverrides[p].flags & kLightOverrideUse) != 0) {
                StageLightOverride mixed;
                MixObjectLightsOverride(p, &mixed);
                StageLightOverrides[6 + p] = mixed;
            } else {
                StageLight mixed;
                MixObjectLights(p, &mixed);
                StageLights[6 + p] = mixed;
            }
            StageLightIndexes.player[p] = static_cast<int8_t>(6 + p);
            table->count[p] = 0;
        } else if (StageLightIndexes.player[p] == 6 + p) {
            StageLightIndexes.player[p] = static_cast<int8_t>(p);
        }
    }
}

int32_t GetPrevCollisionListCount(int32_t which) { return CollisionGetPrevClassCount(which); }
