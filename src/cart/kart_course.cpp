// The kart course: the part sequence of the course type in the course buffer,
// the builder that lays the parts end to end (each attaches at the previous
// one's exit offset, turned by its exit turn) and gathers their path nodes,
// one collision task per part that keeps the part's collision registered only
// near a kart (and near the start line), and the course display.
#include "src/cart/kart_course.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_objects.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

KartCourse KartCoursePath;
const KartCourseData* KartCourseDataOverride = nullptr;
KartMemoryCourse KartMemoryCourseSequence = {nullptr, 0};
uint8_t KartCourseSequence[kCourseBufferBytes];
CoursePart* KartCourseParts = nullptr;

namespace {

// A part brings at most this many path nodes; a course at most this many in all.
constexpr uint32_t kCoursePartNodeLimit = 4096;
constexpr uint32_t kCourseNodeLimit = 65536;
constexpr float kCourseDrawDistanceSplit = 3000.0f;
constexpr float kCourseDrawDistance = 5000.0f;
constexpr int32_t kCourseWindowKeep = 5;     // parts near either end of the course stay collidable
constexpr int32_t kCourseStoryTail = 30;     // so do the last parts of a story course
constexpr int32_t kCourseWindowBehind = 10;  // a kart keeps the parts from 10 behind ...
constexpr int32_t kCourseWindowAhead = 4;    // ... to 4 ahead of its own
constexpr float kCourseLightRadius = 100.0f;
const char* const kCourseCollisionSource = "Cart/ModeMain/cartCourseCollision";

struct BuiltCourse {
    std::vector<CoursePart> parts;
    std::vector<KartPathNode> nodes;
    std::vector<int32_t> nodeParts;  // the part index of each path node
};
BuiltCourse g_course;

// The tables in the data module, found once per call (the module may change
// between courses). Null members where the module lacks them.
struct CourseTables {
    const CartCourseModelRow* rows = nullptr;
    uint32_t rowCount = 0;
    const KartPartNodes* nodeTable = nullptr;
    uint32_t nodeTableCount = 0;
    bool fromModule = false;
};

CourseTables FindCourseTables() {
    CourseTables t;
    if (const KartCourseData* o = KartCourseDataOverride) {
        t.rows = o->rows;
        t.rowCount = o->rows != nullptr ? o->rowCount : 0;
        t.nodeTable = o->nodeTable;
        t.nodeTableCount = o->nodeTable != nullptr ? o->nodeTableCount : 0;
        return t;
    }
    t.fromModule = true;
    if (void* rows = QTX_GetDataDllSymbol("CartCourseModels")) {
        const DataModuleBytes span = DataModuleSpan(rows);
        t.rows = static_cast<const CartCourseModelRow*>(rows);
        t.rowCount = span ? static_cast<uint32_t>(span.size / sizeof(CartCourseModelRow)) : 0;
        if (t.rowCount == 0) t.rows = nullptr;
    }
    if (const void* table = FindStageTable(StageTable::KartPathNodes, 0)) {
        const DataModuleBytes span = DataModuleSpan(table);
        uint32_t count = 0;
        if (span.Holds(4)) std::memcpy(&count, span.data, 4);
        if (span.Holds(4 + uint64_t(count) * sizeof(KartPartNodes))) {
            t.nodeTable = reinterpret_cast<const KartPartNodes*>(span.data + 4);
            t.nodeTableCount = count;
        } else {
            SayOnce("kart course: the path-node table does not lie in the data module\n");
        }
    }
    return t;
}

// The local path nodes of a part id and their count; null (count 0) for an id
// outside the table or nodes that do not lie where the table says.
const KartPathNode* PartNodes(const CourseTables& t, int32_t id, uint32_t* count) {
    *count = 0;
    if (t.nodeTable == nullptr || id < 0 || uint32_t(id) >= t.nodeTableCount) return nullptr;
    const KartPartNodes& row = t.nodeTable[id];
    const KartPathNode* nodes = row.nodes.get();
    if (nodes == nullptr || row.count == 0 || row.count > kCoursePartNodeLimit) return nullptr;
    if (t.fromModule && !DataModuleSpan(nodes).Holds(row.count * sizeof(KartPathNode))) return nullptr;
    *count = row.count;
    return nodes;
}

// The model row of a part id, or null.
const CartCourseModelRow* PartRow(const CourseTables& t, int32_t id) {
    if (t.rows == nullptr || id < 0 || uint32_t(id) >= t.rowCount) return nullptr;
    return &t.rows[id];
}

// The collision object of a row when its 56 bytes can be copied, else null.
VxObject* RowCollision(const CourseTables& t, const CartCourseModelRow* row) {
    VxObject* object = row != nullptr ? row->collision.get() : nullptr;
    if (object == nullptr) return nullptr;
    if (t.fromModule && !DataModuleSpan(object).Holds(kCourseCollisionBytes)) return nullptr;
    return object;
}

VxObject* RowDisplay(const CourseTables& t, const CartCourseModelRow* row) {
    VxObject* object = row != nullptr ? row->display.get() : nullptr;
    if (object == nullptr) return nullptr;
    if (t.fromModule && !DataModuleSpan(object).Holds(sizeof(VxObject))) return nullptr;
    return object;
}

// The sequence of a course type and its length; null when there is none.
const uint8_t* SequenceOf(int32_t courseType, uint32_t* length) {
    *length = 0;
    if (courseType == kCourseMemoryType) {
        *length = KartMemoryCourseSequence.sequence != nullptr ? KartMemoryCourseSequence.length : 0;
        return KartMemoryCourseSequence.sequence;
    }
    if (courseType < 0 || courseType > 4) return nullptr;
    if (const KartCourseData* o = KartCourseDataOverride) {
        *length = o->sequences[courseType] != nullptr ? o->sequenceLengths[courseType] : 0;
        return o->sequences[courseType];
    }
    const void* table = FindStageTable(StageTable::KartSequences, courseType);
    const DataModuleBytes span = DataModuleSpan(table);
    uint32_t n = 0;
    if (span.Holds(4)) std::memcpy(&n, span.data, 4);
    if (!span.Holds(4 + uint64_t(n))) {
        if (table != nullptr) SayOnce("kart course: a part sequence does not lie in the data module\n");
        return nullptr;
    }
    *length = n;
    return span.data + 4;
}

// The turn about the up axis by yaw, as the part's display matrix makes it.
VxMatrix YawMatrix(int32_t yaw) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    return m;
}

VxVector TurnByYaw(int32_t yaw, const VxVector& v) {
    const VxMatrix m = YawMatrix(yaw);
    VxVector out;
    vxTransformVector(&v, &out, &m);
    return out;
}

// The index of the part a kart stands on (by its last passed path node).
int32_t KartPartIndex(const Task* kart) {
    KartWork* w = KartWorkOf(const_cast<Task*>(kart));
    if (w == nullptr) return -1;
    return KartCoursePartIndexOfNode(w->progress);
}

VxObject*& PartCopy(Task* task) { return *reinterpret_cast<VxObject**>(&task->spare[0]); }

void CoursePartDestructor(Task* task) {
    ObjectWork* o = task->objectWork;
    VxObject*& copy = PartCopy(task);
    if (o != nullptr && o->action != 0 && copy != nullptr) RemoveDynamicCollision(task, copy);
    if (o != nullptr) o->action = 0;
    if (copy != nullptr) FreeTagged(copy, kCourseCollisionSource, 0);
    copy = nullptr;
}

// The part's decorations: the poster of each non-zero slot at the slot
// record of the part's row, in the part's frame.
void DrawPartDecorations(const CourseTables& t, const CoursePart& p) {
    const CartCourseModelRow* row = PartRow(t, p.id);
    const uint8_t* slots = row != nullptr ? static_cast<const uint8_t*>(row->decorationSlots.get()) : nullptr;
    if (slots == nullptr) return;
    for (int32_t j = 0; j < kCourseDecorationSlots; ++j) {
        if (p.decorations[j] == 0) continue;
        if (t.fromModule && !DataModuleSpan(slots).Holds(uint64_t(j + 1) * kCourseSlotBytes)) return;
        DrawKartDecoration(slots + size_t(j) * kCourseSlotBytes, p.decorations[j] - 1);
    }
}

void CourseDisplay(Task*) {
    if (KartCourseParts == nullptr) return;
    const CourseTables tables = FindCourseTables();
    if (auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"))) vxSetTexlist(texlist);
    const float reach = SplitScreen != 0 ? kCourseDrawDistanceSplit : kCourseDrawDistance;
    const float reach2 = reach * reach;
    VxVector eye = {0.0f, 0.0f, 0.0f};
    if (const VxVector* current = KartCurrentEye()) eye = *current;
    for (int32_t i = 0; i < KartCoursePath.partCount; ++i) {
        const CoursePart& p = KartCourseParts[i];
        if (p.display == nullptr) continue;
        const float dx = p.position.x - eye.x, dy = p.position.y - eye.y, dz = p.position.z - eye.z;
        if (dx * dx + dy * dy + dz * dz > reach2) continue;
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, p.position.x, p.position.y, p.position.z);
        vxRotateY(m, p.yaw);
        // The lights nearest the model's sphere, placed like the part.
        VxVector local = {p.display->pos[0], p.display->pos[1], p.display->pos[2]};
        float radius = kCourseLightRadius;
        const VxMeshModel* model = p.display->meshModel();
        if (model != nullptr &&
            (KartCourseDataOverride != nullptr || DataModuleSpan(model).Holds(sizeof(VxMeshModel)))) {
            local = {local.x + model->center[0], local.y + model->center[1], local.z + model->center[2]};
            radius = model->r;
        }
        const VxVector turned = TurnByYaw(p.yaw, local);
        const VxVector centre = {p.position.x + turned.x, p.position.y + turned.y, p.position.z + turned.z};
        EnableNearPointLights(&centre, radius);
        const VxAngle3 angles = {0, p.yaw, 0};
        SetPointLightTransform(&p.position, &angles);
        vxDrawMeshObject(p.display);
        DisablePointLights();
        DrawPartDecorations(tables, p);
        vxPopMatrix();
    }
}

}  // namespace

int32_t KartCoursePartIndexOfNode(int32_t node) {
    const int32_t n = static_cast<int32_t>(g_course.nodeParts.size());
    if (n == 0 || KartCoursePath.nodeCount != n) return -1;
    node %= n;
    if (node < 0) node += n;
    return g_course.nodeParts[size_t(node)];
}

int32_t KartCoursePartOfNode(int32_t node) {
    const int32_t part = KartCoursePartIndexOfNode(node);
    if (part < 0 || part >= static_cast<int32_t>(g_course.parts.size())) return -1;
    return g_course.parts[size_t(part)].id;
}

int32_t ChooseKartCourseSequence(int32_t courseType) {
    std::memset(KartCourseSequence, 0xFF, sizeof KartCourseSequence);
    const CourseTables t = FindCourseTables();
    if (t.rows == nullptr || t.nodeTable == nullptr) {
        SayOnce("kart course: the data module holds no course parts or no path-node table\n");
        return 0;
    }
    uint32_t length = 0;
    const uint8_t* sequence = SequenceOf(courseType, &length);
    if (sequence == nullptr || length == 0) {
        SayOnce("kart course: course type " + std::to_string(courseType) + " has no part sequence\n");
        return 0;
    }
    if (length > uint32_t(kCourseBufferBytes)) {
        SayOnce("kart course: a part sequence longer than 512 bytes is refused\n");
        return 0;
    }
    std::memcpy(KartCourseSequence, sequence, length);
    int32_t count = 0;
    while (count < kCourseBufferBytes && KartCourseSequence[count] != 0xFF) ++count;
    // Every part id must name a row of both tables, and the course must have
    // path nodes to race along.
    uint64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = KartCourseSequence[i];
        if (uint32_t(id) >= t.nodeTableCount || PartRow(t, id) == nullptr) {
            SayOnce("kart course: part id " + std::to_string(id) + " lies beyond the course tables\n");
            std::memset(KartCourseSequence, 0xFF, sizeof KartCourseSequence);
            return 0;
        }
        uint32_t n = 0;
        PartNodes(t, id, &n);
        total += n;
    }
    if (total == 0 || total > kCourseNodeLimit) {
        SayOnce(total == 0 ? "kart course: the course has no path nodes\n"
                           : "kart course: the course has too many path nodes\n");
        std::memset(KartCourseSequence, 0xFF, sizeof KartCourseSequence);
        return 0;
    }
    return count;
}

void PlacePathNodes(int32_t yaw, const KartPathNode* local, int32_t count, const VxVector* position,
                    KartPathNode* out) {
    const VxMatrix m = YawMatrix(yaw);
    for (int32_t n = 0; n < count; ++n) {
        for (int lane = 0; lane < 4; ++lane) {
            // The matrix's x and z rows (a lane point has no height).
            const float x = local[n].lane[lane][0], z = local[n].lane[lane][1];
            out[n].lane[lane][0] = (m.m[0][0] * x + m.m[0][2] * z) + position->x;
            out[n].lane[lane][1] = (m.m[2][0] * x + m.m[2][2] * z) + position->z;
        }
    }
}

void BuildCourse(const uint8_t* sequence, int32_t partCount) {
    // The previous course's storage is kept for this one.
    g_course.parts.clear();
    g_course.nodes.clear();
    g_course.nodeParts.clear();
    if (sequence == nullptr || partCount < 0) partCount = 0;
    if (partCount > kCourseBufferBytes) partCount = kCourseBufferBytes;
    const CourseTables t = FindCourseTables();
    KartCoursePath.fallHeight = kCourseFallStart;
    KartCoursePath.nodeCount = 0;
    KartCoursePath.partCount = partCount;
    g_course.parts.assign(size_t(partCount), CoursePart{});
    uint64_t total = 0;
    for (int32_t i = 0; i < partCount; ++i) {
        uint32_t n = 0;
        PartNodes(t, sequence[i], &n);
        total += n;
    }
    if (total > kCourseNodeLimit) total = 0;
    g_course.nodes.reserve(size_t(total));
    g_course.nodeParts.reserve(size_t(total));
    for (int32_t i = 0; i < partCount; ++i) {
        CoursePart& p = g_course.parts[size_t(i)];
        const int32_t id = sequence[i];
        const CartCourseModelRow* row = PartRow(t, id);
        for (int32_t& d : p.decorations) d = 0;
        if (i < partCount - kCourseUndecoratedTail && row != nullptr) {
            int32_t slots = row->usableSlots;
            if (slots > kCourseDecorationSlots) slots = kCourseDecorationSlots;
            for (int32_t j = 0; j < slots; ++j) {
                if (float(crt::rand()) / 32768.0f > 0.5f)
                    p.decorations[j] = crt::FloatToInt(float(crt::rand()) / 32768.0f * 4.0f + 1.0f);
            }
        }
        if (i == 0) {
            p.position = {0.0f, 0.0f, 0.0f};
            p.yaw = 0;
        } else {
            const CoursePart& prev = g_course.parts[size_t(i - 1)];
            const CartCourseModelRow* prevRow = PartRow(t, prev.id);
            VxVector exit = {0.0f, 0.0f, 0.0f};
            int32_t turn = 0;
            if (prevRow != nullptr) {
                exit = {prevRow->exit[0], prevRow->exit[1], prevRow->exit[2]};
                turn = prevRow->exitTurn;
            }
            const VxVector turned = TurnByYaw(prev.yaw, exit);
            p.position = {prev.position.x + turned.x, prev.position.y + turned.y, prev.position.z + turned.z};
            p.yaw = static_cast<int32_t>(static_cast<uint32_t>(prev.yaw) + static_cast<uint32_t>(turn));
            if (p.position.y < KartCoursePath.fallHeight) KartCoursePath.fallHeight = p.position.y;
        }
        // The last part of race course 3 lies square to the start.
        if (KartMode.courseType == 4 && i == 122) p.yaw = 1;
        uint32_t n = 0;
        const KartPathNode* local = total != 0 ? PartNodes(t, id, &n) : nullptr;
        if (local != nullptr) {
            const size_t at = g_course.nodes.size();
            g_course.nodes.resize(at + n);
            PlacePathNodes(p.yaw, local, int32_t(n), &p.position, &g_course.nodes[at]);
            g_course.nodeParts.insert(g_course.nodeParts.end(), n, i);
        }
        p.id = id;
        p.display = RowDisplay(t, row);
        p.collision = RowCollision(t, row);
        p.extra = row != nullptr ? row->extra.get() : nullptr;
    }
    KartCourseParts = g_course.parts.empty() ? nullptr : g_course.parts.data();
    KartCoursePath.nodes = g_course.nodes.empty() ? nullptr : g_course.nodes.data();
    KartCoursePath.nodeCount = static_cast<int32_t>(g_course.nodes.size());
}

void ReleaseKartCourse() {
    g_course.parts.clear();
    g_course.parts.shrink_to_fit();
    g_course.nodes.clear();
    g_course.nodes.shrink_to_fit();
    g_course.nodeParts.clear();
    g_course.nodeParts.shrink_to_fit();
    KartCourseParts = nullptr;
    KartCoursePath.nodes = nullptr;
    KartCoursePath.nodeCount = 0;
    KartCoursePath.partCount = 0;
}

void coursePartsEntryExec(Task* task) {
    ObjectWork* o = task->objectWork;
    VxObject* copy = PartCopy(task);
    if (o == nullptr || copy == nullptr) return;
    const int32_t index = o->spare;
    const int32_t count = KartCoursePath.partCount;
    bool needed = false;
    for (int32_t k = 0; k < kKartSlots && KartMode.karts[k] != nullptr && !needed; ++k) {
        if (index < kCourseWindowKeep || index > count - kCourseWindowKeep) {
            needed = true;
        } else if (KartMode.courseType < kCourseStoryTypes && index >= count - kCourseStoryTail) {
            needed = true;
        } else {
            const int32_t at = KartPartIndex(KartMode.karts[k]);
            needed = at >= 0 && index >= at - kCourseWindowBehind && index <= at + kCourseWindowAhead;
        }
    }
    if (needed && o->action == 0) {
        if (AddDynamicCollision(kCoursePartCollisionAttributes, task, copy) == 0) o->action = 1;
    } else if (!needed && o->action != 0) {
        RemoveDynamicCollision(task, copy);
        o->action = 0;
    }
}

void CreateCoursePartTasks() {
    for (int32_t i = 0; i < KartCoursePath.partCount && KartCourseParts != nullptr; ++i) {
        const CoursePart& p = KartCourseParts[i];
        if (p.id == 25 || p.id == 26 || p.id == 27 || p.collision == nullptr) continue;
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, coursePartsEntryExec, "coursePartsEntryExec");
        if (task == nullptr) continue;
        if (task->objectWork == nullptr) {
            FreeTask(task);
            continue;
        }
        auto* copy = static_cast<VxObject*>(CallocTagged(1, kCourseCollisionBytes, kCourseCollisionSource, 0));
        if (copy == nullptr) {
            FreeTask(task);
            continue;
        }
        std::memcpy(copy, p.collision, kCourseCollisionBytes);
        copy->flags &= ~3u;
        copy->ang[0] = 0;
        copy->ang[1] = p.yaw;
        copy->ang[2] = 0;
        copy->pos[0] = p.position.x;
        copy->pos[1] = p.position.y;
        copy->pos[2] = p.position.z;
        PartCopy(task) = copy;
        task->objectWork->spare = static_cast<uint16_t>(i);
        task->objectWork->pos = p.position;
        task->objectWork->ang = {0, p.yaw, 0};
        task->destructor = CoursePartDestructor;
    }
}

void courseDisplayExec(Task*) {}

void CreateCourseDisplay() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, courseDisplayExec, "courseDisplayExec");
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    task->display = CourseDisplay;
}
