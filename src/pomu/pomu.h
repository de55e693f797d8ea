// The garden's services used outside the garden: its save-file check and the
// karate and race mode rows' managers. The garden mode itself is pomu_mode.h's.
#pragma once
#include <cstdint>

struct Task;

constexpr const char* kGardenSaveFilePath = "./resource/gd_PC/SAVEDATA/QELVINX__ALF";
// 0 for a negative slot (without looking at the disk); else 1 when the garden
// save file exists, 0 when not.
int32_t GardenSaveFileExists(int32_t slot);

extern Task* GardenKarateManager;
extern Task* GardenRaceManager;

// The "pomu_karate" and "pomu_race" rows' prologs and epilogs (the kernel's
// mode table reaches them through its hooks): each prolog makes its row's
// manager task once.
void PomuKarateProlog();
void PomuKarateEpilog();
void PomuRaceProlog();
void PomuRaceEpilog();
