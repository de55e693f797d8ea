#include "src/pomu/al_doodle.h"

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/plain_square.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

int32_t DoodleCount = 0;
const void* GardenDrawingToolOverride[2] = {};

namespace {

// The doodle word's place among the creature's behaviour fields: after the
// ring-keep word.
constexpr size_t kDoodleWordOffset = 12;
static_assert(kDoodleWordOffset + sizeof(int32_t) <= sizeof(PomuWork::behaviorFields), "the word fits");

constexpr int32_t kDoodleLevel = 2;
constexpr int32_t kDoodleCollisionClass = 5;
constexpr float kDoodleFloorSearch = 10.0f;
constexpr int kDoodleObjectTexlist = 9;  // "AL_OBJECT" among the garden's lists
constexpr int kDoodleToyTexlist = 10;    // "AL_TOY"
constexpr int32_t kDoodleLessonBits = 5;
constexpr uint32_t kDoodleToyBit = 0x100;
constexpr int32_t kDoodleEye = 4;
constexpr uint16_t kDoodleBlendFrames = 20;
constexpr int32_t kDoodleToolNodes[2] = {4, 11};
constexpr float kDoodleStartChance = 0.5f;
constexpr int32_t kDoodleLiking = 50;
constexpr float kDoodleLikedChance = 0.8f;
constexpr int32_t kDoodleSoundPeriod = 120;
constexpr float kDoodleSoundChance = 0.3f;
constexpr int32_t kDoodleSoundPriority = 0;  // no priority of its own
constexpr int32_t kDoodleSoundVolume = 120;
constexpr uint32_t kDoodleAlphas[kDoodleStrokes + 1] = {0x00, 0x3F, 0xAF, 0xFF};

// Behaviour steps (the behaviour record's step word): the tool in the first
// hand, the second, the picture put down, the drawing's frames.
enum : uint16_t { kDoodleStepStart = 0, kDoodleStepSecondTool = 1, kDoodleStepPutDown = 2, kDoodleStepDrawing = 3 };

// The doodle's collision: a flat disc round its centre that only hits.
const CollisionShape kDoodleShape = {0, kShapeCylinder, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 2.0f, 1.0f, 0.0f, 0, 0, 0};

// ObjectWork use: action the pattern, nextAction the strokes, spare the frame
// counter, flags bit 0 set once the doodle has been entered in a pass.
constexpr uint16_t kDoodleEntered = 0x1;
uint8_t& DoodlePattern(ObjectWork* o) { return o->action; }
uint8_t& DoodleStrokes(ObjectWork* o) { return o->nextAction; }
uint16_t& DoodleFrames(ObjectWork* o) { return o->spare; }

// Kinds 6, 9, ..., 21 (0), 7, 10, ..., 22 (1), any other (-1).
int32_t DoodleKindRow(int32_t kind) {
    if (kind >= 6 && kind <= 21 && (kind - 6) % 3 == 0) return 0;
    if (kind >= 7 && kind <= 22 && (kind - 7) % 3 == 0) return 1;
    return -1;
}

// One of n at random, 0 to n - 1.
int32_t DoodlePick(int32_t n) {
    const int32_t i = crt::FloatToInt(crt::Rand01() * float(n));
    return i < n ? i : n - 1;
}

// The drawing tools: the stage data's, else a plain square (said once).
const char* const* DoodleToolNames() {
    static const char* names[2] = {GardenDrawingToolName(0), GardenDrawingToolName(1)};
    return names;
}
StageDataFinds& DoodleToolFinds() {
    static StageDataFinds finds("", "the drawing tools", DoodleToolNames(), 2, GardenDrawingToolOverride);
    return finds;
}
VxObject* DoodleTool(int32_t hand) {
    static PlainSquareNode builtIn(0.4f);
    return DoodleToolFinds().ChunkNodeOr(hand, &builtIn.node);
}

// The tool in the hand's body part, drawn with the toy texture list.
void DoodleAttachTool(Task* creature, int32_t hand) {
    const int32_t node = kDoodleToolNodes[hand];
    AL_SetNodeOverrideModel(creature, DoodleTool(hand), node);
    if (AL_ShapeNode* n = AL_ShapeNodeOf(creature, node)) n->override_.texlist = GardenTexlist(kDoodleToyTexlist);
}

void DoodleBlend(PomuWork* work, int32_t motion) {
    if (work->motion.table != nullptr) BlendMotionControlFrames(&work->motion, motion, kDoodleBlendFrames);
}

void DoodleStart(Task* creature, int32_t pattern) {
    AL_SetBehavior(creature, AL_DoodleBehavior, -1);
    if (int32_t* word = AL_DoodleWord(creature)) *word = pattern;
}

}  // namespace

int32_t* AL_DoodleWord(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    return work != nullptr ? reinterpret_cast<int32_t*>(work->behaviorFields + kDoodleWordOffset) : nullptr;
}

int32_t AL_DoodleLessonPattern(int32_t bit, int32_t kind) {
    switch (bit) {
        case 0: return 9;
        case 1: {
            const int32_t row = DoodleKindRow(kind);
            return row == 0 ? 11 : row == 1 ? 12 : 10;
        }
        case 2: return 13;
        case 3: return 15;
        case 4: return 14;
        default: return -1;
    }
}

int32_t AL_PickDoodleCounter(Task* creature) {
    const PomuData* d = PomuDataOf(creature);
    if (d == nullptr) return 6;
    // Liking above 50 counts as 50: only reaching it matters here, and the
    // record itself is left as it is.
    int32_t candidates[6];
    int32_t n = 0;
    for (int32_t j = 0; j < 6; ++j)
        if (d->relations[j].liking >= kDoodleLiking) candidates[n++] = j;
    if (n > 0 && crt::Rand01() < kDoodleLikedChance) return candidates[DoodlePick(n)];
    const int32_t row = DoodleKindRow(d->kind);
    return row == 0 ? 7 : row == 1 ? 8 : 6;
}

int32_t AL_TryDrawDoodle(Task* creature) {
    if (DoodleCount >= kDoodleMax) return 0;
    const PomuData* d = PomuDataOf(creature);
    if (d == nullptr) return 0;
    const uint8_t lessons = reinterpret_cast<const uint8_t*>(d)[offsetof(PomuData, lessons)];
    int32_t bits[kDoodleLessonBits];
    int32_t n = 0;
    for (int32_t b = 0; b < kDoodleLessonBits; ++b)
        if ((lessons >> b) & 1) bits[n++] = b;
    if (n > 0 && crt::Rand01() < kDoodleStartChance) {
        const int32_t bit = bits[DoodlePick(n)];
        DoodleStart(creature, AL_DoodleLessonPattern(bit, d->kind));
        return 1;
    }
    if ((d->toyKnowledge & kDoodleToyBit) != 0) {
        DoodleStart(creature, AL_PickDoodleCounter(creature));
        return 1;
    }
    return 0;
}

int32_t AL_DoodleBehavior(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return kBehaviorDone;
    PomuBehavior& b = work->behavior;
    ObjectWork& o = work->object;
    switch (b.mode) {
        case kDoodleStepStart:
            AL_SetShapeOneMask(creature);
            AL_FaceSetEye(-1, kDoodleEye, creature);
            DoodleBlend(work, kDoodleDrawMotion);
            DoodleAttachTool(creature, 0);
            b.mode = kDoodleStepSecondTool;
            [[fallthrough]];
        case kDoodleStepSecondTool:
            if ((work->motion.flags & kMotionCtlEnded) != 0) {
                DoodleAttachTool(creature, 1);
                b.mode = kDoodleStepPutDown;
            }
            return kBehaviorContinue;
        case kDoodleStepPutDown:
            if ((work->motion.flags & kMotionCtlHeld) != 0) {
                const VxVector point = {o.pos.x + vxSin(o.ang.y) * kDoodleAhead, o.pos.y,
                                        o.pos.z + vxCos(o.ang.y) * kDoodleAhead};
                AL_CreateChildField(kDoodleLifeFrames, &point, creature, kFieldDoodle, kDoodleFieldRadius);
                const int32_t* word = AL_DoodleWord(creature);
                ALO_CreateRakugaki(&point, word != nullptr ? *word : 0, o.ang.y);
                DoodleBlend(work, kDoodleAfterMotion);
                b.timer = kDoodleLifeFrames;
                b.timer2 = 0;
                b.mode = kDoodleStepDrawing;
            }
            return kBehaviorContinue;
        default:
            if (--b.timer <= 0) return kBehaviorDone;
            if (b.timer2++ % kDoodleSoundPeriod == 0 && crt::Rand01() < kDoodleSoundChance && AL_AreaSteady())
                PlaySoundEffectAt(&o.pos, kDoodleSound, 0, kDoodleSoundPriority, kDoodleSoundVolume);
            return kBehaviorContinue;
    }
}

Task* ALO_CreateRakugaki(const VxVector* position, int32_t pattern, int32_t yAngle) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, kDoodleLevel, ALO_RakugakiExecutor, "ALO_RakugakiExecutor");
    if (task == nullptr) return nullptr;
    ++DoodleCount;
    task->destructor = RakugakiDestructor;
    if (CollisionInit(task, &kDoodleShape, 1, kDoodleCollisionClass) == 0) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    VxAngle3 slope{};
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + kDoodleFloorSearch, o->pos.z, &slope);
    // No floor below: the doodle stays at the point it was put down at.
    if (floor != kNoFloor) {
        o->pos.y = floor;
        o->ang.x = slope.x;
        o->ang.z = slope.z;
    }
    o->ang.y = yAngle;
    // A pattern outside the sixteen is kept as one that draws nothing.
    DoodlePattern(o) = pattern >= 0 && pattern < kDoodlePatterns ? uint8_t(pattern) : 0xFF;
    task->display = RakugakiDisplay;
    return task;
}

void ALO_RakugakiExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    // Hits come from the pass after a registration: the doodle's first exec
    // only enters it, so that its frame 0 looks at the hits of a pass it was in.
    if ((o->flags & kDoodleEntered) == 0) {
        o->flags |= kDoodleEntered;
        CollisionRegister(task);
        return;
    }
    const uint16_t frame = DoodleFrames(o);
    if (frame % kDoodleStrokePeriod == 0 && DoodleStrokes(o) < kDoodleStrokes &&
        AL_FindTouchingTask(task, 0, kFieldDoodle) != nullptr)
        ++DoodleStrokes(o);
    // The count stops at the end of the colliding frames: a 16-bit count
    // that wrapped would start the strokes and the collision again.
    if (frame < kDoodleLifeFrames) DoodleFrames(o) = uint16_t(frame + 1);
    if (DoodleStrokes(o) < kDoodleStrokes && frame < kDoodleLifeFrames) CollisionRegister(task);
    else CollisionResetHits(task);
}

void RakugakiDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    // A pattern outside the sixteen has no picture: nothing is drawn.
    const int32_t pattern = DoodlePattern(o);
    if (pattern >= kDoodlePatterns) return;
    const int32_t strokes = DoodleStrokes(o) <= kDoodleStrokes ? DoodleStrokes(o) : kDoodleStrokes;
    const uint32_t colour = kDoodleAlphas[strokes] << 24 | 0x00FFFFFFu;
    if (vxPushMatrix() == 0) return;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(mx, o->ang.z);
    if (o->ang.x != 0) vxRotateX(mx, o->ang.x);
    if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
    vxBeginPolygon3D(1);
    if (VxTexlist* list = GardenTexlist(kDoodleObjectTexlist)) vxSetTexlist(list);
    vxSetTextureNum(pattern + 1);
    vxPrepareTexturedDrawBlended();
    vxSetTexturedVertexFormat();
    vxSetShaderMode(1);
    const float h = kDoodleHalf;
    const VxTexturedVertex3D quad[4] = {{-h, kDoodleLift, -h, 0.0f, 0.0f, colour},
                                        {-h, kDoodleLift, h, 0.0f, 1.0f, colour},
                                        {h, kDoodleLift, -h, 1.0f, 0.0f, colour},
                                        {h, kDoodleLift, h, 1.0f, 1.0f, colour}};
    vxDrawTexturedStrip3D(quad, 4);
    vxPopMatrix();
}

void RakugakiDestructor(Task*) {
    if (DoodleCount > 0) --DoodleCount;
}
