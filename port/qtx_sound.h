// The port's sound-player table: the stream players of slots 0 and 1 and the
// movie's, and the player manager that steps them once a frame. This build's
// players are silent; the table keeps its started state and its slots.
#pragma once
#include <cstdint>

class QTXSoundPlayerTable {
 public:
  // Made on first use; destroyed at program exit.
  static QTXSoundPlayerTable* GetInstance();
  static void DestroyInstance();
  static bool Exists();

  // The player manager's per-frame step (the stream players' update).
  void Step();

  uint8_t started = 0;
  void* slots[3] = {nullptr, nullptr, nullptr};  // stream players 0, 1 and the movie's
  uint32_t stepCount = 0;
  void* window = nullptr;
  void* instance = nullptr;
};

// Starts the table once (player manager with the window and instance handles).
void InitSoundPlayerTable(QTXSoundPlayerTable* table, void* window, void* instance);
// When started: clears the player slots and finalises the player manager.
void ReleaseSoundPlayerTable(QTXSoundPlayerTable* table);
