// renderLock: the one process-wide lock that serialises every SDL video call. SDL's video
// functions are not safe to call from several threads at once, so each channel's decode thread
// takes this lock around everything it does with its window, renderer and texture.
#pragma once

#include <mutex>

std::mutex& renderLock();

// Drawing ends for good when the process exits, before the libraries' own clean-up: the toolkit
// may end the process from under running decode threads (it exits when its X connection breaks,
// as when another client kills the player's windows), and a renderer made or used while the GL
// driver is being torn down crashes. drawingEnded is read with renderLock held; once it is true no
// SDL call is made any more. The exit waits at most a moment for a drawing under way (a drawing
// thread may itself be ending the process, as when the X server goes away). endDrawingAtExit arranges it; exit runs what was arranged last
// first, so it is called once the first SDL window exists and again once a first picture is
// drawn, after the GL driver has registered its own clean-up (some of it only at its first
// drawing).
bool drawingEnded();
enum class DrawingStage { WindowMade, PictureDrawn };
void endDrawingAtExit(DrawingStage stage);

// Makes sure SDL's video subsystem is up (start-up normally does it). Call on the GUI thread.
bool ensureSdlVideo();

// Undoes what ensureSdlVideo loaded. Call on the GUI thread once no channel draws any more,
// before SDL_Quit.
void releaseSdlVideo();
