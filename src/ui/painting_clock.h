#pragma once
// The paint of a window whose thread waits for a helper call it made itself
// (the finder's list update; every other wait is a completion).

// How long one slice of a wait for the helper lasts.
inline constexpr unsigned kHelperWaitSliceMs = 10;

// Runs the event loop for a while with the user's input held back: the
// window paints, and nothing the user does runs inside the wait.
void PaintWithoutInput(unsigned milliseconds);
