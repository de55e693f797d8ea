// Placeholders of the karate flow's globals and tables until the flow lands.
#include "src/pomu/stg_karate/karate_main.h"

KarateMainWork* KarateMain = nullptr;
Task* KarateMainTask = nullptr;
const KarateOpponentRow KarateOpponentTable[kKarateOpponentRows] = {};
const KarateAbilityRow KarateAbilityRows[kKarateAbilityRows] = {};
const uint8_t KarateOpponentTemplates[kKarateTemplateRows][kKarateTemplateSize] = {};
uint8_t* KarateNameFile = nullptr;
uint32_t KarateNameFileSize = 0;
