#include "src/pomu/al_genes.h"

#include <algorithm>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"

const uint8_t AL_RestEyeTable[27] = {0, 0, 0, 0, 0,  0,  0,  0, 0, 9, 0, 0, 0, 0,
                                     4, 0, 0, 4, 10, 10, 10, 9, 0, 4, 0, 4, 4};
const uint8_t AL_RestMouthTable[27] = {0, 0, 4, 8, 0, 4, 0, 0, 3, 0, 1, 1, 0, 0, 0, 0, 3, 3, 0, 1, 1, 0, 4, 4, 3, 3, 3};

namespace {

// Offsets in the garden save: the owner mark and the birth counter.
constexpr size_t kSaveOwnerMark = 4;
constexpr size_t kSaveBirthCounter = 28;

// trunc(r x scale) for a fresh draw.
int32_t DrawTimes(float scale) { return crt::FloatToInt(crt::Rand01() * scale); }

// A 16-bit word at a record offset inside the emotion block (292 onward).
void WriteEmotionWord(PomuEmotionBlock* emotion, size_t recordOffset, uint16_t value) {
    auto* bytes = reinterpret_cast<uint8_t*>(emotion);
    const size_t at = recordOffset - offsetof(PomuData, emotion);
    byte_order::WriteLe16(bytes + at, value);
}

void RandomLifePersonalityTraits(PomuGenes* g) {
    for (uint8_t& allele : g->life) allele = uint8_t(DrawTimes(9.9999f));
    for (auto& pair : g->personality)
        for (uint8_t& allele : pair) allele = uint8_t(DrawTimes(4.9999f));
    for (auto& pair : g->traits)
        for (uint8_t& allele : pair) allele = uint8_t(DrawTimes(5.9999f));
}

void RandomGrades(PomuGenes* g) {
    const float r = crt::Rand01();
    if (r < 0.33f) {
        // A shuffle of the five grades 0-4 over stats 0-4; stats 5-7 keep 0.
        uint8_t list[5] = {0, 1, 2, 3, 4};
        for (int k = 0; k < 10; ++k) {
            const int32_t i = DrawTimes(4.9999f);
            const int32_t j = DrawTimes(4.9999f);
            std::swap(list[i], list[j]);
        }
        for (int s = 0; s < 5; ++s) g->grades[s][0] = g->grades[s][1] = list[s];
    } else if (r < 0.66f) {
        for (auto& pair : g->grades) pair[0] = pair[1] = uint8_t(1 + DrawTimes(2.9999f));
    } else {
        // Fourteen raises over the eight stats, none above 5.
        for (int raised = 0; raised < 14;) {
            const int32_t s = DrawTimes(7.9999f);
            if (g->grades[s][0] < 5) {
                ++g->grades[s][0];
                ++g->grades[s][1];
                ++raised;
            }
        }
    }
}

uint8_t LargerAllele(const uint8_t pair[2]) { return std::max(pair[0], pair[1]); }

// The non-zero allele of a pair, a random one of two non-zero alleles, 0 when
// both are 0.
uint8_t NonZeroAllele(const uint8_t pair[2]) {
    if (pair[0] != 0 && pair[1] != 0) return AL_RandomAllele(pair);
    return pair[0] != 0 ? pair[0] : pair[1];
}

void DerivePersonality(const PomuGenes* g, PomuData* d) {
    for (int j = 0; j < 13; ++j) d->emotion.personality[j] = int8_t((AL_RandomAllele(g->personality[j]) - 2) * 40);
}

int32_t FaceClass(int8_t value) { return value < -45 ? 0 : value < 45 ? 1 : 2; }

}  // namespace

uint8_t AL_RandomAllele(const uint8_t pair[2]) {
    // trunc(r x -1.99) is 0 or -1: the first or the second allele.
    const int32_t step = crt::FloatToInt(crt::Rand01() * -1.99f);
    return pair[step == 0 ? 0 : 1];
}

bool AL_ColourCodeAlleles(int32_t code, AL_ColourCodeRow* out) {
    AL_ColourCodeRow row{};
    if (code >= 1 && code <= 13) row = {uint8_t(code), 1, 0, 0};
    else if (code >= 14 && code <= 26) row = {uint8_t(code - 13), 0, 0, 0};
    else if (code == 27) row = {0, 0, 0, 1};
    else if (code >= 28 && code <= 40) row = {uint8_t(code - 27), 1, 0, 1};
    else if (code >= 41 && code <= 53) row = {uint8_t(code - 40), 0, 0, 1};
    else if (code >= 54 && code <= 68) row = {0, 0, uint8_t(code - 53), 0};
    else return false;
    if (out != nullptr) *out = row;
    return true;
}

void AL_GeneCreateRandom(PomuGenes* genes) {
    if (genes == nullptr) return;
    std::memset(genes, 0, sizeof *genes);
    RandomGrades(genes);
    RandomLifePersonalityTraits(genes);  // axis and colour pairs stay 0
}

void AL_GeneFromHandheldGrades(const PomuData* received, PomuGenes* genes) {
    if (genes == nullptr) return;
    std::memset(genes, 0, sizeof *genes);
    if (received == nullptr) return;
    for (int s = 0; s < 8; ++s) genes->grades[s][0] = genes->grades[s][1] = received->statGrade[s];
    RandomLifePersonalityTraits(genes);
    const uint8_t texture = received->handheldColour;
    if (texture >= 1 && texture <= 11) genes->texture[0] = genes->texture[1] = texture;
}

void AL_GeneFromHandheldEgg(PomuGenes* genes, const uint8_t* handheldRecord) {
    if (genes == nullptr) return;
    AL_GeneCreateRandom(genes);
    if (handheldRecord == nullptr) return;
    const uint8_t colour = handheldRecord[offsetof(PomuData, handheldColour)];
    if (colour >= 1 && colour <= 11) genes->texture[0] = genes->texture[1] = handheldRecord[1];
}

void AL_InitEmotionStart(PomuEmotionBlock* emotion) {
    if (emotion == nullptr) return;
    WriteEmotionWord(emotion, 324, uint16_t(DrawTimes(5000.0f)));
    WriteEmotionWord(emotion, 326, 0);
    WriteEmotionWord(emotion, 328, uint16_t(3000 + DrawTimes(6000.0f)));
    WriteEmotionWord(emotion, 330, uint16_t(DrawTimes(999.9999f)));
    WriteEmotionWord(emotion, 332, uint16_t(DrawTimes(5000.0f)));
    WriteEmotionWord(emotion, 334, 0);
    WriteEmotionWord(emotion, 336, uint16_t(DrawTimes(8000.0f)));
    WriteEmotionWord(emotion, 338, 0);
    WriteEmotionWord(emotion, 340, kEmotionStartLimit);
    WriteEmotionWord(emotion, 342, kEmotionStartLimit);
    WriteEmotionWord(emotion, 344, 0);
}

void AL_InitDataFromGenes(PomuGenes* genes, PomuData* data) {
    if (genes == nullptr || data == nullptr) return;
    genes->applied = 1;
    data->kind = kPomuKindChild;
    data->birthMark = 0xFF;

    std::memcpy(data->ownerMark, GardenSaveData + kSaveOwnerMark, sizeof data->ownerMark);
    data->word152 = 0;
    data->word156 = 0;
    const uint32_t births = byte_order::ReadLe32(GardenSaveData + kSaveBirthCounter);
    data->serial = int32_t(births);
    byte_order::WriteLe32(GardenSaveData + kSaveBirthCounter, births + 1);

    data->statPoints[4] = 0;
    for (int s = 0; s < 8; ++s) {
        const uint8_t* pair = genes->grades[s];
        const bool larger = crt::Rand01() < 0.7f;
        data->statGrade[s] = larger ? std::max(pair[0], pair[1]) : std::min(pair[0], pair[1]);
    }

    const int32_t life = LargerAllele(genes->life) * kGeneLifeStep + kGeneLifeBase;
    data->life = data->lowestLife = uint16_t(life);

    data->axisA = kGeneAxisFactor * float(AL_RandomAllele(genes->axisA));
    data->axisB = kGeneAxisFactor * float(AL_RandomAllele(genes->axisB));
    data->alignment = kGeneAxisFactor * float(AL_RandomAllele(genes->alignment));

    AL_InitEmotionStart(&data->emotion);
    DerivePersonality(genes, data);
    for (int t = 0; t < 3; ++t) data->emotion.traits[t] = int8_t(AL_RandomAllele(genes->traits[t]));

    const int32_t face = FaceClass(data->emotion.personality[0]) + 3 * FaceClass(data->emotion.personality[1]) +
                         9 * FaceClass(data->emotion.personality[2]);
    data->restEye = AL_RestEyeTable[face];
    data->restMouth = AL_RestMouthTable[face];

    if (genes->colourCode != 0) {
        AL_ColourCodeRow row;
        // A code outside the table is kept as the record's code but sets no allele.
        if (AL_ColourCodeAlleles(genes->colourCode, &row)) {
            genes->colour[0] = genes->colour[1] = row.colour;
            genes->flat[0] = genes->flat[1] = row.flat;
            genes->texture[0] = genes->texture[1] = row.texture;
            genes->shiny[0] = genes->shiny[1] = row.shiny;
        }
        data->colourCode = genes->colourCode;
        genes->colourCode = 0;
    }
    data->bodyColour = NonZeroAllele(genes->colour);
    data->texture = NonZeroAllele(genes->texture);
    data->flatColour = AL_RandomAllele(genes->flat) != 0 ? 1 : 0;
    data->shiny = (genes->shiny[0] != 0 || genes->shiny[1] != 0) ? 1 : 0;
}

void AL_RebirthData(PomuData* data, PomuGenes* genes) {
    if (data == nullptr || genes == nullptr) return;
    for (int s = 0; s < 8; ++s) {
        data->statProgress[s] = 0;
        data->statLevel[s] = 1;
        data->statPoints[s] = uint16_t(std::min<int32_t>(data->statPoints[s], 5000) / 10);
    }
    for (int j = 0; j < 13; ++j) {
        uint8_t* pair = genes->personality[j];
        const int32_t step = crt::FloatToInt(crt::Rand01() * -1.99f);
        pair[step == 0 ? 0 : 1] = uint8_t(data->emotion.personality[j] / 40 + 2);
    }
    data->knowledge = 0;
    for (uint8_t& memory : data->memory)
        if (crt::Rand01() < 0.3f) memory = 0xFF;
    data->emotion.drives[0] &= 0xFF00;

    // The start values overwrite the trait bytes too; the traits lived are
    // kept, the personality is drawn again from the genes.
    int8_t traits[3];
    std::memcpy(traits, data->emotion.traits, sizeof traits);
    AL_InitEmotionStart(&data->emotion);
    DerivePersonality(genes, data);
    std::memcpy(data->emotion.traits, traits, sizeof traits);

    const int32_t life = data->life / 10 + LargerAllele(genes->life) * kGeneLifeStep + kGeneLifeBase;
    data->life = data->lowestLife = uint16_t(life);
    data->age = 0;
    data->adultAge = 0;

    float alignment = 0.0f;
    if (data->kind >= 6 && (data->kind - 6) % 3 == 0) alignment = 1.0f;
    else if (data->kind >= 7 && (data->kind - 7) % 3 == 0) alignment = -1.0f;
    data->alignment = alignment;
    data->axisA = data->axisB = 0.0f;
    const float resets[3] = {0.0f, 0.0f, alignment};  // the floats at 180, 184 and 188
    std::memcpy(data->pad180, resets, sizeof resets);
    data->evolution = 0.0f;
}

void AL_RaiseGradeForStat(int32_t stat, PomuGenes* genes, PomuData* data) {
    if (genes == nullptr || data == nullptr || stat < 0 || stat >= 8) return;
    const uint8_t grade = data->statGrade[stat];
    if (grade >= 5) return;
    uint8_t* pair = genes->grades[stat];
    if (pair[0] == grade) ++pair[0];
    else if (pair[1] == grade) ++pair[1];
    data->statGrade[stat] = uint8_t(grade + 1);
}

void AL_RaiseGradeForKind(PomuData* data, PomuGenes* genes) {
    if (data == nullptr) return;
    const int32_t kind = data->kind;
    int32_t stat;
    if (kind >= 8 && kind <= 19) stat = (kind - 8) / 3;  // 8-10: 0 ... 17-19: 3
    else if ((kind >= 5 && kind <= 7) || (kind >= 20 && kind <= 22)) stat = 4;
    else return;
    AL_RaiseGradeForStat(stat, genes, data);
}

void AL_GeneMix(const PomuGenes* a, const PomuGenes* b, PomuGenes* child) {
    if (child == nullptr) return;
    std::memset(child, 0, sizeof *child);
    if (a == nullptr || b == nullptr) return;
    // The 32 pairs from the grades to the shiny pair.
    constexpr size_t kFirst = offsetof(PomuGenes, grades);
    constexpr size_t kEnd = offsetof(PomuGenes, shiny) + 2;
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* pc = reinterpret_cast<uint8_t*>(child);
    for (size_t at = kFirst; at < kEnd; at += 2) {
        pc[at] = AL_RandomAllele(pa + at);
        pc[at + 1] = AL_RandomAllele(pb + at);
    }
}

void AL_GeneBreed(Task* parentA, Task* parentB, PomuGenes* child) {
    const PomuWork* a = PomuWorkOf(parentA);
    const PomuWork* b = PomuWorkOf(parentB);
    if (a == nullptr || b == nullptr || a->data == nullptr || b->data == nullptr) {
        if (child != nullptr) std::memset(child, 0, sizeof *child);
        return;
    }
    const PomuGenes genesA = a->data->genes;
    const PomuGenes genesB = b->data->genes;
    AL_GeneMix(&genesA, &genesB, child);
}
