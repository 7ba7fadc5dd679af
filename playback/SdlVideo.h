// SDL's video subsystem for the panel's drawing thread: started (with the GL library loaded) on the
// GUI thread before the first channel draws, and undone by the GUI thread once no channel draws
// any more, before SDL_Quit.
#pragma once

// Makes sure SDL's video subsystem is up (start-up normally does it). Call on the GUI thread.
bool ensureSdlVideo();

// Undoes what ensureSdlVideo loaded. Call on the GUI thread once no channel draws any more,
// before SDL_Quit.
void releaseSdlVideo();
