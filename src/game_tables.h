// The tables the root of src/ fills in the folders below it: the hook tables
// of the kernel, the land, the player and the common objects, and the stage
// list. Each is filled once, when the program starts, before its main runs.
#pragma once

void InstallGameHooks();
void InstallFrontEndCalls();
void InstallHudCalls();
void InstallLandCalls();
void InstallPlayerCalls();
void InstallObjectCalls();
void InstallStageList();

// True once the tables are filled. The build makes every program that links
// the game link this (the linker is told the name), so the tables are filled
// wherever the whole game is.
extern bool GameTablesInstalled;
