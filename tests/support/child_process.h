// Child processes for the whole-program tests: the game or the fixture builder
// started in a folder with its own environment changes, its output kept in
// files, waited for with a bound.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// One variable of a child's environment: its own copy of the value, so that a
// value built in a temporary string outlives the call that made it.
struct Env {
    Env(std::string n, const char* v) : name(std::move(n)), set(v != nullptr), value(v != nullptr ? v : "") {}
    Env(std::string n, const std::string& v) : name(std::move(n)), set(true), value(v) {}
    Env(std::string n, bool s, std::string v) : name(std::move(n)), set(s), value(std::move(v)) {}
    std::string name;
    bool set;  // false: removed
    std::string value;
};

struct Child {
    pid_t pid = -1;
    int status = -1;  // for callers that reap it themselves: its exit status once ended
    std::string out, err;
};

// The whole contents of a file ("" when it cannot be read).
std::string ReadAll(const std::string& path);

// The game and the fixture builder under test (KORVALE_TEST_PROGRAM,
// KORVALE_FIXTURE_PROGRAM).
std::string Program();
std::string Fixture();

// How many times longer the programs may take than on a native machine:
// KORVALE_TEST_TIME_SCALE (at least 1).
double TimeScale();

// Whether the programs are the address-sanitizer build, which runs several
// times slower than the optimised one: on a loaded machine its frames cannot
// keep an audio device fed in real time, so the checks that match captured
// sound sample by sample are the optimised build's.
constexpr bool kSanitizedPrograms =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Starts argv in dir with the given environment changes; stdout and stderr go to
// files in dir (TAG.out, TAG.err). The child leads a process group of its own,
// so a run that has to be stopped is stopped with everything it started (a
// display server and the program inside it).
Child Start(const std::vector<std::string>& argv, const std::string& dir, const std::vector<Env>& env,
            const std::string& tag);

// Waits for the child, at most `seconds` times TimeScale(): its exit status, -2
// when a signal ended it, -1 when it did not end in time (its group is then killed).
int Wait(Child& child, double seconds);

// Frames the start-up logos take before the front end runs its script: two
// pictures, each faded in and out over 31 frames and held for 120.
constexpr int kLogoFrames = 4 * 31 + 2 * 120 + 6;

// A frame limit that leaves `frames` after the logos.
inline std::string AfterLogos(int frames) { return std::to_string(frames + kLogoFrames); }

// Whole-program runs that check no pixel draw into a small back buffer of the
// default shape (213 x 120 for 853 x 480): the software rasteriser's time grows
// with the pixels. The game's state does not depend on the back buffer's size.
// Keeps the rest of the sample configuration (written when the tree has none).
void UseSmallScreen(const std::string& game);
