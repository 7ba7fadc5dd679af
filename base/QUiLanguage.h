// The language singleton: the interface texts of the player, looked up by form and key in one
// XML language file, with the caller's English text when the file, form or key is missing.
//
// The file comes from the user's settings, so whatever it holds must leave the player starting:
// only a regular file of at most kMaxLanguageFileBytes is read (a FIFO, a device or a folder is
// refused without waiting on it), it is read with a streaming parser that refuses elements nested
// deeper than kMaxLanguageDepth, and a text longer than kMaxLanguageTextLength is not used (its
// English default is). What was refused is told by notice().
#pragma once

#include "base/QSingleton.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLanguageFileBytes = 1024 * 1024;
// The texts lie four elements deep (root, FORM_DATA, form, key); a little room is left for markup
// inside a key's text.
constexpr int kMaxLanguageDepth = 16;
// The longest text of a label, button or message in any language is a few hundred characters.
constexpr int kMaxLanguageTextLength = 1024;

class QUiLanguage : public QSingleton<QUiLanguage> {
    friend class QSingleton<QUiLanguage>;

public:
    ~QUiLanguage() override;

    // Reads the file named by the settings record's LangFile.
    bool load();
    // Reads and parses the language file at path, replacing what was loaded before. On failure
    // nothing stays loaded, so every lookup gives its default.
    bool load(const QString& path);

    // The text of element key below element form below FORM_DATA, or defaultText when one of
    // them is missing (or its text was too long to use). A key that is present but empty gives an
    // empty text.
    QString text(const char* key, const QString& defaultText, const char* form) const;

    // The locale that goes with the texts in use, so that calendars and date fields speak the
    // same language: Chinese for "chs.lng", Russian for "rus.lng", English for "eng.lng" and
    // whenever no file is loaded (the texts are then the English defaults); any other language
    // file keeps the system's locale.
    QLocale locale() const;

    // One line, in English (the file's own texts may be what failed), saying what of the last
    // file loaded is not used and why: the whole file (missing, not a regular file, too large,
    // not XML, nested too deep, no FORM_DATA below its root) or its over-long texts. Empty when
    // every text of the file is in use.
    QString notice() const { return notice_; }

private:
    QUiLanguage();
    void forget();

    // The texts of one form, and the keys whose texts were too long to use (which count as the
    // first of their name, as a text would).
    struct FormTexts {
        QHash<QString, QString> texts;
        QSet<QString> refused;
    };

    bool loaded_ = false;                // a file was read and parsed
    QHash<QString, FormTexts> formData;  // by form, what FORM_DATA below the root holds
    QString loadedPath_;                 // the file the texts come from; empty when none
    QString notice_;                     // see notice()
};
