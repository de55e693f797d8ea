// The start gate over the start line ("GATE" placements): the countdown 3, 2,
// 1 and go, then the leader's lap (lap panel, a highlighted panel for 600
// frames after each new lap, the goal panel on the last lap and after the
// finish) with blinking lamps; and "startExec", which releases the karts.
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/kernel/task.h"
#include "src/sound/sound.h"

namespace {

constexpr float kGateReachSquared = 2000.0f * 2000.0f;
constexpr int32_t kGateCountSound = 24;
constexpr int32_t kGateGoSound = 25;
constexpr int32_t kGateLampOn = 13, kGateLampOff = 14;

enum : int32_t { kGateTagFrame = 73, kGateTagCount = 72, kGateTagLamp = 41 };

// The gate's ObjectWork: action = phase (0 first frame), kind = display kind,
// character = the kind before, spare = frame counter, scale z = hold timer;
// the remembered lap in the next-action byte.
struct GateModels {
    VxObject* gate;
    VxObject* panels[3];  // start, lap, goal
};

GateModels GateModelsOfModule() {
    GateModels m{};
    m.gate = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_gate_gate_gate"));
    m.panels[0] = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_gate_gate_start_p"));
    m.panels[1] = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_gate_chack_p_chack_p"));
    m.panels[2] = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_gate_goal_p_goal_p"));
    return m;
}

// The node of the gate whose child is a panel (the start panel as the module
// holds it), searched depth first; null when the tree has none.
VxObject* GatePanelNode(VxObject* node, const GateModels& m, int32_t depth) {
    for (int32_t guard = 0; node != nullptr && guard < 256 && depth < 32; ++guard) {
        VxObject* child = node->child.get();
        if (child != nullptr && (child == m.panels[0] || child == m.panels[1] || child == m.panels[2])) return node;
        if (VxObject* found = GatePanelNode(child, m, depth + 1)) return found;
        node = node->sibling.get();
    }
    return nullptr;
}

// Found once per loaded module: the lap and goal panels take the start
// panel's sibling link, so whichever is linked in, the tree goes on the same.
VxObject* gGatePanelNode = nullptr;
uint32_t gGateGeneration = 0;
bool gGateLinked = false;

void LinkGatePanels(const GateModels& m) {
    if (gGateLinked && gGateGeneration == DataModuleGeneration()) return;
    gGateLinked = true;
    gGateGeneration = DataModuleGeneration();
    gGatePanelNode = m.gate != nullptr ? GatePanelNode(m.gate, m, 0) : nullptr;
    if (m.panels[0] == nullptr) return;
    for (int32_t i = 1; i < 3; ++i)
        if (m.panels[i] != nullptr) m.panels[i]->sibling = m.panels[0]->sibling;
}

int32_t GateLeaderLaps() {
    int32_t lap = 0;
    for (Task* t : KartMode.karts)
        if (const KartWork* k = KartWorkOf(t); k != nullptr && k->laps > lap) lap = k->laps;
    return lap;
}

void GateExec(Task* task) {
    ObjectWork* ow = task->objectWork;
    if (ow == nullptr) return;
    if (!KartNearAnyPlayerCamera(ow->pos, kGateReachSquared)) return;
    if (ow->action == 0) {
        LinkGatePanels(GateModelsOfModule());
        ow->kind = static_cast<uint8_t>(ow->scale.x < 1.0f ? 0 : (ow->scale.x < 2.0f ? 4 : 6));
        ow->character = ow->kind;
        ow->action = 1;
        task->display = DrawStartGate;
        task->destructor = EmptyFunction;
    } else {
        ++ow->spare;
    }
    if (KartMode.preStart != 0) {
        const int32_t count = KartMode.countdown < 0 ? 0 : (KartMode.countdown > 3 ? 3 : KartMode.countdown);
        ow->kind = static_cast<uint8_t>(3 - count);
        if (ow->kind != ow->character) PlaySoundEffect(ow->kind == 3 ? kGateGoSound : kGateCountSound, 0, 0, 0);
        ow->scale.z = static_cast<float>(kKartGateHold);
        ow->nextAction = static_cast<uint8_t>(GateLeaderLaps());
    } else if (KartRace.finished != 0) {
        ow->kind = 7;
    } else {
        ow->scale.z -= 1.0f;
        const int32_t lap = GateLeaderLaps();
        if (ow->scale.z < 0.0f) ow->kind = static_cast<uint8_t>(lap == 2 ? 6 : 4);
        if (lap != ow->nextAction) {
            ow->kind = 5;
            ow->scale.z = static_cast<float>(kKartGateHold);
        }
        ow->nextAction = static_cast<uint8_t>(lap);
    }
    ow->character = ow->kind;
}

// The texture ids of each kind: the gate's tags 73, 72 and 41 for the
// countdown; the linked panel's tag 73 after it.
void SetGateTextures(const GateModels& m, int32_t kind, uint16_t frames) {
    static const int16_t kCountIds[4][3] = {{69, 72, 41}, {69, 71, 41}, {69, 70, 41}, {73, 15, 15}};
    if (kind <= 3) {
        SetModelTexture(nullptr, kCountIds[kind][0], m.gate, kGateTagFrame);
        SetModelTexture(nullptr, kCountIds[kind][1], m.gate, kGateTagCount);
        SetModelTexture(nullptr, kCountIds[kind][2], m.gate, kGateTagLamp);
        return;
    }
    const VxObject* panel = m.panels[kind <= 5 ? 1 : 2];
    SetModelTexture(nullptr, (kind == 5 || kind == 7) ? 73 : 69, panel, kGateTagFrame);
    const int32_t lamp = (frames & 8) != 0 ? kGateLampOn : kGateLampOff;
    SetModelTexture(nullptr, lamp, m.gate, kGateTagCount);
    SetModelTexture(nullptr, lamp, m.gate, kGateTagLamp);
}

void startExecDestructor(Task*) { KartMode.preStart = 0; }

void startExec(Task* task) { FreeTask(task); }

}  // namespace

void LoadKartGate(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = GateExec;
    GateExec(task);
}

void DrawStartGate(Task* task) {
    const ObjectWork* ow = task->objectWork;
    if (ow == nullptr) return;
    if (KartSquaredFromEye(ow->pos) >= kGateReachSquared) return;
    const GateModels m = GateModelsOfModule();
    if (m.gate == nullptr) return;
    const int32_t kind = ow->kind <= 7 ? ow->kind : 0;
    VxObject* panel = m.panels[kind <= 3 ? 0 : (kind <= 5 ? 1 : 2)];
    if (gGatePanelNode != nullptr && panel != nullptr) gGatePanelNode->child = panel;
    SetGateTextures(m, kind, ow->spare);
    if (auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"))) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, ow->pos.x, ow->pos.y, ow->pos.z);
    vxRotateZ(mtx, ow->ang.z);
    vxRotateX(mtx, ow->ang.x);
    vxRotateY(mtx, ow->ang.y);
    vxDrawMeshObject(m.gate);
    vxPopMatrix();
}

void StartKartRace() {
    Task* t = CreateTask(2, startExec, "startExec");
    if (t == nullptr) {
        KartMode.preStart = 0;  // the karts go all the same
        return;
    }
    t->destructor = startExecDestructor;
}
