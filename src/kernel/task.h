// The task kernel. All game logic runs as tasks: an exec callback run once per
// logic step, display callbacks run in fixed passes, a destructor, and up to four
// work records. Tasks live in eight level rings; a task may have a ring of
// children that run and draw right after it, depth first.
//
// Levels: 0 system and mode managers, the front end, fades; 1 players and
// managers; 2-5 objects, enemies and effects (freed together by
// `FreeObjectTasks`); 6 linked but never run or drawn by the frame passes;
// 7 not a list (tasks made at level 7 stay unlinked, used for children).
//
// A freed task's block stays readable for ten frame sweeps (memory manager), and
// its links and callbacks read as null, so a walk can look at a task after the
// task's own code freed it.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"

struct Task;
struct CollisionRecord;  // src/land/c_colli.h
struct SetObjectSlot;    // src/object/set.h

// Every task callback: callback(task), no result. A null callback is skipped.
using TaskCallback = void (*)(Task*);

// The position record every object has.
struct ObjectWork {
    uint8_t action;
    uint8_t nextAction;
    uint8_t kind;
    uint8_t character;  // not used by the kernel; players keep their exact character here
    uint16_t flags;     // a player's bits: kPlayerFlag* (src/player/player_flags.h)
    uint16_t spare;
    VxAngle3 ang;  // 65,536 per turn
    VxVector pos;
    VxVector scale;
    CollisionRecord* collision;  // released by `CollisionFree` when the task is freed
};

// The other three work slots. Their contents belong to their users; the kernel
// only allocates, zeroes and frees them. Owners may hang their own tagged
// records in these slots instead. Their users keep records of words and
// pointers in them, so on a 64-bit host each slot holds twice its 32-bit bytes.
constexpr size_t kTaskWorkScale = sizeof(void*) / 4;
struct alignas(void*) PlayerVelocityWork {
    uint8_t data[64 * kTaskWorkScale];
};
struct alignas(void*) TaskAuxWork {
    uint8_t data[56 * kTaskWorkScale];
};
struct alignas(void*) TaskUserWork {
    uint8_t data[16 * kTaskWorkScale];
};

struct Task {
    Task* next;                  // next task of the ring (level ring, or the parent's child ring)
    Task* prev;                  // previous task of the ring
    Task* parent;                // null for level tasks
    Task* child;                 // first child (head of the child ring), null when none
    TaskCallback exec;           // once per logic step; `EmptyFunction` by default
    TaskCallback display;        // display pass 1
    TaskCallback destructor;     // called first by `FreeTask`
    TaskCallback display3;       // display pass 3
    TaskCallback sortedDisplay;  // display pass 2 (depth-sorted on levels 0 and 2-5)
    TaskCallback display4;       // display pass 4
    TaskCallback display5;       // display pass 5
    TaskCallback preDisplay;     // pre-display pass (`BeginTaskDisplay`)
    SetObjectSlot* setEntry;     // placement record; its flags lose bit 0 when the task is freed
    ObjectWork* objectWork;
    PlayerVelocityWork* velocityWork;
    TaskAuxWork* auxWork;
    TaskUserWork* userWork;  // or the owner's own tagged record
    const char* name;        // the exec function's name; null for child tasks
    uintptr_t spare[2];      // the owner's: counters, or a link or record of its own
};

// A task's user work read as a record of the caller's own (null without a
// task or work); the record must fit the 16 bytes.
template <class T>
T* TaskUserWorkAs(Task* task) {
    static_assert(sizeof(T) <= sizeof(TaskUserWork), "the work fits the user work");
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<T*>(task->userWork) : nullptr;
}

// A spare word used as a 32-bit counter: its low 32 bits.
inline uint32_t& TaskSpareWord32(Task* task, int index) { return *reinterpret_cast<uint32_t*>(&task->spare[index]); }

KORVALE_ASSERT_LAYOUT32(sizeof(Task) == 80, "Task is 80 bytes behind its tag");
KORVALE_ASSERT_LAYOUT32(sizeof(ObjectWork) == 48, "ObjectWork is 48 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(PlayerVelocityWork) == 64, "PlayerVelocityWork is 64 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(TaskAuxWork) == 56, "TaskAuxWork is 56 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(TaskUserWork) == 16, "TaskUserWork is 16 bytes");

constexpr int kTaskLevelCount = 8;
constexpr int kTaskLevelLate = 6;      // linked, never run or drawn by the frame passes
constexpr int kTaskLevelUnlinked = 7;  // not a list

// Work flags of `CreateTaskWithWorks` and `CreateChildTask`.
constexpr uint32_t kTaskWorkVelocity = 1;
constexpr uint32_t kTaskWorkObject = 2;
constexpr uint32_t kTaskWorkAux = 4;
constexpr uint32_t kTaskWorkUser = 8;

// Ring heads of the eight levels (null when empty) and the callback that is
// running (set before each exec and display call of a level walk, 0 between
// calls and after `FreeTask`). Shared routines test `CurrentTaskCallback` to
// tell whether they run inside a task callback.
extern Task* TaskLevelHeads[kTaskLevelCount];
extern TaskCallback CurrentTaskCallback;

// Display globals.
extern int32_t DrawPassMask;          // bit 0 opaque meshes, bit 1 translucent; 3 outside the passes
extern uint8_t HideObjectsMode;       // 0 none; 1 hide levels 2-5 in viewport 0; 2 in viewport 1; 3 everywhere
extern int32_t CurrentViewportIndex;  // the viewport being drawn in split screen
extern int32_t ActiveViewportCount;   // viewports drawn by `DisplayAllTasksSplit` (1 or 2)

// The program-wide function that does nothing: the default exec, the "no
// handler" value of data tables and the empty slot of callback tables.
void EmptyFunction(Task* task);
// `EmptyFunction` as a pointer of another callback type, for tables whose slots
// take other arguments; only compare it, or call it where arguments are ignored.
template <class Fn>
inline Fn EmptyFunctionAs() {
    return reinterpret_cast<Fn>(&EmptyFunction);
}

// Creation. All return null on exhausted memory and leave nothing behind.
Task* CreateTask(int32_t level, TaskCallback exec, const char* name);
Task* CreateTaskWithWorks(uint32_t flags, int32_t level, TaskCallback exec, const char* name);
Task* CreateChildTask(uint32_t flags, TaskCallback exec, Task* parent);

// Freeing. `FreeTask` calls the destructor first, frees the children, unlinks
// the task, frees what the work slots still hold and clears the placement's
// present bit. A destructor that frees a record held in a work slot clears that
// slot itself (`FreeTaskWorkSlot` does both).
void FreeTask(Task* task);
Task* KillTaskNextStep(Task* task);  // exec = FreeTask; returns the task
// As an exec: waits while the task has children, then sets exec to `FreeTask`.
// Called as a plain function (exec anything else): frees the children.
void FreeTaskWhenChildless(Task* task);
void FreeObjectTasks();  // levels 2-5
void FreeAllTasks();     // levels 0-7

// Work records, zero-filled; null on failure.
ObjectWork* AllocObjectWork();
PlayerVelocityWork* AllocVelocityWork();
TaskAuxWork* AllocAuxWork();
TaskUserWork* AllocUserWork();
// Frees the record held in one of the task's work slots and clears the slot.
// `slot` is the address of one of task's work fields (objectWork, velocityWork,
// auxWork or userWork).
void FreeTaskWorkSlot(Task* task, void* slot);
// Frees the task's velocity work when it holds one: a kernel record a
// placement row filled gives the slot back before an object's own record
// takes it.
inline void FreeTaskVelocityWork(Task* task) {
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

// Exec passes.
void ExecTaskLevel(int32_t level);
void ExecAllTaskLevels();  // levels 0 to 5 in order
void ExecChildTasks(Task* parent);

// Display passes.
void DisplayAllTasks();
void DisplayAllTasksSplit();
void BeginTaskDisplay();
void DisplayTaskPasses();
void SortAndDisplayTasks(Task* first);
void PreDisplayTaskLevel(int32_t level);
// Per-callback ring walkers: each runs its callback for every task of the ring
// from `first`, each task's children right after it.
void DisplayTaskList(Task* first);
void DisplayChildTasks(Task* task);
void SortedDisplayTaskList(Task* first);
void Display3TaskList(Task* first);
void Display4TaskList(Task* first);
void Display5TaskList(Task* first);
void PreDisplayTaskList(Task* first);

// Whether levels 2-5 are hidden in the current viewport.
bool ObjectLevelsHidden();
