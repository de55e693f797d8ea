// Stage 18's bushes, swaying plants and butterfly flocks: see plants.h.
#include "src/stg18/plants.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {
namespace {

constexpr float kBushFloorMargin = 15.0f;
// A rustle whose motion is missing lasts this many frames (so that one touch
// still makes one sound).
constexpr uint32_t kBushPlainRustleFrames = 20;
constexpr uint32_t kPlantDrawBits = 0x2400u;
constexpr uint32_t kTreeNodesMost = 64;
// A flock's count is bounded where it is read.
constexpr int32_t kFlockMost = 256;
constexpr uint32_t kBushPlainColour = 0xFF3A8A3Au;
constexpr uint32_t kPlantPlainColour = 0xFF2A7A6Au;
constexpr uint32_t kButterflyPlainColours[kButterflyWingFrames] = {0xFFE0C020u, 0xFFE07020u, 0xFFC020E0u};
constexpr BushCylinder kBushCylinders[3] = {{14.0f, 4.0f}, {12.0f, 7.0f}, {6.0f, 7.0f}};

uint32_t& RustleWord(Task* task) { return TaskSpareWord32(task, 0); }
BushKind KindOf(const ObjectWork* o) { return BushKind(o->character <= 2 ? o->character : 0); }
int32_t BushLook(const ObjectWork* o) { return (crt::FloatToInt(std::fabs(o->scale.z)) & 1) != 0 ? 1 : 0; }
// The bush kind's item: its texture lists, models and rustle motions follow
// each other (two looks each).
Stg18Data BushItem(BushKind kind, int32_t part, int32_t look) {
    return Stg18Data(int32_t(Stg18Data::SasaTexlist0) + 6 * int32_t(kind) + 2 * part + look);
}

// The nodes of a tree (at most 64), each lying in the data module unless
// the tree is the program's own; 0 when a node lies outside.
uint32_t TreeNodes(const VxObject* node, bool own) {
    uint32_t n = 0;
    const VxObject* stack[32];
    int depth = 0;
    while (node != nullptr && n < kTreeNodesMost) {
        if (!own && !InsideDataModule(node, sizeof(VxObject))) return 0;
        ++n;
        if (node->child != nullptr && depth < 32) {
            if (node->sibling != nullptr) stack[depth++] = node->sibling;
            node = node->child;
        } else if (node->sibling != nullptr) {
            node = node->sibling;
        } else {
            node = depth > 0 ? stack[--depth] : nullptr;
        }
    }
    return n;
}

VxObject* PlantTree(Stg18Data item) {
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    VxObject* node = finds.Node(item);
    if (node == nullptr) return nullptr;
    if (TreeNodes(node, finds.Overridden(item) != nullptr) == 0) {
        finds.SayMissing(item, " has a node outside the data module: a plain shape stands in\n");
        return nullptr;
    }
    return node;
}

// A motion of the tree (or a shape motion, the same header), its tracks and
// keys lying in the data module; the program's own as it is.
const VxMotion* TreeMotion(Stg18Data item, const VxObject* tree) {
    if (tree == nullptr) return nullptr;
    StageItemFinds<Stg18Data>& finds = Stg18Finds();
    const bool own = finds.Overridden(item) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(finds.Record(item, sizeof(VxMotion)));
    if (motion == nullptr || own) return motion;
    const uint32_t nodes = TreeNodes(tree, own);
    if (motion->frameCount == 0 || !MotionKeysInsideDataModule(motion, nodes)) {
        finds.SayMissing(item, " is not a motion of its tree: the still model is drawn\n");
        return nullptr;
    }
    return motion;
}

void SelectTexlist(Stg18Data item) {
    if (VxTexlist* list = Stg18Finds().Texlist(item)) vxSetTexlist(list);
}

uint32_t RustleFrames(const ObjectWork* o) {
    const BushKind kind = KindOf(o);
    const int32_t look = BushLook(o);
    const VxMotion* motion = TreeMotion(BushItem(kind, 2, look), PlantTree(BushItem(kind, 1, look)));
    return motion != nullptr ? motion->frameCount : kBushPlainRustleFrames;
}

void LoadBush(Task* task, BushKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &BushExec;
    task->display = &BushDisplay;
    task->destructor = &EmptyFunction;
    task->objectWork->character = uint8_t(kind);
    RustleWord(task) = 0;
}

void LoadPlant(Task* task, Stg18Data first) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &PlantExec;
    task->display = &PlantDisplay;
    task->destructor = &EmptyFunction;
    // The plant's items: texture list, tree, motion and shape motion.
    task->objectWork->character = uint8_t(first == Stg18Data::Plant3Texlist ? 1 : 0);
    task->objectWork->scale.z = 0.0f;
}

// The plant's parts, each drawn under the matrix its motion node left.
int DrawPlantPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

ButterflyEntry* FlockHead(const Task* flock) { return reinterpret_cast<ButterflyEntry*>(flock->userWork); }

}  // namespace

BushCylinder BushCylinderOf(BushKind kind) { return kBushCylinders[int32_t(kind) <= 2 ? int32_t(kind) : 0]; }

bool InsideBush(BushKind kind, float k, const VxVector& at, const VxVector& point) {
    const BushCylinder c = BushCylinderOf(kind);
    if (!(point.y >= at.y - kBushFloorMargin) || !(point.y <= at.y + k * c.height)) return false;
    const float dx = point.x - at.x, dz = point.z - at.z;
    return std::sqrt(dx * dx + dz * dz) < k * c.radius;
}

void ObjectSasa(Task* task) { LoadBush(task, BushKind::Sasa); }
void ObjectFlower(Task* task) { LoadBush(task, BushKind::Flower); }
void ObjectLeaf(Task* task) { LoadBush(task, BushKind::Leaf); }

int32_t BushRustleFrame(const Task* task) { return task != nullptr ? int32_t(uint32_t(task->spare[0])) : 0; }

void BushExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    uint32_t& frame = RustleWord(task);
    if (frame != 0) {
        ++frame;
        if (frame >= RustleFrames(o)) frame = 0;
        return;
    }
    const ObjectWork* p = PlayerObjectWorks[0];
    const PlayerWork* w = PlayerWorks[0];
    if (p == nullptr || w == nullptr) return;
    if (!InsideBush(KindOf(o), o->scale.x + 1.0f, o->pos, p->pos)) return;
    if ((p->flags & kPlayerFlagsGrounded) == 0 || !(w->localSpeed.x >= kBushLeastSpeed)) return;
    const uint32_t owner = SoundOwnerKey(o);
    PlaySoundEffect(kBushSound, owner, 0, 0);
    SetSoundEffectVolume(kBushSoundVolume, -1, owner);
    frame = 1;
}

void BushDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const BushKind kind = KindOf(o);
    const int32_t look = BushLook(o);
    const float k = o->scale.x + 1.0f;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    SelectTexlist(BushItem(kind, 0, look));
    vxScale(m, k, k, k);
    VxObject* tree = PlantTree(BushItem(kind, 1, look));
    const uint32_t frame = BushRustleFrame(task);
    if (tree == nullptr) {
        const BushCylinder c = BushCylinderOf(kind);
        vxTranslate(m, 0.0f, c.height * 0.5f, 0.0f);
        vxDrawPlainBox3D(c.radius, c.height * 0.5f, c.radius, kBushPlainColour);
    } else if (const VxMotion* motion = frame != 0 ? TreeMotion(BushItem(kind, 2, look), tree) : nullptr) {
        vxDrawMotion(motion, tree, float(frame));
    } else {
        vxDrawChunkObject(tree);
    }
    vxPopMatrix();
}

void ObjectPlant2(Task* task) { LoadPlant(task, Stg18Data::Plant2Texlist); }
void ObjectPlant3(Task* task) { LoadPlant(task, Stg18Data::Plant3Texlist); }

float NextPlantFrame(float frame, float scaleY) {
    float f = frame + std::fabs(scaleY + 1.0f);
    if (f >= float(kPlantFrames)) {
        f -= float(kPlantFrames);
        if (f >= float(kPlantFrames)) f = 0.0f;
    }
    return f;
}

void PlantExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    o->scale.z = NextPlantFrame(o->scale.z, o->scale.y);
}

void PlantDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t base = int32_t(o->character == 1 ? Stg18Data::Plant3Texlist : Stg18Data::Plant2Texlist);
    const float k = o->scale.x + 1.0f;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kPlantDrawBits;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    vxScale(m, k, k, k);
    SelectTexlist(Stg18Data(base));
    VxObject* tree = PlantTree(Stg18Data(base + 1));
    if (tree == nullptr) {
        vxTranslate(m, 0.0f, 8.0f, 0.0f);
        vxDrawPlainBox3D(2.0f, 8.0f, 2.0f, kPlantPlainColour);
    } else {
        const VxMotion* motion = TreeMotion(Stg18Data(base + 2), tree);
        const auto* shape = reinterpret_cast<const VxShapeMotion*>(TreeMotion(Stg18Data(base + 3), tree));
        // The bounding radius grows with the plant while it is drawn.
        VxChunkModel* model = tree->chunkModel();
        const bool own = Stg18Finds().Overridden(Stg18Data(base + 1)) != nullptr;
        const bool scaleRadius = model != nullptr && (own || InsideDataModule(model, sizeof(VxChunkModel)));
        const float radius = scaleRadius ? model->r : 0.0f;
        if (scaleRadius) model->r = radius * k;
        if (motion != nullptr) vxDrawShapeMotion(motion, shape, tree, o->scale.z, &DrawPlantPart, 0);
        else vxDrawChunkObject(tree);
        if (scaleRadius) model->r = radius;
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void ObjectButterfly_stg18(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &ObjectButterflyExec;
    task->sortedDisplay = &ObjectButterflyDisplay_stg18;
    task->destructor = &ObjectButterflyDestructor_stg18;
    task->userWork = nullptr;
    const int32_t count = task->objectWork->ang.z;
    for (int32_t i = 0; i < count && i < kFlockMost; ++i) AddButterfly(task);
}

ButterflyEntry* AddButterfly(Task* flock) {
    if (flock == nullptr) return nullptr;
    auto* e = static_cast<ButterflyEntry*>(AllocTagged(sizeof(ButterflyEntry), __FILE__, __LINE__));
    if (e == nullptr) return nullptr;
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    ButterflyEntry* head = FlockHead(flock);
    e->next = head;
    e->link = reinterpret_cast<ButterflyEntry**>(&flock->userWork);
    if (head != nullptr) head->link = &e->next;
    flock->userWork = reinterpret_cast<TaskUserWork*>(e);
    e->owner = flock;
    e->kind = crt::FloatToInt(crt::Rand01() * 3.0f);
    e->phase = crt::FloatToInt(crt::Rand01() * 65536.0f);
    e->size = crt::Rand01() * 0.25f + 1.0f;
    e->heightRate = crt::FloatToInt(crt::Rand01() * 16.0f + 32.0f);
    e->pitchRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
    if ((e->pitchRate & 1) != 0) e->pitchRate = -e->pitchRate;
    e->yawRate = crt::FloatToInt(crt::Rand01() * 48.0f + 48.0f);
    if ((e->yawRate & 1) != 0) e->yawRate = -e->yawRate;
    return e;
}

int32_t ButterflyWingFrame(uint32_t frameCounter, int32_t phase) {
    return int32_t((frameCounter / 2u + uint32_t(phase)) % uint32_t(kButterflyWingFrames));
}

void DrawButterfly(const ButterflyEntry* entry) {
    if (entry == nullptr || vxPushMatrix() == 0) return;
    const int32_t kind = entry->kind >= 0 && entry->kind < 3 ? entry->kind : 0;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, entry->position.x, entry->position.y, entry->position.z);
    vxRotateY(m, entry->angleY);
    vxRotateX(m, entry->angleX);
    SelectTexlist(Stg18Data(int32_t(Stg18Data::ButterflyTexlist0) + kind));
    const int32_t wing = ButterflyWingFrame(StageFrameCounter, entry->phase);
    VxObject* node = Stg18Finds().ChunkNode(Stg18Data(int32_t(Stg18Data::ButterflyWing00) + 3 * kind + wing));
    VxForceBlend = 1;
    if (node != nullptr && node->model != nullptr) {
        DrawChunkModelUniformScaled(node->chunkModel(), entry->size);
    } else {
        const float s = 2.0f * entry->size;
        vxDrawPlainBox3D(s, s * 0.25f, s, kButterflyPlainColours[wing]);
    }
    VxForceBlend = 0;
    vxPopMatrix();
}

void ObjectButterflyDisplay_stg18(Task* task) {
    if (task == nullptr) return;
    int32_t n = 0;
    for (const ButterflyEntry* e = FlockHead(task); e != nullptr && n < kFlockMost; e = e->next, ++n) DrawButterfly(e);
}

void ObjectButterflyDestructor_stg18(Task* task) {
    if (task == nullptr) return;
    ButterflyEntry* e = FlockHead(task);
    task->userWork = nullptr;
    while (e != nullptr) {
        ButterflyEntry* next = e->next;
        FreeTagged(e, __FILE__, __LINE__);
        e = next;
    }
}

}  // namespace stg18
