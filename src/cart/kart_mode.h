// The kart mode ("CART    "): stage 70 (the story course) and stage 71 (a
// race from the front end). Its init loads the bank, lights, texture lists and
// the course's set file; its first exec loads the course and the karts; the
// first "RESTART_OBJ" placement sets the race up.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"

struct Task;
struct KartWork;

extern ModeDescriptor KartModeDescriptor;  // "CART    "
// The mode row's prolog: makes the descriptor current.
void SelectKartMode();
void InitKartMode();
int32_t KartModeExec();
void FreeKartMode();
// Run once by the first "RESTART_OBJ" placement.
void SetUpKartRace();
void SpawnKarts(int32_t story);

// ---- Kart models and tables (kart_models.cpp)
void LoadKartRows();
void LoadKartModels();
void ReleaseKartModels();
void SwapInSpecialKart(int32_t kind);
int32_t LoadKartPackage(const char* fileName);
void FreeKartPackage();

// ---- Presentation the kart mode keeps state for (kart_display.cpp)
void DrawKart(Task* kart);
void DrawKartShade(Task* kart);
void KartEngineSound(Task* kart);
// Plays the kart's sound 0 (engine) or 1 (boost) of its kind's pair.
void PlayKartSound(Task* kart, int32_t which);
// 1 while the kart is on a tunnel part.
int32_t IsInTunnel(const KartWork* kart);
