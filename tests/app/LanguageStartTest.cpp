// The player executable started with a hostile language file named in its settings: each one
// (nested 50,000 deep, a FIFO, a 3 MB text, a text over the length cap, not XML, a wrong root,
// over the size cap) leaves the player starting, with the English texts on its buttons (the same
// pixels as with the shipped English file, and not those of the Russian one) and a one-line
// notice on its error output. The player is a copy in a folder of its own, so that its settings
// file beside it names the language file without touching the build's.
#include "PlayerProcess.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

constexpr int kStartLimitMs = 120000;
constexpr int kQuitLimitMs = 60000;
constexpr int kStableMs = 2000;
constexpr int kPollMs = 200;
// The import and date buttons at the left of the top bar (window coordinates); the status line
// with the notice begins right of them.
const QRect kButtons(0, 0, 345, 40);

QByteArray wrap(const QByteArray& forms)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LANGUAGE><FORM_DATA>" + forms +
        "</FORM_DATA></LANGUAGE>\n";
}

// A Russian key, so that a file whose texts were used would show on the import button.
QByteArray russianSelectDay(const QByteArray& inside)
{
    return "<FORM_MAIN><BTN_SELECTDAY>" + QString::fromUtf8("Выбрать день").toUtf8() + inside +
        "</BTN_SELECTDAY></FORM_MAIN>";
}

class PlayerCopy {
public:
    PlayerCopy()
    {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QFile::copy(PlayerProcess::builtPlayer(), program()));
    }
    QString program() const { return dir_.filePath(QStringLiteral("VexaPlayerV6")); }
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    void writeFile(const char* name, const QByteArray& content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // The settings beside the copy: the language file, and no map (nothing here needs its web
    // process).
    void useLanguageFile(const QString& languageFile) const
    {
        QSettings settings(path("vexa.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("LangFile"), languageFile);
        settings.setValue(QStringLiteral("ShowMap"), false);
    }

private:
    QTemporaryDir dir_;
};

struct Started {
    bool shown = false;
    uint64_t buttons = 0;  // the digest of the buttons once they stopped changing
    QString errors;
    int exitCode = -1;
};

// Starts the copy, waits for its window and for the buttons' pixels to settle, closes it.
Started startAndClose(PlayerCopy& copy)
{
    Started result;
    PlayerProcess player({}, copy.program());
    result.shown = player.waitForWindow(kStartLimitMs);
    if (result.shown) {
        const QDeadlineTimer deadline(kStartLimitMs);
        uint64_t last = 0;
        QDeadlineTimer stable(kStableMs);
        while (!deadline.hasExpired() && !stable.hasExpired()) {
            QThread::msleep(kPollMs);
            const uint64_t now = player.digest(kButtons);
            if (now == 0 || now != last)
                stable.setRemainingTime(kStableMs);
            last = now;
        }
        result.buttons = last;
        player.requestClose();
    }
    if (!player.waitForExit(kQuitLimitMs))
        ADD_FAILURE() << "the player did not end";
    result.errors = player.errorOutput();
    result.exitCode = player.process().exitCode();
    return result;
}

Started startWith(const QString& languageFile)
{
    PlayerCopy copy;
    copy.useLanguageFile(languageFile);
    return startAndClose(copy);
}

QString shippedLanguage(const char* name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Language/") + QLatin1String(name);
}

struct HostileFile {
    const char* name;
    // Makes the file in the folder and returns its path.
    std::function<QString(PlayerCopy&)> make;
};

QString written(PlayerCopy& copy, const QByteArray& content)
{
    copy.writeFile("hostile.lng", content);
    return copy.path("hostile.lng");
}

TEST(LanguageStart, HostileLanguageFilesStartThePlayerWithTheEnglishTexts)
{
    const Started english = startWith(shippedLanguage("eng.lng"));
    ASSERT_TRUE(english.shown) << english.errors.toStdString();
    ASSERT_NE(english.buttons, 0u);
    EXPECT_FALSE(english.errors.contains("Language file")) << english.errors.toStdString();
    const Started russian = startWith(shippedLanguage("rus.lng"));
    ASSERT_TRUE(russian.shown) << russian.errors.toStdString();
    ASSERT_NE(russian.buttons, english.buttons) << "the buttons show the language in use";

    const HostileFile files[] = {
        {"50,000 nested elements",
         [](PlayerCopy& c) {
             return written(c,
                            wrap(russianSelectDay(QByteArray("<a>").repeated(50000) +
                                                  QByteArray("</a>").repeated(50000))));
         }},
        {"a FIFO",
         [](PlayerCopy& c) {
             EXPECT_EQ(::mkfifo(QFile::encodeName(c.path("fifo.lng")).constData(), 0600), 0);
             return c.path("fifo.lng");
         }},
        {"a 3 MB text",
         [](PlayerCopy& c) { return written(c, wrap(russianSelectDay(QByteArray(3 << 20, 'x')))); }},
        {"a text over the length cap",
         [](PlayerCopy& c) {
             return written(
                 c,
                 wrap("<FORM_MAIN><BTN_SELECTDAY>" + QByteArray(5000, 'x') + "</BTN_SELECTDAY></FORM_MAIN>"));
         }},
        {"not XML",
         [](PlayerCopy& c) {
             return written(c,
                            "\x7F"
                            "ELF\x02\x01\x01 <<<>>> &&&");
         }},
        {"a wrong root (no FORM_DATA)",
         [](PlayerCopy& c) { return written(c, "<LANGUAGE>" + russianSelectDay("") + "</LANGUAGE>"); }},
        {"over the size cap",
         [](PlayerCopy& c) {
             return written(c, wrap(russianSelectDay("") + "<!--" + QByteArray(2 << 20, 'a') + "-->"));
         }},
    };
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.name);
        PlayerCopy copy;
        copy.useLanguageFile(file.make(copy));
        const Started started = startAndClose(copy);
        ASSERT_TRUE(started.shown) << started.errors.toStdString();
        EXPECT_EQ(started.buttons, english.buttons) << "the English texts";
        EXPECT_EQ(started.errors.count(QStringLiteral("Language file \"")), 1)
            << started.errors.toStdString();
        EXPECT_EQ(started.exitCode, 0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
