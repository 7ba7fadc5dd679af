// renderLock: the one process-wide lock that serialises every SDL video call. SDL's video
// functions are not safe to call from several threads at once, so each channel's decode thread
// takes this lock around everything it does with its window, renderer and texture.
#pragma once

#include <mutex>

std::mutex& renderLock();

// Makes sure SDL's video subsystem is up (start-up normally does it). Call on the GUI thread.
bool ensureSdlVideo();
