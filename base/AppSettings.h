// The settings record of the player and its INI file "vexa.ini" (beside the executable, or in the
// user's configuration folder for an installed player).
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>

// One record for the whole process. Fields are named after the keys of the settings file and
// kept in the file's key order. The flags and the map type are atomics because the playback
// threads read them while the GUI thread (Option dialog) or the audio start-up may write them;
// the language-file path is only touched by the GUI thread.
struct AppSettings {
    QString LangFile;  // GUI thread only
    std::atomic<bool> GpsCalib{true};
    std::atomic<bool> GpsOrbit{false};
    std::atomic<int> MapName{0};  // 0 = BaiDu, 1 = Google, 2 = OpenStreetMap
    std::atomic<bool> G726Mode{false};
    std::atomic<bool> ShowMap{true};
    std::atomic<bool> Audio{true};
    std::atomic<bool> HardDraw{true};
    // Whether the main window shows the day time line (key "TimeLine", off when absent). Written
    // on its own when the user switches it, so that nothing else of the record is saved then.
    std::atomic<bool> TimeLine{false};
    // Whether the start shows again the card, day and row shown when the player was closed (key
    // "ReopenLast", on when absent).
    std::atomic<bool> ReopenLast{true};
    // Speeds shown in miles per hour instead of km/h (key "SpeedMph", off when absent).
    std::atomic<bool> SpeedMph{false};
    // The map keeps the car in its centre instead of showing the whole route of the recording
    // (key "MapFollowCar", off when absent).
    std::atomic<bool> MapFollowCar{false};

    // The map providers (GUI thread only). Read from the file when present, never written back:
    // they are the installation's configuration, not the user's choices.
    QString MapScriptServer;   // Baidu Maps script server
    QString MapDeveloperSite;  // Baidu Maps developer site
    QString MapAccessKey;      // Baidu Maps access key
    QString MapTileServer;     // OpenStreetMap tile address template
    QString MapLocalFolder;    // when set: the Baidu scripts are read from this folder

    // What loading the file refused, one line each, in English, for the user (GUI thread only):
    // a map provider address that is not a plain http or https address is replaced by its default.
    QStringList refusals;
};

// The process-wide record.
AppSettings& appSettings();

// "vexa.ini" beside the executable, or in the user's configuration folder for an installed
// player (see settingsFilePathFor in RuntimeFiles.h).
QString settingsFilePath();

// The language file for a user interface language: "chs.lng" for Chinese, "rus.lng" for
// Russian, "eng.lng" otherwise.
QString languageFileNameFor(QLocale::Language language);

// The folder of the run-time files (the application folder, or the installed data folder), then
// "/Language/", then the file for the user's interface language.
QString defaultLanguageFilePath();

// Fills the process-wide record from settingsFilePath(). A missing file or key gives the
// default of that field (the map providers' defaults are those of base/MapProviderDefaults.h), and
// so does a map provider address that is not an http or https address (listed in refusals);
// always returns true.
bool loadSettings();
// The same for a given record and file.
bool loadSettings(AppSettings& record, const QString& filePath);

// Writes the user settings of the process-wide record to settingsFilePath(); the map
// provider keys in the file are left as they are. Returns false when the file could not be
// written.
bool saveSettings();
bool saveSettings(const AppSettings& record, const QString& filePath);

// Writes only the TimeLine key of the process-wide record to settingsFilePath(), keeping every
// other key of the file. Returns false when the file could not be written.
bool saveTimeLineSetting();
bool saveTimeLineSetting(const AppSettings& record, const QString& filePath);
