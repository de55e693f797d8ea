// The upgrade pedestal: see o_levelupdai.h.
#include "src/object/o_levelupdai.h"

#include <cstring>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/object_hooks.h"
#include "src/object/stage_messages.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"

VxChunkModel* PedestalBaseModel = nullptr;
VxChunkModel* PedestalCoverModel = nullptr;
VxChunkModel* PedestalColumnModel = nullptr;

UpgradeTableRow UpgradeTable[kUpgradeRows] = {
    {0, "[VANTU]RUBBERUNIT", 0x10, 4, DrawUpgradeItemTree, EmptyFunction, nullptr},
    {0, "[VANTU]SHOES", 0x1, 0, DrawUpgradeShoes, EmptyFunction, nullptr},
    {0, "[VANTU]FLAMERING", 0x8, 3, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {1, "[KAZREL]SHOES", 0x10000, 16, DrawUpgradeShoes, EmptyFunction, nullptr},
    {1, "[KAZREL]FLAMERING", 0x40000, 18, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {6, "[FERRINWALKER]BOOSTER", 0x40, 6, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {6, "[FERRINWALKER]HYPERCANNON", 0x80, 7, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {6, "[FERRINWALKER]LAZERBALSTER", 0x100, 8, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {7, "[GRIMBOLTWALKER]JETENGINE", 0x100000, 20, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {7, "[GRIMBOLTWALKER]EXTRASHIELD", 0x800000, 23, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {7, "[GRIMBOLTWALKER]BAZOOKA", 0x200000, 21, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {7, "[GRIMBOLTWALKER]POWERGUN", 0x400000, 22, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {4, "[BRAKKON]CLAWS", 0x400, 10, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {4, "[BRAKKON]GROVES", 0x1000, 12, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {4, "[BRAKKON]AIR", 0x2000, 13, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {5, "[VELISSE]SCOPE", 0x4000000, 26, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {5, "[VELISSE]NAILS", 0x2000000, 25, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {5, "[VELISSE]BOOTS", 0x8000000, 27, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {0, "[VANTU]MELODY", 0x20, 5, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {1, "[KAZREL]MELODY", 0x80000, 19, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {6, "[FERRINWALKER]MELODY", 0x200, 9, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {7, "[GRIMBOLTWALKER]MELODY", 0x1000000, 24, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {4, "[BRAKKON]MELODY", 0x4000, 14, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {5, "[VELISSE]MELODY", 0x10000000, 28, DrawUpgradeMelody, EmitMelodyNotes, nullptr},
    {0, "[VANTU]SPARKLE", 0x2, 1, DrawUpgradeSparkle, EmptyFunction, nullptr},
    {0, "[VANTU]MAGICWRIST", 0x4, 2, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {4, "[BRAKKON]SUNGLASS", 0x800, 11, DrawUpgradeItemModel, EmptyFunction, nullptr},
    {1, "[KAZREL]SPARKLE", 0x20000, 17, DrawUpgradeSparkle, EmptyFunction, nullptr},
};

namespace {

constexpr const char* kLevelUpDaiSource = "..\\..\\src\\OBJECT\\o_levelupdai";

// The pedestal keeps its counter in the word after the flags and its marker in
// the fourth byte.
uint16_t& LevelUpDaiCounter(ObjectWork* o) { return o->spare; }
uint8_t& Marker(ObjectWork* o) { return o->character; }

void FindTexlist(Task* task) {
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w || !w->row) return;
    w->texlist = GetCharacterTexlist(w->row->character, 0);
    if (!w->texlist) w->texlist = GetCharacterTexlist(w->row->character, 1);
}

void Touch(Task* task, int32_t p) {
    ObjectWork* o = task->objectWork;
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    const UpgradeTableRow* row = w->row;
    ObtainedUpgrades()[row->number] = 1;
    if (PlayerWorks[p]) PlayerWorks[p]->upgrades |= row->bit;
    o->action = kPedestalPresenting;
    LevelUpDaiCounter(o) = 0;
    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), &o->pos, 0x1015, 1, -10, 30);
    const char* text = CommonMessageCount >= 114 ? GetCommonMessage(50 + o->nextAction) : nullptr;
    if (w->messageWindow) {
        CloseMessageWindow(w->messageWindow);
        w->messageWindow = nullptr;
    }
    if (text) OpenMessageWindowEx(1, text, -1 - p, TextLanguage, &w->messageWindow, 1);
    const VxVector puff{o->pos.x, o->pos.y + 10.0f, o->pos.z};
    const VxVector rise{0.0f, 0.5f, 0.0f};
    SpawnSmokePuff(&puff, &rise, 10.0f);
    if (PlayerWorks[0] && !(PlayerWorks[0]->status & kPlayerStatusInvincible)) {
        PlayerWorks[0]->status |= kPlayerStatusInvincible;
        Marker(o) = 1;
    }
    RequestPlayerAction(0, 9, 86);
    SetPlayerPosition(0, o->pos.x, o->pos.y, o->pos.z);
    SetPlayerAngles(0, o->ang.x, o->ang.y, o->ang.z);
    PlayJingle("ITEM_GET.ADX");
    CameraPushMode(0, kCameraModeEasySet);
    CameraSetAdjust(CameraGetTopLayer(0), 0, 0);
    CameraWork& cam = CameraEasySetBuffer[0];
    cam.resolveKind = 3;
    cam.collision = 0;
    cam.lookAround = 0;
    if (PlayerObjectWorks[0]) {
        cam.target = PlayerObjectWorks[0]->pos;
        if (PlayerWorks[0]) cam.target.y += PlayerWorks[0]->physics.bodyHeight;
        cam.angleY = 0x4000 - PlayerObjectWorks[0]->ang.y;
    }
    cam.distance = o->scale.y + 20.0f;
    cam.angleX = 0xF800;
    PauseLocked = 1;
    PlayerInputEnabled = 0;
    StageClockStopped = 1;
    SaveUpgradeProgress();
}

void EndPresentation(Task* task) {
    ObjectWork* o = task->objectWork;
    o->action = kPedestalTaken;
    if (Marker(o)) {
        if (PlayerWorks[0]) PlayerWorks[0]->status &= static_cast<uint16_t>(~kPlayerStatusInvincible);
        Marker(o) = 0;
    }
    RequestPlayerAction(0, 15, 0);
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    PlayBgm();
    PauseLocked = 0;
    PlayerInputEnabled = 1;
    StageClockStopped = 0;
}

void PlaceAndTurn(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
}

void DrawBaseAndCover(const ObjectWork* o) {
    if (!vxPushMatrix()) return;
    if (PedestalBaseModel) vxDrawChunkModel(PedestalBaseModel);
    if (o->action != kPedestalTaken && PedestalCoverModel) vxDrawChunkModel(PedestalCoverModel);
    vxPopMatrix();
}

float Sin(int32_t a) { return vxSin(a); }

}  // namespace

uint8_t* ObtainedUpgrades() { return const_cast<uint8_t*>(PlayerUpgradeFlags()); }

// Without the save data there is nothing to write, as with no save file chosen.
int32_t SaveUpgradeProgress() { return FrontEndCalls.saveAtUpgrade != nullptr ? FrontEndCalls.saveAtUpgrade() : 1; }

int32_t PedestalRowOf(float scaleX) {
    const uint8_t b = static_cast<uint8_t>(crt::FloatToInt(scaleX) & 0xFF);
    return b % kUpgradeRows;
}

LevUpDaiWork* LevUpDaiWorkOf(Task* task) {
    return task ? reinterpret_cast<LevUpDaiWork*>(task->velocityWork) : nullptr;
}

VxTexlist* GetCharacterTexlist(int32_t character, int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    const PlayerWork* work = PlayerWorks[player];
    if (!work || work->characterId != character) return nullptr;
    // The hero family's record keeps its list (the family's own code reads it:
    // a player of another body with the same id holds a smaller record).
    if (character == 0 || character == 1)
        return ObjectCalls.heroTexlist != nullptr ? ObjectCalls.heroTexlist(player) : nullptr;
    // The digger family's and the walkers' loaders keep no list in their
    // records yet: none.
    return nullptr;
}

void LevUpDai(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    auto* w = static_cast<LevUpDaiWork*>(CallocTagged(1, sizeof(LevUpDaiWork), kLevelUpDaiSource, 120));
    if (!w) {
        task->exec = FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    PedestalBaseModel = FindCommonModel(CommonModel::PedestalBase);
    PedestalCoverModel = FindCommonModel(CommonModel::PedestalCover);
    PedestalColumnModel = FindCommonModel(CommonModel::PedestalColumn);
    task->exec = LevUpDaiExec;
    task->display = LevUpDaiDisplay;
    task->sortedDisplay = LevUpDaiSortedDisplay;
    task->destructor = LevUpDaiDestructor;
    const int32_t row = PedestalRowOf(o->scale.x);
    o->nextAction = static_cast<uint8_t>(row);
    w->row = &UpgradeTable[row];
    // The item model is the data's (melody and sparkle rows have none).
    if (w->row->display != DrawUpgradeMelody && w->row->display != DrawUpgradeSparkle)
        UpgradeTable[row].model = FindUpgradeItemModel(row);
    FindTexlist(task);
    if (ObtainedUpgrades()[w->row->number]) {
        o->action = kPedestalTaken;
        LevelUpDaiCounter(o) = 1000;
    }
    CollisionShape shape{};
    shape.kind = 4;
    shape.form = kShapeCylinder;
    shape.classMask = 0x70;
    shape.flags = 0x00682004;
    shape.centre = {0.0f, 15.0f, 0.0f};
    shape.a = 15.0f;
    shape.b = 15.0f;
    CollisionInit(task, &shape, 1, 4);
}

void LevUpDaiExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w || !w->row) return;
    if (w->row->perFrame && w->row->perFrame != EmptyFunction && o->action == kPedestalWaiting) w->row->perFrame(task);
    switch (o->action) {
        case kPedestalWaiting: {
            CollisionHit* hit = o->collision ? CollisionNextPlayerHit(task) : nullptr;
            if (hit && hit->partner) Touch(task, hit->partner == PlayerTasks[0] ? 0 : 1);
            break;
        }
        case kPedestalPresenting:
            if (w->messageWindow) CameraEasySetBuffer[0].angleY += 128;
            else EndPresentation(task);
            break;
        default:
            if (LevelUpDaiCounter(o) < 1000) ++LevelUpDaiCounter(o);
            break;
    }
    CollisionRegister(task);
    if (!w->texlist) FindTexlist(task);
}

void LevUpDaiDestructor(Task* task) {
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w) return;
    if (w->messageWindow) CloseMessageWindow(w->messageWindow);
    w->messageWindow = nullptr;
    FreeTagged(w, kLevelUpDaiSource, 300);
    task->velocityWork = nullptr;
}

void LevUpDaiDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!o || !w || !vxPushMatrix()) return;
    DrawPassMask = 1;
    PlaceAndTurn(o);
    DrawBaseAndCover(o);
    if (o->action == kPedestalWaiting && w->row->display) w->row->display(task);
    vxPopMatrix();
    DrawPassMask = 3;
}

void LevUpDaiSortedDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!o || !w || !vxPushMatrix()) return;
    PlaceAndTurn(o);
    DrawBaseAndCover(o);
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    const uint32_t colour = o->action == kPedestalPresenting
                                ? LerpColor(0x60FFFFC0u, 0xB0A0E0FFu, (Sin(frame * 768) + 1.0f) / 2.0f)
                                : LerpColor(0xE0FFFFFFu, 0x80FFFFFFu, (Sin(frame * 512) + 1.0f) / 2.0f);
    const float w1 = 1.7f + 0.2f * Sin(frame * 384);
    if (PedestalColumnModel && vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        if (o->action == kPedestalWaiting) {
            DrawChunkModelTinted(colour, PedestalColumnModel);
            vxRotateY(m, frame * 128);
            vxScale(m, -0.7f, 0.61f * w1, 0.72f);
            DrawChunkModelTinted(colour, PedestalColumnModel);
        } else if (LevelUpDaiCounter(o) < 35) {
            const float k = static_cast<float>(30 - LevelUpDaiCounter(o)) / 30.0f;
            vxScale(m, -0.7f, w1 * k, 0.72f);
            DrawChunkModelTinted(colour, PedestalColumnModel);
            vxRotateY(m, frame * 128);
            vxScale(m, -0.7f, 0.61f * w1 * k, 0.72f);
            DrawChunkModelTinted(colour, PedestalColumnModel);
        }
        vxPopMatrix();
    }
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
    if (o->action == kPedestalWaiting && w->row->display) w->row->display(task);
    vxPopMatrix();
}

// ---- Item displays ----

namespace {

void LiftAndSpin(float lift) {
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    vxTranslate(vxCurrentMatrix(), 0.0f, lift, 0.0f);
    vxRotateY(vxCurrentMatrix(), frame * 384);
}

}  // namespace

void DrawUpgradeItemTree(Task* task) {
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w || !w->texlist || !w->row->model || !vxPushMatrix()) return;
    vxSetTexlist(w->texlist);
    LiftAndSpin((Sin(static_cast<int32_t>(GlobalFrameCounter) * 464) + 1.0f) / 2.0f);
    vxDrawChunkObject(w->row->model);
    vxPopMatrix();
}

void DrawUpgradeShoes(Task* task) {
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w || !w->texlist || !w->row->model || !vxPushMatrix()) return;
    vxSetTexlist(w->texlist);
    LiftAndSpin(Sin(static_cast<int32_t>(GlobalFrameCounter) * 288) + 1.0f);
    vxDrawChunkObject(w->row->model);
    vxPopMatrix();
}

void DrawUpgradeItemModel(Task* task) {
    LevUpDaiWork* w = LevUpDaiWorkOf(task);
    if (!w || !w->texlist || !w->row->model || !vxPushMatrix()) return;
    vxSetTexlist(w->texlist);
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    LiftAndSpin((Sin(frame * 464) + 1.0f) / 2.0f);
    VxObject* item = w->row->model;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, item->pos[0], item->pos[1], item->pos[2]);
    vxRotateZ(m, item->ang[2]);
    vxRotateY(m, item->ang[1]);
    vxRotateX(m, item->ang[0]);
    if (item->model) vxDrawChunkModel(item->chunkModel());
    if (VxObject* child = item->child; child && vxPushMatrix()) {
        VxMatrix* c = vxCurrentMatrix();
        vxTranslate(c, child->pos[0], child->pos[1], child->pos[2]);
        vxRotateZ(c, child->ang[2]);
        vxRotateY(c, child->ang[1]);
        vxRotateX(c, child->ang[0]);
        if (child->model)
            DrawChunkModelTinted(LerpColor(0x30FFFFFFu, 0xFFFFFFFFu, (Sin(frame * 1280) + 1.0f) / 2.0f),
                                 child->chunkModel());
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- Melody and sparkle billboards ----

namespace {

VxTexName g_sparkleNames[16] = {
    {"thhikari01", 0, {}}, {"thhikari02", 0, {}}, {"thhikari03", 0, {}}, {"thhikari04", 0, {}},
    {"thhikari05", 0, {}}, {"thhikari06", 0, {}}, {"thhikari07", 0, {}}, {"thhikari08", 0, {}},
    {"thtsubu01", 0, {}},  {"thtsubu02", 0, {}},  {"thtsubu03", 0, {}},  {"thtsubu04", 0, {}},
    {"thtsubu05", 0, {}},  {"thtsubu06", 0, {}},  {"thtsubu07", 0, {}},  {"thtsubu08", 0, {}},
};

// Source alpha and one (additive) for the billboards; the standard pair
// (source alpha, inverse source alpha) afterwards.
void BlendPair(uint32_t src, uint32_t dst) {
    VxRenderState* rs = vxRenderState;
    rs->materialB = (rs->materialB & ~(7u << 29) & ~(7u << 26)) | (src << 29) | (dst << 26);
}

// Additive blending and no fog around a billboard draw.
template <typename Draw>
void Glowing(Draw draw) {
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    BlendPair(4, 1);
    draw();
    BlendPair(4, 5);
    if (!vxFogSettings.lock) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

}  // namespace

VxTexlist SparkleTexlist = {g_sparkleNames, 16};

bool SparkleTexlistLoaded() { return SparkleTexlist.textures[0].entry != nullptr; }

void DrawUpgradeMelody(Task*) {
    if (!MelodyTexlistLoaded()) return;
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    Glowing([&] {
        vxSetTexlist(&MelodyTexlist);
        const VxVector at{0.0f, 20.0f + 1.5f * Sin(frame * 256), 0.0f};
        DrawTexlistBillboard((frame / 3) % 4, &at, frame * 128, 3.5f, 3.5f, 0xFFFFFFFFu, 1, 0.0f);
    });
}

void DrawUpgradeSparkle(Task*) {
    if (!SparkleTexlistLoaded()) return;
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    Glowing([&] {
        vxSetTexlist(&SparkleTexlist);
        const VxVector centre{0.0f, 20.0f + Sin(frame * 224), 0.0f};
        DrawTexlistBillboard((frame / 3) % 8, &centre, frame * 128, 3.5f, 3.5f, 0xFFFFFFFFu, 0, 0.0f);
        for (int32_t i = 0; i < 10; ++i) {
            const uint32_t colour = LerpColor(0x50FFFFFFu, 0xFFFFFFFFu, (Sin(frame * 1616 + 3276 * i) + 1.0f) / 2.0f);
            int32_t ax = 200 * frame + 6553 * i, ay = 300 * frame + 6553 * i;
            if (i & 1) ax = -ax;
            if (i & 2) ay = -ay;
            VxMatrix m;
            vxIdentityMatrix(&m);
            vxRotateX(&m, ax);
            vxRotateY(&m, ay);
            const VxVector local{0.0f, 0.0f, 6.0f};
            VxVector at{};
            vxMatrixTransform(&m, &at, &local, 1);
            at.y += 20.0f;
            DrawTexlistBillboard(8 + (frame / 3 + i) % 8, &at, frame * 128, 1.0f, 1.0f, colour, 0, 0.0f);
        }
    });
}

// ---- Melody notes ----

namespace {

VxTexName g_melodyNames[8] = {
    {"eff_melody00", 0, {}}, {"eff_melody01", 0, {}}, {"eff_melody02", 0, {}}, {"eff_melody03", 0, {}},
    {"eff_melody04", 0, {}}, {"eff_melody05", 0, {}}, {"eff_onpu0", 0, {}},    {"eff_onpu1", 0, {}},
};

ParticleEmitter g_notes[4];
bool g_notesReady = false;

void PrepareNotes() {
    if (g_notesReady) return;
    const struct {
        uint32_t first, last;
        float step, drag, gravity, growth;
    } defs[4] = {{4, 5, 1.0f, 0.973f, -0.005f, 0.01f},
                 {5, 6, 1.0f, 0.973f, -0.003f, 0.03f},
                 {6, 7, 0.5f, 0.973f, -0.003f, 0.0005f},
                 {7, 8, 0.5f, 0.973f, -0.003f, 0.0005f}};
    for (int i = 0; i < 4; ++i) {
        ParticleEmitter& e = g_notes[i];
        e = ParticleEmitter{};
        e.flags = 1;
        e.texlist = &MelodyTexlist;
        e.firstFrame = defs[i].first;
        SetEmitterMotion(
            &e, {static_cast<int32_t>(defs[i].last), defs[i].step, defs[i].drag, defs[i].gravity, defs[i].growth});
        e.update = UpdateMelodyNote;
        e.range = 75000.0f;
    }
    g_notesReady = true;
}

void SpawnNote(int which, const VxVector& at, const VxVector& v, float size) {
    PrepareNotes();
    ParticleNode* p = SpawnParticle(&g_notes[which]);
    if (!p) return;
    p->position = at;
    p->velocity = v;
    p->size = size;
    p->angle = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    p->param = static_cast<uint32_t>(0x4000 + crt::FloatToInt(crt::Rand01() * 20.0f * kDegreesToAngleF));
    p->rollSpeed = which < 2 ? crt::FloatToInt((crt::Rand01() * 3.0f - 1.5f) * kDegreesToAngleF) : 0;
    if (which >= 2) p->color = RandomNoteColour();
}

}  // namespace

VxTexlist MelodyTexlist = {g_melodyNames, 8};

bool MelodyTexlistLoaded() { return MelodyTexlist.textures && MelodyTexlist.textures[0].entry != nullptr; }

ParticleEmitter* MelodyEmitter(int32_t which) {
    if (which < 0 || which > 3) return nullptr;
    PrepareNotes();
    return &g_notes[which];
}

uint32_t RandomNoteColour() {
    const uint32_t a = static_cast<uint32_t>(crt::FloatToInt((0.7f + 0.3f * crt::Rand01()) * 255.0f)) & 0xFF;
    const uint32_t r = static_cast<uint32_t>(crt::FloatToInt(crt::Rand01() * 255.0f)) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(crt::FloatToInt(crt::Rand01() * 255.0f)) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(crt::FloatToInt(crt::Rand01() * 255.0f)) & 0xFF;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

int32_t UpdateMelodyNote(ParticleEmitter* e, ParticleNode* p) {
    const EmitterMotion m = GetEmitterMotion(e);
    p->angle += p->rollSpeed;
    p->size += m.growth;
    p->position.x += p->velocity.x;
    p->position.y += p->velocity.y;
    p->position.z += p->velocity.z;
    p->velocity.x *= m.damping;
    p->velocity.z *= m.damping;
    p->velocity.y = p->velocity.y * m.damping + m.drift;
    const float next = p->frame + m.frameSpeed;
    if (crt::FloatToInt(next) < m.endFrame) {
        p->frame = next;
        return 1;
    }
    const uint32_t alpha = p->color >> 24;
    if (alpha < 10 || p->size < 0.0f) return 0;
    p->color = (p->color & 0x00FFFFFFu) | ((alpha - 2) << 24);
    return 1;
}

void EmitMelodyNotes(Task* task) {
    if (!MelodyTexlistLoaded() || !task || !task->objectWork) return;
    const VxVector& at = task->objectWork->pos;
    const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
    if (frame % 15 == 0) {
        const VxVector v{(crt::Rand01() - 0.5f) * 0.2f, (crt::Rand01() - 0.2f) * 0.2f * 0.5f + 0.025f,
                         (crt::Rand01() - 0.5f) * 0.2f};
        const float lift = 20.0f + 1.5f * Sin(frame * 256);
        SpawnNote(0, {at.x + v.x, at.y + lift + v.y, at.z + v.z}, v, 0.5f);
    }
    if (frame % 40 == 0) {
        const VxVector v{(crt::Rand01() - 0.5f) * 0.2f, (crt::Rand01() - 0.5f) * 0.2f * 0.1f + 0.01f,
                         (crt::Rand01() - 0.5f) * 0.2f};
        SpawnNote(1, {at.x, at.y + 20.0f + 3.0f * Sin(frame * 128), at.z}, v, 0.7f);
    }
    if (frame % 50 == 0) {
        const int which = 2 + crt::FloatToInt(crt::Rand01() * 100.0f) % 2;
        const VxVector v{(crt::Rand01() - 0.5f) * 0.35f, (crt::Rand01() - 0.5f) * 0.2f * 0.5f + 0.015f,
                         (crt::Rand01() - 0.5f) * 0.35f};
        SpawnNote(which, {at.x, at.y + 20.0f + 3.0f * Sin(frame * 128), at.z}, v, 2.5f);
    }
}
