// The walking-guard arena's props: see arena_props.h.
#include "src/stagecommon/arena_props.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/stage_helpers.h"

const void* ArenaPropsDataOverride[kArenaPropsDataCount] = {};

namespace {

constexpr const char* kArenaPropsSource = "..\\..\\src\\stagecommon\\arena_props";
constexpr uint32_t kArenaPlainBoxColour = 0xFF808080u;
// The most shapes and pieces an entry's data may give.
constexpr uint32_t kArenaShapeMost = 8;
constexpr uint32_t kArenaPieceMost = 64;
// Frames after a hit from which the debris counts as done.
constexpr uint16_t kArenaBurstFrames = 8;

// The names of the items after "korvaleArenaProps", in the order of
// ArenaPropsData.
struct ArenaPropsNames {
    std::string text[kArenaPropsDataCount];
    const char* names[kArenaPropsDataCount];
    ArenaPropsNames() {
        const char* const perEntry[] = {"Node", "Texlist", "BrokenNode", "BrokenTexlist", "Pieces", "Shapes"};
        int n = 0;
        for (const char* kind : perEntry) {
            for (uint32_t i = 0; i < kRobjEntries; ++i) {
                char name[40];
                std::snprintf(name, sizeof name, "Robj%u%s", unsigned(i), kind);
                text[n++] = name;
            }
        }
        for (const char* rest : {"PaperNode", "PaperTexlist", "SbSNode", "SbSTexlist0", "SbSTexlist1", "SignboardsNode",
                                 "SignboardsTexlist"})
            text[n++] = rest;
        for (int i = 0; i < kArenaPropsDataCount; ++i) names[i] = text[i].c_str();
    }
};

const char* const* ArenaPropsItemNames() {
    static const ArenaPropsNames names;
    return names.names;
}

// The program's part of the table: flags, the least textures of its list, the
// display and the exec callback, whether it has a break record and shapes.
enum class RobjLook { Plain, Stretched, Swing, Breakable };
enum class RobjAct { None, Swing, Burst, Aimed };
struct RobjKind {
    uint32_t flags;
    uint32_t textures;
    RobjLook look;
    RobjAct act;
    bool breaks;
    bool shapes;
};
constexpr RobjKind kRobjKinds[kRobjEntries] = {
    {0xD, 3, RobjLook::Breakable, RobjAct::Burst, true, false},
    {0x1, 2, RobjLook::Plain, RobjAct::None, false, false},
    {0x1, 1, RobjLook::Plain, RobjAct::None, false, false},
    {0x1, 4, RobjLook::Breakable, RobjAct::Burst, true, false},
    {0x9, 1, RobjLook::Breakable, RobjAct::Aimed, true, true},
    {0x9, 1, RobjLook::Breakable, RobjAct::Aimed, true, true},
    {0x1, 3, RobjLook::Swing, RobjAct::Swing, false, false},
    {0x1, 1, RobjLook::Swing, RobjAct::Swing, false, false},
    {0x1, 4, RobjLook::Plain, RobjAct::None, false, false},
    {0x1, 1, RobjLook::Stretched, RobjAct::None, false, false},
};

TaskCallback ArenaDisplayOf(RobjLook look) {
    switch (look) {
        case RobjLook::Plain: return &RobjPlainDisplay;
        case RobjLook::Stretched: return &RobjStretchedDisplay;
        case RobjLook::Swing: return &RobjSwingDisplay;
        case RobjLook::Breakable: return &RobjBreakableDisplay;
    }
    return nullptr;
}
ModelObjectCallback ArenaActOf(RobjAct act) {
    switch (act) {
        case RobjAct::None: return nullptr;
        case RobjAct::Swing: return &RobjSwingExec;
        case RobjAct::Burst: return &RobjBurstExec;
        case RobjAct::Aimed: return &RobjAimedBurstExec;
    }
    return nullptr;
}

ModelObjectEntry gArenaRobjRows[kRobjEntries];
RobjBreakRecord gArenaBreaks[kRobjEntries];
ModelObjectTable gArenaRobjTable{gArenaRobjRows, kRobjEntries};

// A whole node tree taken from the data module only when every node lies in it.
bool ArenaTreeHeld(bool own, const VxObject* tree) {
    if (tree == nullptr) return false;
    if (own) return true;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    return LandCheckNodeTree(tree, base, size, false) != 0;
}

// Debris pieces: a counted table whose pieces' models lie in the module.
const CrashPiece* ArenaPieces(StageItemFinds<ArenaPropsData>& f, ArenaPropsData item, uint32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    const auto* pieces =
        static_cast<const CrashPiece*>(f.CountedTable(item, sizeof(CrashPiece), kArenaPieceMost, &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (f.Overridden(item) == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                f.SayMissing(item, " has a piece outside the data module: no debris flies\n");
                return nullptr;
            }
        }
    }
    *count = rows;
    return pieces;
}

void SayArenaOnce(const char* line) { StageDataSayOnce(line); }

const RobjBreakRecord* ArenaBreakOf(const ModelObjectEntry* entry) {
    return entry != nullptr && entry->breakCount == 1 ? static_cast<const RobjBreakRecord*>(entry->breakRecord)
                                                      : nullptr;
}

VxChunkModel* ArenaModelOf(const VxObject* node) {
    return node != nullptr && node->model != nullptr ? node->chunkModel() : nullptr;
}

float ArenaCentreHeight(const ModelObjectEntry* entry) {
    const VxChunkModel* m = entry != nullptr ? ArenaModelOf(entry->tree) : nullptr;
    return m != nullptr ? m->center[1] : 0.0f;
}
float ArenaModelRadius(const ModelObjectEntry* entry) {
    const VxChunkModel* m = entry != nullptr ? ArenaModelOf(entry->tree) : nullptr;
    return m != nullptr ? m->r : 10.0f;
}

// A class-1 hit with a partner task; a hit record without one is no hit.
bool ArenaHitWithPartner(Task* task) {
    if (task->objectWork == nullptr || task->objectWork->collision == nullptr) return false;
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextClass1Hit(task);
    return hit != nullptr && hit->partner != nullptr;
}

// The entry's model (the whole tree with `whole`); a plain box without one.
void ArenaDrawNode(const ModelObjectEntry* entry, bool whole) {
    if ((entry->flags & kRobjNotDrawn) != 0) return;
    VxChunkModel* model = ArenaModelOf(entry->tree);
    if (model == nullptr) {
        SayArenaOnce("the arena's props: an entry has no model: a plain box stands in\n");
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), 0.0f, 5.0f, 0.0f);
        vxDrawPlainBox3D(5.0f, 5.0f, 5.0f, kArenaPlainBoxColour);
        vxPopMatrix();
        return;
    }
    if (whole) vxDrawChunkObject(entry->tree);
    else vxDrawChunkModel(model);
}

// The debris of a burst: toward the named player for the aimed kind (player
// 0 when the named one is gone), else straight up.
VxVector ArenaDebrisVelocity(const ObjectWork* o, bool aimed) {
    VxVector v{0.0f, 0.8f, 0.0f};
    if (!aimed) return v;
    int32_t p = (o->nextAction & kRobjTowardPlayer1) != 0 ? 1 : 0;
    if (PlayerObjectWorks[p] == nullptr) p = 0;
    const ObjectWork* player = PlayerObjectWorks[p];
    if (player == nullptr) return v;
    const VxVector d{player->pos.x - o->pos.x, player->pos.y - o->pos.y, player->pos.z - o->pos.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 0.0f) v = {d.x / len * 0.6f, d.y / len * 0.6f + 0.8f, d.z / len * 0.6f};
    return v;
}

// The hit frame of a burst kind: score, debris, papers.
void ArenaBurst(ObjectWork* o, const ModelObjectEntry* entry, bool aimed) {
    AddScore(kRobjScore);
    const float floor = GetFloorBelow(o->pos.x, o->pos.y + 1.0f, o->pos.z, nullptr);
    if (const RobjBreakRecord* b = ArenaBreakOf(entry); b != nullptr && b->pieces != nullptr && b->pieceCount > 0) {
        const VxVector v = ArenaDebrisVelocity(o, aimed);
        Crash3DSpawnPiecesScatter(o->ang.y, &o->pos, b->pieces, int32_t(b->pieceCount), 0.7f, 1.0f, floor, &v, 0x70u,
                                  0.0f);
    }
    if ((entry->flags & kRobjPapers) != 0) {
        StageItemFinds<ArenaPropsData>& f = ArenaPropsFinds();
        VxObject* node = f.ChunkNode(ArenaPropsData::PaperNode);
        VxTexlist* list = f.Texlist(ArenaPropsData::PaperTexlist);
        const float lift = 0.38f * ArenaCentreHeight(entry);
        for (int32_t i = 0; i < kRobjPaperCount; ++i) {
            const float a = crt::Rand01(), b = crt::Rand01(), c = crt::Rand01();
            const VxVector v{(a - 0.5f) * 0.38f, 1.2f + (b - 0.5f) * 0.38f, (c - 0.5f) * 0.38f};
            VxVector spin{};
            spin.x = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            spin.y = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            spin.z = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            const VxVector start{o->pos.x + 3.0f * v.x, o->pos.y + lift, o->pos.z + 3.0f * v.z};
            SpawnFlyingPaper(&start, &o->ang, o->pos.y, &v, &spin, node, list);
        }
    }
}

// The two burst kinds' frame.
void ArenaBurstFrame(Task* task, ObjectWork* o, const ModelObjectEntry* entry, bool aimed) {
    // From the frame after the hit: the broken model stays, or the prop is
    // gone for good.
    if ((o->nextAction & kRobjDebrisDone) != 0 || o->spare >= kArenaBurstFrames) {
        const RobjBreakRecord* b = ArenaBreakOf(entry);
        if (b != nullptr && b->brokenNode != nullptr) {
            RegisterModelObjectIfSolid(task);
            o->nextAction |= kRobjBrokenShown;
            return;
        }
        if (task->setEntry != nullptr)
            task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
        FreeTask(task);
        return;
    }
    if ((o->nextAction & kRobjHit) == 0) {
        if (aimed) {
            if (task->child == nullptr) {
                const VxVector at{o->pos.x, o->pos.y + ArenaCentreHeight(entry), o->pos.z};
                CreateBreakablePartPaired(task, &at);
            }
        } else if (o->collision != nullptr && (ArenaHitWithPartner(task) || (o->flags & 0x4) != 0)) {
            o->nextAction |= kRobjHit;
        }
        RegisterModelObjectIfSolid(task);
    }
    if ((o->nextAction & kRobjHit) != 0) {
        ArenaBurst(o, entry, aimed);
        o->nextAction |= kRobjDebrisDone;
        o->spare = uint16_t(o->spare + 1);
    }
}

}  // namespace

StageItemFinds<ArenaPropsData>& ArenaPropsFinds() {
    static StageItemFinds<ArenaPropsData> finds("korvaleArenaProps", "the arena's props", ArenaPropsItemNames(),
                                                kArenaPropsDataCount, ArenaPropsDataOverride);
    return finds;
}

// ---------------------------------------------------------------------------
// The table

const ModelObjectTable* RobjTable() { return &gArenaRobjTable; }

void RefreshRobjTable() {
    StageItemFinds<ArenaPropsData>& f = ArenaPropsFinds();
    for (uint32_t i = 0; i < kRobjEntries; ++i) {
        const RobjKind& k = kRobjKinds[i];
        ModelObjectEntry& e = gArenaRobjRows[i];
        e = ModelObjectEntry{};
        e.flags = k.flags;
        e.display = ArenaDisplayOf(k.look);
        e.hit = ArenaActOf(k.act);
        const ArenaPropsData node = ArenaRobjItem(ArenaPropsData::RobjNode, i);
        e.tree = f.ChunkNode(node);
        // A whole tree is drawn only when all of it lies in the data module.
        if ((k.flags & kRobjWholeTree) != 0 && e.tree != nullptr &&
            !ArenaTreeHeld(f.Overridden(node) != nullptr, e.tree))
            e.flags &= ~kRobjWholeTree;
        e.texlist = f.Texlist(ArenaRobjItem(ArenaPropsData::RobjTexlist, i), k.textures);
        if (k.shapes) {
            uint32_t count = 0;
            const auto* shapes = static_cast<const CollisionShape*>(f.CountedTable(
                ArenaRobjItem(ArenaPropsData::RobjShapes, i), sizeof(CollisionShape), kArenaShapeMost, &count));
            if (shapes != nullptr && count > 0) {
                e.shapes = const_cast<CollisionShape*>(shapes);
                e.shapeCount = count;
            }
        }
        if (k.breaks) {
            RobjBreakRecord& b = gArenaBreaks[i];
            b = RobjBreakRecord{};
            b.brokenNode = f.ChunkNode(ArenaRobjItem(ArenaPropsData::RobjBrokenNode, i));
            b.texlist = f.Texlist(ArenaRobjItem(ArenaPropsData::RobjBrokenTexlist, i));
            b.pieces = ArenaPieces(f, ArenaRobjItem(ArenaPropsData::RobjPieces, i), &b.pieceCount);
            e.breakRecord = &b;
            e.breakCount = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// ROBJ

void LoadObjectRobj(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    RefreshRobjTable();
    ObjectWork* o = task->objectWork;
    FreeTaskVelocityWork(task);
    if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(&gArenaRobjTable);
    task->exec = &ModelObjectExec;
    task->destructor = &ObjectRobjDestroy;
    // Scale x is clamped to the table and written back, so that the exec and
    // the display pick the same entry. (The family's flag 8 means papers, not
    // the doubled shapes of SetupModelObject: the shapes are taken once.)
    if (!(o->scale.x >= 0.0f)) o->scale.x = 0.0f;
    if (o->scale.x > float(kRobjEntries - 1)) o->scale.x = float(kRobjEntries - 1);
    const ModelObjectEntry& e = gArenaRobjRows[crt::FloatToInt(o->scale.x)];
    if (e.shapes != nullptr && e.shapeCount > 0 && o->collision == nullptr)
        CollisionInit(task, e.shapes, int32_t(e.shapeCount), 4);
    task->display = e.display;
    task->spare[1] = 0;
    if ((e.flags & kRobjKeepMatrix) != 0) {
        auto* m =
            static_cast<RobjPlacementMatrix*>(AllocTagged(sizeof(RobjPlacementMatrix), kArenaPropsSource, __LINE__));
        if (m != nullptr) {
            vxIdentityMatrix(m);
            vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
            vxRotateY(m, o->ang.y);
            task->spare[1] = reinterpret_cast<uintptr_t>(m);
        }
    }
    if (task->setEntry != nullptr) o->nextAction = task->setEntry->savedByte;
}

void ObjectRobjDestroy(Task* task) {
    if (task == nullptr) return;
    if (task->spare[1] != 0) {
        FreeTagged(reinterpret_cast<void*>(task->spare[1]), kArenaPropsSource, __LINE__);
        task->spare[1] = 0;
    }
    // The table is static and the swing floats are plain values: nothing to free.
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
}

float RobjSwingPosition(const Task* task) { return ReadSlotFloat(&task->auxWork); }
float RobjSwingSpeed(const Task* task) { return ReadSlotFloat(&task->userWork); }

void RobjSwingExec(Task* task, ObjectWork* o, const ModelObjectEntry*) {
    StepModelObjectCounter(o);
    if (o->nextAction == 0 && o->collision != nullptr && (ArenaHitWithPartner(task) || (o->flags & 0x4) != 0)) {
        o->nextAction = 1;
        AddScore(kRobjScore);
    }
    if (o->nextAction != 0) {
        SwingModelObjectStep(task);
        if (o->nextAction < kRobjSwingSmokeCount) {
            PuffSwingSmoke(o);
            ++o->nextAction;
        }
    }
    RegisterModelObjectIfSolid(task);
}

void RobjBurstExec(Task* task, ObjectWork* o, const ModelObjectEntry* entry) { ArenaBurstFrame(task, o, entry, false); }

void RobjAimedBurstExec(Task* task, ObjectWork* o, const ModelObjectEntry* entry) {
    ArenaBurstFrame(task, o, entry, true);
}

void RobjPlainDisplay(Task* task) {
    const ModelObjectEntry* entry = nullptr;
    if (!BeginModelObjectDraw(task, &entry)) return;
    ArenaDrawNode(entry, false);
    vxPopMatrix();
}

void RobjStretchedDisplay(Task* task) {
    const ModelObjectEntry* entry = nullptr;
    if (!BeginModelObjectDraw(task, &entry)) return;
    const ObjectWork* o = task->objectWork;
    vxScale(vxCurrentMatrix(), o->scale.y, o->scale.z, 1.0f);
    ArenaDrawNode(entry, false);
    vxPopMatrix();
}

void RobjSwingDisplay(Task* task) {
    const ModelObjectEntry* entry = nullptr;
    if (!BeginModelObjectDraw(task, &entry)) return;
    if (task->objectWork->nextAction != 0) {
        const float degrees = -25.0f * RobjSwingPosition(task);
        vxRotateX(vxCurrentMatrix(), crt::FloatToInt(degrees * kDegreesToAngleF));
        vxRotateZ(vxCurrentMatrix(), crt::FloatToInt(degrees * 0.5f * kDegreesToAngleF));
    }
    ArenaDrawNode(entry, false);
    vxPopMatrix();
}

void RobjBreakableDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const ModelObjectEntry* chosen = ModelObjectEntryOf(task);
    if (o == nullptr || chosen == nullptr || vxCurrentMatrix() == nullptr) return;
    const float r = ArenaModelRadius(chosen) + kRobjSeeThroughMargin;
    float depth = 0.0f;
    GetViewDepth(&o->pos, 0.0f, &depth);
    if (depth < -r) return;  // more than r behind the camera
    const bool near = ViewerDistanceOf(o->pos) < r;
    const ModelObjectEntry* entry = nullptr;
    if (!BeginModelObjectDraw(task, &entry)) return;
    const RobjBreakRecord* b = ArenaBreakOf(entry);
    const bool broken = (o->nextAction & kRobjBrokenShown) != 0 && b != nullptr && b->brokenNode != nullptr;
    if ((entry->flags & kRobjNotDrawn) != 0) {
        vxPopMatrix();
        return;
    }
    if (broken && b->texlist != nullptr) vxSetTexlist(b->texlist);
    if (near) {
        // See-through: the strip override on, the vertex colours times the tint.
        VxChunkModel* model = ArenaModelOf(broken ? b->brokenNode : entry->tree);
        const uint32_t savedFlags = VxDrawFlags;
        VxDrawFlags |= kRobjSeeThroughMaterialFlag;
        if (model != nullptr) {
            DrawChunkModelTinted(kRobjSeeThroughTint, model);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, 5.0f, 0.0f);
            vxDrawPlainBox3D(5.0f, 5.0f, 5.0f, MultiplyColor(kArenaPlainBoxColour, kRobjSeeThroughTint));
        }
        VxDrawFlags = savedFlags;
    } else if (broken) {
        vxDrawChunkObject(b->brokenNode);
    } else {
        ArenaDrawNode(entry, (entry->flags & kRobjWholeTree) != 0);
    }
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// SB_S and SIGNBOARDS

namespace {
void ArenaSignLoad(Task* task, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = CheckRangeOutExec;
    task->display = display;
    task->destructor = &EmptyFunction;
    task->objectWork->action = 0;
}

void ArenaDrawSign(const ObjectWork* o, VxObject* node, VxTexlist* list, int32_t picture) {
    if (vxCurrentMatrix() == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    VxChunkModel* model = ArenaModelOf(node);
    if (model == nullptr) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 6.0f, 0.0f);
        vxDrawPlainBox3D(8.0f, 6.0f, 1.0f, kArenaPlainBoxColour);
    } else {
        if (picture >= 0) SetChunkFirstTexture(model, uint32_t(picture));
        vxDrawChunkModel(model);
    }
    vxPopMatrix();
}
}  // namespace

void LoadObjectSbS(Task* task) { ArenaSignLoad(task, &ObjectSbSDisplay); }

void ObjectSbSDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<ArenaPropsData>& f = ArenaPropsFinds();
    VxTexlist* list = f.Texlist((o->ang.x & 1) != 0 ? ArenaPropsData::SbSTexlist1 : ArenaPropsData::SbSTexlist0);
    ArenaDrawSign(o, f.ChunkNode(ArenaPropsData::SbSNode), list, -1);
}

void LoadObjectSignboards(Task* task) { ArenaSignLoad(task, &ObjectSignboardsDisplay); }

void ObjectSignboardsDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    StageItemFinds<ArenaPropsData>& f = ArenaPropsFinds();
    const int32_t picture = int32_t(uint32_t(o->ang.x & 0xFF) % 3u) + 5;
    ArenaDrawSign(o, f.ChunkNode(ArenaPropsData::SignboardsNode), f.Texlist(ArenaPropsData::SignboardsTexlist),
                  picture);
}
