#include "src/kernel/vx_line3d.h"

#include <cstring>

#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"

Task* LineGroupTasks[kLineGroupCount] = {};

namespace {

void SetBlendPair(uint32_t src, uint32_t dst) {
    uint32_t& w = vxRenderState->materialB;
    w = (w & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

void SetDefaultBlendPair() { SetBlendPair(4, 5); }

uint32_t Brighten(uint32_t argb) {
    uint32_t out = argb & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        uint32_t c = ((argb >> s) & 0xFF) + 96;
        if (c > 255) c = 255;
        out |= c << s;
    }
    return out;
}

int32_t SlotOf(const Task* task) {
    const int32_t slot = static_cast<int32_t>(task->spare[0]);
    return slot >= 0 && slot < kLineGroupCount && LineGroupTasks[slot] == task ? slot : -1;
}

void LinesFogOff() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}

void LinesFogOn() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void DrawDots(int32_t kind, uint32_t color, uint32_t count, const float (*points)[3]) {
    vxBeginPoints3D(kind == 5 ? Brighten(color) : color);
    vxDrawPoints3D(static_cast<int32_t>(count), reinterpret_cast<const VxVector*>(points), 1.0f);
    if (kind == 5) SetDefaultBlendPair();
}

void EmptyAfterLastViewport(LineGroup& g) {
    if (CurrentViewportIndex >= ActiveViewportCount - 1) g.count = 0;
}

}  // namespace

LineGroup* LineGroups() { return static_cast<LineGroup*>(EffectBuffer); }

void DrawLine3D(const float* points, const uint32_t* color, int32_t kind) {
    if (!points || !color) return;
    LineGroup* groups = LineGroups();
    const bool segment = kind < 3;
    int32_t found = -1, freeSlot = -1;
    for (int32_t i = 0; i < kLineGroupCount && groups; ++i) {
        if (!LineGroupTasks[i]) {
            if (freeSlot < 0) freeSlot = i;
            continue;
        }
        const LineGroup& g = groups[i];
        if (g.kind == kind && g.count < kLineGroupPoints && g.color == *color) {
            found = i;
            break;
        }
    }
    if (found < 0 && freeSlot >= 0) {
        Task* task = CreateTask(5, DrawLine3DExec, "DrawLine3DExec");
        if (task) {
            const TaskCallback display = segment ? DrawLine3DSegments : DrawLine3DPoints;
            if (kind == 0 || kind == 3) task->display = display;
            else task->display3 = display;
            task->destructor = DrawLine3DDestructor;
            task->spare[0] = static_cast<uint32_t>(freeSlot);
            LineGroupTasks[freeSlot] = task;
            groups[freeSlot].count = 0;
            groups[freeSlot].kind = kind;
            groups[freeSlot].color = *color;
            found = freeSlot;
        }
    }
    if (found >= 0) {
        LineGroup& g = groups[found];
        const uint32_t n = segment ? 2 : 1;
        if (g.count + n <= kLineGroupPoints) {
            std::memcpy(g.points[g.count], points, n * 3 * sizeof(float));
            g.count += n;
        }
        return;
    }
    // No group: a point is drawn on its own, a segment is dropped.
    LinesFogOff();
    if (!segment) {
        const float one[1][3] = {{points[0], points[1], points[2]}};
        DrawDots(kind, *color, 1, one);
    } else if (kind == 1 || kind == 2) {
        SetDefaultBlendPair();
    }
    LinesFogOn();
}

void DrawLine3DExec(Task* task) {
    const int32_t slot = SlotOf(task);
    LineGroup* groups = LineGroups();
    if (slot < 0 || !groups || groups[slot].count == 0) FreeTask(task);
}

void DrawLine3DSegments(Task* task) {
    const int32_t slot = SlotOf(task);
    LineGroup* groups = LineGroups();
    if (slot < 0 || !groups) return;
    LineGroup& g = groups[slot];
    if (g.count == 0) return;
    LinesFogOff();
    if (g.kind == 2) SetBlendPair(4, 1);  // game blend mode 8 as the source, destination code 1
    vxBeginLines3D(g.color, g.kind != 0 ? 1 : 0);
    vxDrawLines3D(static_cast<int32_t>(g.count), reinterpret_cast<const VxVector*>(g.points));
    if (g.kind == 2) SetDefaultBlendPair();
    LinesFogOn();
    EmptyAfterLastViewport(g);
}

void DrawLine3DPoints(Task* task) {
    const int32_t slot = SlotOf(task);
    LineGroup* groups = LineGroups();
    if (slot < 0 || !groups) return;
    LineGroup& g = groups[slot];
    if (g.count == 0) return;
    LinesFogOff();
    DrawDots(g.kind, g.color, g.count, g.points);
    LinesFogOn();
    EmptyAfterLastViewport(g);
}

void DrawLine3DDestructor(Task* task) {
    const int32_t slot = SlotOf(task);
    if (slot >= 0) LineGroupTasks[slot] = nullptr;
}
