#include "src/land/path_data.h"

#include <cmath>
#include <cstring>

#include "port/qtx_datadll.h"
#include "src/kernel/say_once.h"
#include "src/land/land_hooks.h"

namespace {

size_t PointSize(int32_t format) {
    switch (format) {
        case 1: return sizeof(PathPoint);
        case 2: return sizeof(PathPointUp);
        default: return sizeof(VxVector);
    }
}

// True when [at, at + bytes) lies inside the data module's image.
bool Inside(uintptr_t at, size_t bytes) { return DataModuleSpan(reinterpret_cast<const void*>(at)).Holds(bytes); }

}  // namespace

TaskCallback PathControlRoutine(PathControl control) {
    switch (control) {
        case PathControl::Rail: return LandCalls.railPathInit;
        case PathControl::RailInverted: return LandCalls.railPathInitInverted;
        case PathControl::Trigger: return LandCalls.pathTrigger;
        case PathControl::TriggerAction1: return LandCalls.pathTriggerAction1;
        case PathControl::Flow: return LandCalls.flowPath;
        case PathControl::None: break;
    }
    return nullptr;
}

const PathRecord* const* TakePathList(const void* symbol, const PathControl* controls, int32_t controlCount) {
    // The list must start inside the image, before its end.
    if (!DataModuleSpan(symbol).Holds(1)) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(symbol);

    static PathRecord taken[kPathListCapacity];
    static const PathRecord* list[kPathListCapacity + 1];
    int32_t count = 0;
    bool bad = false;
    bool ended = false;
    int32_t index = 0;
    for (uintptr_t at = start; Inside(at, sizeof(uint32_t)); at += sizeof(uint32_t), ++index) {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
        if (word == 0) {
            ended = true;
            break;
        }
        PathRecord record;
        if (!Inside(word, sizeof record) || count == kPathListCapacity) {
            bad = true;
            continue;
        }
        std::memcpy(&record, reinterpret_cast<const void*>(uintptr_t(word)), sizeof record);
        const int32_t format = PathFormat(&record);
        const uintptr_t points = reinterpret_cast<uintptr_t>(record.points.get());
        const bool good = format <= 2 && record.count >= 2 && points % 4 == 0 &&
                          Inside(points, size_t(record.count) * PointSize(format)) &&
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
    if (bad || !ended) SayOnce(said, "paths: a bad record of the list was skipped\n");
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
