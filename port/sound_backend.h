// The sound back end's renderer side: the audio engine's heap, the sound renderer
// and the sound output that pulls mixed blocks from it on the output's thread.
// The audio library object that drives voices comes with its own layer; until
// then voices are started on the renderer directly.
#pragma once
#include <cstdint>

class CriSoundRendererBasic;
class CriSmpSoundOutput;

// Makes the 0xA00000-byte heap and the renderer (48,000 Hz, 128 samples, 100
// voices of 2 channels) and attaches the output to it. A renderer that cannot be
// made leaves the output silent (said once in the debug output); music plays on.
// Returns true when the renderer runs.
bool InitSoundBackend();
// Detaches the output (no render runs after it), then destroys the renderer.
void ExitSoundBackend();
CriSoundRendererBasic* SoundBackendRenderer();
CriSmpSoundOutput* SoundBackendOutput();
