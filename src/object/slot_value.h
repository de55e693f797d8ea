// Plain values kept in a task's work slots: objects whose record needs no
// velocity, auxiliary or user work keep a float or an integer in the slot's
// low 32 bits instead. Their destructors clear such slots before the task is
// freed, so that the task's release never takes the value for a record.
#pragma once
#include <cstdint>
#include <cstring>

template <class Slot>
inline float SlotFloat(Slot* const& slot) {
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
template <class Slot>
inline void SetSlotFloat(Slot*& slot, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    slot = reinterpret_cast<Slot*>(static_cast<uintptr_t>(bits));
}
template <class Slot>
inline int32_t SlotInt(Slot* const& slot) {
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot)));
}
template <class Slot>
inline void SetSlotInt(Slot*& slot, int32_t value) {
    slot = reinterpret_cast<Slot*>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
}
