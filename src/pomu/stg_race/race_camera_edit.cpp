#include "src/pomu/stg_race/race_camera_edit.h"

#include <cstring>

#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"

RaceCameraEditState RaceCameraEdit = {};

namespace {

constexpr const char* kRaceCamEditSource = "Pomu/stg_race/alr_camera_edit";

RaceCameraPathNode* RaceCamEditNewPath(const RaceCameraCell& cell) {
    auto* node =
        static_cast<RaceCameraPathNode*>(CallocTagged(1, sizeof(RaceCameraPathNode), kRaceCamEditSource, __LINE__));
    if (node == nullptr) return nullptr;
    node->cell = cell;
    node->prev = RaceCameraEdit.lastPath;
    if (RaceCameraEdit.lastPath != nullptr) RaceCameraEdit.lastPath->next = node;
    else RaceCameraEdit.firstPath = node;
    RaceCameraEdit.lastPath = node;
    ++RaceCameraEdit.pathCount;
    return node;
}

RaceCameraPositionNode* RaceCamEditNewPosition(const RaceCameraPositionCell& cell) {
    auto* node = static_cast<RaceCameraPositionNode*>(
        CallocTagged(1, sizeof(RaceCameraPositionNode), kRaceCamEditSource, __LINE__));
    if (node == nullptr) return nullptr;
    node->cell = cell;
    node->prev = RaceCameraEdit.lastPosition;
    if (RaceCameraEdit.lastPosition != nullptr) RaceCameraEdit.lastPosition->next = node;
    else RaceCameraEdit.firstPosition = node;
    RaceCameraEdit.lastPosition = node;
    ++RaceCameraEdit.positionCount;
    return node;
}

}  // namespace

void ALR_FreeCameraCells() {
    for (RaceCameraPathNode* n = RaceCameraEdit.firstPath; n != nullptr;) {
        RaceCameraPathNode* next = n->next;
        FreeTagged(n, kRaceCamEditSource, __LINE__);
        n = next;
    }
    for (RaceCameraPositionNode* n = RaceCameraEdit.firstPosition; n != nullptr;) {
        RaceCameraPositionNode* next = n->next;
        FreeTagged(n, kRaceCamEditSource, __LINE__);
        n = next;
    }
    RaceCameraEdit = RaceCameraEditState{};
    RaceCameraEdit.menuState = 2;
}

void ALR_LoadCameraData(int32_t kind) {
    ALR_FreeCameraCells();
    ALR_ReadCameraFile(kind);
    // Both scans end at their first unused cell or at the end of their section.
    for (const RaceCameraCell& cell : RaceCameraData.path) {
        if (cell.used == 0) break;
        if (RaceCamEditNewPath(cell) == nullptr) break;
    }
    for (const RaceCameraPositionCell& cell : RaceCameraData.position) {
        if (cell.used == 0) break;
        if (RaceCamEditNewPosition(cell) == nullptr) break;
    }
    RaceCameraEdit.menuState = 2;
}

RaceCameraPathNode* ALR_AddPathCell(const RaceCameraCell& cell) {
    if (RaceCameraEdit.pathCount >= kRaceCameraMaxPathCells) {
        SayOnce("race camera: the path list is full (159 cells): no cell is added\n");
        return nullptr;
    }
    RaceCameraPathNode* node = RaceCamEditNewPath(cell);
    if (node != nullptr) RaceCameraEdit.currentPath = node;
    return node;
}

void ALR_SortAndStoreCells() {
    // Insertion sort by trigger; a node moves only past larger triggers, so
    // equal ones keep their order.
    RaceCameraPathNode* sorted = nullptr;
    RaceCameraPathNode* sortedLast = nullptr;
    for (RaceCameraPathNode* n = RaceCameraEdit.firstPath; n != nullptr;) {
        RaceCameraPathNode* next = n->next;
        RaceCameraPathNode* after = sortedLast;
        while (after != nullptr && after->cell.trigger > n->cell.trigger) after = after->prev;
        n->prev = after;
        n->next = after != nullptr ? after->next : sorted;
        if (n->next != nullptr) n->next->prev = n;
        else sortedLast = n;
        if (after != nullptr) after->next = n;
        else sorted = n;
        n = next;
    }
    RaceCameraEdit.firstPath = sorted;
    RaceCameraEdit.lastPath = sortedLast;
    int32_t slot = 0;
    for (RaceCameraPathNode* n = sorted; n != nullptr; n = n->next) {
        if (slot >= kRaceCameraMaxPathCells) {
            SayOnce("race camera: only 159 path cells are stored: the area needs the slot that ends the list\n");
            break;
        }
        RaceCameraData.path[slot] = n->cell;
        RaceCameraData.path[slot].used = 1;
        ++slot;
    }
    RaceCameraData.path[slot].used = 0;
    RaceCameraEdit.menuState = 2;
}
