// The stadium: the hall of the cave menu, from where the player goes to the
// race entrance, karate or back. Its prolog makes the master
// "AL_StadiumMaster" (level 3); the master's first exec loads the area (land,
// the stadium's texture lists by the text language, lights, music
// "pomu_l_m.adx", the registry, the cave guide and the cave menu, the camera
// manager and the garden camera's view, the message file "msgPomuStadium")
// and suspends player 0 out of view at (1000, -1000, 1000); its exec keeps the
// player facing one way; its destructor undoes the loader and lets player 0
// run again. The cave's Pomubot stands at (0, 0, 3) (cave_pomubot.h); the cave
// menu (cave_menu.h) leads to the race entrance, karate or the neutral garden.
#pragma once
#include <cstdint>

struct Task;

void PomuStgStadiumProlog();
void PomuStgStadiumEpilog();

void AL_StadiumMaster(Task* task);
void AL_StadiumMasterExec(Task* task);
void AL_StadiumMasterDestructor(Task* task);

extern Task* StadiumMasterTask;
// The stadium's texture lists while it runs: 0 the object list
// "AL_TEX_STADIUM_OBJ", 1 the cave menu's list of the text language; null
// otherwise.
struct VxTexlist* AL_StadiumTexlist(int32_t index);

// Where the suspended player waits, the guide's place and the garden camera.
constexpr float kStadiumPlayerPlace[3] = {1000.0f, -1000.0f, 1000.0f};
constexpr float kStadiumGuidePlace[3] = {0.0f, 0.0f, 3.0f};
constexpr float kStadiumCameraEye[3] = {0.0f, 5.0f, 28.0f};
constexpr float kStadiumCameraTarget[3] = {0.0f, 5.0f, 0.0f};
