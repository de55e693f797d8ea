#include "src/pomu/al_toy/al_book.h"

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/pomu_work.h"
#include "src/stagecommon/stage_data_finds.h"

VxObject* AL_BookModelOverride = nullptr;
VxMotion* AL_BookMotionOverride = nullptr;

namespace {

constexpr float kBookSizeStep = 0.1f;
constexpr float kBookPageStep = 0.15f;
constexpr float kBookShownSize = 0.01f;

enum BookItem : int32_t { kBookItemModel, kBookItemPages, kBookItemCount };

const char* const* BookDataNames() {
    static const char* names[kBookItemCount] = {GardenToySkillDataName(GardenToySkillData::Book),
                                                GardenToySkillDataName(GardenToySkillData::BookPages)};
    return names;
}

const void* const* BookOverrides() {
    static const void* overrides[kBookItemCount];
    overrides[kBookItemModel] = AL_BookModelOverride;
    overrides[kBookItemPages] = AL_BookMotionOverride;
    return overrides;
}

StageDataFinds& BookFinds() {
    static StageDataFinds finds("", "the book", BookDataNames(), kBookItemCount, BookOverrides());
    return finds;
}

VxObject* BookModel() {
    BookOverrides();  // the tests' records, as they are now
    return BookFinds().Node(kBookItemModel);
}

VxMotion* BookMotion() {
    BookOverrides();
    return static_cast<VxMotion*>(BookFinds().Record(kBookItemPages, uint32_t(sizeof(VxMotion))));
}

// The plain built-in shape in the book's place: a small flat square.
void BookDrawPlain() {
    static PlainSquareModel shape(0.8f);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 1.5f, 1.5f);
    vxResetChunkDrawState();
    vxDrawChunkModel(&shape.model);
    vxPopMatrix();
}

// The creature forgets the book when its effect-task member still names it:
// a later book (or the behaviour queue) would otherwise write into the freed
// task.
void BookDestructor(Task* task) {
    if (PomuWork* owner = PomuWorkOf(task->parent); owner != nullptr && owner->effectTask == task)
        owner->effectTask = nullptr;
}

}  // namespace

Task* ALO_CreateBook(Task* creature) {
    PomuWork* work = PomuWorkOf(creature);
    if (work == nullptr) return nullptr;
    if (work->effectTask != nullptr) {
        // The previous book ends on its next exec.
        work->effectTask->exec = FreeTask;
        work->effectTask = nullptr;
    }
    // A child of the creature: it runs and draws right after it and can never
    // outlive it.
    Task* book = CreateChildTask(kTaskWorkObject, BookExecutor, creature);
    if (book == nullptr) return nullptr;
    if (book->objectWork == nullptr) {
        FreeTask(book);
        return nullptr;
    }
    ObjectWork* o = book->objectWork;
    o->action = kBookOpening;
    o->pos = work->object.pos;
    o->ang.y = work->object.ang.y;
    o->scale.x = 0.0f;  // the page frame
    o->scale.y = 0.0f;  // the open size
    book->destructor = BookDestructor;
    book->display = BookDisplay;
    work->effectTask = book;
    return book;
}

void BookExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    switch (o->action) {
        case kBookOpening:
            o->scale.y += kBookSizeStep;
            if (o->scale.y > 1.0f) {
                o->scale.y = 1.0f;
                o->action = kBookOpen;
            }
            break;
        case kBookOpen: o->scale.x = kBookOpenFrame; break;
        case kBookTurning:
            o->scale.x += kBookPageStep;
            if (o->scale.x > kBookLastFrame) {
                o->scale.x = kBookLastFrame;
                o->action = kBookOpen;
            }
            break;
        case kBookClosing:
            o->scale.y -= kBookSizeStep;
            if (o->scale.y < 0.0f) {
                o->scale.y = 0.0f;
                task->exec = FreeTask;
            }
            break;
        default: break;
    }
}

void BookDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || !(o->scale.y >= kBookShownSize)) return;
    SetStageLight(StageLightIndexes.objectIndex);
    if (vxPushMatrix() == 0) {
        SetStageLight(StageLightIndexes.defaultIndex);
        return;
    }
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.y, o->scale.y, o->scale.y);
    if (VxObject* model = BookModel()) {
        if (VxMotion* motion = BookMotion()) AL_DrawMotionObjectStd(model, motion, o->scale.x);
        else AL_DrawObjectTree(model);
    } else {
        BookDrawPlain();
    }
    vxPopMatrix();
    SetStageLight(StageLightIndexes.defaultIndex);
}
