#include "port/qtx_movie.h"

namespace {
MovieManagerSingleton* g_movie = nullptr;

struct MovieDestroyer {
    ~MovieDestroyer() { DestroyMovieManager(); }
} g_movieDestroyer;
}  // namespace

bool QTXMovieManager::Initialize(void*, void*) {
    initialized = true;
    return true;
}

void QTXMovieManager::Finalize() { initialized = false; }

void QTXMovieManager::ReleaseMovie(QTXMoviePlayer* player) {
    if (player == nullptr) return;
    ++released;
    delete player;
}

MovieManagerSingleton* GetMovieManager() {
    if (g_movie == nullptr) {
        g_movie = new MovieManagerSingleton{0, new QTXMovieManager, nullptr};
    }
    return g_movie;
}

bool MovieManagerExists() { return g_movie != nullptr; }

void DestroyMovieManager() {
    if (g_movie == nullptr) return;
    if (g_movie->currentPlayer != nullptr) {
        g_movie->currentPlayer->Stop();
        if (g_movie->manager != nullptr) g_movie->manager->ReleaseMovie(g_movie->currentPlayer);
        g_movie->currentPlayer = nullptr;
    }
    if (g_movie->manager != nullptr) {
        g_movie->manager->Finalize();
        delete g_movie->manager;
    }
    delete g_movie;
    g_movie = nullptr;
}
