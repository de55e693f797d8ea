// The movie manager. Movies are not played by this build: the manager is empty,
// but it has the lifetime and the operations the shell and the stage session use.
#pragma once
#include <cstdint>

class QTXMoviePlayer {
public:
    virtual ~QTXMoviePlayer() = default;
    virtual void Stop() { stopped = true; }
    bool stopped = false;
};

class QTXMovieManager {
public:
    virtual bool Initialize(void* instance, void* window);
    virtual void Finalize();
    virtual void ReleaseMovie(QTXMoviePlayer* player);
    virtual ~QTXMovieManager() = default;

    bool initialized = false;
    uint32_t released = 0;
};

// The 12-byte singleton record: a spare word, the manager, the current player.
struct MovieManagerSingleton {
    uint32_t spare;
    QTXMovieManager* manager;
    QTXMoviePlayer* currentPlayer;
};
#if defined(__i386__)
static_assert(sizeof(MovieManagerSingleton) == 12, "movie-manager singleton is 12 bytes");
#endif

// Made on first use together with its manager.
MovieManagerSingleton* GetMovieManager();
bool MovieManagerExists();
// Stops and releases the current player, finalises and destroys the manager, and
// frees the singleton (the shell's shutdown step).
void DestroyMovieManager();
