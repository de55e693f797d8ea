// The scene-event probe of scripted runs. With KORVALE_EVENT_PROBE set to up to
// eight scene frames ("20,40,140"), the frame drawn when a scene event's clock
// first reaches each of them is read back before it is shown, and the debug
// output says "event probe: event E frame F sum=XXXXXXXX" (the sum an FNV-1a
// over the whole frame's red, green and blue bytes). With
// KORVALE_EVENT_PROBE_IMAGE=DIR each probed frame is also written whole to
// DIR/event-E-F.ppm (a binary portable pixmap, top row first). Each event
// played, and each replay of one, is probed afresh.
//
// With KORVALE_EVENT_PROBE_TEXTURE=K each probed frame also reads entry K of
// the scene's texture list back from the GL, as it was drawn that frame:
// "event probe: event E frame F texture K WxH movie=M sum=XXXXXXXX" (M 1 when
// the entry holds the playing movie's texture, else 0; the sum over the
// texels' red, green and blue bytes), or "event probe: event E frame F texture
// K: none" when the entry holds no texture that can be read; with
// KORVALE_EVENT_PROBE_IMAGE=DIR the texels go to DIR/event-E-F-texture.ppm.
#pragma once
#include <cstdint>

struct VxTexlist;

// Called by the scene display with the event and its scene clock; without a
// call in a frame the frame is not probed.
void NoteEventSceneFrame(int32_t event, float sceneFrame);
// Called by the scene display with the texture list it draws with this frame.
void NoteEventSceneTexlist(const VxTexlist* list);
// Called once a frame by the frame driver, after the frame's drawing and
// before its present.
void ProbeEventFrame();
