// The key table of the main window and its texts.
#include "app/PlaybackKeys.h"

#include "base/QUiLanguage.h"

namespace {

using A = PlaybackAction;
// Modifiers are compared for equality later, so an entry with kNone matches only a press without
// Shift, Ctrl, Alt or Meta.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

}  // namespace

// The order of the entries counts beyond the look of the list: QDlgKeys::fillTable joins
// neighbours with the same action into one row, so Return and Enter, or Backspace and 1, must stay
// next to each other to share it.
const QVector<PlaybackKey>& playbackKeys()
{
    // Built at the first call and kept until the program ends, so the entry pointers that
    // findPlaybackKey hands out stay valid.
    static const QVector<PlaybackKey> keys{
        {Qt::Key_Return, kNone, A::PlayRow, "KEY_PLAYROW", "Play the selected recording"},
        {Qt::Key_Enter, kNone, A::PlayRow, "KEY_PLAYROW", "Play the selected recording"},
        {Qt::Key_Space, kNone, A::PlayPause, "KEY_PLAYPAUSE", "Play, pause or resume"},
        {Qt::Key_Left, kNone, A::SlowerOrBack, "KEY_SLOWER", "Slower, then backwards"},
        {Qt::Key_Right, kNone, A::Faster, "KEY_FASTER", "Faster"},
        {Qt::Key_Backspace, kNone, A::NormalSpeed, "KEY_NORMALSPEED", "Normal speed"},
        {Qt::Key_1, kNone, A::NormalSpeed, "KEY_NORMALSPEED", "Normal speed"},
        {Qt::Key_Left, kShift, A::BackTen, "KEY_BACKTEN", "10 seconds back"},
        {Qt::Key_Right, kShift, A::ForwardTen, "KEY_FORWARDTEN", "10 seconds on"},
        {Qt::Key_Home, kNone, A::ToStart, "KEY_TOSTART", "To the start of the recording"},
        {Qt::Key_End, kNone, A::ToEnd, "KEY_TOEND", "To the end of the recording"},
        {Qt::Key_Comma, kNone, A::PreviousFrame, "KEY_PREVFRAME", "Previous picture (playback pauses)"},
        {Qt::Key_Period, kNone, A::NextFrame, "KEY_NEXTFRAME", "Next picture (playback pauses)"},
        {Qt::Key_Up, kNone, A::PreviousRow, "KEY_PREVROW", "Play the previous recording"},
        {Qt::Key_Down, kNone, A::NextRow, "KEY_NEXTROW", "Play the next recording"},
        {Qt::Key_M, kNone, A::Mute, "KEY_MUTE", "Sound off or on"},
        {Qt::Key_F11, kNone, A::FullScreen, "KEY_FULLSCREEN", "Full screen, and back"},
        {Qt::Key_Escape, kNone, A::LeaveFullScreen, "KEY_LEAVEFULLSCREEN",
         "Leave the full screen or the enlarged view"},
    };
    return keys;
}

// The keypad sends its own modifier with its keys; Enter, digits and arrows work from either
// block.
const PlaybackKey* findPlaybackKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Only the keypad bit is dropped. Shift+Left finds BackTen, plain Left finds SlowerOrBack, and
    // Ctrl+Left finds nothing and gives null.
    const Qt::KeyboardModifiers pressed = modifiers & ~Qt::KeypadModifier;
    for (const PlaybackKey& entry : playbackKeys()) {
        if (entry.key == key && entry.modifiers == pressed)
            return &entry;
    }
    return nullptr;
}

QString playbackKeyName(const PlaybackKey& entry)
{
    // QKeySequence takes the key and its modifiers combined in one int. NativeText gives the
    // translated, platform-style name, where PortableText would give the same text everywhere.
    return QKeySequence(int(entry.modifiers) | entry.key).toString(QKeySequence::NativeText);
}

QString playbackKeyText(const PlaybackKey& entry)
{
    // The English text of the entry goes along as the default for its key.
    return QUiLanguage::instance()->text(entry.textKey, QString::fromUtf8(entry.english), "FORM_KEYS");
}
