// Placeholder definitions until the race's own files land (deleted then).
#include "src/cart/kart.h"
#include "src/cart/kart_race.h"

void SetRivalTuning(int32_t, const uint8_t*) {}
void DriveRivalKart(Task*) {}
void ReturnRivalToPath(Task*) {}
void HandKartToAutopilot(Task*) {}
KartRaceGlobals KartRace;
Task* CreateRaceManager() { return nullptr; }
void startGoalExec(Task*) {}
void RankKarts(float*, int32_t, int32_t*) {}
int32_t CrossedNodeLine(int32_t, Task*) { return 0; }
void cartResultExec(Task*) {}
void StartKartRace() {}
