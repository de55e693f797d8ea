// Stand-ins for the hero family's routines that come with later work: each
// answers 0 or does nothing (see vantu_support.h).
#include "src/figure/vantu/vantu_support.h"

int32_t CheckVantuAttackButton(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t CheckVantuJetBoost(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t CheckVantuBounce(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t CheckVantuSecondJump(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t OfferVantuLightSpeedAttack(ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t CheckVantu2PSpecialAttack(ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t OfferVantuLightDash(ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
Task* FindVantuPullTarget(ObjectWork*, PlayerWork*) { return nullptr; }
int32_t RunVantuAttackAction(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }

int32_t StartVantuLightDash(ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t StartVantuLightSpeedAttack(ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
int32_t StartVantu2PSpecial(int32_t, ObjectWork*, PlayerWork*, VantuWork*) { return 0; }
void StartVantuRailGrind(ObjectWork*, PlayerWork*, VantuWork*) {}
void StartVantuPathHang(ObjectWork*, PlayerWork*, VantuWork*) {}
void StartVantuRampLaunch(ObjectWork*, PlayerWork*, VantuWork*) {}
void StartPosBar2P(int32_t) {}

void UpdateVantuGrind(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void UpdateVantuHang(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void UpdateVantuLift(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void UpdateVantuThrow(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void UpdateVantuRideThrow(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void UpdateVantuPickUp(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}
void MoveVantuAttackAction(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) {}

void StartVantuWaterSplash(int32_t) {}
