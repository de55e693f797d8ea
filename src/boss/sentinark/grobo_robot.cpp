// The guard robots' shared body: see grobo_robot.h.
#include "src/boss/sentinark/grobo_robot.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/boss/sentinark/sentinark_data.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"

namespace {

// The robot whose first palette pass runs (the node hook records its nodes).
GroboRobotCore* gRecordingCore = nullptr;
VxMatrix gRobotInverseView;

void RecordGroboNode(VxObject* node) {
    (void)node;
    GroboRobotCore* core = gRecordingCore;
    if (core == nullptr) return;
    if (core->nodeCount < kGroboRecordedNodes) {
        vxMultiplyMatrix(&gRobotInverseView, &core->nodeWorld[core->nodeCount], vxCurrentMatrix());
        core->nodeSeen[core->nodeCount] = true;
    }
    ++core->nodeCount;
}

struct RobotItems {
    SentinarkData tree;
    SentinarkData model;
    SentinarkData motions;
    const char* name;
};
constexpr RobotItems kRobotItems[3] = {
    {SentinarkData::TundrelTree, SentinarkData::TundrelModel, SentinarkData::TundrelMotions, "Tundrel"},
    {SentinarkData::VorleskTree, SentinarkData::VorleskModel, SentinarkData::VorleskMotions, "Vorlesk"},
    {SentinarkData::QuorravelTree, SentinarkData::QuorravelModel, SentinarkData::QuorravelMotions, "Quorravel"},
};

// The number of nodes of a tree (bounded by the walk limit).
int32_t CountTreeNodes(const VxObject* node, int32_t depth) {
    int32_t n = 0;
    for (; node != nullptr && n < 4096 && depth < 32; node = node->sibling) {
        ++n;
        n += CountTreeNodes(node->child, depth + 1);
    }
    return n;
}

VxObject* NthNode(VxObject* node, int32_t* n, int32_t depth) {
    for (; node != nullptr && depth < 32; node = node->sibling) {
        if (*n == 0) return node;
        --*n;
        if (VxObject* found = NthNode(node->child, n, depth + 1)) return found;
    }
    return nullptr;
}

bool SoundEntry(const MotionTableEntry& e, int32_t entries, int32_t nodes, bool fromModule) {
    if (e.next < -1 || e.next >= entries) return false;
    if (!std::isfinite(e.start) || !std::isfinite(e.end) || !std::isfinite(e.speed)) return false;
    if (!fromModule || e.motion == nullptr) return true;
    return InsideDataModule(e.motion, sizeof(VxMotion)) && MotionKeysInsideDataModule(e.motion, uint32_t(nodes));
}

void RobotFrame(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
}

}  // namespace

bool TakeGroboRobotData(int32_t robot, int32_t motionEntries, GroboRobotData* out) {
    if (out == nullptr) return false;
    *out = {};
    if (robot < 0 || robot > 2) return false;
    const RobotItems& items = kRobotItems[robot];
    StageItemFinds<SentinarkData>& finds = SentinarkFinds();
    out->tree = finds.Node(items.tree);
    out->model = static_cast<const GroboModelData*>(finds.Record(items.model, sizeof(GroboModelData)));
    const int32_t nodes = out->tree != nullptr ? CountTreeNodes(out->tree, 0) : 0;
    uint32_t count = 0;
    const bool fromModule = finds.Overridden(items.motions) == nullptr;
    auto* first =
        static_cast<const MotionTableEntry*>(finds.CountedTable(items.motions, sizeof(MotionTableEntry), 64, &count));
    bool sound = first != nullptr && count >= uint32_t(motionEntries);
    for (uint32_t i = 0; sound && i < count; ++i) sound = SoundEntry(first[i], int32_t(count), nodes, fromModule);
    if (!sound) {
        StageDataSayOnce(
            (std::string("guard robots: ") + items.name + "'s motion table is missing or unsound: no robot is made\n")
                .c_str());
        return false;
    }
    out->motions = const_cast<MotionTableEntry*>(first);
    if (out->tree == nullptr)
        StageDataSayOnce(
            (std::string("guard robots: ") + items.name + "'s tree is missing: it draws as a plain box\n").c_str());
    if (out->model == nullptr)
        StageDataSayOnce((std::string("guard robots: ") + items.name +
                          "'s model points are missing: they stand at the robot's origin\n")
                             .c_str());
    if (robot == 1) {
        uint32_t tubes = 0;
        auto* rows = static_cast<const GroboTubeRow*>(
            finds.CountedTable(SentinarkData::VorleskTubes, sizeof(GroboTubeRow), 12, &tubes));
        if (rows != nullptr && tubes == 12) {
            bool ok = true;
            for (uint32_t i = 0; i < tubes; ++i) ok = ok && rows[i].side < 2 && rows[i].tube < 4;
            if (ok) {
                out->tubes = rows;
                out->tubeCount = tubes;
            }
        }
    }
    return true;
}

bool GroboTreeWritable(const GroboRobotCore* core) {
    if (core == nullptr || core->data.tree == nullptr || core->robot < 0 || core->robot > 2) return false;
    if (SentinarkFinds().Overridden(kRobotItems[core->robot].tree) != nullptr) return true;
    return InsideDataModule(core->data.tree, sizeof(VxObject));
}

BossWork* GroboBossWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<BossWork*>(task->userWork) : nullptr;
}

GroboSteer* GroboSteerOf(Task* task) {
    MoveWork* m = GetMoveWork(task);
    return m != nullptr ? reinterpret_cast<GroboSteer*>(m->owner5) : nullptr;
}

uint8_t& GroboShotsLeft(BossWork* work) { return reinterpret_cast<uint8_t*>(&work->word0)[1]; }
uint8_t& GroboSweepsLeft(BossWork* work) { return reinterpret_cast<uint8_t*>(&work->word0)[2]; }

VxObject* GroboTreeNode(VxObject* tree, int32_t n) {
    if (tree == nullptr || n < 0) return nullptr;
    return NthNode(tree, &n, 0);
}

void UpdateGroboPoints(Task* task, GroboRobotCore* core) {
    if (task == nullptr || task->objectWork == nullptr || core == nullptr) return;
    VxMatrix frame;
    RobotFrame(task->objectWork, &frame);
    for (int i = 0; i < kGroboPointCount; ++i) {
        if (core->pointSeen[i]) {
            core->pointSeen[i] = false;
            continue;
        }
        const VxVector offset = core->data.model != nullptr ? core->data.model->points[i].offset : VxVector{};
        vxTransformPoint(&frame, &core->points[i], &offset);
    }
}

void DrawGroboRobot(Task* task, GroboRobotCore* core, const GroboPose& pose, bool blink, bool redBlink) {
    if (task == nullptr || core == nullptr) return;
    BossWork* work = GroboBossWorkOf(task);
    if (vxPushMatrix() == 0) return;
    if (vxInvertMatrixTo(vxCurrentMatrix(), &gRobotInverseView) == 0) vxIdentityMatrix(&gRobotInverseView);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, pose.position.x, pose.position.y, pose.position.z);
    vxRotateY(m, pose.heading);
    vxTranslate(m, 0.0f, pose.raise, 0.0f);
    vxRotateZ(m, pose.bank);
    vxRotateX(m, pose.pitch);
    vxTranslate(m, 0.0f, -35.0f, 0.0f);
    vxRotateY(m, 0x4000);
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const uint32_t savedFlags = VxDrawFlags;
    if (blink) {
        SetStageLight(4);
        if (redBlink) {
            SetMaterialColorOffset(0.0f, 1.0f, 0.0f, 0.0f);
            VxDrawFlags |= kVxDrawColorAdd;
        } else {
            const ObjectWork* p = GroboPlayer0();
            const float f = p != nullptr && p->character <= 1 ? 0.1f : 1.0f;
            SetMaterialColorOffset(0.0f, f, 0.0f, 0.0f);
            VxDrawFlags |= 0x820u | 0x800u;
        }
    } else {
        SetStageLight(8);
    }
    if (VxTexlist* list = SentinarkRobotTexlist()) vxSetTexlist(list);
    MotionControl* c = work != nullptr ? work->motion : nullptr;
    if (core->data.tree != nullptr && c != nullptr && c->motion != nullptr) {
        // First pass: the material flags 0x2400 and the node hook that records
        // the model points.
        std::memset(core->nodeSeen, 0, sizeof core->nodeSeen);
        core->nodeCount = 0;
        VxDrawFlags |= 0x2400u;
        VxNodeHook savedHook = vxPaletteNodeHook;
        vxPaletteNodeHook = RecordGroboNode;
        gRecordingCore = core;
        DrawMotionControlPalette(c, core->data.tree);
        gRecordingCore = nullptr;
        vxPaletteNodeHook = savedHook;
        VxDrawFlags &= ~0x2400u;
        // Second pass: the node table's flag 0x10.
        const uint32_t savedNodeFlags = core->data.tree->flags;
        core->data.tree->flags |= 0x10u;
        DrawMotionControlPalette(c, core->data.tree);
        core->data.tree->flags = savedNodeFlags;
        if (core->data.model != nullptr) {
            for (int i = 0; i < kGroboPointCount; ++i) {
                const GroboPointRow& row = core->data.model->points[i];
                if (row.node < 0 || row.node >= kGroboRecordedNodes || !core->nodeSeen[row.node]) continue;
                vxTransformPoint(&core->nodeWorld[row.node], &core->points[i], &row.offset);
                core->pointSeen[i] = true;
            }
        }
    } else {
        // No tree (or no motion): a plain box of the robot's size.
        DrawCarBox(12.0f, 20.0f, 14.0f, blink ? 0xFFFF4040u : 0xFF8090A0u, 0xFFFFFFFFu);
    }
    VxDrawFlags = savedFlags;
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    SetStageLight(2);
    vxPopMatrix();
}

void DrawGroboSilhouette(Task* task, GroboRobotCore* core, const GroboPose& pose, VxMatrix* projection,
                         GroboSilhouetteLight* light) {
    if (task == nullptr || core == nullptr || task->objectWork == nullptr) return;
    const VxVector& at = task->objectWork->pos;
    if (!BeginTopDownProjection(&core->silhouette, 50.0f, 1.0f, 0.0f, &at)) return;
    // The picture's own pass: no point is recorded, the robot stays unlit.
    GroboRobotCore copy = *core;
    DrawGroboRobot(task, &copy, pose, false, false);
    EndTopDownProjection();
    if (projection != nullptr) *projection = core->silhouette.projection;
    if (light != nullptr) light->texture = core->silhouette.texture;
    AddPointLight(&at, kGroboSilhouetteLightKind, core->silhouetteRange, &core->silhouette.binding, nullptr,
                  &core->silhouette.projection);
}

const GroboSteerGains kGroboSteerWalker = {0.06f, 0.0026f, 0.045f, 0.0035f, 0.08f};
const GroboSteerGains kGroboSteerFlyer = {0.06f, 0.003f, 0.04f, 0.004f, 0.03f};

void SteerGroboRobot(Task* task, float gain, const GroboSteerGains& gains, bool advancePhases) {
    MoveWork* mw = GetMoveWork(task);
    GroboSteer* s = GroboSteerOf(task);
    if (mw == nullptr || s == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (advancePhases) {
        s->phase[0] += 528;
        s->phase[1] += 592;
        s->phase[2] += 768;
    }
    const int32_t a = GroboAtan2(mw->target.x - o->pos.x, mw->target.z - o->pos.z);
    const int32_t e = 2 * GroboAngleDiff(a, o->ang.y);
    float c;
    if (e >= 0x4000) c = 1.0f;
    else if (e <= -0x4000) c = -1.0f;
    else c = vxSin(e);
    s->headingRate += c * gain - gains.headingDamp * s->headingRate;
    o->ang.y += crt::FloatToInt(s->headingRate * kDegreesToAngleF);
    const float bankDegrees = float(int16_t(o->ang.z)) / kDegreesToAngleF;
    s->bankRate += (-16.0f * s->headingRate - bankDegrees) * gains.bankGain - gains.bankDamp * s->bankRate;
    o->ang.z += crt::FloatToInt(s->bankRate * kDegreesToAngleF);
    const float sp = mw->velocity.x * mw->velocity.x + mw->velocity.z * mw->velocity.z;
    const float pitchDegrees = float(int16_t(o->ang.x)) / kDegreesToAngleF;
    s->pitchRate +=
        ((sp - s->previousSpeed2) * 70.0f - pitchDegrees) * gains.pitchGain - gains.pitchDamp * s->pitchRate;
    o->ang.x += crt::FloatToInt(s->pitchRate * kDegreesToAngleF);
    s->previousSpeed2 = sp;
}

void ThrustGroboRobot(Task* task, float thrust, float damping) {
    MoveWork* mw = GetMoveWork(task);
    if (mw == nullptr || task->objectWork == nullptr) return;
    const int32_t h = task->objectWork->ang.y;
    mw->acceleration.x += vxSin(h) * thrust;
    mw->acceleration.z += vxCos(h) * thrust;
    mw->velocity.x *= damping;
    mw->velocity.z *= damping;
}

void RegisterGroboShapes(Task* task, const GroboRobotCore* core, const CollisionShape* shapes, int32_t count, bool sway,
                         float extraZ) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    ObjectWork* o = task->objectWork;
    for (int32_t i = 0; i < count && i < kGroboMaxShapes; ++i) {
        VxVector c = shapes[i].centre;
        if (core != nullptr && core->data.model != nullptr) {
            const VxVector& p = core->data.model->shapePoints[i];
            c = {c.x + p.x, c.y + p.y, c.z + p.z};
        }
        c.z += extraZ;
        CollisionSetShapeCenter(task, i, &c);
    }
    const VxAngle3 savedAngles = o->ang;
    const VxVector savedPos = o->pos;
    if (sway) {
        if (const GroboSteer* s = GroboSteerOf(task)) {
            o->ang.x += crt::FloatToInt(vxSin(s->phase[0]) * 0.8f * kDegreesToAngleF);
            o->ang.z += crt::FloatToInt(vxSin(s->phase[2]) * 1.5f * kDegreesToAngleF);
            o->pos.y += vxSin(s->phase[1]) * 0.9f;
        }
    }
    CollisionRegister(task);
    o->ang = savedAngles;
    o->pos = savedPos;
}

bool TurnGroboAngle(int32_t* angle, int32_t goal, int32_t step) {
    const int32_t d = GroboAngleDiff(goal, *angle);
    if (d > step) *angle += step;
    else if (d < -step) *angle -= step;
    else *angle = goal;
    return GroboAngleDiff(goal, *angle) == 0;
}

int32_t GroboAngleDiff(int32_t a, int32_t b) { return int32_t(int16_t(uint16_t(uint32_t(a - b) & 0xFFFFu))); }

ObjectWork* GroboPlayer0() { return PlayerTasks[0] != nullptr ? PlayerTasks[0]->objectWork : nullptr; }

float GroboHorizontalDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool GroboStageLost() { return StageResultBytes[0] != 0 && StageEnded != 1; }
bool GroboStageCleared() { return StageEnded == 1; }

bool GroboMotionIs(const MotionControl* c, int32_t n) {
    return c != nullptr && c->index == n && (c->flags & kMotionCtlBlending) == 0;
}
bool GroboMotionEnded(const MotionControl* c, int32_t n) {
    return GroboMotionIs(c, n) && HasMotionControlLooped(c) != 0;
}
