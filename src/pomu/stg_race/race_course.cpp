#include "src/pomu/stg_race/race_course.h"

#include <string>

#include "port/byte_order.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/pomu/stg_race/race_record.h"

namespace {

const AL_RaceEdgePoint* RaceEdgeList(int32_t kind, RaceEdgeData side, int32_t count) {
    const void* list = FindStageData(RaceEdgeDataName(kind, side));
    if (list == nullptr || !InsideDataModule(list, size_t(count) * sizeof(AL_RaceEdgePoint))) return nullptr;
    return static_cast<const AL_RaceEdgePoint*>(list);
}

void RaceSayNoEdges(int32_t kind, const std::string& why) {
    SayOnce("race: course kind " + std::to_string(kind) + " has no course ground: " + why + "\n");
}

}  // namespace

bool ALR_CourseEdgesOf(int32_t kind, RaceCourseEdgeData* out) {
    if (out == nullptr) return false;
    *out = RaceCourseEdgeData{nullptr, nullptr, 0};
    const char* countName = RaceEdgeDataName(kind, RaceEdgeData::Count);
    if (countName == nullptr) return false;
    const void* countWord = FindStageData(countName);
    if (countWord == nullptr || !InsideDataModule(countWord, 4)) {
        RaceSayNoEdges(kind, "no edge lines in the data");
        return false;
    }
    const int32_t count = int32_t(byte_order::ReadLe32(static_cast<const uint8_t*>(countWord)));
    if (count < 2 || count > kRaceEdgeCapacity) {
        RaceSayNoEdges(kind, "its edge lines hold " + std::to_string(count) + " points");
        return false;
    }
    const AL_RaceEdgePoint* left = RaceEdgeList(kind, RaceEdgeData::Left, count);
    const AL_RaceEdgePoint* right = RaceEdgeList(kind, RaceEdgeData::Right, count);
    if (left == nullptr || right == nullptr) {
        RaceSayNoEdges(kind, "an edge line is missing or shorter than its count");
        return false;
    }
    *out = RaceCourseEdgeData{left, right, count};
    return true;
}

void ALR_SetCourseGround(int32_t kind) {
    RaceCourseEdgeData edges{nullptr, nullptr, 0};
    if (kind >= 0) ALR_CourseEdgesOf(kind, &edges);
    ALR_InstallCourseEdges(kind, edges);
}

void ALR_InstallCourseEdges(int32_t kind, const RaceCourseEdgeData& edges) {
    if (edges.left == nullptr || edges.right == nullptr || edges.count < 2) {
        AL_RaceCourseEdges = AL_RaceCourseEdgeLists{kind, nullptr, nullptr, 0};
        return;
    }
    AL_RaceCourseEdges = AL_RaceCourseEdgeLists{kind, edges.left, edges.right, edges.count};
}
