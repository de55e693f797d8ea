#include "src/land/path_data.h"

#include <cmath>
#include <cstring>

#include "platform/win_debug.h"
#include "platform/win_module.h"
#include "port/qtx_datadll.h"

namespace {

size_t PointSize(int32_t format) {
    switch (format) {
        case 1: return sizeof(PathPoint);
        case 2: return sizeof(PathPointUp);
        default: return sizeof(VxVector);
    }
}

// True when [at, at + bytes) lies inside the image [base, base + size).
bool Inside(uintptr_t at, size_t bytes, uintptr_t base, size_t size) {
    return at >= base && at - base <= size && bytes <= size - (at - base);
}

}  // namespace

TaskCallback PathControlRoutine(PathControl control) {
    switch (control) {
        case PathControl::Rail: return &RailPathInit;
        case PathControl::RailInverted: return &RailPathInitInverted;
        case PathControl::Trigger: return &PathTriggerExec;
        case PathControl::TriggerAction1: return &PathTriggerAction1Exec;
        case PathControl::Flow: return &FlowPathExec;
        case PathControl::None: break;
    }
    return nullptr;
}

const PathRecord* const* TakePathList(const void* symbol, const PathControl* controls, int32_t controlCount) {
    if (symbol == nullptr || DataModule == nullptr || DataModule->handle == nullptr) return nullptr;
    const uint8_t* image = win::ModuleImageBase(DataModule->handle);
    const size_t size = win::ModuleImageSize(DataModule->handle);
    const uintptr_t base = reinterpret_cast<uintptr_t>(image);
    const uintptr_t start = reinterpret_cast<uintptr_t>(symbol);
    if (image == nullptr || !Inside(start, 0, base, size) || start == base + size) return nullptr;

    static PathRecord taken[kPathListCapacity];
    static const PathRecord* list[kPathListCapacity + 1];
    int32_t count = 0;
    bool bad = false;
    bool ended = false;
    int32_t index = 0;
    for (uintptr_t at = start; Inside(at, sizeof(uint32_t), base, size); at += sizeof(uint32_t), ++index) {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
        if (word == 0) {
            ended = true;
            break;
        }
        PathRecord record;
        if (!Inside(word, sizeof record, base, size) || count == kPathListCapacity) {
            bad = true;
            continue;
        }
        std::memcpy(&record, reinterpret_cast<const void*>(uintptr_t(word)), sizeof record);
        const int32_t format = PathFormat(&record);
        const uintptr_t points = reinterpret_cast<uintptr_t>(record.points.get());
        const bool good = format <= 2 && record.count >= 2 && points % 4 == 0 &&
                          Inside(points, size_t(record.count) * PointSize(format), base, size) &&
                          std::isfinite(record.totalLength) && record.totalLength > 0.0f;
        if (!good) {
            bad = true;
            continue;
        }
        record.control =
            PathControlRoutine(index < controlCount && controls != nullptr ? controls[index] : PathControl::None);
        taken[count] = record;
        list[count] = &taken[count];
        ++count;
    }
    static bool said = false;
    if ((bad || !ended) && !said) {
        said = true;
        win::OutputDebugString("paths: a bad record of the list was skipped\n");
    }
    list[count] = nullptr;
    return count > 0 ? list : nullptr;
}

int32_t StartStagePaths(int32_t stage) {
    const StagePathNames* names = FindStagePathNames(stage);
    const PathRecord* const* paths = nullptr;
    if (names != nullptr) paths = TakePathList(FindStageData(names->list), names->controls, kStagePathControlCapacity);
    StartManagePath(paths);
    int32_t count = 0;
    if (paths != nullptr)
        while (paths[count] != nullptr) ++count;
    return count;
}
