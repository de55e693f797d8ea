#include "port/qtx_sound.h"

namespace {
QTXSoundPlayerTable* g_table = nullptr;

struct TableDestroyer {
  ~TableDestroyer() { QTXSoundPlayerTable::DestroyInstance(); }
} g_tableDestroyer;
}  // namespace

QTXSoundPlayerTable* QTXSoundPlayerTable::GetInstance() {
  if (g_table == nullptr) g_table = new QTXSoundPlayerTable;
  return g_table;
}

void QTXSoundPlayerTable::DestroyInstance() {
  delete g_table;
  g_table = nullptr;
}

bool QTXSoundPlayerTable::Exists() { return g_table != nullptr; }

void QTXSoundPlayerTable::Step() { ++stepCount; }

void InitSoundPlayerTable(QTXSoundPlayerTable* table, void* window, void* instance) {
  if (table == nullptr || table->started) return;
  table->window = window;
  table->instance = instance;
  table->started = 1;
}

void ReleaseSoundPlayerTable(QTXSoundPlayerTable* table) {
  if (table == nullptr || !table->started) return;
  for (void*& slot : table->slots) slot = nullptr;
  table->started = 0;
}
