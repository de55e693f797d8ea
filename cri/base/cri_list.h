// Intrusive doubly linked lists of the audio engine, and lists of plain values
// whose items are allocated from the list's heap.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"

struct CriListItem {
    CriListItem* previous = nullptr;
    CriListItem* next = nullptr;
};

struct CriList {
    CriListItem* first = nullptr;
    CriListItem* last = nullptr;
    CriHeap heap = nullptr;  // for lists of values
    uint32_t count = 0;
};
static_assert(sizeof(void*) != 4 || sizeof(CriList) == 16);

// An item that is already in a list is refused ("CriList: Internal Error1").
void criList_Append(CriList* list, CriListItem* item);
void criList_Prepend(CriList* list, CriListItem* item);
// No item: "CriList: Internal Error8". An item of another list is left alone.
void criList_Remove(CriList* list, CriListItem* item);
bool criList_Contains(const CriList* list, const CriListItem* item);

// A list item that carries a value and is allocated from the list's heap (12 bytes).
struct CriListItemWithHeap : CriListItem {
    void* value = nullptr;
};
static_assert(sizeof(void*) != 4 || sizeof(CriListItemWithHeap) == 12);

// Appends a value; false when the heap has no room for the item (not reported here).
bool criList_AppendValue(CriList* list, void* value);
// Removes every item holding the value; returns how many.
uint32_t criList_RemoveValue(CriList* list, void* value);
void criList_ClearValues(CriList* list);
