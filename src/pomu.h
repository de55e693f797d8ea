// The garden's services used outside the garden: its save-file check, its mode
// rows (the garden main mode "ALMAIN  " and the karate and race managers) and the
// texturing switches of the chunk-model draws. The garden itself comes later: its
// mode does nothing yet and ends at once.
#pragma once
#include <cstdint>

struct ModeDescriptor;
struct Task;

constexpr const char* kGardenSaveFilePath = "./resource/gd_PC/SAVEDATA/QELVINX__ALF";
bool GardenSaveFileExists();

extern ModeDescriptor GardenMainMode;  // "ALMAIN  ", kind 0
extern Task* GardenKarateManager;
extern Task* GardenRaceManager;

// Texturing switches: count how often each was asked (the shader constants are
// set by the render device once it exists).
void vxTexturingOff();
void vxTexturingOn();
int32_t TexturingSwitches();
