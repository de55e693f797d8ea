// The garden's services used outside the garden: its save-file check and its mode
// rows (the garden main mode "ALMAIN  " and the karate and race managers). The
// garden itself comes later: its mode does nothing yet and ends at once.
#pragma once
#include <cstdint>

struct ModeDescriptor;
struct Task;

constexpr const char* kGardenSaveFilePath = "./resource/gd_PC/SAVEDATA/QELVINX__ALF";
// 0 for a negative slot (without looking at the disk); else 1 when the garden
// save file exists, 0 when not.
int32_t GardenSaveFileExists(int32_t slot);

extern ModeDescriptor GardenMainMode;  // "ALMAIN  ", kind 0
extern Task* GardenKarateManager;
extern Task* GardenRaceManager;
