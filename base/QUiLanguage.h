// The language singleton: the interface texts of the player, looked up by form and key in one
// XML language file, with the caller's English text when the file, form or key is missing.
#pragma once

#include "base/QSingleton.h"

#include <QDomDocument>
#include <QDomElement>
#include <QLocale>
#include <QString>

#include <memory>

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
    // them is missing. A key that is present but empty gives an empty text.
    QString text(const char* key, const QString& defaultText, const char* form) const;

    // The locale that goes with the texts in use, so that calendars and date fields speak the
    // same language: Chinese for "chs.lng", Russian for "rus.lng", English for "eng.lng" and
    // whenever no file is loaded (the texts are then the English defaults); any other language
    // file keeps the system's locale.
    QLocale locale() const;

private:
    QUiLanguage();

    std::unique_ptr<QDomDocument> document;  // null when no file could be read
    QDomElement formData;                    // FORM_DATA below the root; null when none
    QString loadedPath_;                     // the file the texts come from; empty when none
};
