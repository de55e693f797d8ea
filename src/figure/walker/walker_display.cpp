// The walker's body passes: the main display (body, gun chain, launcher,
// upgrade parts), the third pass (canopy, muzzle flash, hover flames), the
// shade and the node hooks. See walker_display.h.
#include "src/figure/walker/walker_display.h"

#include <cmath>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/object/stage_lights.h"
#include "src/player/player_actions.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"

namespace {

constexpr WalkerDisplayIds kGrimboltIds = {249,        250,
                                           251,        251,
                                           {253, 254}, 269,
                                           256,        {264, 261},
                                           {273, 275}, 271,
                                           {262, 264}, {257, 259},
                                           {266, 263}, {265, 261},
                                           268,        128,
                                           {274, 276}, 278,
                                           287,        291,
                                           462,        283,
                                           127,        463,
                                           -10.0f,     {1.0f, 1.38f, 0.95f, 1.25f, 1.05f, 0.85f, 1.15f, 0.7f}};
constexpr WalkerDisplayIds kFerrinIds = {294,        295,
                                         296,        296,
                                         {298, 299}, 314,
                                         302,        {310, -1},
                                         {318, 320}, 316,
                                         {306, 304}, {303, 305},
                                         {312, -1},  {309, -1},
                                         313,        180,
                                         {319, 321}, -1,
                                         -1,         325,
                                         -1,         317,
                                         179,        464,
                                         -20.0f,     {1.0f, 1.25f, 0.95f, 1.35f, 1.05f, 0.9f, 0.85f, 1.1f}};
constexpr WalkerDisplayIds kFerrinAltIds = {442,        443,
                                            444,        447,
                                            {445, 446}, 452,
                                            447,        {448, -1},
                                            {453, 454}, 449,
                                            {-1, -1},   {447, 447},
                                            {-1, -1},   {448, -1},
                                            451,        180,
                                            {-1, -1},   -1,
                                            -1,         458,
                                            460,        283,
                                            179,        -1,
                                            -10.0f,     {1.0f, 1.38f, 0.95f, 1.25f, 1.05f, 0.85f, 1.15f, 0.7f}};
constexpr WalkerDisplayIds kGrimboltAltIds = {465,        466,
                                              467,        470,
                                              {468, 469}, 475,
                                              470,        {471, -1},
                                              {476, 477}, 472,
                                              {-1, -1},   {470, 470},
                                              {-1, -1},   {471, -1},
                                              474,        180,
                                              {-1, -1},   -1,
                                              -1,         481,
                                              461,        283,
                                              127,        -1,
                                              -10.0f,     {1.0f, 1.38f, 0.95f, 1.25f, 1.05f, 0.85f, 1.15f, 0.7f}};

// The launcher points of the barrage and its direction, in the torso's frame.
constexpr VxVector kLauncherPoints[6] = {{14.37f, 6.92f, -0.7f}, {14.37f, 6.92f, 0.7f}, {13.4f, 5.77f, -0.7f},
                                         {13.4f, 5.77f, 0.7f},   {12.4f, 4.62f, -0.7f}, {12.4f, 4.62f, 0.7f}};
constexpr VxVector kLaunchDirection = {-0.766f, 0.6428f, 0.0f};
constexpr VxVector kFerrinLauncherPoints[6] = {{3.19f, 0.87f, -6.5f},  {2.48f, 0.18f, -5.53f}, {3.19f, 0.87f, -4.56f},
                                               {2.48f, 0.18f, -4.56f}, {3.19f, 0.87f, -5.53f}, {2.48f, 0.18f, -6.5f}};
constexpr VxVector kFerrinLaunchDirection = {-0.6947f, 0.7193f, 0.0f};

// Models drawn on stage 27 in the third pass, and the bazooka's muzzle flash.
constexpr int16_t kStage27TorsoModels[2] = {284, 285};
constexpr int16_t kStage27RootModel = 286;
constexpr int16_t kFlashOdd[2] = {281, 279};
constexpr int16_t kFlashEven[2] = {282, 280};

// The node hook's context and the matrices it keeps per player.
struct HookContext {
    WalkerWork* walker = nullptr;
    const ObjectWork* object = nullptr;
    const WalkerDisplayIds* ids = nullptr;
    VxMatrix inverseView{};
};
HookContext g_hook;

struct WalkerKeptMatrices {
    VxMatrix m[kWalkerKeptMatrices]{};
    bool seen[kWalkerKeptMatrices]{};
};
WalkerKeptMatrices g_walkerKept[kPlayerSlotCount];

WalkerKeptMatrices& WalkerKeptOf(const WalkerWork* walker) { return g_walkerKept[walker->player.playerNumber & 7]; }

bool Is(const VxObject* node, int32_t id) { return node != nullptr && id >= 0 && CharacterModelAt(id) == node; }

// A local point or direction at the current matrix, in world space.
void WalkerToWorld(const VxVector& local, bool point, const VxMatrix& inverseView, VxVector* out) {
    VxMatrix* current = vxCurrentMatrix();
    VxVector view;
    if (point) {
        vxTransformPoint(current, &view, &local);
        vxTransformPoint(const_cast<VxMatrix*>(&inverseView), out, &view);
    } else {
        vxTransformVector(&local, &view, current);
        vxTransformVector(&view, out, &inverseView);
    }
}

void KeepWalkerMatrix(int which) {
    if (VxMatrix* current = vxCurrentMatrix()) {
        WalkerKeptMatrices& kept = WalkerKeptOf(g_hook.walker);
        kept.m[which] = *current;
        kept.seen[which] = true;
    }
}

bool IsAlternative(const WalkerWork* walker) {
    return walker->player.kind == kWalkerKindFerrinAlt || walker->player.kind == kWalkerKindGrimboltAlt;
}

// The gun values an alternative's turret-base node gives.
void CaptureGunAt(WalkerWork* walker, const VxMatrix& inverse) {
    WalkerToWorld({0.0f, 0.0f, 0.0f}, true, inverse, &WalkerPoint(walker, kWalkerHomingMuzzle));
    WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, inverse, &WalkerPoint(walker, kWalkerGunDirection));
    WalkerToWorld({0.0f, -1.0f, 0.0f}, false, inverse, &walker->gunUp);
}

void CaptureNodes(VxObject* node) {
    WalkerWork* walker = g_hook.walker;
    const WalkerDisplayIds* ids = g_hook.ids;
    if (walker == nullptr || ids == nullptr || node == nullptr || vxCurrentMatrix() == nullptr) return;
    const VxMatrix& inv = g_hook.inverseView;
    const VxVector origin{0.0f, 0.0f, 0.0f};
    if (Is(node, ids->lean) && g_hook.object != nullptr && g_hook.object->action == 1 &&
        walker->player.actionWord1 != 0)
        vxRotateX(vxCurrentMatrix(), int32_t(walker->player.actionWord1));
    if (Is(node, ids->torso) && walker->torsoYaw != 0) vxRotateY(vxCurrentMatrix(), walker->torsoYaw);
    if (Is(node, ids->root)) {
        WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerRootPoint));
        KeepWalkerMatrix(kWalkerRootMatrix);
    }
    if (Is(node, ids->torso)) {
        WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerBodyCentre));
        WalkerToWorld({1.0f, 0.0f, 0.0f}, false, inv, &WalkerPoint(walker, kWalkerForward));
        KeepWalkerMatrix(kWalkerTorsoMatrix);
    }
    if (Is(node, ids->beamNode)) {
        WalkerToWorld({ids->beamOffset, 0.0f, 0.0f}, true, inv, &WalkerPoint(walker, kWalkerBeamMuzzle));
        WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, inv, &WalkerPoint(walker, kWalkerBeamDirection));
    }
    if (Is(node, ids->legs[0])) WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerLegPoint1));
    if (Is(node, ids->legs[1])) WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerLegPoint2));
    if (Is(node, ids->closeAttackNode)) WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerCloseAttackPoint));
    if (Is(node, ids->turretBase)) {
        KeepWalkerMatrix(kWalkerTurretMatrix);
        if (IsAlternative(walker)) CaptureGunAt(walker, inv);
    }
    if (Is(node, ids->launcherBase[0]) || Is(node, ids->launcherBase[1])) {
        KeepWalkerMatrix(kWalkerLauncherMatrix);
        if (IsAlternative(walker)) {
            WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerBulletMuzzle));
            WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, inv, &WalkerPoint(walker, kWalkerBulletDirection));
        }
    }
    // Gun and launcher nodes that a model list keeps inside the body's tree
    // (rather than in the gun and launcher models) give their values here.
    if (!IsAlternative(walker)) {
        if (Is(node, ids->barrels[0])) WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerHomingMuzzle));
        if (Is(node, ids->barrels[1])) {
            WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, inv, &WalkerPoint(walker, kWalkerGunDirection));
            WalkerToWorld({0.0f, -1.0f, 0.0f}, false, inv, &walker->gunUp);
        }
        if (Is(node, ids->launcherMuzzles[0]) || Is(node, ids->launcherMuzzles[1])) {
            WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerBulletMuzzle));
            WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, inv, &WalkerPoint(walker, kWalkerBulletDirection));
        }
    }
    for (int j = 0; j < 2; ++j) {
        if (!Is(node, ids->jets[j])) continue;
        WalkerToWorld(origin, true, inv, &walker->jetPoints[kWalkerJetPoint1 + j]);
        WalkerToWorld({0.0f, -1.0f, 0.0f}, false, inv, &walker->jetPoints[kWalkerJetDirection1 + j]);
        KeepWalkerMatrix(kWalkerJetMatrix1 + j);
    }
    if (Is(node, ids->sight)) {
        WalkerToWorld(origin, true, inv, &WalkerPoint(walker, kWalkerSightOrigin));
        WalkerToWorld({0.0f, 0.0f, -800.0f}, false, inv, &WalkerPoint(walker, kWalkerAimLine));
    }
}

bool BeginHook(WalkerWork* walker, const ObjectWork* object) {
    const WalkerDisplayIds* ids = WalkerDisplayIdsOf(walker->player.kind);
    if (ids == nullptr || vxCurrentMatrix() == nullptr) return false;
    g_hook.walker = walker;
    g_hook.object = object;
    g_hook.ids = ids;
    vxInvertMatrixTo(vxCurrentMatrix(), &g_hook.inverseView);
    for (bool& seen : WalkerKeptOf(walker).seen) seen = false;
    return true;
}

void EndHook() {
    g_hook.walker = nullptr;
    g_hook.object = nullptr;
    g_hook.ids = nullptr;
}

WalkerWork* DrawnWalkerOf(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return nullptr;
    return WalkerOf(task);
}

bool OwnTimeStop(const WalkerWork* walker) {
    return TimeStopOwner != 0 && TimeStopOwner == walker->player.playerNumber + 1;
}
bool OtherTimeStop(const WalkerWork* walker) { return TimeStopOwner != 0 && !OwnTimeStop(walker); }

// Bit 1 of the invulnerability countdown hides the body, except in a time stop.
bool WalkerBlinking(ObjectWork* object) { return TimeStopOwner == 0 && (PlayerImmunityTimer(object) & 0x2) != 0; }

int RowCount(int32_t kind) {
    switch (kind) {
        case kWalkerIdGrimbolt: return kWalkerGrimboltRowCount;
        case kWalkerIdFerrin: return kWalkerFerrinRowCount;
        case kWalkerKindFerrinAlt: return kWalkerFerrinAltRowCount;
        case kWalkerKindGrimboltAlt: return kWalkerGrimboltAltRowCount;
        default: return 0;
    }
}

// Steps 5 and 6: the body at the walker's place and turn, with the current
// motion row's model (or `substitute` for the row's body in the shade pass).
void DrawWalkerBody(ObjectWork* object, WalkerWork* walker, int16_t substitute) {
    PlayerWork* work = &walker->player;
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0 || c.current >= RowCount(work->kind)) return;
    if (walker->texlist != nullptr) vxSetTexlist(walker->texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if (object->action == 51 && object->collision != nullptr && object->collision->shapes != nullptr) {
        VxVector down{0.0f, -0.5f * work->physics.bodyHeight, 0.0f};
        VectorToObjectWorld(&down, object);
        const VxVector& centre = object->collision->shapes[0].centre;
        vxTranslate(m, centre.x + down.x, centre.y + down.y, centre.z + down.z);
    } else {
        vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
    }
    if (!OwnTimeStop(walker)) {
        vxRotateZ(m, object->ang.z);
        vxRotateX(m, object->ang.x);
    }
    vxRotateY(m, 0x8000 - object->ang.y);
    vxScale(m, object->scale.x, object->scale.y, object->scale.z);
    const PlayerMotionRow& row = c.rows[c.current];
    int16_t modelId = row.modelSlot;
    if (substitute >= 0 && (modelId == kWalkerGrimboltBody || modelId == kWalkerFerrinBody)) modelId = substitute;
    if (object->action == kPlayerActionScriptedPose && work->eventAttachment != nullptr) {
        const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment);
        HidePlayerSwapModels(work->playerNumber);
        VxObject* body = CharacterModelAt(modelId);
        if (body != nullptr && attachment->models[0].motion != nullptr)
            vxDrawMotion(attachment->models[0].motion, body, MiniEventAttachFrame());
        DrawPlayerAttachModels(work->playerNumber);
    } else if (VxObject* body = CharacterModelAt(modelId)) {
        const VxMotion* motion = c.state == 2 && c.blend != nullptr ? c.blend : CharacterMotionAt(row.motionSlot);
        vxDrawMotion(motion, body, motion != nullptr ? c.frame : 0.0f);
    }
    vxPopMatrix();
}

// A model tree (or its node alone) at a kept matrix; nothing when that node
// was not drawn or the model is missing.
bool PushKept(const WalkerWork* walker, int which) {
    const WalkerKeptMatrices& kept = WalkerKeptOf(walker);
    return kept.seen[which] && vxPushMatrixCopy(&kept.m[which]) != 0;
}

void DrawAtKept(const WalkerWork* walker, int32_t modelId, int which) {
    VxObject* model = CharacterModelAt(modelId);
    if (model == nullptr || !PushKept(walker, which)) return;
    vxDrawChunkObject(model);
    vxPopMatrix();
}

void DrawMotionAtKept(const WalkerWork* walker, int32_t modelId, int which, const VxMotion* motion, float frame) {
    VxObject* model = CharacterModelAt(modelId);
    if (model == nullptr || !PushKept(walker, which)) return;
    if (motion != nullptr) vxDrawMotion(motion, model, frame);
    else vxDrawChunkObject(model);
    vxPopMatrix();
}

// The gun chain from the turret base: each node translated, turned (Z, Y, X)
// and scaled by its own fields, the first one turned by the gun yaw and
// stretched by the recoil; the barrel nodes give the homing muzzle, the gun
// direction and the gun up; the sibling of the second barrel node and what
// hangs below it glow with the spin angle, with fog off.
struct GunChain {
    WalkerWork* walker;
    const WalkerDisplayIds* ids;
    const VxMatrix* inverse;
    float stretch;
    int budget;
};

void DrawChainList(GunChain& chain, VxObject* node, bool first, int depth);

void DrawChainNode(GunChain& chain, VxObject* node, bool first, int depth) {
    if (depth > 32 || --chain.budget < 0 || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if ((node->flags & kVxNodeNoTranslate) == 0) vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
    if (first) a.y = chain.walker->gunYaw;
    if ((node->flags & kVxNodeNoRotate) == 0 || first) vxRotateAngle3(&a, 0);
    if ((node->flags & kVxNodeNoScale) == 0) vxScale(m, node->scl[0], node->scl[1], node->scl[2]);
    if (first) vxScale(m, chain.stretch, 1.0f, 1.0f);
    if (node->model != nullptr && (node->flags & kVxNodeNoDraw) == 0)
        vxDrawChunkModel(static_cast<VxChunkModel*>(node->model));
    WalkerWork* walker = chain.walker;
    if (Is(node, chain.ids->barrels[0]))
        WalkerToWorld({0.0f, 0.0f, 0.0f}, true, *chain.inverse, &WalkerPoint(walker, kWalkerHomingMuzzle));
    if (Is(node, chain.ids->barrels[1])) {
        WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, *chain.inverse, &WalkerPoint(walker, kWalkerGunDirection));
        WalkerToWorld({0.0f, -1.0f, 0.0f}, false, *chain.inverse, &walker->gunUp);
    }
    if ((node->flags & kVxNodeNoChildren) == 0) DrawChainList(chain, node->child, false, depth + 1);
    vxPopMatrix();
}

// A node and its following siblings; the sibling right after the second
// barrel node is drawn (with what hangs below it) with fog off and the pulse
// of the spin angle in the material colour offset.
void DrawChainList(GunChain& chain, VxObject* node, bool first, int depth) {
    bool afterBarrel = false;
    for (; node != nullptr && chain.budget > 0; node = node->sibling) {
        if (afterBarrel) {
            const VxFogSettings fog = vxFogSettings;
            vxSetFog(0, fog.start, fog.end, fog.color);
            const float turn = float(chain.walker->spinAngle & 0xFFFF) * kAngleToRadiansF;
            const uint32_t flags = VxDrawFlags;
            VxDrawFlags |= kVxDrawColorAdd;
            SetMaterialColorOffset(std::cos(turn) * 0.5f - 0.5f, 0.0f, 0.0f, 0.0f);
            DrawChainNode(chain, node, first, depth);
            SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
            VxDrawFlags = flags;
            vxSetFog(fog.mode, fog.start, fog.end, fog.color);
        } else {
            DrawChainNode(chain, node, first, depth);
        }
        afterBarrel = Is(node, chain.ids->barrels[1]);
        first = false;
    }
}

void DrawGunChain(WalkerWork* walker, const WalkerDisplayIds* ids, const VxMatrix& inverse) {
    const uint32_t upgrades = walker->player.upgrades;
    const bool grimbolt = walker->player.kind == kWalkerIdGrimbolt;
    const bool upgraded = grimbolt ? (upgrades & kPlayerUpgradeScientistWalkerPowerGun) != 0
                                   : (upgrades & kPlayerUpgradeFoxWalkerLaserBlaster) != 0;
    VxObject* gun = CharacterModelAt(ids->gunModels[upgraded ? 1 : 0]);
    if (gun == nullptr || !PushKept(walker, kWalkerTurretMatrix)) return;
    const float recoil = std::cos(float(walker->recoilAngle & 0xFFFF) * kAngleToRadiansF);
    const float base = grimbolt && (upgrades & kPlayerUpgradeScientistWalkerPowerGun) != 0 ? 2.7f : 3.0f;
    GunChain chain{walker, ids, &inverse, base - (1.0f - recoil) * 0.5f, 4096};
    DrawChainList(chain, gun, true, 0);
    vxPopMatrix();
}

// The launcher's muzzle node, looked for while the launcher is drawn.
int16_t g_launcherMuzzle = -1;

void CaptureLauncherMuzzle(VxObject* node) {
    if (g_hook.walker == nullptr || !Is(node, g_launcherMuzzle)) return;
    WalkerToWorld({0.0f, 0.0f, 0.0f}, true, g_hook.inverseView, &WalkerPoint(g_hook.walker, kWalkerBulletMuzzle));
    WalkerToWorld({-1.0f, 0.0f, 0.0f}, false, g_hook.inverseView, &WalkerPoint(g_hook.walker, kWalkerBulletDirection));
}

// Step 8: the launcher at the launcher base, the bazooka pushed back by its
// recoil; the bullet muzzle and direction from its muzzle node.
void DrawLauncher(WalkerWork* walker, const WalkerDisplayIds* ids) {
    const bool bazooka = walker->player.kind == kWalkerIdGrimbolt &&
                         (walker->player.upgrades & kPlayerUpgradeScientistWalkerBazooka) != 0 &&
                         ids->launchers[1] >= 0;
    VxObject* launcher = CharacterModelAt(ids->launchers[bazooka ? 1 : 0]);
    if (launcher == nullptr || !PushKept(walker, kWalkerLauncherMatrix)) return;
    if (bazooka) {
        const float back = 1.0f - std::cos(float(walker->heavyGunAngle & 0xFFFF) * kAngleToRadiansF);
        vxTranslate(vxCurrentMatrix(), back, 0.0f, 0.0f);
    }
    // The muzzle node is found while the tree is drawn.
    g_launcherMuzzle = ids->launcherMuzzles[bazooka ? 1 : 0];
    const VxNodeHook saved = vxSetMotionNodeHook(&CaptureLauncherMuzzle);
    vxDrawMotion(nullptr, launcher, 0.0f);
    vxSetMotionNodeHook(saved);
    vxPopMatrix();
}

void RefreshLauncherPoints(WalkerWork* walker, const VxMatrix& inverse) {
    if (!PushKept(walker, kWalkerTorsoMatrix)) return;
    const bool ferrin = walker->player.kind == kWalkerIdFerrin;
    const VxVector* points = ferrin ? kFerrinLauncherPoints : kLauncherPoints;
    for (int i = 0; i < 6; ++i) WalkerToWorld(points[i], true, inverse, &walker->launcherPoints[i]);
    WalkerToWorld(ferrin ? kFerrinLaunchDirection : kLaunchDirection, false, inverse, &walker->launchDirection);
    vxPopMatrix();
}

// The main display of every variant.
void DisplayWalker(Task* task) {
    ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    WalkerWork* walker = DrawnWalkerOf(task);
    if (object == nullptr || walker == nullptr || vxCurrentMatrix() == nullptr) return;
    // 1. Another player's time stop hides the walker.
    if (OtherTimeStop(walker)) return;
    PlayerWork* work = &walker->player;
    // 2. Characters draw with the extra lighting bits; the stage modules keep
    // no per-player light type, so the common rule applies throughout.
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    SetPlayerLight(work->playerNumber);
    // 3. The view's inverse for the hook, the hook installed.
    if (!BeginHook(walker, object)) {
        VxDrawFlags = savedFlags;
        return;
    }
    const WalkerDisplayIds* ids = g_hook.ids;
    const VxMatrix inverse = g_hook.inverseView;
    const VxNodeHook savedHook = vxSetMotionNodeHook(&CaptureNodes);
    // 4. The invulnerable walker blinks.
    if (!WalkerBlinking(object)) {
        DrawWalkerBody(object, walker, -1);
        vxSetMotionNodeHook(savedHook);
        const bool grimbolt = work->kind == kWalkerIdGrimbolt;
        const bool ferrin = work->kind == kWalkerIdFerrin;
        if (walker->texlist != nullptr) vxSetTexlist(walker->texlist);
        // 7. The gun chain (not for the scientist's walker in costume 1; the
        // alternatives have none).
        if ((grimbolt && work->costume != 1) || ferrin) DrawGunChain(walker, ids, inverse);
        // 8. The launcher.
        if (grimbolt || ferrin) DrawLauncher(walker, ids);
        // 9. The close-attack limb while the close attack plays.
        const PlayerMotionControl& c = work->motion;
        if (c.requested == ids->closeAttackMotion && c.state != 2 && ids->closeAttackLimb >= 0 && c.rows != nullptr &&
            c.current >= 0 && c.current < RowCount(work->kind)) {
            const float frame = grimbolt ? c.frame : c.frame * 2.0f;
            DrawMotionAtKept(walker, ids->closeAttackLimb, kWalkerRootMatrix,
                             CharacterMotionAt(c.rows[c.current].motionSlot), frame);
        }
        // 10. The jet engines.
        const bool jets = grimbolt ? (work->upgrades & kPlayerUpgradeScientistWalkerJetEngine) != 0
                                   : ferrin && (work->upgrades & kPlayerUpgradeFoxWalkerBooster) != 0;
        if (jets) {
            DrawAtKept(walker, ids->jetEngines[0], kWalkerJetMatrix1);
            DrawAtKept(walker, ids->jetEngines[1], kWalkerJetMatrix2);
        }
        // 11. The laser cannon while its frame runs.
        if (grimbolt && walker->cannonFrame > 0.0f) {
            const VxMotion* cannon = CharacterMotionAt(kWalkerCannonMotion);
            float frame = walker->cannonFrame;
            if (cannon != nullptr && cannon->frameCount > 0 && frame > float(cannon->frameCount) - 1.0f)
                frame = float(cannon->frameCount) - 1.0f;
            DrawMotionAtKept(walker, ids->cannon, kWalkerRootMatrix, cannon, frame);
        }
        // 12. The extra shield.
        if (grimbolt && (work->upgrades & kPlayerUpgradeScientistWalkerExtraShield) != 0)
            DrawAtKept(walker, ids->shield, kWalkerTorsoMatrix);
        // 13. The special glow, then the barrage's launcher points.
        if (walker->specialGlow > 0.0f) {
            const uint32_t flags = VxDrawFlags;
            VxDrawFlags |= kVxDrawColorAdd;
            SetMaterialColorOffset(walker->specialGlow, 1.0f, 1.0f, 1.0f);
            if (walker->specialGlow < 1.0f) VxForceBlend = 1;
            DrawAtKept(walker, ids->glow, kWalkerTorsoMatrix);
            VxForceBlend = 0;
            VxDrawFlags = flags;
            SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
            RefreshLauncherPoints(walker, inverse);
        }
    } else {
        vxSetMotionNodeHook(savedHook);
    }
    EndHook();
    // 14.
    VxDrawFlags = savedFlags;
    SetStageLight(StageLightIndexes.defaultIndex);
}

// The third pass: canopy, the bazooka's muzzle flash, the hover flames and
// stage 27's extra parts.
void DisplayWalkerExtras(Task* task) {
    ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    WalkerWork* walker = DrawnWalkerOf(task);
    if (object == nullptr || walker == nullptr || vxCurrentMatrix() == nullptr) return;
    if (OtherTimeStop(walker) || WalkerBlinking(object)) return;
    const WalkerDisplayIds* ids = WalkerDisplayIdsOf(walker->player.kind);
    if (ids == nullptr) return;
    PlayerWork* work = &walker->player;
    const bool grimbolt = work->kind == kWalkerIdGrimbolt;
    SetPlayerLight(work->playerNumber);
    // 1. The canopy with the common list.
    if (ids->canopy >= 0 && walker->commonTexlist != nullptr) {
        vxSetTexlist(walker->commonTexlist);
        DrawAtKept(walker, ids->canopy, kWalkerRootMatrix);
    }
    if (walker->texlist != nullptr) vxSetTexlist(walker->texlist);
    // 2. The bazooka's muzzle flash.
    if (grimbolt && (work->upgrades & kPlayerUpgradeScientistWalkerBazooka) != 0 && walker->heavyGunAngle >= 1 &&
        walker->heavyGunAngle <= 0x7FFF && PushKept(walker, kWalkerLauncherMatrix)) {
        const float back = 1.0f - std::cos(float(walker->heavyGunAngle) * kAngleToRadiansF);
        vxTranslate(vxCurrentMatrix(), back, 0.0f, 0.0f);
        const int16_t* pair = (SessionLogicSteps & 1u) != 0 ? kFlashOdd : kFlashEven;
        for (int i = 0; i < 2; ++i)
            if (VxObject* flash = CharacterModelAt(pair[i])) vxDrawChunkObject(flash);
        vxPopMatrix();
    }
    // 3. The hover flames at both jet nozzles.
    VxObject* flame = CharacterModelAt(ids->flame);
    if (work->motion.current == ids->hoverMotion && flame != nullptr && flame->child != nullptr) {
        const float a = ids->flameScale[(SessionLogicSteps + 3u) & 7u];
        const float b = ids->flameScale[SessionLogicSteps & 7u];
        const bool pair = work->kind == kWalkerIdFerrin;
        for (int j = 0; j < 2; ++j) {
            if (!PushKept(walker, kWalkerJetMatrix1 + j)) continue;
            for (VxObject* part = flame->child; part != nullptr; part = pair ? part->sibling : nullptr) {
                if (vxPushMatrix() == 0) break;
                VxMatrix* m = vxCurrentMatrix();
                vxTranslate(m, part->pos[0], part->pos[1], part->pos[2]);
                vxRotateZ(m, part->ang[2]);
                vxRotateY(m, part->ang[1]);
                vxRotateX(m, part->ang[0]);
                vxScale(m, a, b, 1.0f);
                if (part->model != nullptr) vxDrawChunkModel(static_cast<VxChunkModel*>(part->model));
                vxPopMatrix();
                if (pair && part != flame->child) break;
            }
            vxPopMatrix();
        }
    }
    // 4. Stage 27's parts of the scientist's walker.
    if (grimbolt && CurrentStage == 27) {
        DrawAtKept(walker, kStage27TorsoModels[0], kWalkerTorsoMatrix);
        DrawAtKept(walker, kStage27TorsoModels[1], kWalkerTorsoMatrix);
        DrawAtKept(walker, kStage27RootModel, kWalkerRootMatrix);
    }
    SetStageLight(StageLightIndexes.defaultIndex);
}

}  // namespace

const WalkerDisplayIds* WalkerDisplayIdsOf(int32_t kind) {
    switch (kind) {
        case kWalkerIdGrimbolt: return &kGrimboltIds;
        case kWalkerIdFerrin: return &kFerrinIds;
        case kWalkerKindFerrinAlt: return &kFerrinAltIds;
        case kWalkerKindGrimboltAlt: return &kGrimboltAltIds;
        default: return nullptr;
    }
}

// The hook reads the variant from the walker being drawn, so the four named
// hooks share one body.
void WalkerCaptureNodes(VxObject* node) { CaptureNodes(node); }
void WalkerCaptureNodesFerrin(VxObject* node) { CaptureNodes(node); }
void WalkerCaptureNodesFerrinAlt(VxObject* node) { CaptureNodes(node); }
void WalkerCaptureNodesGrimboltAlt(VxObject* node) { CaptureNodes(node); }

const VxMatrix* WalkerKeptMatrixOf(int32_t player, int which) {
    if (player < 0 || player >= kPlayerSlotCount || which < 0 || which >= kWalkerKeptMatrices) return nullptr;
    return g_walkerKept[player].seen[which] ? &g_walkerKept[player].m[which] : nullptr;
}

void DisplayWalkerGrimbolt(Task* task) { DisplayWalker(task); }
void DisplayWalkerFerrin(Task* task) { DisplayWalker(task); }
void DisplayWalkerFerrinAlt(Task* task) { DisplayWalker(task); }
void DisplayWalkerGrimboltAlt(Task* task) { DisplayWalker(task); }
void DisplayWalkerGrimboltExtras(Task* task) { DisplayWalkerExtras(task); }
void DisplayWalkerFerrinExtras(Task* task) { DisplayWalkerExtras(task); }
void DisplayWalkerFerrinAltExtras(Task* task) { DisplayWalkerExtras(task); }
void DisplayWalkerGrimboltAltExtras(Task* task) { DisplayWalkerExtras(task); }

void DisplayWalkerShade(Task* task) {
    ObjectWork* object = task != nullptr ? task->objectWork : nullptr;
    WalkerWork* walker = DrawnWalkerOf(task);
    if (object == nullptr || walker == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &walker->player;
    PlayerDrawBlock& draw = work->draw;
    if (draw.shadeTarget == nullptr) return;
    const WalkerDisplayIds* ids = WalkerDisplayIdsOf(work->kind);
    if (ids == nullptr) return;
    // The shade view changes the viewport, the scissor and the projection:
    // the frame's own are put back afterwards.
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(256, &object->pos, &draw.shadeMatrix, nullptr, nullptr, draw.shadeTarget);
    const VxNodeHook savedHook = vxSetMotionNodeHook(nullptr);
    if (!WalkerBlinking(object)) DrawWalkerBody(object, walker, ids->shadeBody);
    vxSetMotionNodeHook(savedHook);
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
    vxSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    vxSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (OtherTimeStop(walker)) return;
    static VxTexBinding binding[kPlayerSlotCount];
    VxTexBinding& mine = binding[work->playerNumber & 7];
    vxInitTexBinding(&mine, draw.shadeTarget, 0, 0, 0);
    AddPointLight(&object->pos, 1, 50.0f, &mine, draw.shadeState, &draw.shadeMatrix);
}
