// The fortress neon sign: see fortress_neon.h.
#include "src/stagecommon/fortress_neon.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_skeleton.h"

namespace {

constexpr const char* kNeonItemNames[] = {"Base", "BaseTexlist", "Sign", "Tube", "TubeTexlist"};
static_assert(std::size(kNeonItemNames) == kFortressNeonDataCount, "every item has its name");

constexpr uint8_t kNeonStageNumbers[kFortressNeonStages] = {28, 54};
constexpr float kNeonRangeSquared = 168100.0f;  // 410 units without a placement
constexpr uint32_t kNeonNoRequest = 0xFFFFFFFFu;
constexpr uint32_t kPlainNeonBase = 0xFF404040u;
constexpr uint32_t kPlainNeonTube = 0xFFFF40C0u;

std::string NeonPrefix(int stage) {
    char number[4];
    std::snprintf(number, sizeof number, "%02u", unsigned(kNeonStageNumbers[stage] % 100u));
    return std::string("korvaleStg") + number + "Neon";
}

FortressNeonStage NeonStageOf(const ObjectWork* o) {
    // The stage rides in the kind byte's spare: the loader's own record.
    return o->character == 1 ? FortressNeonStage::Stage54 : FortressNeonStage::Stage28;
}

uint32_t& RequestOf(Task* task) { return TaskSpareWord32(task, 0); }
uint32_t& BrightnessOf(Task* task) { return TaskSpareWord32(task, 1); }

float Chance() { return float(crt::rand()) / 32768.0f; }

float NeonRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kNeonRangeSquared;
}

void LoadNeon(Task* task, FortressNeonStage stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, NeonRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    task->exec = &FortressNeonExec;
    task->display = &FortressNeonDisplay;
    task->destructor = &EmptyFunction;
    o->character = uint8_t(stage);
    o->action = 0;
    o->nextAction = 0;
    RequestOf(task) = kNeonNoRequest;
    BrightnessOf(task) = 255;
    o->spare = kNeonFull;
    o->ang.x = crt::FloatToInt(Chance() * 65536.0f);
}

void Turn(ObjectWork* o) {
    // 16-bit angles: the sums wrap rather than overflow.
    const int32_t turnAngle = int32_t(uint32_t(o->ang.x) * 256u);
    const int32_t step = crt::FloatToInt((0.2f * vxCos(turnAngle) + 1.0f) * float(o->ang.z));
    o->ang.y = int32_t(uint32_t(o->ang.y) + uint32_t(step));
    o->ang.x = int32_t(uint32_t(o->ang.x) + 1u);
}

void Flicker(Task* task) {
    ObjectWork* o = task->objectWork;
    uint16_t v = o->spare;
    switch (o->nextAction) {
        case 0:
            v = uint16_t(v - kNeonStep);
            if (v <= kNeonLow) {
                v = kNeonLow;
                o->nextAction = 1;
            }
            break;
        case 1:
            v = uint16_t(v + kNeonStep);
            if (Chance() < 0.333f) {
                o->nextAction = 2;
            } else if (v >= kNeonMid) {
                v = kNeonMid;
                o->nextAction = 2;
            }
            break;
        case 2:
            v = uint16_t(v - kNeonStep);
            if (v <= kNeonLow) {
                v = kNeonLow;
                o->nextAction = Chance() < 0.5f ? 3 : 1;
            }
            break;
        default:
            v = uint16_t(v + kNeonStep);
            if (v >= kNeonFull) {
                v = kNeonFull;
                RequestOf(task) = 0;
            }
            break;
    }
    o->spare = v;
    BrightnessOf(task) = uint32_t(uint8_t(crt::FloatToInt(vxSin(int32_t(v)) * 255.0f)));
}

VxChunkModel* NeonModel(FortressNeonStage stage, FortressNeonData item) {
    VxObject* n = FortressNeonFinds(stage).ChunkNode(item);
    return n != nullptr ? n->chunkModel() : nullptr;
}

void NeonPlain(float hx, float hy, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, hy, 0.0f);
    vxDrawPlainBox3D(hx, hy, 2.0f, colour);
    vxPopMatrix();
}

// A missing sign: a plain board standing on the base (the miss said once by
// the look-up).
void NeonPlainSign() {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 8.0f, 0.0f);
    NeonPlain(20.0f, 11.0f, kPlainNeonBase);
    vxPopMatrix();
}

}  // namespace

const void* FortressNeonDataOverride[kFortressNeonStages][kFortressNeonDataCount] = {};

StageItemFinds<FortressNeonData>& FortressNeonFinds(FortressNeonStage stage) {
    static const std::string prefixes[kFortressNeonStages] = {NeonPrefix(0), NeonPrefix(1)};
    static StageItemFinds<FortressNeonData> finds[kFortressNeonStages] = {
        {prefixes[0].c_str(), "stage 28 neon", kNeonItemNames, kFortressNeonDataCount, FortressNeonDataOverride[0]},
        {prefixes[1].c_str(), "stage 54 neon", kNeonItemNames, kFortressNeonDataCount, FortressNeonDataOverride[1]},
    };
    return finds[stage == FortressNeonStage::Stage54 ? 1 : 0];
}

void LoadFortressNeon28(Task* task) { LoadNeon(task, FortressNeonStage::Stage28); }
void LoadFortressNeon54(Task* task) { LoadNeon(task, FortressNeonStage::Stage54); }

FortressNeonState FortressNeonStateOf(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return {};
    const ObjectWork* o = task->objectWork;
    return {o->action, o->nextAction, o->spare, uint8_t(task->spare[1] & 0xFFu)};
}

void FortressNeonExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, NeonRangeSquared(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    uint32_t& request = RequestOf(task);
    if (request != kNeonNoRequest) {
        o->action = uint8_t(request);
        o->nextAction = 0;
        request = kNeonNoRequest;
    }
    Turn(o);
    if (o->action == 0) {
        if (Chance() < kNeonFlickerChance) request = 1;
    } else {
        Flicker(task);
    }
}

void FortressNeonDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const FortressNeonStage stage = NeonStageOf(o);
    StageItemFinds<FortressNeonData>& f = FortressNeonFinds(stage);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (VxTexlist* list = f.Texlist(FortressNeonData::BaseTexlist)) vxSetTexlist(list);
    if (VxChunkModel* base = NeonModel(stage, FortressNeonData::Base)) vxDrawChunkModel(base);
    else NeonPlain(4.0f, 4.0f, kPlainNeonBase);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxChunkModel* sign = NeonModel(stage, FortressNeonData::Sign)) vxDrawChunkModel(sign);
    else NeonPlainSign();
    if (VxTexlist* list = f.Texlist(FortressNeonData::TubeTexlist)) vxSetTexlist(list);
    const uint32_t b = uint32_t(task->spare[1] & 0xFFu);
    VxChunkModel* tube = NeonModel(stage, FortressNeonData::Tube);
    if (tube == nullptr) {
        vxTranslate(m, 0.0f, 8.0f, 0.0f);
        NeonPlain(20.0f, 8.0f, o->action == 0 || b == 255 ? kPlainNeonTube : (b << 24) | (kPlainNeonTube & 0xFFFFFFu));
    } else if (o->action == 0 || b == 255) {
        vxDrawChunkModel(tube);
    } else {
        // Tints a copy of a coloured-vertex chunk; any other draws as it is.
        DrawChunkModelTinted((b << 24) | 0xFFFFFFu, tube);
    }
    vxPopMatrix();
}
