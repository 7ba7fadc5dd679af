// The browser engine behind the map view (Qt WebEngine): its set-up before the application object
// exists, and the once-per-process start-up that tells whether the engine can run here at all.
#pragma once

// Sets what the engine needs before the application object is created: shared OpenGL contexts,
// the engine's own switches (see BrowserEngine.cpp) and the map page's address scheme (see
// MapPageServer). Switches the user has set are kept.
void prepareBrowserEngine();

// Checks, once per process, that the engine's web process and resources are installed, and
// writes the outcome to the debug output; sets the engine's switches first when
// prepareBrowserEngine was not called (the map page's scheme cannot be registered that late: the
// engine then counts as missing). When it returns false no view may be created: the
// engine would end the whole process on its first use.
bool browserEngineStart();
