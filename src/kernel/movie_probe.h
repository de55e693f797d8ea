// The movie probe of scripted runs. With KORVALE_MOVIE_PROBE=DIR, each frame on
// which a movie picture is drawn is read back before it is shown, and the picture
// is taken from the screen at its texels' centres (one pixel for each texel of the
// movie's texture, wherever and however large it is drawn). The debug output then
// says "movie probe: frame F picture N sum=XXXXXXXX" (F counting the probed
// frames from 1, N the distinct pictures shown so far, a new one whenever the
// taken picture differs from the frame before's, the sum an FNV-1a over its red,
// green and blue bytes), and each new picture is written to DIR/movie-N.ppm (a
// binary portable pixmap of the texture's size, top row first).
#pragma once
#include <cstdint>

// The movie picture drawn this frame: its rectangle on the 640 x 480 screen and
// its texture's size. Called by whoever draws it; without a call in a frame the
// frame is not probed.
void NoteMoviePicture(float x, float y, float width, float height, int32_t texWidth, int32_t texHeight);
// Called once a frame by the frame driver, after the frame's drawing and before
// its present.
void ProbeMovieFrame();
