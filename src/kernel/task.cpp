// The task kernel: see task.h.
#include "src/kernel/task.h"

#include <cstring>
#include <utility>

#include "src/kernel/kernel_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task_display.h"

static const char kTaskSource[] = "..\\..\\src\\task";

Task* TaskLevelHeads[kTaskLevelCount] = {};
TaskCallback CurrentTaskCallback = nullptr;

int32_t DrawPassMask = 3;
uint8_t HideObjectsMode = 0;
int32_t CurrentViewportIndex = 0;
int32_t ActiveViewportCount = 1;

void EmptyFunction(Task*) {}

// ---------------------------------------------------------------------------
// Exec-walk cursors.
//
// An exec may free the task that the running walk visits next. The freed task
// reads as unlinked, so stepping onto it would lose the rest of the ring. Every
// exec walk keeps its cursor in this chain (on the walk's own stack, so walks
// never allocate), and `FreeTask` moves a cursor that points at the task it
// frees on to that task's successor, or ends the walk when the successor is a
// task the walk already ran.
//
// Ring order is stable (tasks are only appended at the tail), so the tasks a
// walk has run and that are still alive form one arc from the ring's head to
// the cursor's `visited` marker; the successor of the freed next task was
// already run exactly when it is the head of that arc.

namespace {

struct WalkCursor {
    Task* next;       // the task the walk visits after the current one
    Task* first;      // what the walk compares `next` against to stop
    Task* visited;    // the last task run that is still alive; null when none is
    Task** headSlot;  // the ring's head: a level head or the parent's child field
    bool ended;       // the rest of the ring went away under the walk
    WalkCursor* outer;
};

WalkCursor* g_walks = nullptr;

struct WalkScope {
    WalkCursor cursor{};
    explicit WalkScope(Task** headSlot) {
        cursor.headSlot = headSlot;
        cursor.outer = g_walks;
        g_walks = &cursor;
    }
    ~WalkScope() { g_walks = cursor.outer; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

// Called by FreeTask just before it unlinks `task` (its links still intact).
void StepWalksPast(Task* task) {
    for (WalkCursor* walk = g_walks; walk != nullptr; walk = walk->outer) {
        if (walk->ended) continue;
        Task* head = *walk->headSlot;
        if (walk->visited == task) walk->visited = (task == head) ? nullptr : task->prev;
        if (walk->next != task) continue;
        Task* successor = task->next;
        if (successor == task || successor == nullptr) {
            walk->ended = true;  // the ring is now empty
            continue;
        }
        Task* headAfter = (head == task) ? successor : head;
        if (walk->visited != nullptr && successor == headAfter) {
            walk->ended = true;  // the walk was about to wrap around
        } else {
            walk->next = successor;
        }
    }
}

void* AllocWork(uint32_t size, int32_t line) { return CallocTagged(1, size, kTaskSource, line); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation

Task* CreateTask(int32_t level, TaskCallback exec, const char* name) {
    if (level < 0 || level >= kTaskLevelCount) return nullptr;
    auto* task = static_cast<Task*>(AllocTagged(sizeof(Task), kTaskSource, 179));
    if (task == nullptr) return nullptr;
    std::memset(task, 0, sizeof(Task));
    task->exec = exec != nullptr ? exec : &EmptyFunction;
    task->name = name;
    if (level == kTaskLevelUnlinked) return task;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) {
        task->next = task;
        task->prev = task;
        TaskLevelHeads[level] = task;
    } else {
        // At the tail of the ring, just before the head; the head stays.
        task->prev = head->prev;
        task->next = head;
        head->prev->next = task;
        head->prev = task;
    }
    return task;
}

ObjectWork* AllocObjectWork() { return static_cast<ObjectWork*>(AllocWork(sizeof(ObjectWork), 1315)); }

PlayerVelocityWork* AllocVelocityWork() {
    return static_cast<PlayerVelocityWork*>(AllocWork(sizeof(PlayerVelocityWork), 1328));
}

TaskAuxWork* AllocAuxWork() { return static_cast<TaskAuxWork*>(AllocWork(sizeof(TaskAuxWork), 1341)); }

TaskUserWork* AllocUserWork() { return static_cast<TaskUserWork*>(AllocWork(sizeof(TaskUserWork), 1354)); }

Task* CreateTaskWithWorks(uint32_t flags, int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTask(level, exec, name);
    if (task == nullptr) return nullptr;
    bool ok = true;
    if (ok && (flags & kTaskWorkObject) != 0) ok = (task->objectWork = AllocObjectWork()) != nullptr;
    if (ok && (flags & kTaskWorkAux) != 0) ok = (task->auxWork = AllocAuxWork()) != nullptr;
    if (ok && (flags & kTaskWorkVelocity) != 0) ok = (task->velocityWork = AllocVelocityWork()) != nullptr;
    if (ok && (flags & kTaskWorkUser) != 0) ok = (task->userWork = AllocUserWork()) != nullptr;
    if (!ok) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

Task* CreateChildTask(uint32_t flags, TaskCallback exec, Task* parent) {
    if (parent == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(flags, kTaskLevelUnlinked, exec, nullptr);
    if (task == nullptr) return nullptr;
    Task* first = parent->child;
    if (first == nullptr) {
        task->next = task;
        task->prev = task;
        parent->child = task;
    } else {
        task->prev = first->prev;
        task->next = first;
        first->prev->next = task;
        first->prev = task;
    }
    task->parent = parent;
    if (task->objectWork != nullptr && parent->objectWork != nullptr) {
        task->objectWork->ang = parent->objectWork->ang;
        task->objectWork->pos = parent->objectWork->pos;
    }
    return task;
}

// ---------------------------------------------------------------------------
// Freeing

void FreeTaskWorkSlot(Task* task, void* slot) {
    if (task == nullptr || slot == nullptr) return;
    int32_t line = 0;
    if (slot == &task->objectWork) {
        GameHooks.freeCollision(task);
        line = 1369;
    } else if (slot == &task->auxWork) {
        line = 1389;
    } else if (slot == &task->velocityWork) {
        line = 1379;
    } else if (slot == &task->userWork) {
        line = 1399;
    } else {
        return;  // not one of the task's work slots
    }
    void** field = static_cast<void**>(slot);
    // A slot holding a plain value (not one of our blocks) is refused by the
    // memory manager and simply cleared.
    if (*field != nullptr) FreeTagged(*field, kTaskSource, line);
    *field = nullptr;
}

void FreeTask(Task* task) {
    if (task == nullptr) return;
    CurrentTaskCallback = task->destructor;
    if (task->destructor != nullptr) task->destructor(task);

    task->exec = nullptr;
    task->display = nullptr;
    task->destructor = nullptr;
    task->display3 = nullptr;
    task->sortedDisplay = nullptr;
    task->display4 = nullptr;
    task->display5 = nullptr;
    task->preDisplay = nullptr;

    if (task->child != nullptr) FreeTaskWhenChildless(task);

    // Links read after the destructor and the children ran.
    Task* next = task->next;
    Task* prev = task->prev;
    StepWalksPast(task);
    if (next != nullptr && prev != nullptr) {
        next->prev = prev;
        prev->next = next;
    }
    if (task->parent != nullptr) {
        if (task->parent->child == task) task->parent->child = (next == task) ? nullptr : next;
    } else {
        for (int level = 0; level < kTaskLevelCount; ++level) {
            if (TaskLevelHeads[level] == task) {
                TaskLevelHeads[level] = (next == task) ? nullptr : next;
                break;
            }
        }
    }

    FreeTaskWorkSlot(task, &task->objectWork);
    FreeTaskWorkSlot(task, &task->auxWork);
    FreeTaskWorkSlot(task, &task->velocityWork);
    FreeTaskWorkSlot(task, &task->userWork);

    if (task->setEntry != nullptr) {
        GameHooks.releasePlacement(task);
        task->setEntry = nullptr;
    }

    task->child = nullptr;
    task->parent = nullptr;
    task->prev = nullptr;
    task->next = nullptr;
    FreeTagged(task, kTaskSource, 309);
    CurrentTaskCallback = nullptr;
}

Task* KillTaskNextStep(Task* task) {
    if (task != nullptr) task->exec = &FreeTask;
    return task;
}

void FreeTaskWhenChildless(Task* task) {
    if (task == nullptr) return;
    if (task->exec == &FreeTaskWhenChildless) {
        // Running as the task's exec: the children end themselves.
        if (task->child == nullptr) task->exec = &FreeTask;
        return;
    }
    while (task->child != nullptr) FreeTask(task->child);
}

static void FreeLevel(int level) {
    while (TaskLevelHeads[level] != nullptr) FreeTask(TaskLevelHeads[level]);
}

void FreeObjectTasks() {
    for (int level = 2; level <= 5; ++level) FreeLevel(level);
}

void FreeAllTasks() {
    for (int level = 0; level < kTaskLevelCount; ++level) FreeLevel(level);
}

// ---------------------------------------------------------------------------
// Exec passes

// One exec walk over a ring whose first task is read from `headSlot`: a level
// head, or a parent's first-child field (re-read between steps).
static void ExecRing(Task** headSlot) {
    Task* first = *headSlot;
    if (first == nullptr) return;
    WalkScope scope(headSlot);
    WalkCursor& walk = scope.cursor;
    walk.first = first;
    Task* current = first;
    for (;;) {
        walk.next = current->next;
        walk.visited = current;
        walk.ended = false;
        CurrentTaskCallback = current->exec;
        if (current->exec != nullptr) current->exec(current);
        CurrentTaskCallback = nullptr;
        // A task that freed itself reads as childless.
        if (current->child != nullptr) ExecChildTasks(current);
        if (walk.ended || walk.next == nullptr || walk.next == walk.first) return;
        walk.first = *headSlot;
        if (walk.first == nullptr) return;
        current = walk.next;
    }
}

void ExecTaskLevel(int32_t level) {
    if (level < 0 || level >= kTaskLevelCount) return;
    ExecRing(&TaskLevelHeads[level]);
}

void ExecChildTasks(Task* parent) {
    if (parent == nullptr) return;
    ExecRing(&parent->child);
}

void ExecAllTaskLevels() {
    for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
}

// ---------------------------------------------------------------------------
// Display walkers. Display callbacks must not create or free tasks of the ring
// they are drawn in; the first task is not re-read.

template <TaskCallback Task::*Member>
static void WalkDisplay(Task* first) {
    if (first == nullptr) return;
    Task* current = first;
    for (;;) {
        Task* next = current->next;
        TaskCallback callback = current->*Member;
        CurrentTaskCallback = callback;
        if (callback != nullptr) callback(current);
        CurrentTaskCallback = nullptr;
        if (current->child != nullptr) WalkDisplay<Member>(current->child);
        if (next == nullptr || next == first) return;
        current = next;
    }
}

void DisplayTaskList(Task* first) { WalkDisplay<&Task::display>(first); }
void DisplayChildTasks(Task* task) {
    if (task != nullptr) WalkDisplay<&Task::display>(task->child);
}
void SortedDisplayTaskList(Task* first) { WalkDisplay<&Task::sortedDisplay>(first); }
void Display3TaskList(Task* first) { WalkDisplay<&Task::display3>(first); }
void Display4TaskList(Task* first) { WalkDisplay<&Task::display4>(first); }
void Display5TaskList(Task* first) { WalkDisplay<&Task::display5>(first); }
void PreDisplayTaskList(Task* first) { WalkDisplay<&Task::preDisplay>(first); }

void PreDisplayTaskLevel(int32_t level) {
    if (level < 0 || level >= kTaskLevelCount) return;
    PreDisplayTaskList(TaskLevelHeads[level]);
}

// The sorted pass of a task's children: sortedDisplay of each child, then its
// own children, without touching `CurrentTaskCallback`.
static void SortedDisplayChildren(Task* parent) {
    Task* first = parent->child;
    if (first == nullptr) return;
    Task* current = first;
    for (;;) {
        Task* next = current->next;
        if (current->sortedDisplay != nullptr) current->sortedDisplay(current);
        SortedDisplayChildren(current);
        if (next == nullptr || next == first) return;
        current = next;
    }
}

void SortAndDisplayTasks(Task* first) {
    if (first == nullptr) return;
    uint32_t count = 0;
    Task* task = first;
    do {
        if (task->sortedDisplay != nullptr && task->objectWork != nullptr) ++count;
        task = task->next;
    } while (task != nullptr && task != first);
    if (count == 0) return;

    auto* depths = static_cast<float*>(AllocTagged(count * sizeof(float), kTaskSource, 1927));
    if (depths == nullptr) return;
    auto* tasks = static_cast<Task**>(AllocTagged(count * sizeof(Task*), kTaskSource, 1930));
    if (tasks == nullptr) {
        FreeTagged(depths, kTaskSource, 1932);
        return;
    }

    uint32_t n = 0;
    task = first;
    do {
        if (task->sortedDisplay != nullptr && task->objectWork != nullptr && n < count) {
            depths[n] = TaskViewDepth(task->objectWork->pos);
            tasks[n] = task;
            ++n;
        }
        task = task->next;
    } while (task != nullptr && task != first);

    // Bidirectional bubble sort by depth, ascending; swaps only when strictly
    // out of order, so equal depths keep their ring order. Each pass stops at
    // the last swap of the previous one.
    uint32_t low = 0;
    uint32_t high = n == 0 ? 0 : n - 1;
    while (low < high) {
        uint32_t lastSwap = low;
        for (uint32_t i = low; i < high; ++i) {
            if (depths[i] > depths[i + 1]) {
                std::swap(depths[i], depths[i + 1]);
                std::swap(tasks[i], tasks[i + 1]);
                lastSwap = i;
            }
        }
        high = lastSwap;
        if (low >= high) break;
        lastSwap = high;
        for (uint32_t i = high; i > low; --i) {
            if (depths[i - 1] > depths[i]) {
                std::swap(depths[i - 1], depths[i]);
                std::swap(tasks[i - 1], tasks[i]);
                lastSwap = i;
            }
        }
        low = lastSwap;
    }

    for (uint32_t i = 0; i < n; ++i) {
        Task* sorted = tasks[i];
        if (sorted->sortedDisplay != nullptr) sorted->sortedDisplay(sorted);
        SortedDisplayChildren(sorted);
    }

    FreeTagged(depths, kTaskSource, 1998);
    FreeTagged(tasks, kTaskSource, 1999);
}

bool ObjectLevelsHidden() {
    return HideObjectsMode == 3 || (HideObjectsMode == 1 && CurrentViewportIndex == 0) ||
           (HideObjectsMode == 2 && CurrentViewportIndex == 1);
}

// One display pass over levels 0, 1 and (unless hidden) 2-5, with the draw
// masks of the first pass.
static void RunPass(void (*walker)(Task*), int32_t maskLevel0, int32_t maskLevel1, int32_t maskObjects) {
    DrawPassMask = maskLevel0;
    walker(TaskLevelHeads[0]);
    DrawPassMask = maskLevel1;
    walker(TaskLevelHeads[1]);
    if (ObjectLevelsHidden()) return;
    DrawPassMask = maskObjects;
    for (int level = 2; level <= 5; ++level) walker(TaskLevelHeads[level]);
}

void DisplayTaskPasses() {
    // Pass 1: display.
    RunPass(&DisplayTaskList, 3, 1, 3);

    // Pass 2: sorted display; translucent meshes from here to the end.
    DrawPassMask = 2;
    SortAndDisplayTasks(TaskLevelHeads[0]);
    SortedDisplayTaskList(TaskLevelHeads[1]);
    if (!ObjectLevelsHidden()) {
        if (SortQueueAvailable()) {
            for (int level = 2; level <= 5; ++level) {
                Task* first = TaskLevelHeads[level];
                if (first == nullptr) continue;
                Task* task = first;
                do {
                    if (task->sortedDisplay != nullptr && task->objectWork != nullptr) QueueSortedTask(task, -1.0f);
                    task = task->next;
                } while (task != nullptr && task != first);
            }
            DrawSortQueueOnce();
        } else {
            for (int level = 2; level <= 5; ++level) SortAndDisplayTasks(TaskLevelHeads[level]);
        }
    }

    // Pass 3: display3.
    RunPass(&Display3TaskList, 2, 2, 2);
    // The screen fade sits between the third and the fourth pass.
    DrawTaskScreenFade();
    // Passes 4 and 5.
    RunPass(&Display4TaskList, 2, 2, 2);
    RunPass(&Display5TaskList, 2, 2, 2);
    DrawPassMask = 3;
}

void BeginTaskDisplay() {
    BeginTaskDisplayState();
    for (int level = 0; level <= 5; ++level) PreDisplayTaskLevel(level);
    EndTaskDisplayState();
}

// The debug switch of infinite rings keeps player 1 at 999 rings.
static void ApplyDebugRings() { GameHooks.applyDebugRings(); }

void DisplayAllTasks() {
    OpenTaskDisplayFrame();
    BeginTaskDisplay();
    DisplayTaskPasses();
    ApplyDebugRings();
    CloseTaskDisplayFrame();
}

void DisplayAllTasksSplit() {
    OpenTaskDisplayFrame();
    BeginTaskDisplay();
    int32_t viewports = ActiveViewportCount < 1 ? 1 : ActiveViewportCount;
    for (int32_t viewport = 0; viewport < viewports; ++viewport) {
        CurrentViewportIndex = viewport;
        SetTaskViewport(viewport);
        DisplayTaskPasses();
        // A pose is shown in the first viewport only.
        if (GameHooks.poseEffectActive()) break;
    }
    ApplyDebugRings();
    CloseTaskDisplayFrame();
}
