// The warning windows' task ("FExec"): each frame it steps every open warning
// window; its display draws every open and shown one.
#pragma once

struct Task;

// First frame: the empty destructor and the fourth display pass; then every
// open window's AL_MsgWinUpdate.
void AL_WarnWindowExec(Task* task);
// Each open and shown window's text (the frame around it is not drawn yet).
void AL_WarnWindowDisplay(Task* task);
