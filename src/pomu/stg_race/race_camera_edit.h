// The race camera's cell lists: the path cells and the position cells of the
// loaded camera file as two linked lists, which a cell editor adds to, sorts
// and stores back into the camera data area the race camera reads. Only the
// list operations are here; no menu opens them in the running game.
#pragma once
#include <cstdint>

#include "src/pomu/stg_race/race_camera.h"

struct RaceCameraPathNode {
    RaceCameraCell cell;
    RaceCameraPathNode* next;
    RaceCameraPathNode* prev;
};
struct RaceCameraPositionNode {
    RaceCameraPositionCell cell;
    RaceCameraPositionNode* next;
    RaceCameraPositionNode* prev;
};

// The editor's state: both lists, their counts and current cells.
struct RaceCameraEditState {
    RaceCameraPathNode* firstPath;
    RaceCameraPathNode* lastPath;
    RaceCameraPositionNode* firstPosition;
    RaceCameraPositionNode* lastPosition;
    int32_t pathCount;
    int32_t positionCount;
    RaceCameraPathNode* currentPath;
    RaceCameraPositionNode* currentPosition;
    int32_t menuState;  // 0 camera control, 2 back to the menu, 3 list empty
};
extern RaceCameraEditState RaceCameraEdit;

// The area holds at most 159 path cells before the slot that ends the list.
constexpr int32_t kRaceCameraMaxPathCells = kRaceCameraPathSlots - 1;

// Frees every node of both lists and clears the state; menu state 2.
void ALR_FreeCameraCells();
// Frees the lists, reads the kind's camera file (the area is cleared when it
// cannot be read) and builds the lists from the area: one node per used path
// slot in file order, one per used position cell; menu state 2.
void ALR_LoadCameraData(int32_t kind);
// A new path node after the last, holding the cell, made current; null when
// the list already holds 159 cells or memory runs out.
RaceCameraPathNode* ALR_AddPathCell(const RaceCameraCell& cell);
// Sorts the path list by trigger (equal triggers keep their order) and copies
// it into the area with used flag 1, then a slot with used flag 0; cells past
// the 159th are not stored. Menu state 2.
void ALR_SortAndStoreCells();
