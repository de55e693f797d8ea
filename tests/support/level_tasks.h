// Looking up tasks by name on one level of the task ring, as the stage tests
// do to see which objects a stage started, kept or freed.
#pragma once
#include <cstring>
#include <vector>

#include "src/kernel/task.h"
#include "src/player/player.h"

namespace stagetest {

// Every task on `level` whose name is `name`, in ring order.
inline std::vector<Task*> Tasks(int level, const char* name) {
    std::vector<Task*> out;
    Task* first = TaskLevelHeads[level];
    if (first == nullptr) return out;
    Task* t = first;
    do {
        if (t->name != nullptr && std::strcmp(t->name, name) == 0) out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return out;
}

inline int CountTasks(int level, const char* name) { return static_cast<int>(Tasks(level, name).size()); }

// The first task on `level` named `name`, or null.
inline Task* FindTask(int level, const char* name) {
    const std::vector<Task*> found = Tasks(level, name);
    return found.empty() ? nullptr : found.front();
}

// Every live task (one not waiting to be freed) named `name` on any level,
// level by level in ring order.
inline std::vector<Task*> LiveTasks(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && t->exec != &FreeTask && std::strcmp(t->name, name) == 0) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

inline int CountLiveTasks(const char* name) { return static_cast<int>(LiveTasks(name).size()); }

// Whether `task` is on a level's ring and not waiting to be freed.
inline bool TaskLive(const Task* task) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        const Task* t = head;
        do {
            if (t == task && t->exec != &FreeTask) return true;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return false;
}

// The first task named `name` on any level (live or waiting to be freed), or
// null.
inline Task* FindTaskOnAnyLevel(const char* name) {
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) return t;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return nullptr;
}

// The number of tasks on `task`'s child ring.
inline int ChildCount(const Task* task) {
    if (task->child == nullptr) return 0;
    int n = 0;
    const Task* t = task->child;
    do {
        ++n;
        t = t->next;
    } while (t != nullptr && t != task->child);
    return n;
}

// A test's player task dropped: its destructor and record let go (the record
// is the test's), the task freed, and its slot and player `player`'s task
// table entry emptied. Nothing when the slot is empty.
inline void DropPlayerTask(Task** slot, int player) {
    if (*slot == nullptr) return;
    (*slot)->destructor = nullptr;
    (*slot)->userWork = nullptr;
    FreeTask(*slot);
    *slot = nullptr;
    PlayerTasks[player] = nullptr;
}

}  // namespace stagetest
