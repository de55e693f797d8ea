// The garden's world registry: every creature, egg, item, tree and toy holds
// one entry in the category of its kind. Creatures scan the categories to find
// things; an entry also carries a link between two things, a target to turn or
// walk to and a small message word between linked partners.
#pragma once
#include <cstdint>

struct Task;

struct ALW_Entry {
    uint16_t category;   // fixed when the registry is cleared
    uint16_t index;      // position in its category, fixed likewise
    uint16_t kind;       // set at registration
    uint16_t linkState;  // 0 none; bit 0x2 flagged
    void* data;          // the owner's saved record or other data
    int32_t linkId;      // -1 none
    uint8_t objectValues[36];  // the owner's and its user's (holding offsets at 40, 44, 48 of the entry)
    uint16_t message;
    int16_t word2;   // -1 after a reset
    uint16_t word3;  // 0 after a reset
    Task* task;      // null: a free entry
    ALW_Entry* partner;
    ALW_Entry* target;
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ALW_Entry) == 72, "ALW_Entry is 72 bytes");
#endif

constexpr int kAlwCategoryCount = 11;
constexpr int kAlwCategorySlots = 64;
enum AlwCategory : int32_t {
    kAlwPomu = 0,
    kAlwEgg = 1,
    kAlwAnimal = 2,
    kAlwFruit = 3,
    kAlwTreeStore = 4,
    kAlwPlot = 5,
    kAlwToy = 6,
    kAlwSeed = 7,
    kAlwSpare = 8,
    kAlwHat = 9,
    kAlwNone = 10,
};
