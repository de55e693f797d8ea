#include "cri/base/cri_list.h"

#include <new>

#include "cri/base/cri_error.h"

bool criList_Contains(const CriList* list, const CriListItem* item) {
    for (const CriListItem* i = list->first; i != nullptr; i = i->next) {
        if (i == item) return true;
    }
    return false;
}

namespace {
bool Linked(const CriList* list, const CriListItem* item) {
    return item->previous != nullptr || item->next != nullptr || list->first == item;
}
}  // namespace

void criList_Append(CriList* list, CriListItem* item) {
    if (item == nullptr || Linked(list, item)) {
        criErr_NotifyMessage(kCriErrLevelError, "E2009051101:CriList: Internal Error1");
        return;
    }
    item->previous = list->last;
    item->next = nullptr;
    if (list->last != nullptr) {
        list->last->next = item;
    } else {
        list->first = item;
    }
    list->last = item;
    ++list->count;
}

void criList_Prepend(CriList* list, CriListItem* item) {
    if (item == nullptr || Linked(list, item)) {
        criErr_NotifyMessage(kCriErrLevelError, "E2009051101:CriList: Internal Error1");
        return;
    }
    item->previous = nullptr;
    item->next = list->first;
    if (list->first != nullptr) {
        list->first->previous = item;
    } else {
        list->last = item;
    }
    list->first = item;
    ++list->count;
}

void criList_Remove(CriList* list, CriListItem* item) {
    if (item == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2009051108:CriList: Internal Error8");
        return;
    }
    if (!criList_Contains(list, item)) return;
    if (item->previous != nullptr) {
        item->previous->next = item->next;
    } else {
        list->first = item->next;
    }
    if (item->next != nullptr) {
        item->next->previous = item->previous;
    } else {
        list->last = item->previous;
    }
    item->previous = item->next = nullptr;
    --list->count;
}

bool criList_AppendValue(CriList* list, void* value) {
    void* p = criHeapIf_AllocFix(list->heap, sizeof(CriListItemWithHeap), "CriListItemWithHeap", 4);
    if (p == nullptr) return false;
    auto* item = new (p) CriListItemWithHeap();
    item->value = value;
    criList_Append(list, item);
    return true;
}

uint32_t criList_RemoveValue(CriList* list, void* value) {
    uint32_t removed = 0;
    for (CriListItem* i = list->first; i != nullptr;) {
        CriListItem* next = i->next;
        if (static_cast<CriListItemWithHeap*>(i)->value == value) {
            criList_Remove(list, i);
            criHeapIf_Free(list->heap, i);
            ++removed;
        }
        i = next;
    }
    return removed;
}

void criList_ClearValues(CriList* list) {
    while (list->first != nullptr) {
        CriListItem* i = list->first;
        criList_Remove(list, i);
        criHeapIf_Free(list->heap, i);
    }
}
