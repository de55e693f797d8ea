// Small operations shared by the garden's objects and creatures (see al_util.h).
#include "src/pomu/al_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motionctl.h"
#include "port/shell_state.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/player/move_work.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/object/set.h"
#include "src/kernel/task.h"

void AL_Say(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    win::OutputDebugString(line);
}

// ---------------------------------------------------------------------------
// The garden checksum

namespace {

// The top byte of each table entry; the low 24 bits are those of the standard
// reflected CRC-32 table (polynomial 0xEDB88320).
constexpr uint8_t kTopBytes[256] = {
    0,   201, 146, 165, 255, 202, 145, 166, 254, 207, 148, 163, 249, 204, 151, 160,  //
    253, 196, 159, 168, 242, 199, 156, 171, 243, 194, 153, 174, 244, 193, 154, 173,  //
    251, 210, 137, 190, 228, 209, 138, 189, 229, 212, 143, 184, 226, 215, 140, 187,  //
    230, 223, 132, 179, 233, 220, 135, 176, 232, 217, 130, 181, 239, 218, 129, 182,  //
    246, 255, 164, 147, 201, 252, 167, 144, 200, 249, 162, 149, 207, 250, 161, 150,  //
    203, 242, 169, 158, 196, 241, 170, 157, 197, 244, 175, 152, 194, 247, 172, 155,  //
    205, 228, 191, 136, 210, 231, 188, 139, 211, 226, 185, 142, 212, 225, 186, 141,  //
    208, 233, 178, 133, 223, 234, 177, 134, 222, 239, 180, 131, 217, 236, 183, 128,  //
    237, 164, 255, 200, 146, 167, 252, 203, 147, 162, 249, 206, 148, 161, 250, 205,  //
    144, 169, 242, 197, 159, 170, 241, 198, 158, 175, 244, 195, 153, 172, 247, 192,  //
    150, 191, 228, 211, 137, 188, 231, 208, 136, 185, 226, 213, 143, 186, 225, 214,  //
    139, 178, 233, 222, 132, 177, 234, 221, 133, 180, 239, 216, 130, 183, 236, 219,  //
    155, 146, 201, 254, 164, 145, 202, 253, 165, 148, 207, 248, 162, 151, 204, 251,  //
    166, 159, 196, 243, 169, 156, 199, 240, 168, 153, 194, 245, 175, 154, 193, 246,  //
    160, 137, 210, 229, 191, 138, 209, 230, 190, 143, 212, 227, 185, 140, 215, 224,  //
    189, 132, 223, 232, 178, 135, 220, 235, 179, 130, 217, 238, 180, 129, 218, 237,  //
};

struct ChecksumTable {
    uint32_t v[256];
};

constexpr ChecksumTable BuildChecksumTable() {
    ChecksumTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.v[i] = (c & 0x00FFFFFFu) | uint32_t(kTopBytes[i]) << 24;
    }
    return t;
}

constexpr ChecksumTable kChecksumTable = BuildChecksumTable();

}  // namespace

uint32_t AL_GardenChecksumOf(const uint8_t* bytes, size_t length) {
    uint32_t c = 0x706F6D75u;
    if (bytes == nullptr) return c ^ 0x686F6765u;
    for (size_t i = 0; i < length; ++i) c = (c >> 8) ^ kChecksumTable.v[(c ^ bytes[i]) & 0xFFu];
    return c ^ 0x686F6765u;
}

uint32_t AL_CalcGardenChecksum(const uint8_t* buffer) { return AL_GardenChecksumOf(buffer, kGardenChecksumBytes); }

// ---------------------------------------------------------------------------
// Angles

namespace {

int32_t LerpAngle(int32_t from, int32_t to, float t) {
    const float f = float(from) * kAngleToDegreesF;
    float d = float(to) * kAngleToDegreesF - f;
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return crt::FloatToInt((f + d * t) * kDegreesToAngleF);
}

}  // namespace

void AL_LerpAngles(const VxAngle3* from, const VxAngle3* to, VxAngle3* out, float t) {
    if (from == nullptr || to == nullptr || out == nullptr) return;
    const VxAngle3 a = *from, b = *to;
    out->x = LerpAngle(a.x, b.x, t);
    out->y = LerpAngle(a.y, b.y, t);
    out->z = LerpAngle(a.z, b.z, t);
}

void AL_LerpShortAngles(const int16_t* from, const int16_t* to, VxAngle3* out, float t) {
    if (from == nullptr || to == nullptr || out == nullptr) return;
    const VxAngle3 a = {from[0], from[1], from[2]};
    const VxAngle3 b = {to[0], to[1], to[2]};
    AL_LerpAngles(&a, &b, out, t);
}

void AL_VectorToAngles(const VxVector* v, VxAngle3* out) {
    if (v == nullptr || out == nullptr) return;
    const int32_t yaw = crt::FloatToInt(std::atan2(v->x, v->z) * kRadiansToAngleF);
    out->y = yaw;
    // Turn the direction back by the yaw: it then lies in the y-z plane.
    const float s = vxSin(-yaw), c = vxCos(-yaw);
    const float z = v->z * c - v->x * s;
    out->x = -crt::FloatToInt(std::atan2(v->y, z) * kRadiansToAngleF);
}

int32_t AL_AngleToTask(Task* a, Task* b) {
    if (a == nullptr || b == nullptr || a->objectWork == nullptr || b->objectWork == nullptr) return 0;
    const VxVector& p = a->objectWork->pos;
    const VxVector& q = b->objectWork->pos;
    return crt::FloatToInt(std::atan2(q.x - p.x, q.z - p.z) * kRadiansToAngleF);
}

void AL_MoveForward(Task* task, float d) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* w = task->objectWork;
    w->pos.x += vxSin(w->ang.y) * d;
    w->pos.z += vxCos(w->ang.y) * d;
}

// ---------------------------------------------------------------------------
// Objects

namespace {

CollisionShape* Shape(Task* task, int32_t index) {
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    CollisionRecord* r = task->objectWork->collision;
    if (r == nullptr || r->shapes == nullptr || index < 0 || index >= r->shapeCount) return nullptr;
    return &r->shapes[index];
}

}  // namespace

VxVector* AL_SetShapeOneMask(Task* task) {
    CollisionShape* s = Shape(task, 1);
    if (s == nullptr) return nullptr;
    s->classMask |= 0x70;
    return &s->centre;
}

VxVector* AL_ClearShapeOneMask(Task* task) {
    CollisionShape* s = Shape(task, 1);
    if (s == nullptr) return nullptr;
    s->classMask &= uint8_t(~0x70);
    return &s->centre;
}

void AL_MakeHoldable(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->flags |= kAlHoldable;
    if (CollisionShape* s = Shape(task, 0)) s->flags &= ~kShapeDisabled;
    if (CollisionShape* s = Shape(task, 2)) s->flags &= ~kShapeDisabled;
}

void AL_MakeUnholdable(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->flags &= uint16_t(~kAlHoldable);
    if (CollisionShape* s = Shape(task, 0)) s->flags |= kShapeDisabled;
    if (CollisionShape* s = Shape(task, 2)) s->flags |= kShapeDisabled;
}

int32_t AL_IsResting(Task* task) {
    const MoveWork* m = GetMoveWork(task);
    if (m == nullptr || (m->flags & kMoveOnGround) == 0) return 0;
    const float h = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    return h < 0.04f ? 1 : 0;
}

Task* AL_FindTouchingTask(Task* task, int32_t ownShape, int32_t partnerKind) {
    CollisionResetHitIterator();
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return nullptr;
    CollisionHit* hit = CollisionNextHitOnShapeByKind(task, ownShape, partnerKind);
    return hit != nullptr ? hit->partner : nullptr;
}

void ALO_CommonDestructor(Task* task) { ALW_Unregister(task); }

int32_t AL_IsOnScreen(Task* task, float a, float b, float h) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    const VxVector p = {task->objectWork->pos.x, task->objectWork->pos.y + h, task->objectWork->pos.z};
    const CameraState* camera =
        CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraStates[CameraCurrent] : nullptr;
    if (camera == nullptr) return 1;
    const float d = vxDistance(&camera->eye, &p);
    if (ALW_Entry* e = ALW_EntryOf(task)) *ALW_CameraDistance(e) = d;
    const VxVector v = {p.x - camera->eye.x, p.y - camera->eye.y, p.z - camera->eye.z};
    VxVector dir = camera->look;
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    const float depth = v.x * dir.x + v.y * dir.y + v.z * dir.z;
    if (a < -depth) {
        // Well behind the camera: culled before any projection.
        const float w = vxSin(camera->angleY) * v.x + vxCos(camera->angleY) * v.z;
        if (w > 0.0f) return 0;
    }
    const float s = 500.0f / d;
    const float rx = a * s, ry = b * s;
    float xy[2] = {0.0f, 0.0f};
    vxProjectPoint(xy, &p);
    const float c = (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
    if (xy[0] + rx >= (1.0f - c) * 320.0f && xy[0] - rx <= (1.0f + c) * 320.0f && xy[1] + ry >= 0.0f &&
        xy[1] - ry <= 480.0f)
        return 1;
    // An object next to the camera is always drawn.
    return d <= a ? 1 : 0;
}

void AL_DrawRect2D(uint32_t argb, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float depth) {
    const float l = float(x0), t = float(y0), r = float(x1), b = float(y1);
    const VxScreenVertexColored v[4] = {
        {l, t, depth, argb}, {l, b, depth, argb}, {r, t, depth, argb}, {r, b, depth, argb}};
    vxDrawPolygon2D(1, 4, v);
}

// ---------------------------------------------------------------------------
// Water

VxVector* AL_RememberedPosition(MoveWork* move) {
    static_assert(sizeof(MoveWork::owner5) >= sizeof(VxVector), "the owner words hold a position");
    return move != nullptr ? reinterpret_cast<VxVector*>(move->owner5) : nullptr;
}

void AL_RememberPosition(Task* task) {
    MoveWork* m = GetMoveWork(task);
    if (m == nullptr || task->objectWork == nullptr) return;
    *AL_RememberedPosition(m) = task->objectWork->pos;
}

void AL_TakeOverPush(Task* task, MoveWork* m, float factor) {
    const ObjectWork* w = task->objectWork;
    if (w->collision == nullptr || (w->collision->flags & kCollisionPushed) == 0) return;
    const VxVector* was = AL_RememberedPosition(m);
    const VxVector dv = {w->pos.x - was->x, w->pos.y - was->y, w->pos.z - was->z};
    VxVector n = dv;
    const float len = std::sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
    if (len >= 0.01f) n = {dv.x / len, dv.y / len, dv.z / len};
    const float p = m->velocity.x * n.x + m->velocity.y * n.y + m->velocity.z * n.z;
    const float q = n.x * dv.x + n.y * dv.y + n.z * dv.z;
    if (p < q) {
        const float s = (q - p) * factor;
        m->velocity.x += n.x * s;
        m->velocity.y += n.y * s;
        m->velocity.z += n.z * s;
    }
}

void AL_ApplyWater(Task* task, float k) {
    MoveWork* m = GetMoveWork(task);
    if (m == nullptr || task->objectWork == nullptr) return;
    ObjectWork* w = task->objectWork;
    const float level = m->waterHeight;
    if (!(w->pos.y < level)) return;
    if (w->pos.y > level - 2.0f * k) m->acceleration.y += (level - w->pos.y) * -m->gravity / k;
    else m->acceleration.y += -2.0f * m->gravity;
    AL_TakeOverPush(task, m, 0.85f);
    m->velocity.x *= 0.975f;
    m->velocity.z *= 0.975f;
    m->velocity.y *= 0.93f;
}

// ---------------------------------------------------------------------------
// Creatures

int32_t AL_MoveMotionForSkill(int32_t points, int32_t area) {
    const bool plain = area == kAreaKindergarten || area == kAreaKarate || area == kAreaKarateDirect;
    const int32_t s = plain ? points : 3 * points;
    if (s < 150) return 115;
    if (s < 2000) return 100;
    if (s < 4000) return 101;
    return 102;
}

void AL_SetMoveMotionBySkill(Task* creature) {
    PomuWork* w = PomuWorkOf(creature);
    if (w == nullptr || w->data == nullptr || w->motion.table == nullptr) return;
    BlendMotionControl(&w->motion, AL_MoveMotionForSkill(w->data->statPoints[2], AL_CurrentArea));
}

// ---------------------------------------------------------------------------
// Model trees

namespace {

// The colour-and-position vertices of a node's model: the first vertex chunk,
// its count bounded by the chunk's own size.
struct VertexBlock {
    float* v = nullptr;  // 4 words per vertex: x, y, z and four colour bytes
    uint32_t count = 0;
};

VertexBlock VerticesOf(const VxObject* node) {
    VertexBlock b;
    if (node == nullptr || node->model == nullptr) return b;
    const VxChunkModel* model = node->chunkModel();
    if (model->vlist == nullptr) return b;
    const uint32_t header = uint32_t(model->vlist[0]);
    if ((header & 0xFF) == kVxChunkEnd) return b;
    const uint32_t size = header >> 16;
    if (size < 1) return b;
    const uint32_t n = uint32_t(model->vlist[1]) >> 16;
    const uint32_t room = (size - 1) / 4;
    b.count = n < room ? n : room;
    b.v = reinterpret_cast<float*>(model->vlist + 2);
    return b;
}

float Mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

void BlendVertices(const VxObject* from, const VxObject* to, VxObject* out, float t) {
    VertexBlock a = VerticesOf(from), b = VerticesOf(to), o = VerticesOf(out);
    if (o.v == nullptr || a.v == nullptr || b.v == nullptr) return;
    uint32_t n = o.count;
    if (a.count < n) n = a.count;
    if (b.count < n) n = b.count;
    for (uint32_t i = 0; i < n; ++i) {
        const float* va = a.v + 4 * i;
        const float* vb = b.v + 4 * i;
        float* vo = o.v + 4 * i;
        for (int k = 0; k < 3; ++k) vo[k] = Mix(va[k], vb[k], t);
        uint8_t ca[4], cb[4], co[4];
        std::memcpy(ca, va + 3, 4);
        std::memcpy(cb, vb + 3, 4);
        for (int k = 0; k < 4; ++k) {
            int32_t c = crt::FloatToInt(Mix(float(ca[k]), float(cb[k]), t));
            co[k] = uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
        }
        std::memcpy(vo + 3, co, 4);
    }
}

void BlendNode(const VxObject* from, const VxObject* to, VxObject* out, float t) {
    // Siblings iteratively, children recursively; every tree must go on.
    while (from != nullptr && to != nullptr && out != nullptr) {
        BlendVertices(from, to, out, t);
        for (int k = 0; k < 3; ++k) {
            out->pos[k] = Mix(from->pos[k], to->pos[k], t);
            out->ang[k] = crt::FloatToInt(Mix(float(from->ang[k]), float(to->ang[k]), t));
        }
        BlendNode(from->child, to->child, out->child, t);
        from = from->sibling;
        to = to->sibling;
        out = out->sibling;
    }
}

}  // namespace

void AL_BlendObjectTree(const VxObject* from, const VxObject* to, VxObject* out, float t) {
    BlendNode(from, to, out, t);
}

// ---------------------------------------------------------------------------
// Set files

bool AL_SetFileBaseName(const char* name, char* out) {
    if (name == nullptr || out == nullptr) return false;
    size_t n = 0;
    while (name[n] != '\0' && name[n] != '.') ++n;
    if (n >= kAlSetNameBuffer) return false;
    std::memcpy(out, name, n);
    out[n] = '\0';
    return true;
}

void* AL_LoadSetFileByName(const char* name) {
    char base[kAlSetNameBuffer];
    if (!AL_SetFileBaseName(name, base)) return nullptr;
    return LoadSetFile(base, 512);
}
