// The creature record kept in the garden save: `PomuData` (the first 1,244
// bytes of a 2,048-byte slot), its gene block `PomuGenes` and the 50-byte
// `PomuStatusRecord` snapshot carried across areas. The offsets are part of the
// save format, so every field is pinned by an assertion; bytes not named here
// are kept as they were read.
#pragma once
#include <cstddef>
#include <cstdint>

// Kinds of a creature record (byte 128).
enum PomuKind : uint8_t {
    kPomuKindBlank = 0,  // never brought to life: made into a child with random genes
    kPomuKindEgg = 1,
    kPomuKindChild = 2,
    kPomuKindChildShapeA = 3,  // morph targets only
    kPomuKindChildShapeB = 4,
    kPomuKindAdultFirst = 5,  // 5-19: five groups of three adult forms
    kPomuKindAdultLast = 19,
    kPomuKindSpecialFirst = 20,  // 20-22 special forms, 23-25 forms with their own icon
    kPomuKindMax = 25,
};

struct PomuGenes {
    uint8_t applied;     // 1 once the record was brought to life from these genes
    uint8_t colourCode;  // 1-68 applied at birth, then cleared; 0 none
    uint8_t unused2[90];
    uint8_t grades[8][2];  // grade alleles of the eight stats (0-5)
    uint8_t life[2];       // 0-9
    uint8_t axisA[2];
    uint8_t axisB[2];
    uint8_t alignment[2];
    uint8_t personality[13][2];  // 0-4
    uint8_t traits[3][2];        // 0-5
    uint8_t colour[2];           // 0 none
    uint8_t flat[2];
    uint8_t texture[2];  // 0 none
    uint8_t shiny[2];
    uint8_t unused156[8];
};
static_assert(sizeof(PomuGenes) == 164, "PomuGenes is 164 bytes");
static_assert(offsetof(PomuGenes, grades) == 92 && offsetof(PomuGenes, life) == 108);
static_assert(offsetof(PomuGenes, personality) == 116 && offsetof(PomuGenes, traits) == 142);
static_assert(offsetof(PomuGenes, colour) == 148 && offsetof(PomuGenes, shiny) == 154);

// The emotion block at record offset 292: moods, drives, personality, traits.
struct PomuEmotionBlock {
    uint8_t head[8];         // 292-299
    uint8_t moods[8];        // 300-307
    uint16_t drives[11];     // 308-328
    int8_t personality[13];  // 330-342
    int8_t traits[3];        // 343-345
};
static_assert(sizeof(PomuEmotionBlock) == 54, "the emotion block is 54 bytes");

// One record per player character: liking, fear, time since the last meeting
// and the number of meetings.
struct PomuRelation {
    int8_t liking;     // -100..100
    uint8_t fear;      // 0..200
    uint16_t absence;  // ages with the record
    uint16_t meetings;
};
static_assert(sizeof(PomuRelation) == 6, "a relationship record is 6 bytes");

struct PomuAcquaintance {
    uint8_t head[2];
    uint16_t absence;  // time since the last meeting; ages
    uint8_t rest[24];
};
static_assert(sizeof(PomuAcquaintance) == 28, "an acquaintance record is 28 bytes");

struct PomuData {
    uint8_t valid;  // 0xFF with kind 0: must not be brought to life
    uint8_t pad1[17];
    uint8_t name[8];  // up to 7 font codes and a 0
    uint8_t handheldColour;
    uint8_t pad27[5];
    uint8_t statProgress[8];  // 0-99
    uint8_t statGrade[8];
    uint8_t statLevel[8];    // 0-99
    uint16_t statPoints[8];  // at most 4000
    uint8_t pad72[56];
    uint8_t kind;    // PomuKind
    uint8_t garden;  // 1-3
    int16_t attitude;
    uint8_t birthMark;  // 0xFF at birth
    uint8_t pad133;
    uint16_t age;
    uint16_t adultAge;
    uint16_t lowestLife;
    uint16_t life;  // 0-9999
    uint16_t rebirthCount;
    uint8_t ownerMark[8];
    int32_t word152;
    int32_t word156;
    int32_t serial;
    uint32_t ageingCounter;
    float axisA;  // -1..1
    float axisB;
    float alignment;  // -1 dark .. 1 hero
    uint8_t pad180[12];
    float evolution;  // 0..1.2
    uint8_t pad196[13];
    uint8_t restEye;
    uint8_t restMouth;
    uint8_t iconStyle;
    uint8_t pad212;
    uint8_t headgear;
    uint8_t costume;
    uint8_t jewel;
    uint8_t bodyColour;
    uint8_t flatColour;
    uint8_t texture;
    uint8_t shiny;
    uint8_t colourCode;
    uint8_t displayForm;  // 0 normal, 1 racer, 2 runner, 3 special model, 4 normal
    uint8_t specialModel;
    uint8_t pad223[41];
    uint16_t prizes;
    uint8_t pad266[14];
    int32_t knowledge;
    uint8_t memory[8];  // 0xFF empty
    PomuEmotionBlock emotion;
    int8_t condition[6];  // also the skill bytes (bit 7)
    uint32_t lessons;
    uint16_t toyKnowledge;
    uint8_t pad358[2];
    int32_t memoryCounter;
    PomuRelation relations[6];
    uint8_t pad400[20];
    PomuAcquaintance acquaintances[20];
    uint8_t pad980[100];
    PomuGenes genes;
};
static_assert(sizeof(PomuData) == 1244, "PomuData is 1,244 bytes");
static_assert(offsetof(PomuData, name) == 18 && offsetof(PomuData, statPoints) == 56);
static_assert(offsetof(PomuData, kind) == 128 && offsetof(PomuData, attitude) == 130);
static_assert(offsetof(PomuData, age) == 134 && offsetof(PomuData, rebirthCount) == 142);
static_assert(offsetof(PomuData, ownerMark) == 144 && offsetof(PomuData, serial) == 160);
static_assert(offsetof(PomuData, axisA) == 168 && offsetof(PomuData, evolution) == 192);
static_assert(offsetof(PomuData, restEye) == 209 && offsetof(PomuData, headgear) == 213);
static_assert(offsetof(PomuData, colourCode) == 220 && offsetof(PomuData, specialModel) == 222);
static_assert(offsetof(PomuData, prizes) == 264 && offsetof(PomuData, knowledge) == 280);
static_assert(offsetof(PomuData, memory) == 284 && offsetof(PomuData, emotion) == 292);
static_assert(offsetof(PomuData, condition) == 346 && offsetof(PomuData, lessons) == 352);
static_assert(offsetof(PomuData, toyKnowledge) == 356 && offsetof(PomuData, memoryCounter) == 360);
static_assert(offsetof(PomuData, relations) == 364 && offsetof(PomuData, acquaintances) == 420);
static_assert(offsetof(PomuData, genes) == 1080);

// The snapshot applied on creation after an area change or an activity.
struct PomuStatusRecord {
    uint8_t kind;
    uint8_t restEye;
    uint8_t restMouth;
    uint8_t iconStyle;
    uint8_t looks[7];   // record bytes 213-219
    uint8_t memory[8];  // record bytes 284-291
    uint8_t pad19;
    int16_t axes[4];  // axis A, axis B, alignment, evolution, each x 10,000
    uint8_t name[8];
    uint16_t statPoints[7];  // stats 0-6
};
static_assert(sizeof(PomuStatusRecord) == 50, "PomuStatusRecord is 50 bytes");
static_assert(offsetof(PomuStatusRecord, memory) == 11 && offsetof(PomuStatusRecord, axes) == 20);
static_assert(offsetof(PomuStatusRecord, name) == 28 && offsetof(PomuStatusRecord, statPoints) == 36);

// One index over the emotion block: 0-7 the mood bytes (300 + n), 8-18 the
// drive words (292 + 2n), 19 and above the signed bytes from 330 (311 + n).
// Outside 0..34 it reads 0.
inline int32_t AL_EmotionValueOf(const PomuData* data, int32_t n) {
    if (data == nullptr || n < 0) return 0;
    if (n < 8) return data->emotion.moods[n];
    if (n < 19) return data->emotion.drives[n - 8];
    if (n < 19 + 13 + 3) return n < 32 ? data->emotion.personality[n - 19] : data->emotion.traits[n - 32];
    return 0;
}
