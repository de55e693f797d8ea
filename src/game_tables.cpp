// Fills the lower folders' hook tables and installs the stage list while the
// program starts, before its main runs: the folders below read them from their
// first frame on, and a test may still set a hook of its own afterwards.
#include "src/game_tables.h"

namespace {

bool InstallGameTables() {
    InstallGameHooks();
    InstallFrontEndCalls();
    InstallHudCalls();
    InstallLandCalls();
    InstallPlayerCalls();
    InstallObjectCalls();
    InstallStageList();
    return true;
}

}  // namespace

bool GameTablesInstalled = InstallGameTables();
