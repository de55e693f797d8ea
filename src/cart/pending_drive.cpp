// Placeholder definitions until the driving's own files land (deleted then).
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"

Task* CreateKart(const KartSpawn*) { return nullptr; }
void InitKart(Task*) {}
void FreeKart(Task*) {}
void cartExecuter(Task*) {}
void LaunchKart(Task*, const VxVector*) {}
void CollideKartWithCar(Task*, const VxVector*) {}
void GiveInvincibility(Task*) {}
void ClearKartHistories() {}
KartParams KartParamRows[kKartKinds];
const KartParams KartSpecialParamRows[6] = {};
const KartParams KartDefaultParamRows[kKartKinds] = {};
KartHistory KartHistories[kKartPlayers];
KartWork* KartWorkOf(Task*) { return nullptr; }
