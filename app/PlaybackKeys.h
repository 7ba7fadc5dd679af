// The keys of the main window: one table of every key the player answers, what each does and the
// text that says so. The window's key filter looks keys up here and the Keys window lists the same
// table, so that what the window does and what the help says cannot drift apart.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QVector>

enum class PlaybackAction {
    PlayRow,         // plays the selected row, as a double-click does
    PlayPause,       // plays, pauses or resumes
    SlowerOrBack,    // one speed step slower, then backwards
    Faster,          // one speed step faster
    BackTen,         // ten seconds back
    ForwardTen,      // ten seconds on
    ToStart,         // to the first second of the recording
    ToEnd,           // to its last second
    NormalSpeed,     // back to normal speed
    Mute,            // sound off, or back to the volume it had
    PreviousRow,     // plays the previous recording of the list
    NextRow,         // plays the next one
    PreviousFrame,   // one picture back while paused
    NextFrame,       // one picture on while paused
    FullScreen,      // the video panel alone on the whole screen, and back
    LeaveFullScreen  // back from the full-screen view (nothing otherwise)
};

struct PlaybackKey {
    int key = 0;                      // Qt::Key
    Qt::KeyboardModifiers modifiers;  // exactly these, keypad aside
    PlaybackAction action = PlaybackAction::PlayRow;
    const char* textKey = nullptr;  // form "FORM_KEYS"
    const char* english = nullptr;  // what the key does, in English
};

// Every key, in the order the Keys window lists them.
const QVector<PlaybackKey>& playbackKeys();

// The entry for a key press (keypad keys count as their main-block twins), or null.
const PlaybackKey* findPlaybackKey(int key, Qt::KeyboardModifiers modifiers);

// The key as the user reads it ("Shift+Left", "Пробел"), in the language of Qt's translations.
QString playbackKeyName(const PlaybackKey& entry);
// What the key does, in the language in use.
QString playbackKeyText(const PlaybackKey& entry);
