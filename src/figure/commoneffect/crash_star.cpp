// Hit stars and dizzy stars: see crash_star.h.
#include "src/figure/commoneffect/crash_star.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/player/player.h"
#include "src/object/set.h"

namespace {

// ---- The star models ----

constexpr float kInnerRadius = 0.5f;

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

FlatStarModel g_stars[2];
bool g_starsBuilt = false;

void BuildStars() {
    if (g_starsBuilt) return;
    BuildFlatStar(&g_stars[0], 5, kStarRadius, kInnerRadius, 0xFFFF7F00u);  // orange
    BuildFlatStar(&g_stars[1], 5, kStarRadius, kInnerRadius, 0xFFFFFF00u);  // yellow
    g_starsBuilt = true;
}

// ---- Shared start ----

// One random value gives the direction, the tilt and the colour.
void RandomStart(ObjectWork* o, int32_t* tilt) {
    const float r = crt::Rand01();
    o->ang.y = crt::FloatToInt(r * 32.0f) * 2048;
    *tilt = crt::FloatToInt(r * 12288.0f) & 0x3FFF;
    o->kind = static_cast<uint8_t>(crt::FloatToInt(r * 64.0f) & 1);
}

ObjectWork* PlayerObject(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    return PlayerObjectWorks[player];
}

// The star's age: the word after the flags.
uint16_t& Age(ObjectWork* o) { return o->spare; }

}  // namespace

void BuildFlatStar(FlatStarModel* s, int points, float outer, float inner, uint32_t argb) {
    if (points < 2) points = 2;
    if (points > kFlatStarMaxPoints) points = kFlatStarMaxPoints;
    const uint32_t vertices = 1 + 2 * static_cast<uint32_t>(points);
    uint32_t* v = s->vwords;
    *v++ = kVxChunkVertexNormal | ((1u + 6u * vertices) << 16);
    *v++ = 0u | (vertices << 16);
    auto vertex = [&](float x, float y) {
        for (float f : {x, y, 0.0f, 0.0f, 0.0f, 1.0f}) *v++ = FloatBits(f);
    };
    vertex(0.0f, 0.0f);
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < points; ++k) {  // outer points 1..n, the first straight up
        const double a = pi / 2.0 + k * 2.0 * pi / points;
        vertex(static_cast<float>(outer * std::cos(a)), static_cast<float>(outer * std::sin(a)));
    }
    for (int k = 0; k < points; ++k) {  // inner points n+1..2n, inner k after outer k
        const double a = pi / 2.0 + (k + 0.5) * 2.0 * pi / points;
        vertex(static_cast<float>(inner * std::cos(a)), static_cast<float>(inner * std::sin(a)));
    }
    *v++ = kVxChunkEnd;

    uint16_t* p = s->pwords;
    const uint8_t a = static_cast<uint8_t>(argb >> 24), r = static_cast<uint8_t>(argb >> 16),
                  g = static_cast<uint8_t>(argb >> 8), b = static_cast<uint8_t>(argb);
    // Material: diffuse colour, blend source alpha / inverse source alpha.
    *p++ = static_cast<uint16_t>(17 | (4 << 11) | (5 << 8));
    *p++ = 2;
    *p++ = static_cast<uint16_t>(b | (g << 8));
    *p++ = static_cast<uint16_t>(r | (a << 8));
    // One strip of four per point: inner k-1, outer k, centre, inner k.
    *p++ = kVxPolyStrip;
    *p++ = static_cast<uint16_t>(1 + 5 * points);
    *p++ = static_cast<uint16_t>(points);
    for (int k = 0; k < points; ++k) {
        *p++ = 4;
        *p++ = static_cast<uint16_t>(1 + points + (k + points - 1) % points);
        *p++ = static_cast<uint16_t>(1 + k);
        *p++ = 0;
        *p++ = static_cast<uint16_t>(1 + points + k);
    }
    *p++ = kVxPolyEnd;

    s->chunk = VxChunkModel{};
    s->chunk.vlist = reinterpret_cast<int32_t*>(s->vwords);
    s->chunk.plist = reinterpret_cast<int16_t*>(s->pwords);
    s->chunk.r = outer;
    s->node = VxObject{};
    s->node.flags = kVxNodeNoTransform;
    s->node.model = &s->chunk;
    s->node.scl[0] = s->node.scl[1] = s->node.scl[2] = 1.0f;
}

VxObject* StarObject(int32_t colour) {
    BuildStars();
    return &g_stars[colour & 1].node;
}

void CreateCrashStars(int32_t player) {
    ObjectWork* owner = PlayerObject(player);
    if (!owner) return;
    VxVector centre = owner->pos;
    if (owner->collision && owner->collision->shapes && owner->collision->shapeCount > 0)
        CollisionShapeCenter(owner, &owner->collision->shapes[0], &centre);
    for (int i = 0; i < 6; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, CrashStarExec, "CrashStar");
        if (!t) return;
        ObjectWork* o = t->objectWork;
        int32_t tilt = 0;
        RandomStart(o, &tilt);
        o->pos = centre;
        o->ang.x = 65536 - tilt;
        // (2, 0, 0) turned by X then Y, each post-multiplied on the identity.
        VxMatrix m;
        vxIdentityMatrix(&m);
        if (o->ang.x) vxRotateX(&m, o->ang.x);
        if (o->ang.y) vxRotateY(&m, o->ang.y);
        const VxVector two{2.0f, 0.0f, 0.0f};
        vxMatrixTransform(&m, &o->scale, &two, 1);
        t->display = DisplayStar;
        t->destructor = EmptyFunction;
    }
}

void CrashStarExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    const uint16_t age = Age(o)++;
    if (age >= 10) {
        FreeTask(task);
        return;
    }
    o->ang.z += 0x1000;
    o->pos.x += o->scale.x;
    o->pos.y += o->scale.y;
    o->pos.z += o->scale.z;
}

void CreateConfuStars(int32_t player) {
    for (int i = 0; i < 3; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, ConfuStarExec, "ConfuStar");
        if (!t) return;
        ObjectWork* o = t->objectWork;
        int32_t tilt = 0;
        RandomStart(o, &tilt);
        o->ang.z = tilt;
        o->character = static_cast<uint8_t>(static_cast<int8_t>(player));
    }
}

void ConfuStarExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t player = static_cast<int8_t>(o->character);
    const PlayerWork* work = (player >= 0 && player < kPlayerSlotCount) ? PlayerWorks[player] : nullptr;
    if (!work || work->viewRemapTimer <= 0) {
        FreeTask(task);
        return;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    const VxVector& head = work->draw.nodes[kPlayerHeadNode];
    vxTranslate(&m, head.x, head.y, head.z);
    if (o->ang.y & 0xFFFF) vxRotateY(&m, o->ang.y);
    const VxVector out{3.0f, 3.0f, 0.0f};
    vxMatrixTransform(&m, &o->pos, &out, 0);
    o->ang.y += 0x800;
    if (!task->display) task->display = DisplayStar;
}

void DisplayStar(Task* task) {
    ObjectWork* o = task->objectWork;
    if (!o) return;
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        const int32_t cameraY = CameraObjectWork ? CameraObjectWork->ang.y : 0;
        if (cameraY & 0xFFFF) vxRotateY(vxCurrentMatrix(), cameraY);
        if (o->ang.z & 0xFFFF) vxRotateZ(vxCurrentMatrix(), o->ang.z);
        vxDrawChunkObject(StarObject(o->kind));
        vxPopMatrix();
    }
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}
