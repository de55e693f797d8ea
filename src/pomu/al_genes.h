// A creature's genes: pairs of alleles made at random, from a record that came
// over the handheld link, or mixed from two parents. At birth they give the
// record its stat grades, life span, personality, resting face and colours; a
// rebirth writes the lived personality back into them; evolution raises one
// grade with its allele.
//
// Every draw is r = crt::rand() / 32768 (single precision); products are
// truncated toward zero. "A random allele" of a pair is the first when
// trunc(r x -1.99) is 0 and the second when it is -1.
#pragma once
#include <cstdint>

#include "src/pomu/pomu_data.h"

struct Task;

// The garden core's fixed tuning values used by the genes.
constexpr int32_t kGeneLifeBase = 3000;
constexpr int32_t kGeneLifeStep = 100;
constexpr float kGeneAxisFactor = 0.0f;
constexpr uint16_t kEmotionStartLimit = 10000;

// Resting face by personality class (index c330 + 3 x c331 + 9 x c332).
extern const uint8_t AL_RestEyeTable[27];
extern const uint8_t AL_RestMouthTable[27];

// A random allele of a pair (one draw).
uint8_t AL_RandomAllele(const uint8_t pair[2]);

void AL_GeneCreateRandom(PomuGenes* genes);
// Genes for a creature received over the handheld link: its grade bytes give
// the grade pairs, its byte 26 (1-11) the texture pair.
void AL_GeneFromHandheldGrades(const PomuData* received, PomuGenes* genes);
// Random genes whose texture pair is the handheld record's byte 1 when its
// byte 26 is 1-11.
void AL_GeneFromHandheldEgg(PomuGenes* genes, const uint8_t* handheldRecord);
// Birth: grades, life, personality, face and colours from the genes; the owner
// mark and serial from the current garden save (whose birth counter rises).
void AL_InitDataFromGenes(PomuGenes* genes, PomuData* data);
void AL_InitEmotionStart(PomuEmotionBlock* emotion);
void AL_RebirthData(PomuData* data, PomuGenes* genes);
void AL_RaiseGradeForKind(PomuData* data, PomuGenes* genes);
void AL_RaiseGradeForStat(int32_t stat, PomuGenes* genes, PomuData* data);
void AL_GeneBreed(Task* parentA, Task* parentB, PomuGenes* child);
void AL_GeneMix(const PomuGenes* a, const PomuGenes* b, PomuGenes* child);

// The four colour pairs a colour code sets (both alleles each); false for a
// code outside 1-68, which sets none.
struct AL_ColourCodeRow {
    uint8_t colour, flat, texture, shiny;
};
bool AL_ColourCodeAlleles(int32_t code, AL_ColourCodeRow* out);
