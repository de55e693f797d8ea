// Placeholder definitions until the mode's own files land (deleted then).
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"

ModeDescriptor KartModeDescriptor = {
    {'C', 'A', 'R', 'T', ' ', ' ', ' ', ' '}, ModeKindPlay, InitKartMode, FreeKartMode, KartModeExec};
void SelectKartMode() { SetCurrentMode(&KartModeDescriptor); }
void InitKartMode() {}
int32_t KartModeExec() { return 0; }
void FreeKartMode() {}
void SetUpKartRace() {}
void SpawnKarts(int32_t) {}
void LoadKartRows() {}
void LoadKartModels() {}
void ReleaseKartModels() {}
void SwapInSpecialKart(int32_t) {}
int32_t LoadKartPackage(const char*) { return 0; }
void FreeKartPackage() {}
void DrawKart(Task*) {}
void DrawKartShade(Task*) {}
void KartEngineSound(Task*) {}
void PlayKartSound(Task*, int32_t) {}
int32_t IsInTunnel(const KartWork*) { return 0; }
KartModelRow KartModelRows[kKartKinds];
KartModeGlobals KartMode;
KartPadRing KartPads;
const PadState* KartPadOf(const KartWork*) { return nullptr; }
