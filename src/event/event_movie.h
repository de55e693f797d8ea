// Event movies: the movie bridge (a movie of the resource tree opened on the
// movie manager's player, closed, drawn), the blocking movie loop that plays a
// movie event full screen, and the two movie tasks of a scene event: a texture
// movie shows the movie on one entry of the scene's texture list, an effect
// movie draws it over the picture. One movie task lives at a time.
//
// Everything runs on the main thread; the player decodes on the sound
// framework's threads and uploads its pictures in the manager's Update.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;
class QTXMoviePlayer;

// Set by the loader for the one movie event played over a model overlay.
extern int32_t MovieOverlayFlag;
// 1 while PlayMovieBlocking runs.
extern int32_t MoviePlayingFlag;

// The live movie tasks (null when none).
extern Task* TextureMovieTask;
extern Task* EffectMovieTask;

// The movies' folder and the open parameters of event movies.
inline constexpr const char* kEventMovieFolder = "./resource/gd_PC/";
constexpr int32_t kEventMovieWidth = 640, kEventMovieHeight = 480;
constexpr int32_t kEventMovieMaxBitRate = 24000000, kEventMovieBuffers = 3;
// Movie names are at most this long (the cue's field).
constexpr int32_t kEventMovieNameSize = 32;

// The event movie work: the name, the player it holds and whether it played.
struct EventMovieWork {
    char name[kEventMovieNameSize + 1];
    QTXMoviePlayer* player;
    int32_t played;
};
extern EventMovieWork EventMovie;

// ---- Bridge ----
// True when the name is a plain file name of at most 32 bytes: no separator,
// no "..", not empty.
bool IsPlainMovieName(const char* name);
// "./resource/gd_PC/" + the name lower-cased, ".m1v" ending in "sfd"; false
// for a name that is not plain (out untouched).
bool MakeMoviePath(const char* name, char* out, int32_t outSize);
// 1 opened, 0 failed (or a name that is not plain), -1 no player.
int32_t OpenMovieFile(const char* name, int32_t width, int32_t height);
// Closes the player's handle and queues the frame-texture record for release.
void CloseMovie();
// The current picture as a screen rectangle (colour ARGB, -1 opaque white);
// nothing without a player or a picture. Depth below -1.0 passes
// -1 / (depth + 1), anything else 0 (drawn at -1.0).
void DrawMovieFrame(float x, float y, float width, float height, float depth, uint32_t colour);
void DrawBlackRect(float x, float y, float width, float height, float depth);
// The depth value the rectangle draw is given for a wanted depth.
float MovieRectDepth(float depth);

// ---- Starting a movie (shared by the tasks and the blocking loop) ----
// Clears the work and has the manager create a player (a player the work
// still holds, unplayed, is released first).
void ResetEventMovieWork();
// Resets, opens the named movie at 640 x 480, plays it once on the voice
// language's audio channel. Returns what OpenMovieFile returned.
int32_t StartEventMovie(const char* name);

// ---- Movie tasks ----
// The texture movie on entry `slot` of the scene's texture list; null when a
// movie task lives, the slot is outside the list or the name is not plain.
Task* CreateTextureMovie(const char* name, int32_t slot);
// The effect movie drawn at (x, y) and the depth; kind is the cue's.
Task* CreateEffectMovie(const char* name, int32_t x, int32_t y, float depth, int32_t kind);
void PauseCurrentMovie();
void ResumeCurrentMovie();
// Frees the live movie tasks (the event's clean-up).
void FreeEventMovieTasks();
// Releases the player the work holds (the mode's end).
void FreeEventMovieWork();

// ---- The blocking loop ----
// Plays the movie to its end, a skip (Start newly pressed on pad 0), a quit
// message (posted again after), EventRestartRequest, or a failure (the open
// fails, no player, an error state).
void PlayMovieBlocking(const char* name, int32_t first, int32_t second);

// ---- The movie overlay of event 409 in story sequence 1 ----
// Console base of "ferrinPlain.prs" and the room it expands into.
constexpr uint32_t kMovieOverlayBase = 0x8162FE60u;
constexpr int32_t kMovieOverlayCapacity = 1572864;
// True when the overlay was loaded (its texture list "ferrinPlainTex" too).
bool LoadMovieOverlay();
void DrawMovieOverlay();
void ReleaseMovieOverlay();
bool MovieOverlayLoaded();
float MovieOverlayFrame();

// The callers' status of a player state: -1 -> 4, 0 -> 0, 1 -> 1, 2 -> 0,
// 3 -> 2, 4 -> 3, 5 -> 2, any other -> 4.
int32_t MapMovieState(int32_t state);

// ---- Stage hooks 10 to 12 of the event mode ----
void MovieHookPause(int32_t pause);  // 1 pauses, 0 resumes the current movie
int32_t MovieHookStatus();           // the current movie's status (GetMovieStatus)
void MovieHookStop();                // stops the current movie
