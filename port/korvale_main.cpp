// Program entry point: hands the command line to the shell.
//
// With KORVALE_EXIT_REPORT=1 the program writes one line to stdout when it ends:
// whether it had a window on a display, the frames it ran, the game blocks the
// memory manager still holds and the steps of the shut-down in their order, then,
// when a player 0 ran, its final position, highest height, lowest height, its
// rings, the stage frame it first ran in with the stage ended (with where it
// was the step before) and the actions it went through, and when the
// cameras ran, camera 0's last eye and how often it ended inside a collision
// volume; after the actions, the score, the technique scores shown, player 0's
// health gauge and the gravity axis codes it ran under (each change once), and
// when a second player ran, player 1's final position, first and last stage
// frames, steps and actions (before the camera's fields). When
// the garden ran, `garden=` the checksum of the current garden buffer with the
// neutral garden's creature watch (`creatures=` live on its last frame,
// `watched=` its frames, `steady=` the frames on which the creatures, the
// registry and their behaviours agreed) and `areas=` the areas it loaded and
// the garden's flag word, and `gardenload=` what the garden's load found in
// its save file (missing, loaded, bad, unreadable), `life=` each creature's
// hunger on the watch's last frame, the fruit registered and the eggs
// hatched, creatures evolved, reborn and died, `trees=` the garden's tree
// plots by stage, and `decisions=` the creatures' decisions and the rows that
// won them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/app_shell.h"
#include "src/camera/camera.h"
#include "src/cart/kart_mode.h"
#include "src/frontend/advertise.h"
#include "src/kernel/memory.h"
#include "src/kernel/play_probe.h"
#include "src/player/playerload.h"
#include "src/pomu/garden_report.h"

#if defined(__SANITIZE_ADDRESS__)
// The off-screen GL library keeps its context state to the end of the process;
// the leak check of sanitizer builds looks at the program's own memory only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
#endif

namespace {

// KORVALE_FRONTEND must be a front-end script, or a list of them separated by
// ',', each of which the menus can follow: one that does not parse would play
// as the title's plain wait without a word. Empty or unset: no script.
std::string FrontEndScriptCheck() {
    const char* env = std::getenv("KORVALE_FRONTEND");
    if (env == nullptr || env[0] == '\0') return "";
    const std::string text(env);
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        const std::string one = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        FrontEndScript parsed;
        if (!ParseFrontEndScript(one.c_str(), &parsed))
            return "KORVALE_FRONTEND=\"" + text + "\": \"" + one +
                   "\" is not a front-end script.\nREADME.md lists the scripts under KORVALE_FRONTEND; "
                   "unset it for the title's own wait.";
        if (comma == std::string::npos) return "";
        from = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = JoinCommandLine(argc, argv);
    SetStartCheck(FrontEndScriptCheck);
    WatchShutdown();
    WinMain(nullptr, nullptr, commandLine.c_str(), 0);
    ReportProbedFrames();
    const char* report = std::getenv("KORVALE_EXIT_REPORT");
    if (ShellEnteredLoop() && report != nullptr && std::strcmp(report, "1") == 0) {
        std::printf("window=%d frames=%d blocks=%u shutdown=%s", ShellOpenedWindow() ? 1 : 0,
                    static_cast<int>(FramesRun()), static_cast<unsigned>(GameBlocksHeld()), ShutdownTrace().c_str());
        // Player 0's final position and highest height, as exact float bits.
        if (PlayerZeroTrace.valid != 0) {
            std::printf(" player0=%.9g,%.9g,%.9g highest=%.9g frames=%u-%u steps=%u", PlayerZeroTrace.last.x,
                        PlayerZeroTrace.last.y, PlayerZeroTrace.last.z, PlayerZeroTrace.highest,
                        PlayerZeroTrace.firstFrame, PlayerZeroTrace.lastFrame, PlayerZeroTrace.steps);
            // Its lowest height, its rings at its last step, and the stage frame of its
            // first step with the stage ended with its position at the step before
            // ("-": the stage did not end while it ran).
            std::printf(" lowest=%.9g rings=%d", PlayerZeroTrace.lowest, static_cast<int>(PlayerZeroTrace.rings));
            if (PlayerZeroTrace.cleared != 0)
                std::printf(" ended=%u at=%.9g,%.9g,%.9g", PlayerZeroTrace.clearedFrame, PlayerZeroTrace.beforeEnd.x,
                            PlayerZeroTrace.beforeEnd.y, PlayerZeroTrace.beforeEnd.z);
            else std::printf(" ended=-");
        }
        // The actions it went through, each change once.
        if (PlayerZeroTrace.valid != 0) {
            std::printf(" actions=");
            for (uint32_t i = 0; i < PlayerZeroTrace.actionCount && i < kPlayerRunTraceActions; ++i)
                std::printf(i == 0 ? "%u" : ",%u", static_cast<unsigned>(PlayerZeroTrace.actions[i]));
            // The score, the technique scores shown and its health gauge at its last step.
            std::printf(" score=%d techniques=%d health=%.9g", static_cast<int>(PlayerZeroTrace.score),
                        static_cast<int>(PlayerZeroTrace.techniques), PlayerZeroTrace.health);
            // The gravity axis codes it ran under, each change once (3: normal).
            std::printf(" gravity=");
            for (uint32_t i = 0; i < PlayerZeroTrace.gravityCount && i < kPlayerRunTraceGravity; ++i)
                std::printf(i == 0 ? "%u" : ",%u", static_cast<unsigned>(PlayerZeroTrace.gravity[i]));
        }
        // Player 1's final position, its first and last stage frames, its steps and
        // the actions it went through, when a second player ran.
        if (PlayerOneTrace.valid != 0) {
            std::printf(" player1=%.9g,%.9g,%.9g frames1=%u-%u steps1=%u actions1=", PlayerOneTrace.last.x,
                        PlayerOneTrace.last.y, PlayerOneTrace.last.z, PlayerOneTrace.firstFrame,
                        PlayerOneTrace.lastFrame, PlayerOneTrace.steps);
            for (uint32_t i = 0; i < PlayerOneTrace.actionCount && i < kPlayerRunTraceActions; ++i)
                std::printf(i == 0 ? "%u" : ",%u", static_cast<unsigned>(PlayerOneTrace.actions[i]));
        }
        // Camera 0's last eye and the passes it ended inside a collision volume.
        if (CameraZeroTrace.valid != 0)
            std::printf(" camera0=%.9g,%.9g,%.9g inside=%d", CameraZeroTrace.eye.x, CameraZeroTrace.eye.y,
                        CameraZeroTrace.eye.z, static_cast<int>(CameraZeroTrace.insideVolume));
        // The last kart race: its karts' slots in rank order and its race frames.
        if (KartReport.valid != 0) {
            std::printf(" kart=");
            for (int32_t i = 0; i < KartReport.count && i < 6; ++i)
                std::printf(i == 0 ? "%d" : ",%d", static_cast<int>(KartReport.order[i]));
            std::printf("@%u kartlaps=", static_cast<unsigned>(KartReport.frames));
            for (int32_t i = 0; i < KartReport.count && i < 6; ++i)
                std::printf(i == 0 ? "%d" : ",%d", static_cast<int>(KartReport.laps[i]));
            std::printf(" kartend=%d@%d", static_cast<int>(KartReport.endCode),
                        static_cast<int>(KartReport.endCounter));
        }
        if (GardenExitReport garden{}; AL_GardenExitReport(&garden))
            std::printf(" garden=%08X creatures=%d watched=%u steady=%u", static_cast<unsigned>(garden.checksum),
                        static_cast<int>(garden.creatures), static_cast<unsigned>(garden.watched),
                        static_cast<unsigned>(garden.steady));
        if (GardenExitReport garden{}; AL_GardenExitReport(&garden))
            std::printf(
                " bodies=%s areas=%s gardenload=%s life=%s trees=%s race=%s racesel=%s karate=%s decisions=%s "
                "kinder=%s shop=%s",
                garden.bodies, garden.areas, garden.load, garden.life, garden.trees, garden.race, garden.raceSelection,
                garden.karate, garden.decisions, garden.kinder, garden.shop);
        std::printf("\n");
    }
    // The report is out before the libraries' exit handlers run (the shut-down's
    // watch ends the process without them when one of them waits for ever).
    std::fflush(stdout);
    MarkShutdownStep("exit-report");
    // A start that stopped (no resource tree or an empty one, a front-end script
    // that does not parse, no window, no render device) is a failed run; the
    // reason was written to standard error.
    return ShellStartFailure().empty() ? 0 : 1;
}
