// Looking up tasks by name on one level of the task ring, as the stage tests
// do to see which objects a stage started, kept or freed.
#pragma once
#include <cstring>
#include <vector>

#include "src/kernel/task.h"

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

}  // namespace stagetest
