// The task kernel: creation, the exec walk with tasks created and freed while it
// runs, children, bulk frees, work slots and the display passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "src/kernel/task_display.h"

namespace {

// Every test task carries a short id in its first spare word (the kernel never
// touches the spare words); callbacks log "<what><id>".
std::vector<std::string> g_log;
std::map<uint32_t, std::string> g_names;
std::map<Task*, std::function<void(Task*)>> g_actions;
uint32_t g_nextId = 1;

std::string Id(Task* task) { return g_names[task->spare[0]]; }

void LogExec(Task* task) {
    g_log.push_back(Id(task));
    auto it = g_actions.find(task);
    if (it != g_actions.end()) {
        auto action = it->second;  // the action may free the task and erase itself
        action(task);
    }
}

Task* Named(Task* task, const std::string& name) {
    if (task == nullptr) return nullptr;
    task->spare[0] = g_nextId;
    g_names[g_nextId++] = name;
    return task;
}

// Task names must outlive the tasks.
const char* Persist(const std::string& name) {
    static std::deque<std::string> store;
    store.push_back(name);
    return store.back().c_str();
}

Task* Make(int level, const std::string& name, std::function<void(Task*)> action = nullptr) {
    Task* task = Named(CreateTask(level, &LogExec, Persist(name)), name);
    if (task != nullptr && action) g_actions[task] = std::move(action);
    return task;
}

Task* MakeChild(Task* parent, const std::string& name, uint32_t flags = 0,
                std::function<void(Task*)> action = nullptr) {
    Task* task = Named(CreateChildTask(flags, &LogExec, parent), name);
    if (task != nullptr && action) g_actions[task] = std::move(action);
    return task;
}

std::vector<std::string> RunLevel(int level) {
    g_log.clear();
    ExecTaskLevel(level);
    return g_log;
}

std::vector<std::string> Ring(Task* first) {
    std::vector<std::string> out;
    if (first == nullptr) return out;
    Task* task = first;
    do {
        out.push_back(Id(task));
        task = task->next;
    } while (task != first && out.size() < 100);
    return out;
}

using Names = std::vector<std::string>;

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        g_log.clear();
        g_actions.clear();
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        PoseEffectActive = 0;
        vxIdentityMatrix(nullptr);
    }
    void TearDown() override {
        g_actions.clear();
        FreeAllTasks();
        SetAllocationFailureAfter(-1);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_) << "blocks left behind";
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        PoseEffectActive = 0;
    }
    size_t baseHeld_ = 0;
};

TEST_F(TaskTest, CreationAppendsAtTheTailAndKeepsTheHead) {
    Task* a = Make(2, "A");
    Task* b = Make(2, "B");
    Task* c = Make(2, "C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(TaskLevelHeads[2], a);
    EXPECT_EQ(Ring(a), (Names{"A", "B", "C"}));
    EXPECT_EQ(a->prev, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_STREQ(b->name, "B");

    // The block is tagged live, and a null exec becomes EmptyFunction.
    uint32_t tag;
    std::memcpy(&tag, reinterpret_cast<uint8_t*>(a) - 4, 4);
    EXPECT_EQ(tag, 0x12345678u);
    Task* plain = CreateTask(3, nullptr, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->exec, &EmptyFunction);
    EXPECT_EQ(plain->display, nullptr);
    EXPECT_EQ(plain->objectWork, nullptr);

    // Level 7 is not a list; out-of-range levels are refused.
    Task* loose = CreateTask(7, nullptr, "loose");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->next, nullptr);
    EXPECT_EQ(TaskLevelHeads[7], nullptr);
    EXPECT_EQ(CreateTask(8, nullptr, "bad"), nullptr);
    EXPECT_EQ(CreateTask(-1, nullptr, "bad"), nullptr);
    FreeTask(loose);
}

// The exec walk while tasks are created and freed during it. Each case builds a
// ring of level 2 and tells what the tasks do in their exec.
TEST_F(TaskTest, ExecWalkWithTasksCreatedAndFreedDuringThePass) {
    struct Case {
        const char* name;
        std::function<void(std::map<std::string, Task*>&)> build;
        Names firstPass;
        Names ringAfter;
        Names secondPass;
    };
    auto ring3 = [](std::map<std::string, Task*>& t, std::map<std::string, std::function<void(Task*)>> acts) {
        for (const char* n : {"A", "B", "C"}) {
            auto it = acts.find(n);
            t[n] = Make(2, n, it == acts.end() ? nullptr : it->second);
        }
    };
    const Case cases[] = {
        {"a task frees itself",
         [&](auto& t) {
             ring3(t, {{"B", [](Task* self) { FreeTask(self); }}});
         },
         {"A", "B", "C"},
         {"A", "C"},
         {"A", "C"}},
        {"the last task frees itself",
         [&](auto& t) {
             ring3(t, {{"C", [](Task* self) { FreeTask(self); }}});
         },
         {"A", "B", "C"},
         {"A", "B"},
         {"A", "B"}},
        {"the head frees itself",
         [&](auto& t) {
             ring3(t, {{"A", [](Task* self) { FreeTask(self); }}});
         },
         {"A", "B", "C"},
         {"B", "C"},
         {"B", "C"}},
        {"a task created in the pass runs in the same pass, after the older ones",
         [&](auto& t) {
             ring3(t, {{"A", [](Task* self) {
                            g_actions.erase(self);
                            Make(2, "D");
                        }}});
         },
         {"A", "B", "C", "D"},
         {"A", "B", "C", "D"},
         {"A", "B", "C", "D"}},
        {"a task created by the last task of the ring waits for the next pass",
         [&](auto& t) {
             ring3(t, {{"C", [](Task* self) {
                            g_actions.erase(self);
                            Make(2, "D");
                        }}});
         },
         {"A", "B", "C"},
         {"A", "B", "C", "D"},
         {"A", "B", "C", "D"}},
        {"a task created on another level waits for its own pass",
         [&](auto& t) {
             ring3(t, {{"B", [](Task* self) {
                            g_actions.erase(self);
                            Make(1, "X");
                        }}});
         },
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "B", "C"}},
        {"the head freed by another task: the walk ends at the new head",
         [&](auto& t) {
             ring3(t, {});
             Task* head = t["A"];
             g_actions[t["B"]] = [head](Task* self) {
                 g_actions.erase(self);
                 FreeTask(head);
             };
         },
         {"A", "B", "C"},
         {"B", "C"},
         {"B", "C"}},
        {"the head freed by the last task",
         [&](auto& t) {
             ring3(t, {});
             Task* head = t["A"];
             g_actions[t["C"]] = [head](Task* self) {
                 g_actions.erase(self);
                 FreeTask(head);
             };
         },
         {"A", "B", "C"},
         {"B", "C"},
         {"B", "C"}},
        {"the level emptied during its own pass ends the walk at once",
         [&](auto& t) {
             ring3(t, {{"A", [](Task*) { FreeObjectTasks(); }}});
         },
         {"A"},
         {},
         {}},
        {"the level emptied by its middle task",
         [&](auto& t) {
             ring3(t, {{"B", [](Task*) { FreeObjectTasks(); }}});
         },
         {"A", "B"},
         {},
         {}},
        {"the task visited next freed by the running one: the walk goes on after it",
         [&](auto& t) {
             ring3(t, {});
             Task* next = t["B"];
             g_actions[t["A"]] = [next](Task* self) {
                 g_actions.erase(self);
                 FreeTask(next);
             };
         },
         {"A", "C"},
         {"A", "C"},
         {"A", "C"}},
        {"the next two tasks freed by the running one",
         [&](auto& t) {
             ring3(t, {});
             Task* d = Make(2, "D");
             Task* b = t["B"];
             Task* c = t["C"];
             g_actions[t["A"]] = [b, c](Task* self) {
                 g_actions.erase(self);
                 FreeTask(b);
                 FreeTask(c);
             };
             (void)d;
         },
         {"A", "D"},
         {"A", "D"},
         {"A", "D"}},
        {"a child frees the task its parent's walk visits next",
         [&](auto& t) {
             ring3(t, {});
             Task* next = t["B"];
             MakeChild(t["A"], "a", 0, [next](Task* self) {
                 g_actions.erase(self);
                 FreeTask(next);
             });
         },
         {"A", "a", "C"},
         {"A", "C"},
         {"A", "a", "C"}},
        {"the running task frees the head and the next task: the walk ends at the new head",
         [&](auto& t) {
             ring3(t, {});
             Task* head = t["A"];
             Task* next = t["C"];
             g_actions[t["B"]] = [head, next](Task* self) {
                 g_actions.erase(self);
                 FreeTask(head);
                 FreeTask(next);
             };
         },
         {"A", "B"},
         {"B"},
         {"B"}},
        {"the running task frees the tasks before it, itself and the next: the rest still runs",
         [&](auto& t) {
             ring3(t, {});
             Make(2, "D");
             Task* head = t["A"];
             Task* next = t["C"];
             g_actions[t["B"]] = [head, next](Task* self) {
                 FreeTask(head);
                 FreeTask(self);
                 FreeTask(next);
             };
         },
         {"A", "B", "D"},
         {"D"},
         {"D"}},
        {"the running task frees the rest of the ring after it",
         [&](auto& t) {
             ring3(t, {});
             Task* b = t["B"];
             Task* c = t["C"];
             g_actions[t["A"]] = [b, c](Task* self) {
                 g_actions.erase(self);
                 FreeTask(c);
                 FreeTask(b);
             };
         },
         {"A"},
         {"A"},
         {"A"}},
        {"kill for the next step: runs once more and is freed at its next exec",
         [&](auto& t) {
             ring3(t, {{"B", [](Task* self) {
                            g_actions.erase(self);
                            EXPECT_EQ(KillTaskNextStep(self), self);
                        }}});
         },
         {"A", "B", "C"},
         {"A", "B", "C"},
         {"A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Task*> tasks;
        c.build(tasks);
        EXPECT_EQ(RunLevel(2), c.firstPass);
        EXPECT_EQ(Ring(TaskLevelHeads[2]), c.ringAfter);
        EXPECT_EQ(RunLevel(2), c.secondPass);
        EXPECT_EQ(CurrentTaskCallback, nullptr);
        g_actions.clear();
        FreeAllTasks();
    }
}

TEST_F(TaskTest, CurrentTaskCallbackIsTheRunningCallback) {
    static TaskCallback seen = nullptr;
    Task* t = CreateTask(
        0, [](Task*) { seen = CurrentTaskCallback; }, "t");
    ASSERT_NE(t, nullptr);
    ExecTaskLevel(0);
    EXPECT_EQ(seen, t->exec);
    EXPECT_EQ(CurrentTaskCallback, nullptr);

    t->destructor = [](Task*) { seen = CurrentTaskCallback; };
    TaskCallback destructor = t->destructor;
    FreeTask(t);
    EXPECT_EQ(seen, destructor);
    EXPECT_EQ(CurrentTaskCallback, nullptr);
}

TEST_F(TaskTest, ChildrenRunDepthFirstAfterTheirParent) {
    Task* p = Make(1, "P");
    Task* c1 = MakeChild(p, "C1");
    MakeChild(c1, "G");
    MakeChild(p, "C2");
    Make(1, "Q");
    EXPECT_EQ(RunLevel(1), (Names{"P", "C1", "G", "C2", "Q"}));
    EXPECT_EQ(Ring(p->child), (Names{"C1", "C2"}));
    EXPECT_EQ(c1->parent, p);
    EXPECT_EQ(c1->name, nullptr);

    // A child freeing itself, and a child freeing its next sibling.
    Task* c3 = MakeChild(p, "C3");
    g_actions[c1] = [](Task* self) { FreeTask(self); };
    Task* c2 = p->child->next;  // C1, C2, C3
    ASSERT_EQ(Id(c2), "C2");
    g_actions[c2] = [c3](Task* self) {
        g_actions.erase(self);
        FreeTask(c3);
    };
    EXPECT_EQ(RunLevel(1), (Names{"P", "C1", "C2", "Q"}));
    EXPECT_EQ(Ring(p->child), (Names{"C2"}));
    EXPECT_EQ(RunLevel(1), (Names{"P", "C2", "Q"}));
}

TEST_F(TaskTest, ChildStartsAtItsParentsPositionAndAngles) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "parent");
    ASSERT_NE(parent, nullptr);
    parent->objectWork->pos = {1.5f, -2.0f, 300.25f};
    parent->objectWork->ang = {0x1000, -5, 0x12345};
    parent->objectWork->scale = {9.0f, 9.0f, 9.0f};
    Task* child = CreateChildTask(kTaskWorkObject | kTaskWorkUser, nullptr, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->objectWork->pos.x, 1.5f);
    EXPECT_EQ(child->objectWork->pos.y, -2.0f);
    EXPECT_EQ(child->objectWork->pos.z, 300.25f);
    EXPECT_EQ(child->objectWork->ang.x, 0x1000);
    EXPECT_EQ(child->objectWork->ang.y, -5);
    EXPECT_EQ(child->objectWork->ang.z, 0x12345);
    EXPECT_EQ(child->objectWork->scale.x, 0.0f);  // only angles and position are copied
    ASSERT_NE(child->userWork, nullptr);

    // Without an ObjectWork on either side nothing is copied.
    Task* bare = CreateChildTask(0, nullptr, parent);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->objectWork, nullptr);
}

TEST_F(TaskTest, WorkRecordsAreZeroedAndFailedCreationLeavesNothing) {
    Task* t = CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, 3, nullptr, "w");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->objectWork, nullptr);
    ASSERT_NE(t->velocityWork, nullptr);
    ASSERT_NE(t->auxWork, nullptr);
    ASSERT_NE(t->userWork, nullptr);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(t->objectWork);
    for (size_t i = 0; i < sizeof(ObjectWork); ++i) EXPECT_EQ(bytes[i], 0) << i;
    for (uint8_t b : t->velocityWork->data) EXPECT_EQ(b, 0);
    for (uint8_t b : t->auxWork->data) EXPECT_EQ(b, 0);
    for (uint8_t b : t->userWork->data) EXPECT_EQ(b, 0);
    FreeTask(t);

    // Memory running out at the task or at any of its four records.
    for (int allowed = 0; allowed <= 4; ++allowed) {
        SCOPED_TRACE(allowed);
        SweepDeferredFree(1);
        size_t held = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(CreateTaskWithWorks(15, 3, nullptr, "fail"), nullptr);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(TaskLevelHeads[3], nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held);
    }
    Task* parent = CreateTask(2, nullptr, "parent");
    SetAllocationFailureAfter(1);
    EXPECT_EQ(CreateChildTask(kTaskWorkObject, nullptr, parent), nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(parent->child, nullptr);
}

// FreeTask: destructor first, children, unlink, work slots (collision first),
// the placement's loaded bit, then the task itself (deferred, readable, unlinked).
TEST_F(TaskTest, FreeTaskReleasesEverythingTheTaskHolds) {
    static std::vector<std::string> order;
    order.clear();
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKept;

    Task* t = CreateTaskWithWorks(15, 2, nullptr, "obj");
    ASSERT_NE(t, nullptr);
    t->setEntry = &slot;
    slot.task = t;
    auto* record = static_cast<CollisionRecord*>(CallocTagged(1, sizeof(CollisionRecord), "test", 1));
    record->shapes = static_cast<CollisionShape*>(AllocTagged(32, "test", 2));
    record->flags = kCollisionOwnsShapes;
    t->objectWork->collision = record;
    Task* child = CreateChildTask(kTaskWorkUser, nullptr, t);
    child->destructor = [](Task* self) {
        order.push_back("child");
        // A destructor that frees a record held in a slot clears the slot.
        FreeTaskWorkSlot(self, &self->userWork);
        EXPECT_EQ(self->userWork, nullptr);
    };
    t->destructor = [](Task* self) {
        order.push_back("parent");
        EXPECT_NE(self->child, nullptr);  // children are freed after the destructor
        EXPECT_NE(self->objectWork, nullptr);
    };
    Task* other = CreateTask(2, nullptr, "other");

    const void* recordBlock = reinterpret_cast<uint8_t*>(record) - 4;
    EXPECT_TRUE(IsLiveGameBlock(recordBlock));
    FreeTask(t);
    EXPECT_EQ(order, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(slot.flags, kSetSlotActive | kSetSlotKept);
    EXPECT_EQ(TaskLevelHeads[2], other);
    EXPECT_EQ(other->next, other);
    // The freed task stays readable and reads as unlinked and empty.
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->prev, nullptr);
    EXPECT_EQ(t->child, nullptr);
    EXPECT_EQ(t->exec, nullptr);
    EXPECT_EQ(t->destructor, nullptr);
    EXPECT_EQ(t->objectWork, nullptr);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(t->auxWork, nullptr);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(t->setEntry, nullptr);
    uint32_t tag;
    std::memcpy(&tag, reinterpret_cast<uint8_t*>(t) - 4, 4);
    EXPECT_EQ(tag, 0x89ABCDEFu);
    EXPECT_FALSE(IsLiveGameBlock(recordBlock));  // the collision record went with it
    // A second free of the same task (still readable) changes nothing.
    size_t queued = GameBlocksQueued();
    FreeTask(t);
    EXPECT_EQ(GameBlocksQueued(), queued);
    EXPECT_EQ(TaskLevelHeads[2], other);
    EXPECT_EQ(other->next, other);
}

// A destructor that frees a slot's record but forgets to clear the slot: the
// kernel's own free of that slot is refused by the memory manager, nothing is
// freed twice.
TEST_F(TaskTest, SlotFreedByTheDestructorIsNotFreedTwice) {
    Task* t = CreateTaskWithWorks(kTaskWorkAux, 2, nullptr, "t");
    ASSERT_NE(t, nullptr);
    t->destructor = [](Task* self) { FreeTagged(self->auxWork, "test", 1); };
    size_t queuedBefore = GameBlocksQueued();
    FreeTask(t);
    EXPECT_EQ(GameBlocksQueued(), queuedBefore + 2);  // the aux record and the task, once each
    // Slots holding plain values (a float, a small counter) are cleared without a free.
    Task* u = CreateTask(2, nullptr, "u");
    u->userWork = reinterpret_cast<TaskUserWork*>(static_cast<uintptr_t>(0x3F800000u));
    u->auxWork = reinterpret_cast<TaskAuxWork*>(static_cast<uintptr_t>(1));
    u->velocityWork = reinterpret_cast<PlayerVelocityWork*>(static_cast<uintptr_t>(7));
    FreeTask(u);
    EXPECT_EQ(GameBlocksQueued(), queuedBefore + 3);
}

// FreeTaskWhenChildless as an exec: two children ending in different frames;
// once the second has ended, the parent's next exec switches to FreeTask and
// the exec after that frees it.
TEST_F(TaskTest, FreeTaskWhenChildlessWaitsForBothChildren) {
    static int frame = 0;
    frame = 0;
    Task* parent = Named(CreateTask(1, &FreeTaskWhenChildless, "parent"), "P");
    Task* early = MakeChild(parent, "E", 0, [](Task* self) {
        if (frame == 2) FreeTask(self);
    });
    Task* late = MakeChild(parent, "L", 0, [](Task* self) {
        if (frame == 5) FreeTask(self);
    });
    ASSERT_NE(early, nullptr);
    ASSERT_NE(late, nullptr);
    // Frames in which the parent still exists at the end of the frame.
    std::vector<int> alive;
    for (frame = 1; frame <= 9; ++frame) {
        ExecTaskLevel(1);
        if (TaskLevelHeads[1] == parent) alive.push_back(frame);
    }
    // Frame 5: the late child ends after the parent's exec; frame 6: the
    // parent sees no child and sets FreeTask; frame 7: it is freed.
    EXPECT_EQ(alive, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(TaskLevelHeads[1], nullptr);

    // Called as a plain function it frees the children at once.
    Task* holder = CreateTask(1, nullptr, "holder");
    CreateChildTask(0, nullptr, holder);
    CreateChildTask(0, nullptr, holder);
    FreeTaskWhenChildless(holder);
    EXPECT_EQ(holder->child, nullptr);
    EXPECT_EQ(TaskLevelHeads[1], holder);
}

TEST_F(TaskTest, LateLevelNeverRunsOrDrawsButIsFreedByFreeAllTasks) {
    Task* late = Make(6, "late");
    late->display = &LogExec;
    late->display3 = &LogExec;
    late->preDisplay = &LogExec;
    Task* obj = Make(5, "obj");
    g_log.clear();
    ExecAllTaskLevels();
    DisplayAllTasks();
    EXPECT_EQ(g_log, (Names{"obj"}));
    FreeObjectTasks();
    EXPECT_EQ(TaskLevelHeads[5], nullptr);
    EXPECT_EQ(TaskLevelHeads[6], late);
    Make(0, "sys");
    Make(1, "man");
    FreeAllTasks();
    for (int level = 0; level < kTaskLevelCount; ++level) EXPECT_EQ(TaskLevelHeads[level], nullptr) << level;
    (void)obj;
}

// The display passes in their order: pre-display, display, sorted display,
// display3, the screen fade, display4, display5; each over level 0, level 1,
// then levels 2-5, with the draw masks of each pass.
TEST_F(TaskTest, DisplayPassesRunInTheirOrder) {
    struct Entry {
        std::string what;
        int32_t mask;
        int32_t fades;
    };
    static std::vector<Entry> trace;
    trace.clear();
    static auto note = [](const char* pass, Task* t) {
        trace.push_back({std::string(pass) + Id(t), DrawPassMask, TaskScreenFadeDraws});
    };
    for (auto [level, name] :
         std::vector<std::pair<int, std::string>>{{3, "3"}, {0, "0"}, {2, "2"}, {1, "1"}, {5, "5"}}) {
        Task* t = Named(CreateTaskWithWorks(kTaskWorkObject, level, nullptr, "d"), name);
        t->preDisplay = [](Task* self) { note("pre", self); };
        t->display = [](Task* self) { note("d1-", self); };
        t->sortedDisplay = [](Task* self) { note("d2-", self); };
        t->display3 = [](Task* self) { note("d3-", self); };
        t->display4 = [](Task* self) { note("d4-", self); };
        t->display5 = [](Task* self) { note("d5-", self); };
    }
    int32_t fades = TaskScreenFadeDraws;
    DisplayAllTasks();
    std::vector<std::string> names;
    for (const Entry& e : trace) names.push_back(e.what);
    EXPECT_EQ(names, (Names{"pre0", "pre1", "pre2", "pre3", "pre5",  //
                            "d1-0", "d1-1", "d1-2", "d1-3", "d1-5",  //
                            "d2-0", "d2-1", "d2-2", "d2-3", "d2-5",  //
                            "d3-0", "d3-1", "d3-2", "d3-3", "d3-5",  //
                            "d4-0", "d4-1", "d4-2", "d4-3", "d4-5",  //
                            "d5-0", "d5-1", "d5-2", "d5-3", "d5-5"}));
    ASSERT_EQ(trace.size(), 30u);
    // Draw masks: pass 1 gives level 0 both kinds, level 1 opaque only, objects
    // both; translucent only from pass 2 on; 3 again afterwards.
    const int32_t pass1Masks[] = {3, 1, 3, 3, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trace[5 + i].mask, pass1Masks[i]) << trace[5 + i].what;
    for (size_t i = 10; i < trace.size(); ++i) EXPECT_EQ(trace[i].mask, 2) << trace[i].what;
    EXPECT_EQ(DrawPassMask, 3);
    // The fade is drawn once, after display3 and before display4.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(trace[i].fades, fades) << trace[i].what;
    for (size_t i = 20; i < 30; ++i) EXPECT_EQ(trace[i].fades, fades + 1) << trace[i].what;
}

// The drawing state around the passes: the pre-display pass runs in shader
// mode 4 with vertex register 153 at 1.0, in translucent depth mode; afterwards
// mode 1, register 153 at 0.0 and opaque depth mode; pixel register 0 holds
// 4.0 and vertex register 155 0.0; the frame ends with the standard blend codes
// in the material word.
TEST_F(TaskTest, DisplayStateAroundThePasses) {
    struct Seen {
        int shaderMode;
        float reg153;
        int zMode;
    };
    static std::vector<Seen> seen;
    seen.clear();
    Task* t = CreateTask(0, nullptr, "pre");
    t->preDisplay = [](Task*) { seen.push_back({vxport::ShaderMode(), vxport::VertexRegister(153)[0], VxZMode}); };
    t->display = [](Task*) { seen.push_back({vxport::ShaderMode(), vxport::VertexRegister(153)[0], VxZMode}); };
    ASSERT_NE(vxRenderState, nullptr);
    uint32_t materialBefore = vxRenderState->materialB;
    vxRenderState->materialB = 0xFC0004C0u;
    DisplayAllTasks();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].shaderMode, 4);
    EXPECT_EQ(seen[0].reg153, 1.0f);
    EXPECT_EQ(seen[0].zMode, kVxZModeTranslucent);
    EXPECT_EQ(seen[1].shaderMode, 1);
    EXPECT_EQ(seen[1].reg153, 0.0f);
    EXPECT_EQ(seen[1].zMode, kVxZModeOpaque);
    EXPECT_EQ(vxport::PixelRegister(0)[0], 4.0f);
    EXPECT_EQ(vxport::VertexRegister(155)[0], 0.0f);
    EXPECT_EQ(vxRenderState->materialB, 0x940004C0u);
    vxRenderState->materialB = materialBefore;
}

// HideObjectsMode: levels 2-5 hidden in viewport 0 (1), viewport 1 (2) or
// everywhere (3); levels 0 and 1 always drawn.
TEST_F(TaskTest, HideObjectsModeHidesObjectLevelsPerViewport) {
    struct Case {
        uint8_t mode;
        int32_t viewport;
        bool objectsDrawn;
    };
    const Case cases[] = {
        {0, 0, true}, {0, 1, true},  {1, 0, false}, {1, 1, true},
        {2, 0, true}, {2, 1, false}, {3, 0, false}, {3, 1, false},
    };
    static std::vector<std::string> drawn;
    for (int level : {0, 1, 2, 4}) {
        Task* t = Named(CreateTaskWithWorks(kTaskWorkObject, level, nullptr, "d"), std::to_string(level));
        t->display = [](Task* self) { drawn.push_back("d" + Id(self)); };
        t->sortedDisplay = [](Task* self) { drawn.push_back("s" + Id(self)); };
        t->display5 = [](Task* self) { drawn.push_back("5" + Id(self)); };
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " viewport " << c.viewport);
        HideObjectsMode = c.mode;
        CurrentViewportIndex = c.viewport;
        drawn.clear();
        DisplayTaskPasses();
        Names expected = {"d0", "d1"};
        if (c.objectsDrawn) expected.insert(expected.end(), {"d2", "d4"});
        expected.insert(expected.end(), {"s0", "s1"});
        if (c.objectsDrawn) expected.insert(expected.end(), {"s2", "s4"});
        expected.insert(expected.end(), {"50", "51"});
        if (c.objectsDrawn) expected.insert(expected.end(), {"52", "54"});
        EXPECT_EQ(drawn, expected);
    }

    // Split screen: mode 1 draws the objects in the second viewport only; a
    // pose shows in the first viewport only.
    HideObjectsMode = 1;
    ActiveViewportCount = 2;
    drawn.clear();
    DisplayAllTasksSplit();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "d0"), 2);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "d2"), 1);
    PoseEffectActive = 1;
    HideObjectsMode = 0;
    drawn.clear();
    DisplayAllTasksSplit();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "d0"), 1);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "d2"), 1);
}

// The sorted pass: farthest (most negative z) first, equal depths in ring
// order, children right after their parent, tasks without ObjectWork skipped.
TEST_F(TaskTest, SortedPassOrdersByDepthAndKeepsRingOrderForEqualDepths) {
    static std::vector<std::string> drawn;
    drawn.clear();
    const float depths[] = {5.0f, -3.0f, 0.0f, -3.0f, 5.0f, 1.0f, -3.0f};
    for (int i = 0; i < 7; ++i) {
        Task* t = Named(CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "s"), std::string(1, char('a' + i)));
        t->objectWork->pos = {100.0f, -7.0f, depths[i]};
        t->sortedDisplay = [](Task* self) { drawn.push_back(Id(self)); };
    }
    Task* noWork = Named(CreateTask(2, nullptr, "n"), "n");
    noWork->sortedDisplay = [](Task* self) { drawn.push_back(Id(self)); };
    Task* b = TaskLevelHeads[2]->next;
    Task* kid = Named(CreateChildTask(0, nullptr, b), "b.kid");
    kid->sortedDisplay = [](Task* self) { drawn.push_back(Id(self)); };

    // Expected order computed independently: stable sort of (depth, ring index).
    std::vector<std::pair<float, int>> order;
    for (int i = 0; i < 7; ++i) order.push_back({depths[i], i});
    std::stable_sort(order.begin(), order.end(), [](auto& x, auto& y) { return x.first < y.first; });
    Names expected;
    for (auto& [d, i] : order) {
        expected.push_back(std::string(1, char('a' + i)));
        if (i == 1) expected.push_back("b.kid");
    }
    SortAndDisplayTasks(TaskLevelHeads[2]);
    EXPECT_EQ(drawn, expected);

    // The depth is taken after the current matrix: a half turn about y
    // reverses the order of distinct depths.
    drawn.clear();
    vxRotateY(vxCurrentMatrix(), 0x8000);
    SortAndDisplayTasks(TaskLevelHeads[2]);
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn.front() == "a" || drawn.front() == "e") << drawn.front();
    vxIdentityMatrix(nullptr);
}

}  // namespace
