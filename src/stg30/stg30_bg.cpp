// Stage 30's background task "BgExec": see stg30_bg.h.
#include "src/stg30/stg30_bg.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg30/bursts.h"
#include "src/stg30/grind_rails.h"
#include "src/stg30/meteors30.h"
#include "src/stg30/stage_rocket.h"
#include "src/stg30/stg30_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/kernel/task_display.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

Task* Stage30BgTask = nullptr;
Stage30Data Stage30DataNow = {};
Stage30Counts Stage30CountsNow = {};
FogData Stage30FogA = {}, Stage30FogB = {};
FogData NoFogData = {};
FogBlendRecord FogBlend = {nullptr, nullptr, 0.0f, 0};
uint8_t FogRequestBytes[2] = {0, 0};

const VxVector kStage30TunnelTop = {2532.0f, -21343.0f, 11232.0f};
const VxVector kStage30TunnelBottom = {2532.0f, -26571.0f, 8211.0f};

namespace {

float Random() { return static_cast<float>(crt::rand()) / 32768.0f; }

VxTexlist* TakeList(Stg30Data what) {
    return TakeStageTexlist("stg30", Stg30DataName(what), "its part of the backdrop draws untextured");
}

// A backdrop tree of mesh models, every node and model inside the module.
bool MeshTreeFits(const VxObject* node, int depth) {
    for (int guard = 0; node != nullptr && guard < 1024; ++guard, node = node->sibling) {
        if (depth > 32 || !InsideDataModule(node, sizeof *node)) return false;
        if (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxMeshModel))) return false;
        if (node->child != nullptr && !MeshTreeFits(node->child, depth + 1)) return false;
    }
    return node == nullptr;
}

VxObject* TakeMeshNode(Stg30Data what, bool tree) {
    const char* name = Stg30DataName(what);
    auto* node = static_cast<VxObject*>(FindStageData(name));
    if (node == nullptr) return nullptr;
    const bool fits = tree ? MeshTreeFits(node, 0)
                           : InsideDataModule(node, sizeof *node) && node->model != nullptr &&
                                 InsideDataModule(node->model, sizeof(VxMeshModel));
    if (!fits) {
        SayOnce(std::string("stg30: ") + name + " does not fit the data module: it is not drawn\n");
        return nullptr;
    }
    return node;
}

float Distance(const VxVector& a, const VxVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

VxVector PlayerVelocityVector(int p) {
    PlayerVelocityWork* w = PlayerVelocityWorks[p];
    return w != nullptr ? PlayerVelocityOf(w)->velocity : VxVector{0, 0, 0};
}

// The burst's velocity lives in its record.
void SetBurstVelocity(Task* task, const VxVector& v) { SetObjectBurstVelocity(task, v); }

Task* MakeWorkTask(TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void FogOffStored() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}
void FogOnStored() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// ---- The frame's steps ----

void AnimateLand(uint32_t f) {
    const Stage30Data& d = Stage30DataNow;
    if (d.uvc != nullptr) Stage30AnimateRows(d.uvc, d.uvcCount, f);
}

void BurnPlayers() {
    Task* zones = CurrentDeathZoneTask;
    if (zones == nullptr || zones->child == nullptr) return;
    Task* first = zones->child;
    Task* second = first->next != first ? first->next : nullptr;
    auto owner = [](Task* t) { return t != nullptr && t->userWork != nullptr ? int(t->userWork->data[0]) : -1; };
    for (int p = 0; p < 2; ++p) {
        if (PlayerTasks[p] == nullptr || PlayerObjectWorks[p] == nullptr) break;
        if (owner(first) != p && owner(second) != p) continue;
        const VxVector v = PlayerVelocityVector(p);
        SpawnExplosionParticle(&PlayerObjectWorks[p]->pos, &v, 3.0f + 3.5f * Random());
    }
}

bool MeteorStreak(const SpaceStreakValues& values) {
    if (CameraStates[0] == nullptr) return false;
    if (!(Random() < values.chance) || FreezeByte != 0) return false;
    VxVector point = {3000.0f + 500.0f * Random(), 2500.0f, 0.0f};
    const CameraState* camera = CameraStates[0];
    if (CameraStates[1] != nullptr && Random() > 0.5f) camera = CameraStates[1];
    const int32_t turn = crt::FloatToInt(Random() * 720.0f * kDegreesToAngleF);
    if (turn != 0) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateY(&m, turn);
        VxVector turned;
        vxTransformPoint(&m, &turned, &point);
        point = turned;
    }
    point = {point.x + camera->eye.x, point.y + camera->eye.y, point.z + camera->eye.z};
    Task* task = MakeWorkTask(values.exec, values.taskName);
    if (task == nullptr) return false;
    ObjectWork* o = task->objectWork;
    o->pos = point;
    o->scale.y = -50.0f;
    o->scale.z = 40.0f * (2.0f * Random() - 1.0f);
    o->scale.x = 40.0f * (2.0f * Random() - 1.0f);
    o->ang.z = 100;
    return true;
}

void EntranceBlock(Task* bg, const VxVector& p) {
    if (Stage30AtEntrance(p)) {
        if (bg->spare[1] == 0) {
            Task* task = MakeWorkTask(&ObjectBurst, "ObjectBurst");
            if (task != nullptr) {
                PlaySoundEffect(9, 0, 0, 0);
                ObjectWork* o = task->objectWork;
                o->pos = {kStage30TunnelTop.x, kStage30TunnelTop.y + 50.0f, kStage30TunnelTop.z};
                o->ang = {0, 0, 0};
                o->scale = {0.0f, 0.0f, 80.0f};
                ++Stage30CountsNow.entranceBlocks;
                if (SetUpBurst(task)) {
                    SetBurstVelocity(task, {0.0f, 0.0f, -1.0f});
                    o->action = 1;
                }
            }
        }
        bg->spare[1] = kStage30BurstCoolDown;
    }
    if (bg->spare[1] != 0) --bg->spare[1];
}

void TubeBurst(const VxVector& p) {
    VxVector ahead = p;
    ahead.z += 250.0f + 500.0f * Random();
    VxVector at = Stage30TubePoint(ahead);
    at.y += 20.0f;
    at.x += 150.0f * (Random() - 0.5f);
    at.y += 30.0f * Random();
    at.z += 150.0f * (Random() - 0.5f);
    Task* task = MakeWorkTask(&ObjectBurst, "ObjectBurst");
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->pos = at;
    o->ang = {0, 0, 0};
    o->scale = {float(crt::FloatToInt(100.0f * Random()) % 3 + 1), 0.0f, 0.0f};
    o->spare = uint16_t(300 + crt::FloatToInt(150.0f * Random()));
    ++Stage30CountsNow.tubeBursts;
    if (SetUpBurst(task)) {
        const VxVector v = PlayerVelocityVector(0);
        VxVector w;
        w.x = v.x * 0.3f + 3.0f * (Random() - 0.5f);
        w.y = v.y * 0.3f + 3.0f * (Random() - 0.5f);
        w.z = v.z * 0.3f + 3.0f * (Random() - 0.5f);
        SetBurstVelocity(task, w);
        o->action = 1;
    }
}

void Tunnel(ObjectWork* bgWork, const VxVector& p, uint32_t f) {
    uint8_t& counter = bgWork->character;
    if (!Stage30InTunnelArea(p)) {
        counter = 0;
        return;
    }
    if (!Stage30InTube(p)) {
        if (counter > 0) --counter;
        return;
    }
    if (Random() < 0.03f) {
        const int32_t k = crt::FloatToInt(100.0f * Random()) % 3;
        static const int32_t kVolume[3] = {25, 15, -15};
        VxVector at = CameraStates[0] != nullptr ? CameraStates[0]->eye : p;
        at.x += 200.0f * (Random() - 0.5f);
        at.y += 200.0f * (Random() - 0.5f);
        at.z += 200.0f * (Random() - 0.5f);
        PlaySoundEffectAt(&at, 4 + k, 0, 0, kVolume[k]);
        ++Stage30CountsNow.rumbles;
    }
    if (f % 13 == 0) {
        Vibrate(0, 20 + crt::rand() % 5, 1, 1);
        ++Stage30CountsNow.vibrations;
    }
    if (counter < kStage30FogSteps) ++counter;
    if (CountLiveBursts() < kStage30MaxBursts) TubeBurst(p);
}

void WriteFogBlend(const ObjectWork* o) {
    if (FogRequestBytes[0] == 0 && FogRequestBytes[1] == 0)
        FogBlend = {&Stage30FogA, &Stage30FogB, float(o->character) / float(kStage30FogSteps), 0};
    else FogBlend = {&NoFogData, &NoFogData, 1.0f, 0};
    // The fog task reads its own record.
    FogControl = {FogBlend.a, FogBlend.b, FogBlend.factor};
}

}  // namespace

// ---- The routines stage 40's "BgExec" runs with its own values ----

const SpaceStreakValues kStage30StreakValues = {0.05f, &ObjectMeteoFall_stg30, "ObjectMeteoFall_stg30"};
bool SpaceMeteorStreak(const SpaceStreakValues& values) { return MeteorStreak(values); }
void SpaceBurnPlayers() { BurnPlayers(); }
bool SpaceScreenHidden() { return StageViewHidden(); }
bool SpaceMeshTreeFits(const VxObject* tree) { return MeshTreeFits(tree, 0); }

// ---- Tables and geometry ----

bool Stage30InTunnelArea(const VxVector& p) { return p.y < kStage30TunnelAreaY && p.z < kStage30TunnelAreaZ; }

VxVector Stage30TubePoint(const VxVector& p) {
    const VxVector& a = kStage30TunnelTop;
    const VxVector& b = kStage30TunnelBottom;
    const VxVector m = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    const VxVector d = {a.x - b.x, a.y - b.y, a.z - b.z};
    const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const float t = ((p.x - m.x) * d.x + (p.y - m.y) * d.y + (p.z - m.z) * d.z) / dd;
    return {m.x + t * d.x, m.y + t * d.y, m.z + t * d.z};
}

bool Stage30InTube(const VxVector& p) {
    const VxVector n = Stage30TubePoint(p);
    const float length = Distance(kStage30TunnelTop, kStage30TunnelBottom);
    return Distance(p, n) < kStage30TubeRadius && Distance(n, kStage30TunnelTop) < length &&
           Distance(n, kStage30TunnelBottom) < length;
}

bool Stage30AtEntrance(const VxVector& p) {
    return Distance(p, kStage30TunnelTop) < kStage30EntranceRadius && p.y < kStage30TunnelTop.y;
}

int32_t Stage30FogCounter(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->character : 0;
}
int32_t Stage30BurstCoolDown(const Task* task) { return task != nullptr ? int32_t(task->spare[1]) : 0; }

// The bursts (ObjectBurst, SetUpBurst, CountLiveBursts) are in bursts.cpp,
// the streaks (ObjectMeteoFall_stg30) in meteors30.cpp.

// ---- Data ----

namespace {

// Player 0 grinding a placed rail and flying on a rocket, said once a start
// in the debug output.
bool gStage30SaidGrind = false, gStage30SaidRocket = false;

void Stage30WatchPlayer0() {
    if ((stg30::GlindRailRiders & 1) != 0) SayOnce(gStage30SaidGrind, "stg30: player 0 grinds a rail\n");
    if ((stg30::StRocketFlownRiders & 1) != 0) SayOnce(gStage30SaidRocket, "stg30: player 0 rides a rocket\n");
}

}  // namespace

void Stage30TakeData() {
    Stage30Data& d = Stage30DataNow;
    d = Stage30Data{};
    d.landUv = TakeStageLandSet("stg30", "objLandTable0030_uv");
    d.texUv = TakeStageTexlist("stg30", "texlist_landtx30_uv", "its land draws untextured");
    const UvcRows uvc = TakeUvcRows("stg30", "uvcinfo_stg30", "uvcCount_stg30");
    d.uvc = uvc.rows;
    d.uvcCount = uvc.count;
    d.backdrop[0] = TakeMeshNode(Stg30Data::BackdropA, true);
    d.backdrop[1] = TakeMeshNode(Stg30Data::BackdropB, true);
    d.planetNode[0] = TakeMeshNode(Stg30Data::PlanetC, false);
    d.planetNode[1] = TakeMeshNode(Stg30Data::PlanetD, false);
    d.backdropList[0] = TakeList(Stg30Data::BackdropListA);
    d.backdropList[1] = TakeList(Stg30Data::BackdropListB);
    d.planetList[0] = TakeList(Stg30Data::PlanetListC);
    d.planetList[1] = TakeList(Stg30Data::PlanetListD);
    Stage30CountsNow = {};
    gStage30SaidGrind = gStage30SaidRocket = false;
    stg30::GlindRailRiders = 0;
    stg30::StRocketFlownRiders = 0;
}

void Stage30ForgetData() { Stage30DataNow = Stage30Data{}; }

// ---- The task ----

void Stage30BgDestructor(Task* task) {
    if (Stage30BgTask == task) Stage30BgTask = nullptr;
}

void stg30::BgExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    Stage30BgTask = task;
    const uint32_t f = StageFrameCounter;

    AnimateLand(f);
    BurnPlayers();
    if (MeteorStreak(kStage30StreakValues)) ++Stage30CountsNow.meteors;
    if (FreezeByte == 0) {
        ObjectWork* p0 = PlayerTasks[0] != nullptr ? PlayerObjectWorks[0] : nullptr;
        if (p0 != nullptr) {
            const VxVector p = p0->pos;
            EntranceBlock(task, p);
            Tunnel(o, p, f);
        } else {
            o->character = 0;
        }
    }
    WriteFogBlend(o);
    Stage30WatchPlayer0();
}

// ---- Displays ----

namespace {

void DrawMeshTree(VxObject* tree, VxTexlist* list) {
    if (tree == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    vxDrawMeshObject(tree);
    vxPopMatrix();
}

void DrawPlanet(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY) {
    if (node == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, -2509.28f, 0.0f);
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    vxRotateX(m, turnX);
    vxRotateY(m, turnY);
    vxScale(m, 2.0f, 2.0f, 2.0f);
    vxTranslate(m, -node->pos[0], -node->pos[1], -node->pos[2]);
    if (list != nullptr) vxSetTexlist(list);
    vxDrawMeshModel(node->meshModel());
    vxPopMatrix();
}

}  // namespace

void SpaceDrawMeshTree(VxObject* tree, VxTexlist* list) { DrawMeshTree(tree, list); }
void SpaceDrawPlanet(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY) {
    DrawPlanet(node, list, turnX, turnY);
}

void DrawStage30Sky() {
    const Stage30Data& d = Stage30DataNow;
    const uint32_t f = StageFrameCounter;
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
    DrawMeshTree(d.backdrop[0], d.backdropList[0]);
    FogOffStored();
    if (d.backdrop[1] != nullptr && vxPushMatrix() != 0) {
        vxScale(vxCurrentMatrix(), 2.0f, 1.0f, 2.0f);
        DrawMeshTree(d.backdrop[1], d.backdropList[1]);
        vxPopMatrix();
    }
    DrawPlanet(d.planetNode[0], d.planetList[0], int32_t(f + 0x3000u), int32_t(2u * f));
    DrawPlanet(d.planetNode[1], d.planetList[1], int32_t(2u * f + 0x3000u), int32_t(4u * f));
    FogOnStored();
    vxPopMatrix();
}

void Stage30BgDisplay(Task*) {
    if (StageViewHidden()) return;
    DisplayPassCode = 1;
    DrawStage30Sky();
    DisplayPassCode = 3;
    vxFogSettings.enable = 0;
    vxApplyFog();
    const Stage30Data& d = Stage30DataNow;
    if (d.landUv == nullptr || vxPushMatrix() == 0) return;
    vxSetTexlist(d.texUv);
    const uint32_t groups = LandVisibleGroups[CurrentViewportIndex == 1 ? 1 : 0];
    DrawLandSetEntries(d.landUv, groups, 4500.0f);
    vxPopMatrix();
}

void Stage30BgSortedDisplay(Task*) {
    if (StageViewHidden()) return;
    DrawStage30Sky();
}
