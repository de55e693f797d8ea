#include "src/stagecommon/stage_helpers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/player/player_path.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_motions.h"
#include "src/kernel/say_once.h"

// ---------------------------------------------------------------------------
// Range unloading and destructors

void ForgetBorrowedWorkSlots(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

void ClearModelAndUserSlots(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->userWork = nullptr;
}

void SaveNextActionDestructor(Task* task) {
    if (task == nullptr || task->setEntry == nullptr || task->objectWork == nullptr) return;
    task->setEntry->savedByte = task->objectWork->nextAction;
}

void CamDestructor(Task* task) {
    if (task == nullptr) return;
    FreeTaskWhenChildless(task);
    if (task->setEntry != nullptr && task->objectWork != nullptr && task->objectWork->action == 1)
        task->setEntry->savedByte = 1;
}

// ---------------------------------------------------------------------------
// Stage-module helpers

void ReleaseStagePlayerPoses() {
    for (int p = 0; p < 2; ++p) {
        PlayerWork* work = PlayerWorks[p];
        if (work == nullptr) continue;
        PlayerMotionControl& control = work->motion;
        if (control.state == 2) {
            if (control.rows != nullptr && control.current >= 0) control.state = control.rows[control.current].mode;
            FreePlayerMotionBlend(&control);
            ResetPlayerMotionFrame(&control);
        }
        control.flags |= kMotionSkipBlend;
        ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr) continue;
        if (object->action == kPlayerActionScriptedPose && TimeStopOwner == p + 1) continue;
        object->action = 0;
        work->holdTimer = 0;
        SetPlayerStandMotion(object, PlayerVelocityWorks[p], work);
    }
}

void ReleaseStageMotionsAndPoses(const StageMotionList* list) {
    ReleaseStagePlayerPoses();
    ReleaseStageMotions(list);
}

void AddStageExtraMotion(StageExtraMotion* m, int32_t stage, const char* logName) {
    if (m->in) return;
    auto* motion = static_cast<VxMotion*>(FindStageData(StageModuleDataName(StageModuleData::ExtraMotion, stage)));
    m->list[1] = {kStageMotionListEnd, 0, nullptr};
    if (motion == nullptr || !InsideDataModule(motion, sizeof(VxMotion))) {
        SayOnce(std::string(logName) + ": the stage motion is not in the stage data: motion " + std::to_string(m->id) +
                " is not added\n");
        m->list[0] = {m->id, 0, nullptr};
        return;
    }
    m->list[0] = {m->id, m->nodes, motion};
    InstallStageMotions(m->list);
    m->in = true;
}

void RemoveStageExtraMotion(StageExtraMotion* m) {
    if (!m->in) {
        ReleaseStagePlayerPoses();
        return;
    }
    ReleaseStageMotionsAndPoses(m->list);
    m->list[0].motion = nullptr;
    m->in = false;
}

namespace {

// One model tinted while the data module is loaded: its chunk, the module it
// was tinted under, the data's colours and the tinted ones.
struct TintRecord {
    const int32_t* chunk;
    const void* module;
    std::vector<uint32_t> data;
    std::vector<uint32_t> tinted;
};
std::vector<TintRecord> gTints;

const void* LoadedModuleKey() { return DataModule != nullptr ? static_cast<const void*>(DataModule->handle) : nullptr; }

// The vertex count of a coloured-vertex chunk, bounded by the chunk's own size.
uint32_t ColouredVertexCount(const int32_t* chunk) {
    const uint32_t size = static_cast<uint32_t>(chunk[0]) >> 16;
    if (size < 1) return 0;
    const uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
    const uint32_t room = (size - 1) / 4;
    return n < room ? n : room;
}

void ReadColours(const int32_t* chunk, uint32_t n, std::vector<uint32_t>* out) {
    out->resize(n);
    for (uint32_t i = 0; i < n; ++i) (*out)[i] = static_cast<uint32_t>(chunk[2 + 4 * i + 3]);
}

}  // namespace

int32_t ApplyStageModelTint(VxChunkModel* model) {
    if (model == nullptr || model->vlist == nullptr || (model->vlist[0] & 0xFF) != kVxChunkVertexColorPos) return 0;
    int32_t* chunk = model->vlist;
    const uint32_t n = ColouredVertexCount(chunk);
    std::vector<uint32_t> now;
    ReadColours(chunk, n, &now);
    const void* module = LoadedModuleKey();
    TintRecord* record = nullptr;
    for (TintRecord& r : gTints)
        if (r.chunk == chunk) record = &r;
    // Tinted already under this module: the colours are the tinted ones.
    if (record != nullptr && record->module == module && record->tinted == now) return 0;
    if (record == nullptr) {
        gTints.push_back(TintRecord{chunk, module, {}, {}});
        record = &gTints.back();
    }
    // The colours in the model are the data's own: keep them, tint from them.
    record->module = module;
    record->data = now;
    record->tinted.resize(n);
    // Vertex colours are stored red-high: the tint is turned to that order.
    const uint32_t tint = ArgbToRgba(kStageModelTint);
    for (uint32_t i = 0; i < n; ++i) {
        record->tinted[i] = MultiplyColor(record->data[i], tint);
        chunk[2 + 4 * i + 3] = static_cast<int32_t>(record->tinted[i]);
    }
    return 1;
}

void TintStageModels(VxChunkModel* const* models, int32_t count) {
    if (models == nullptr) return;
    for (int32_t i = 0; i < count; ++i) ApplyStageModelTint(models[i]);
}

void ForgetStageModelTints() { std::vector<TintRecord>().swap(gTints); }

uint32_t GetStageAreaAt(float x, float y, float z) {
    if (z < 460.0f && x > 610.0f) return 0x100000;
    if (z < 460.0f) return 0x2;
    if (x < -250.0f) return 0x800;
    if (x > 750.0f) return 0x1000;
    if (x < 137.0f && z < 1100.0f) return 0x200000;
    if (y < 120.0f) return 0x200000;
    if (!(137.0f < x && x < 263.0f) || z >= 1453.0f) return 0x400;
    if (z < 1200.0f) return 0x400000;
    if (y < 190.0f) return 0x400000;
    return 0x400;
}

uint32_t GetStageArea(int32_t viewport) {
    if (viewport < 0 || viewport >= kCameraCount || CameraStates[viewport] == nullptr) return 0x400;
    const VxVector& eye = CameraStates[viewport]->eye;
    return GetStageAreaAt(eye.x, eye.y, eye.z);
}

void UpdateLandVisibilityMask(int32_t viewport) {
    if (viewport < 0 || viewport > 1) return;
    const uint32_t area = GetStageArea(viewport);
    switch (area) {
        case 0x2:
        case 0x400:
        case 0x800:
        case 0x1000:
        case 0x2000:
        case 0x100000:
        case 0x200000:
        case 0x400000: LandVisibilityMask[viewport] = area; break;
        default: break;
    }
}

float GetAreaWaterLevel(int32_t viewport) {
    switch (GetStageArea(viewport)) {
        case 0x2:
        case 0x100000: return 0.0f;
        case 0x400:
        case 0x2000:
        case 0x200000:
        case 0x400000: return 180.0f;
        default: return 245.0f;
    }
}

void MissPlayersBelow(float height) {
    if (CurrentDeathZoneTask == nullptr || CurrentDeathZoneTask->child != nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr) continue;
        const PlayerWork* work = PlayerWorks[p];
        if (work != nullptr && (work->status & kPlayerStatusMissed) != 0) continue;
        if (object->pos.y < height) StartPlayerMissed(p);
    }
}

// ---------------------------------------------------------------------------
// Geometry and motion helpers

float SumFourSines(int32_t clock, const SineRow* rows) {
    if (rows == nullptr) return 0.0f;
    const uint32_t t = static_cast<uint32_t>(clock) & 0xFFFFu;
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum +=
            vxSin(static_cast<int32_t>((t * static_cast<uint32_t>(rows[i].frequency)) & 0xFFFFu)) * rows[i].amplitude;
    return sum;
}

float SumOfSines(int32_t phase, const SineRow* rows) {
    if (rows == nullptr) return 0.0f;
    const uint32_t t = static_cast<uint32_t>(phase) & 0xFFFFu;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        sum +=
            vxSin(static_cast<int32_t>((t * static_cast<uint32_t>(rows[i].frequency)) & 0xFFFFu)) * rows[i].amplitude;
    return sum;
}

namespace {

constexpr float kRouteExtension = 100.0f;  // units per index beyond an end

struct RouteView {
    const VxVector* p;
    int32_t n;
    VxVector headDir;  // unit, from point 0 toward point 1
    VxVector tailDir;  // unit, from point n-2 toward point n-1
};

VxVector UnitFrom(const VxVector& a, const VxVector& b) {
    VxVector d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l > 0.0f) {
        d.x /= l;
        d.y /= l;
        d.z /= l;
    }
    return d;
}

// Point k of the route, points beyond the ends on the extended end segments.
VxVector RoutePoint(const RouteView& r, int32_t k) {
    if (k < 0) {
        const float s = kRouteExtension * static_cast<float>(k);
        return {r.p[0].x + r.headDir.x * s, r.p[0].y + r.headDir.y * s, r.p[0].z + r.headDir.z * s};
    }
    if (k > r.n - 1) {
        const float s = kRouteExtension * static_cast<float>(k - (r.n - 1));
        const VxVector& e = r.p[r.n - 1];
        return {e.x + r.tailDir.x * s, e.y + r.tailDir.y * s, e.z + r.tailDir.z * s};
    }
    return r.p[k];
}

float SegmentLength(const RouteView& r, int32_t i) {
    if (i < 0 || i >= r.n - 1) return kRouteExtension;
    return vxDistance(&r.p[i], &r.p[i + 1]);
}

// Splits a position in index units into an index and a fraction in 0..1.
void SplitIndex(double t, int32_t* index, float* fraction) {
    const double whole = std::floor(t);
    *index = crt::DoubleToInt(whole);
    *fraction = static_cast<float>(t - whole);
}

}  // namespace

int32_t AdvanceOnRoute(const PathRecord* route, int32_t* index, float* fraction, float distance, VxVector* out) {
    if (route == nullptr || index == nullptr || fraction == nullptr || out == nullptr) return 0;
    if ((route->kind & 0x7FFF) != 0 || route->count < 2 || route->points == nullptr) return 0;
    if (!std::isfinite(distance)) return 0;
    RouteView r{static_cast<const VxVector*>(route->points), route->count, {}, {}};
    r.headDir = UnitFrom(r.p[0], r.p[1]);
    r.tailDir = UnitFrom(r.p[r.n - 2], r.p[r.n - 1]);
    int32_t i = *index;
    float f = *fraction;
    if (!(f >= 0.0f)) f = 0.0f;  // also NaN
    if (f > 1.0f) f = 1.0f;
    if (distance > 0.0f) {
        float d = distance;
        while (d > 0.0f) {
            if (i >= r.n - 1) {  // beyond the last point: 100 units per index
                SplitIndex(static_cast<double>(i) + f + d / kRouteExtension, &i, &f);
                break;
            }
            if (i < 0) {  // before the first point: whole indices up to point 0
                const float toStart = (static_cast<float>(-i) - f) * kRouteExtension;
                if (d <= toStart) {
                    SplitIndex(static_cast<double>(i) + f + d / kRouteExtension, &i, &f);
                    break;
                }
                d -= toStart;
                i = 0;
                f = 0.0f;
                continue;
            }
            const float length = SegmentLength(r, i);
            const float left = (1.0f - f) * length;
            if (length > 0.0f && d <= left) {
                f += d / length;
                break;
            }
            d -= left;
            ++i;
            f = 0.0f;
        }
    } else if (distance < 0.0f) {
        float a = -distance;
        while (a > 0.0f) {
            if (i < 0) {  // before the first point
                SplitIndex(static_cast<double>(i) + f - a / kRouteExtension, &i, &f);
                break;
            }
            if (i >= r.n - 1) {  // beyond the last point: whole indices back to it
                const float toEnd = (static_cast<float>(i - (r.n - 1)) + f) * kRouteExtension;
                if (a <= toEnd) {
                    SplitIndex(static_cast<double>(i) + f - a / kRouteExtension, &i, &f);
                    break;
                }
                a -= toEnd;
                i = r.n - 2;
                f = 1.0f;
                continue;
            }
            const float length = SegmentLength(r, i);
            const float left = f * length;
            if (length > 0.0f && a <= left) {
                f -= a / length;
                break;
            }
            a -= left;
            --i;
            f = 1.0f;
        }
    }
    *index = i;
    *fraction = f;
    const VxVector p0 = RoutePoint(r, i), p1 = RoutePoint(r, i + 1);
    out->x = p0.x + (p1.x - p0.x) * f;
    out->y = p0.y + (p1.y - p0.y) * f;
    out->z = p0.z + (p1.z - p0.z) * f;
    return (i < 0 || i > r.n - 2) ? 1 : 0;
}

int32_t AdvanceAlongPath(const PathRecord* path, int32_t* index, float* place, float distance, VxVector* out) {
    if (path == nullptr || index == nullptr || place == nullptr || out == nullptr) return 0;
    if ((path->kind & 0x7FFF) != 0 || path->count < 2 || path->points == nullptr) return 0;
    if (!std::isfinite(distance)) return 0;
    const auto* p = static_cast<const VxVector*>(path->points.get());
    const int32_t last = path->count - 2;  // the last segment
    int32_t i = *index < 0 ? 0 : *index > last ? last : *index;
    float f = *place;
    if (!(f >= 0.0f)) f = 0.0f;  // also NaN
    if (f > 1.0f) f = 1.0f;
    int32_t off = 0;
    if (distance > 0.0f) {
        float d = distance;
        for (;;) {
            const float length = vxDistance(&p[i], &p[i + 1]);
            const float left = (1.0f - f) * length;
            if (length > 0.0f && d <= left) {
                f += d / length;
                break;
            }
            d -= left;
            if (i == last) {
                f = 1.0f;
                off = 1;
                break;
            }
            ++i;
            f = 0.0f;
        }
    } else if (distance < 0.0f) {
        float a = -distance;
        for (;;) {
            const float length = vxDistance(&p[i], &p[i + 1]);
            const float left = f * length;
            if (length > 0.0f && a <= left) {
                f -= a / length;
                break;
            }
            a -= left;
            if (i == 0) {
                f = 0.0f;
                off = 1;
                break;
            }
            --i;
            f = 1.0f;
        }
    }
    *index = i;
    *place = f;
    out->x = p[i].x + (p[i + 1].x - p[i].x) * f;
    out->y = p[i].y + (p[i + 1].y - p[i].y) * f;
    out->z = p[i].z + (p[i + 1].z - p[i].z) * f;
    return off;
}

void LetPlayersOffPath(const PathRecord* path) {
    for (int p = 0; p < kPlayerSlotCount; ++p) {
        PlayerWork* work = PlayerWorks[p];
        if (work == nullptr || work->path != path) continue;
        work->path = nullptr;
        if (ObjectWork* object = PlayerObjectWorks[p]) object->flags = uint16_t(object->flags & ~kPlayerFlagAutoRun);
    }
}

Task* FindRailPathChild(const Task* parent, const PathRecord* rail) {
    if (parent == nullptr || rail == nullptr || parent->child == nullptr) return nullptr;
    Task* first = parent->child;
    Task* c = first;
    do {
        const bool railKind = c->exec == &RailPathInit || c->exec == &RailPathExec;
        const PathWork* work = PathWorkOf(c);
        if (railKind && work != nullptr && work->path == rail) return c;
        c = c->next;
    } while (c != nullptr && c != first);
    return nullptr;
}

void GetRouteCentre(const PathRecord* route, VxVector* out) {
    if (out == nullptr) return;
    *out = VxVector{0.0f, 0.0f, 0.0f};
    if (route == nullptr || route->points == nullptr || route->count < 1) return;
    // Kind 0 points are positions; the other kinds end with one.
    const int32_t kind = route->kind & 0x7FFF;
    const uint32_t stride = kind == 0 ? 12u : kind == 1 ? 20u : kind == 2 ? 28u : 0u;
    if (stride == 0) return;
    const uint8_t* base = static_cast<const uint8_t*>(route->points) + (stride - 12u);
    VxVector lo{}, hi{};
    for (int32_t k = 0; k < route->count; ++k) {
        VxVector p;
        std::memcpy(&p, base + stride * static_cast<uint32_t>(k), sizeof p);
        if (k == 0) {
            lo = hi = p;
            continue;
        }
        lo.x = std::fmin(lo.x, p.x);
        lo.y = std::fmin(lo.y, p.y);
        lo.z = std::fmin(lo.z, p.z);
        hi.x = std::fmax(hi.x, p.x);
        hi.y = std::fmax(hi.y, p.y);
        hi.z = std::fmax(hi.z, p.z);
    }
    *out = VxVector{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
}

void RotateOffsetY(int16_t angle, float x, float z, float* outX, float* outZ) {
    const float c = vxCos(angle), s = vxSin(angle);
    const float rx = x * c + z * s;
    const float rz = z * c - x * s;
    if (outX != nullptr) *outX = rx;
    if (outZ != nullptr) *outZ = rz;
}

namespace {
int32_t RandomAngle() { return crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF); }
}  // namespace

VxVector* MakeRandomDirectionVector(VxVector* out, float length, int32_t flag) {
    if (out == nullptr) return nullptr;
    const float r = (flag & 0xFF) != 0 ? length - 5.0f * crt::Rand01() : length * crt::Rand01();
    const int32_t ax = RandomAngle();
    const int32_t az = RandomAngle();
    // (0, r, 0) about X, then about Z.
    const float y1 = r * vxCos(ax), z1 = r * vxSin(ax);
    out->x = -y1 * vxSin(az);
    out->y = y1 * vxCos(az);
    out->z = z1;
    return out;
}

VxVector* RandomPointInSphere(VxVector* out, float radius) {
    if (out == nullptr) return nullptr;
    const float limit = radius * radius;
    do {
        out->x = (2.0f * crt::Rand01() - 1.0f) * radius;
        out->y = (2.0f * crt::Rand01() - 1.0f) * radius;
        out->z = (2.0f * crt::Rand01() - 1.0f) * radius;
    } while (out->x * out->x + out->y * out->y + out->z * out->z > limit);
    return out;
}

void MakeStreamSpeck(VxVector* out, int32_t angle, float length, float radius, float* outDistance) {
    if (out == nullptr) return;
    const int32_t e = crt::FloatToInt(crt::Rand01() * 65536.0f);
    const float u = crt::Rand01() * vxCos(e) * radius * 0.8f;
    const float v = crt::Rand01() * vxSin(e) * radius * 0.8f;
    const float sa = vxSin(angle), ca = vxCos(angle);
    out->x = u * ca;
    out->z = -u * sa;
    out->y = v;
    const float d = -(crt::Rand01() * length);
    if (outDistance != nullptr) *outDistance = d;
    out->x += sa * d;
    out->z += ca * d;
}

uint32_t GetLandRadiusClass(float radius) {
    if (radius > 200.0f) return 0;
    if (radius > 100.0f) return 0x20000000u;
    if (radius > 30.0f) return 0x40000000u;
    return 0x60000000u;
}

int32_t IsInWindBox(const ObjectWork* wind, const VxVector* point) {
    if (wind == nullptr || point == nullptr) return 0;
    const float dx = point->x - wind->pos.x, dy = point->y - wind->pos.y, dz = point->z - wind->pos.z;
    float x, z;
    RotateOffsetY(static_cast<int16_t>(-wind->ang.y), dx, dz, &x, &z);
    if (!(std::fabs(x) < wind->scale.x && std::fabs(z) < wind->scale.z)) return 0;
    if (wind->nextAction != 0) return std::fabs(dy) < wind->scale.y ? 1 : 0;
    return dy < 0.0f ? 1 : 0;
}

float WindLiftAt(uint32_t frame, float y, float baseY, float height) {
    const float pulse = (vxCos(static_cast<int32_t>((frame * 1024u) & 0xFFFFu)) + 1.0f) * 0.25f + 0.5f;
    return pulse * (1.5f - (y - baseY) / height) * 0.175f;
}

float WindLiftSpeed(const Task* column, int32_t player) {
    if (column == nullptr || column->objectWork == nullptr || player < 0 || player > 1) return 0.0f;
    const ObjectWork* p = PlayerObjectWorks[player];
    const ObjectWork* c = column->objectWork;
    if (p == nullptr || !(c->scale.y != 0.0f)) return 0.0f;
    return WindLiftAt(GlobalFrameCounter, p->pos.y, c->pos.y, c->scale.y);
}

int32_t IsPlayerBreakingPot(const Task* partner) {
    const int32_t n = GetPlayerNumberOfTask(partner);
    if (n < 0 || n >= kPlayerSlotCount) return 0;
    const PlayerWork* work = PlayerWorks[n];
    const ObjectWork* object = PlayerObjectWorks[n];
    if (work == nullptr || object == nullptr) return 0;
    const int32_t id = work->characterId;
    if (id != 4 && id != 5 && id != 15 && id != 16) return 0;
    return (object->action == 59 || (object->action >= 71 && object->action <= 78)) ? 1 : 0;
}

int32_t ProjectViewPointWithFov(VxVector* point, int32_t fov, float* outX, float* outY) {
    if (point == nullptr) return 0;
    const int32_t half = fov / 2;
    const float s = vxSin(half);
    const float k = s != 0.0f ? 320.0f * vxCos(half) / s : 0.0f;
    if (point->z == 0.0f) point->z = 0.001f;
    if (outX != nullptr) *outX = -k * point->x / -point->z;
    if (outY != nullptr) *outY = k * point->y / -point->z;
    return point->z < 0.0f ? 1 : 0;
}

int32_t ProjectViewPointToScreen(VxVector* point, float* outX, float* outY) {
    return ProjectViewPointWithFov(point, CameraBlocks[0].fieldOfView, outX, outY);
}

namespace {
void FacingColour(float facing, float* outFacing, uint32_t* colour) {
    if (outFacing != nullptr) *outFacing = facing;
    float a = facing * 255.0f;
    if (!(a > 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    if (colour != nullptr) *colour = (static_cast<uint32_t>(crt::FloatToInt(a)) << 24) | 0x00FFFFFFu;
}
}  // namespace

void FacingAlphaWhite(const VxVector* direction, float* facing, uint32_t* colour) {
    if (direction == nullptr) return;
    VxVector v;
    vxTransformVector(direction, &v, vxCurrentMatrix());
    FacingColour(v.z > 0.0f ? v.z : 0.0f, facing, colour);
}

void FacingAlphaWhiteBothSides(const VxVector* direction, float* facing, uint32_t* colour) {
    if (direction == nullptr) return;
    VxVector v;
    vxTransformVector(direction, &v, vxCurrentMatrix());
    FacingColour(std::fabs(v.z), facing, colour);
}

const DeathZoneEntry* FindStageDeathZones(int32_t stage) {
    const StageDataNames* names = FindStageDataNames(stage);
    return names != nullptr && names->deathZones != nullptr ? TakeDeathZoneList(FindStageData(names->deathZones))
                                                            : nullptr;
}

const DeathZoneEntry* FindStageDeathZonesOrSay(int32_t stage, const char* logName) {
    const DeathZoneEntry* zones = FindStageDeathZones(stage);
    if (zones == nullptr)
        SayOnce(std::string(logName != nullptr ? logName : "stage") +
                ": the death zones are not in the stage data: the stage runs without them\n");
    return zones;
}

void StartNoStagePaths() {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}

uint32_t CountModuleTreeNodes(const VxObject* root, bool own, uint32_t most, bool* whole) {
    if (whole != nullptr) *whole = false;
    const VxObject* stack[64];
    int depth = 0;
    uint32_t n = 0;
    const VxObject* node = root;
    while (node != nullptr && n < most) {
        if (!own && !InsideDataModule(node, sizeof(VxObject))) return 0;
        ++n;
        if (node->child != nullptr) {
            if (node->sibling != nullptr) {
                if (depth == 64) return 0;
                stack[depth++] = node->sibling.get();
            }
            node = node->child.get();
        } else if (node->sibling != nullptr) {
            node = node->sibling.get();
        } else {
            node = depth > 0 ? stack[--depth] : nullptr;
        }
    }
    if (whole != nullptr) *whole = node == nullptr;
    return n;
}
