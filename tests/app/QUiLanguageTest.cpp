// The language singleton against real language files: the lookup rules over a table of small
// files, and the three shipped files holding every form and key the interface asks for.
#include "base/QUiLanguage.h"

#include "base/AppSettings.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

// Handed to text() as the fallback. It differs from an empty string, so a key that is missing
// (gives this) can be told from a key that is there but empty (gives "").
const QString kDefault = QStringLiteral("<default>");

QByteArray wrap(const QByteArray& forms)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LANGUAGE><FORM_DATA>" + forms +
        "</FORM_DATA></LANGUAGE>\n";
}

// The codec name must be one Qt knows, as the returned pointer is used unchecked.
QByteArray toUtf16(const QByteArray& utf8, const char* codecName)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    QTextCodec::ConverterState state(QTextCodec::DefaultConversion);  // writes a byte-order mark
    return codec->fromUnicode(QString::fromUtf8(utf8).constData(), QString::fromUtf8(utf8).size(), &state);
}

// The directory is new for each test, but the language object is a singleton whose texts outlive a
// test, so a test has to load its own file before it looks anything up.
class QUiLanguageTest : public ::testing::Test {
protected:
    QString writeFile(const QByteArray& content)
    {
        // The name is the same on each call, so a second call replaces the file written by the
        // first. A test that needs two files at once has to name one of them itself.
        const QString path = dir_.filePath(QStringLiteral("test.lng"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(content), content.size());
        return path;
    }
    static QUiLanguage& language() { return *QUiLanguage::instance(); }

    QTemporaryDir dir_;
};

struct LookupCase {
    const char* name;
    QByteArray content;
    // Kept apart from expected, because a file may load and the lookup still fall back, as with a
    // missing form or key.
    bool loads;
    const char* form;
    const char* key;
    QString expected;  // kDefault when the lookup must fall back
};

TEST_F(QUiLanguageTest, LookupRules)
{
    const QByteArray main = "<FORM_MAIN><BTN_PLAY>Play</BTN_PLAY></FORM_MAIN>";
    const LookupCase cases[] = {
        {"plain key", wrap(main), true, "FORM_MAIN", "BTN_PLAY", "Play"},
        {"missing form", wrap(main), true, "FORM_OPTION", "BTN_PLAY", kDefault},
        {"missing key", wrap(main), true, "FORM_MAIN", "BTN_STOP", kDefault},
        {"no FORM_DATA level", "<LANGUAGE>" + main + "</LANGUAGE>", true, "FORM_MAIN", "BTN_PLAY", kDefault},
        {"FORM_DATA deeper than below the root",
         "<LANGUAGE><X><FORM_DATA>" + main + "</FORM_DATA></X></LANGUAGE>", true, "FORM_MAIN", "BTN_PLAY",
         kDefault},
        {"form nested deeper", wrap("<X>" + main + "</X>"), true, "FORM_MAIN", "BTN_PLAY", kDefault},
        {"duplicate key, first wins", wrap("<F><K>first</K><K>second</K></F>"), true, "F", "K", "first"},
        {"duplicate form, first wins", wrap("<F><A>1</A></F><F><K>second</K></F>"), true, "F", "K", kDefault},
        {"empty key", wrap("<F><K></K></F>"), true, "F", "K", ""},
        {"self-closed key", wrap("<F><K/></F>"), true, "F", "K", ""},
        {"entity reference", wrap("<F><K>Save &amp; Quit &lt;1&gt;</K></F>"), true, "F", "K",
         "Save & Quit <1>"},
        {"character reference", wrap("<F><K>&#x4E2D;&#25991;</K></F>"), true, "F", "K",
         QString::fromUtf8("中文")},
        {"white space kept", wrap("<F><K>  two words  </K></F>"), true, "F", "K", "  two words  "},
        {"CR LF becomes LF", wrap("<F><K>line1\r\nline2</K></F>"), true, "F", "K", "line1\nline2"},
        {"0x1A ends the text", wrap("<F><K>x</K></F>") + "\x1A" + "garbage <not closed", true, "F", "K", "x"},
        {"text before the first tag ignored", "junk text\n" + wrap("<F><K>x</K></F>"), true, "F", "K", "x"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + wrap("<F><K>Ок</K></F>"), true, "F", "K",
         QString::fromUtf8("Ок")},
        {"comments and doctype skipped",
         "<!DOCTYPE LANGUAGE>\n<!-- c --><LANGUAGE><FORM_DATA><F><!-- c --><K>x</K></F>"
         "</FORM_DATA></LANGUAGE>",
         true, "F", "K", "x"},
        {"malformed file", wrap("<F><K>x</F>"), false, "F", "K", kDefault},
        {"empty file", "", false, "F", "K", kDefault},
        {"text without tags", "no xml here", false, "F", "K", kDefault},
        {"far larger than any language file",
         wrap("<F><K>x</K></F><!--" + QByteArray(5 * 1024 * 1024, 'a') + "-->"), false, "F", "K", kDefault},
    };
    // The cases share the singleton and run in table order, so a refused file also has to drop the
    // texts loaded before it: "malformed file" expects the default for F/K right after a case that
    // gave x for it.
    for (const LookupCase& c : cases) {
        EXPECT_EQ(language().load(writeFile(c.content)), c.loads) << c.name;
        // text() takes the key first and the form last, the reverse of the table's columns.
        EXPECT_EQ(language().text(c.key, kDefault, c.form), c.expected) << c.name;
    }
}

// Files that must never stop the start: each is refused (or its over-long text is), lookups give
// the English defaults, and notice() says in one line what was not used and why.
struct HostileCase {
    const char* name;
    // A function rather than bytes, since some cases are no written file at all: a FIFO, a device,
    // a folder, a path with nothing there. It gets a folder made for the one case.
    std::function<QString(const QString& dir)> make;  // writes the file, returns its path
    // True does not mean an empty notice: a file without FORM_DATA and one with an over-long text
    // both load and still leave a notice.
    bool loads;
    const char* notice;  // a part of the notice; empty: no notice
    QString textK;       // what F/K gives
};

QString writeIn(const QString& dir, const QByteArray& content)
{
    const QString path = dir + QStringLiteral("/hostile.lng");
    QFile file(path);
    // A failure is added instead of asserted, because gtest's ASSERT macros need a function that
    // returns void and this one returns the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// K is already the fourth level (LANGUAGE, FORM_DATA, F, K), so a depth of 12 ends exactly at the
// 16 levels the notice names, and a depth of 13 would be the first one past them.
QByteArray nested(int depth)
{
    return wrap("<F><K>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) +
                "</K></F>");
}

TEST_F(QUiLanguageTest, HostileFilesLeaveTheEnglishTextsWithANotice)
{
    // Each entity is ten times the one before: a is 10 characters, b 100, c 1,000, d 10,000 and e
    // 100,000, so the ten references in K come to 1,000,000. The file itself stays far below the
    // size cap, so it has to be refused for its content.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE L [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                              "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n"
                              "<L><FORM_DATA><F><K>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</K></F></FORM_DATA></L>";
    // The texts in the notice column pin down which check refused the file. The 3 MB text, for
    // example, is 3,145,728 bytes and must be stopped by the file size cap, not by the cap on the
    // length of a text.
    const HostileCase cases[] = {
        {"50,000 nested elements", [](const QString& d) { return writeIn(d, nested(50000)); }, false,
         "nested deeper than 16", kDefault},
        {"nesting within the limit", [](const QString& d) { return writeIn(d, nested(12)); }, true, "", ""},
        {"a FIFO",
         [](const QString& d) {
             const QString path = d + QStringLiteral("/fifo.lng");
             // Opening a FIFO for reading normally blocks until a writer appears, and none does
             // here, so a loader that opened it without looking at its type first would hang the
             // test.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         false, "not a regular file", kDefault},
        {"a device", [](const QString&) { return QStringLiteral("/dev/zero"); }, false, "not a regular file",
         kDefault},
        {"a folder", [](const QString& d) { return d; }, false, "a folder, not a file", kDefault},
        {"over the size cap",
         [](const QString& d) {
             // The filling of the comment alone is as large as the cap, so the markup around it
             // puts the file over.
             return writeIn(
                 d, wrap("<F><K>x</K></F><!--" + QByteArray(int(kMaxLanguageFileBytes), 'a') + "-->"));
         },
         false, "larger than 1048576 bytes", kDefault},
        {"at the size cap",
         [](const QString& d) {
             const QByteArray key = "<F><K>x</K></F><!--";
             // The 3 is the closing "-->". The wrapper takes 84 bytes and the key 19, so the
             // filling is 1,048,576 - 84 - 19 - 3 = 1,048,470 bytes and the file lands exactly on
             // the cap. The size is checked below, so that a change to wrap() cannot quietly move
             // the case off the limit.
             const int fill = int(kMaxLanguageFileBytes) - wrap("").size() - key.size() - 3;
             const QString path = writeIn(d, wrap(key + QByteArray(fill, 'a') + "-->"));
             EXPECT_EQ(QFileInfo(path).size(), kMaxLanguageFileBytes);
             return path;
         },
         true, "", "x"},
        {"not XML",
         [](const QString& d) {
             // The literal is split after \x7F because E is a hexadecimal digit and would
             // otherwise be read as part of the escape.
             return writeIn(d,
                            "\x7F"
                            "ELF binary <<<");
         },
         false, "not a language file", kDefault},
        {"entities expanding to 1,000,000 characters",
         [laughs](const QString& d) { return writeIn(d, laughs); }, false, "not a language file", kDefault},
        {"no FORM_DATA below the root",
         [](const QString& d) { return writeIn(d, "<LANGUAGE><F><K>x</K></F></LANGUAGE>"); }, true,
         "no FORM_DATA below its root element", kDefault},
        {"a 3 MB text",
         [](const QString& d) { return writeIn(d, wrap("<F><K>" + QByteArray(3 << 20, 'x') + "</K></F>")); },
         false, "larger than", kDefault},
        {"a text over the length cap",
         [](const QString& d) {
             // One character over the cap, in a file that is small as a whole: the file loads and
             // K alone is refused. The second K must not step in for it, so the lookup gives the
             // default.
             return writeIn(d,
                            wrap("<F><K>" + QByteArray(kMaxLanguageTextLength + 1, 'x') +
                                 "</K><K>second</K><L>ok</L></F>"));
         },
         true, "the text of F/K is longer than 1024 characters", kDefault},
        {"a text at the length cap",
         [](const QString& d) {
             // Exactly at the cap, which is still accepted: the text must come back whole and
             // without a notice.
             return writeIn(d, wrap("<F><K>" + QByteArray(kMaxLanguageTextLength, 'x') + "</K></F>"));
         },
         true, "", QString(kMaxLanguageTextLength, QLatin1Char('x'))},
        {"no file", [](const QString& d) { return d + QStringLiteral("/absent.lng"); }, false,
         "No such file or directory", kDefault},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps a file or FIFO of one case from being in the way of the
        // next.
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        const QString path = c.make(caseDir.path());
        EXPECT_EQ(language().load(path), c.loads);
        EXPECT_EQ(language().text("K", kDefault, "F"), c.textK);
        const QString notice = language().notice();
        // Tests the first character, so an empty string in the table means that no notice is
        // expected.
        if (*c.notice) {
            EXPECT_TRUE(notice.contains(QLatin1String(c.notice))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path))) << notice.toStdString();
            EXPECT_FALSE(notice.contains(QLatin1Char('\n'))) << "one line";
        } else {
            // This also shows that a good load clears the notice of the load before it: "nesting
            // within the limit" comes right after a refused file.
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
    }
    // A key refused for its length still counts as the first of its name.
    ASSERT_TRUE(language().load(writeIn(
        dir_.path(),
        wrap("<F><K>" + QByteArray(kMaxLanguageTextLength + 1, 'x') + "</K><K>second</K><L>ok</L></F>"))));
    // L stands behind the refused K, so its text shows that reading goes on after a refusal.
    EXPECT_EQ(language().text("L", kDefault, "F"), "ok");
    EXPECT_EQ(language().text("K", kDefault, "F"), kDefault);
}

TEST_F(QUiLanguageTest, MissingFileGivesDefaultsAndForgetsTheLastFile)
{
    ASSERT_TRUE(language().load(writeFile(wrap("<F><K>x</K></F>"))));
    // Without this the defaults expected below would prove nothing, since they would also come
    // back if the text had never been loaded.
    ASSERT_EQ(language().text("K", kDefault, "F"), "x");
    EXPECT_FALSE(language().load(dir_.filePath(QStringLiteral("absent.lng"))));
    EXPECT_EQ(language().text("K", kDefault, "F"), kDefault);
    // A null path has to be refused like the path of an absent file.
    EXPECT_FALSE(language().load(QString()));
    EXPECT_EQ(language().text("K", kDefault, "F"), kDefault);
}

TEST_F(QUiLanguageTest, LoadsTheFileTheSettingsName)
{
    // The settings object is shared by the whole program, so the old value is put back at the end.
    // The checks in between are EXPECT, not ASSERT: a failing ASSERT would leave the test before
    // that line.
    const QString saved = appSettings().LangFile;
    appSettings().LangFile = writeFile(wrap("<F><K>from settings</K></F>"));
    EXPECT_TRUE(language().load());
    EXPECT_EQ(language().text("K", kDefault, "F"), "from settings");
    appSettings().LangFile = saved;
}

TEST_F(QUiLanguageTest, Utf16TwinsGiveTheSameTexts)
{
    // U+041A (К) is the bytes 1A 04 in UTF-16LE and U+0D0A the bytes 0D 0A in UTF-16BE: neither
    // may end the text or lose a byte.
    const QByteArray utf8 = wrap("<F><K>Кнопка К\r\nഊ</K><L>中文 &amp; more</L></F>");
    // The UTF-8 file is the reference: its texts are checked against literals first, and the
    // UTF-16 files are then compared with what it gave. The CR LF in K has to come back as a
    // single LF.
    ASSERT_TRUE(language().load(writeFile(utf8)));
    const QString k = language().text("K", kDefault, "F");
    const QString l = language().text("L", kDefault, "F");
    EXPECT_EQ(k, QString::fromUtf8("Кнопка К\nഊ"));
    EXPECT_EQ(l, QString::fromUtf8("中文 & more"));

    for (const char* codec : {"UTF-16LE", "UTF-16BE"}) {
        const QByteArray twin = toUtf16(utf8, codec);
        // Guards against a conversion that changed nothing, which would make the loop test the
        // UTF-8 file again.
        ASSERT_NE(twin, utf8);
        ASSERT_TRUE(language().load(writeFile(twin))) << codec;
        EXPECT_EQ(language().text("K", kDefault, "F"), k) << codec;
        EXPECT_EQ(language().text("L", kDefault, "F"), l) << codec;
    }
}

// Every form and key the interface looks up.
struct FormKeys {
    // A form may stand in more than one entry of the table below, as FORM_MAIN does; its keys are
    // then simply checked entry by entry.
    const char* form;
    std::vector<const char*> keys;
};

// Written by hand and independent of the language files, so a key that is absent from all three
// files is noticed here, while a comparison of the files with each other would pass. A key the
// interface newly looks up has to be added here to be covered.
const FormKeys kInterfaceKeys[] = {
    {"FORM_MAIN",
     {"BTN_IMPORTLOC", "BTN_SELECTDAY", "TAB_ALLFILES", "TAB_ALMFILES",   "TAB_FIXFILES",
      "TITLE_INDEX",   "TITLE_TIME",    "TITLE_LENS",   "TITLE_INFO",     "STATIC_SOUND",
      "STATIC_SPEED",  "MENU_CONVERT",  "MENU_OPTION",  "MENU_ABOUT",     "MESSAGE_SAVEFILE",
      "TYPE_NORMAL",   "TYPE_ALARM",    "MENU_REPAIR",  "MESSAGE_REPAIR", "MESSAGE_REPAIR_FAILED"}},
    {"FORM_CONVERT",
     {"WINDOW_TITLE", "STATIC_CHANNELS", "HEADER_CHANNEL", "HEADER_FILE", "HEADER_PROGRESS",
      "STATIC_CONDITION", "STATIC_TIME", "STATIC_TO", "STATIC_OUTPUT", "STATIC_FOLDER", "BUTTON_START",
      "BUTTON_STOP", "BUTTON_CLOSE"}},
    {"FORM_IMPORTLOC",
     {"WINDOW_TITLE", "STATIC_LOCATE", "STATIC_DATE", "STATIC_ALLTIME", "STATIC_STARTTIME", "STATIC_STOPTIME",
      "BUTTON_OK", "BUTTON_CANCEL"}},
    {"FORM_OPTION",
     {"WINDOW_TITLE", "STATIC_MAPS", "STATIC_MAPTYPE", "STATIC_SHOWMAP", "STATIC_GPSORBIT", "STATIC_GPSCAL",
      "STATIC_SYSTEM", "STATIC_LANGUAGE", "STATIC_AUDIO", "BUTTON_OK", "BUTTON_CANCEL"}},
    {"FORM_WAIT", {"STATIC_PROGRESS", "BUTTON_CANCEL"}},
    {"FORM_TIPS",
     {"TIP_PREV", "TIP_PLAY", "TIP_PAUSE", "TIP_STOP", "TIP_NEXT", "TIP_CAPTURE", "TIP_FULLSCR", "TIP_MENUS",
      "TIP_SPEEDDOWN", "TIP_SPEEDNORMAL", "TIP_SPEEDUP", "TIP_BROWSE"}},
    {"FORM_LIST", {"TYPE_DAMAGED", "TIP_DAMAGED", "TIP_REASON", "TIP_REPAIRED", "ALARM_TYPE"}},
    {"FORM_MESSAGE",
     {"BUTTON_YES", "BUTTON_NO", "BUTTON_OK", "IMPORT_BADFOLDER", "IMPORT_NOTHING",
      "IMPORT_NOTHING_ALLTIME"}},
    {"FORM_PLAYBACK", {"STATUS_FILE_GONE", "STATUS_FILE_CHANGED", "TIP_REPAIR_TO_SEEK"}},
    {"FORM_MAIN",
     {"MENU_RECENT", "MENU_RECENT_NONE", "MENU_HELP", "MENU_KEYS", "STATUS_LASTCARD_GONE", "FILTER_PNG",
      "FILTER_JPEG", "FILTER_BMP", "MESSAGE_SNAPSHOT_FAILED", "MENU_REPAIR_COPY", "MENU_REPAIR_FOLDER",
      "MENU_REPAIR_ORIGINAL", "MESSAGE_REPAIR_COPIES", "MESSAGE_REPAIR_UNCHANGED",
      "MESSAGE_REPAIR_ORIGINAL"}},
    {"FORM_LIST", {"CHANNELS", "TIP_ALARM"}},
    {"FORM_MESSAGE", {"IMPORT_HOLDS_NONE", "IMPORT_HOLDS_DAY", "IMPORT_HOLDS_DAYS"}},
    {"FORM_OPTION", {"STATIC_REOPEN", "STATIC_RESTART"}},
    {"FORM_KEYS",
     {"WINDOW_TITLE",   "HEADER_KEY",  "HEADER_ACTION", "BUTTON_CLOSE",    "KEY_PLAYROW",
      "KEY_PLAYPAUSE",  "KEY_SLOWER",  "KEY_FASTER",    "KEY_NORMALSPEED", "KEY_BACKTEN",
      "KEY_FORWARDTEN", "KEY_TOSTART", "KEY_TOEND",     "KEY_PREVFRAME",   "KEY_NEXTFRAME",
      "KEY_PREVROW",    "KEY_NEXTROW", "KEY_MUTE",      "KEY_FULLSCREEN",  "KEY_LEAVEFULLSCREEN"}},
    {"FORM_TIMELINE", {"UNIT_HOUR", "UNIT_MINUTE", "UNIT_SECOND", "UNIT_MILLISECOND", "ROW_CHANNEL"}},
    {"FORM_MAP", {"SCALE_METRES", "SCALE_KILOMETRES"}},
};

// The block of CJK unified ideographs. Chinese punctuation such as U+3002 lies outside it, so a
// text of punctuation and Latin letters does not pass as Chinese.
bool isCjk(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}
bool isCyrillic(QChar c)
{
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

struct ShippedFile {
    const char* name;
    // One matching character is enough, so a translated text may also hold Latin abbreviations or
    // digits, but a text left wholly in English fails.
    bool (*script)(QChar);  // a character every text must contain; null for English
};

TEST_F(QUiLanguageTest, ShippedFilesHoldEveryKeyInTheirLanguage)
{
    const ShippedFile files[] = {{"eng.lng", nullptr}, {"chs.lng", isCjk}, {"rus.lng", isCyrillic}};
    // The shipped files are looked for in a Language folder beside the test executable.
    const QString folder = QCoreApplication::applicationDirPath() + "/Language/";
    for (const ShippedFile& shipped : files) {
        ASSERT_TRUE(language().load(folder + shipped.name)) << shipped.name;
        for (const FormKeys& form : kInterfaceKeys) {
            for (const char* key : form.keys) {
                const QString text = language().text(key, kDefault, form.form);
                const std::string where = std::string(shipped.name) + " " + form.form + "/" + key;
                EXPECT_NE(text, kDefault) << where;
                // A key that is present but blank passes the check above, since it gives an empty
                // text and not the default.
                EXPECT_FALSE(text.trimmed().isEmpty()) << where;
                if (shipped.script) {
                    EXPECT_TRUE(std::any_of(text.begin(), text.end(), shipped.script)) << where;
                }
            }
        }
    }
}

// The forms and keys of a language file, in document order.
std::vector<std::pair<QString, QString>> formKeysOf(const QString& path)
{
    // The file is read with Qt's DOM classes and not through the language object, so the list does
    // not depend on the code under test. Repeated keys are kept as separate entries.
    std::vector<std::pair<QString, QString>> keys;
    QFile file(path);
    QDomDocument document;
    // An unreadable or malformed file gives an empty list, not a failure; the callers have to
    // notice that.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return keys;
    // On a missing FORM_DATA this is a null element, whose children are null as well, so the loops
    // below do not run and the list is empty.
    const QDomElement formData = document.documentElement().firstChildElement("FORM_DATA");
    for (QDomElement form = formData.firstChildElement(); !form.isNull(); form = form.nextSiblingElement()) {
        for (QDomElement key = form.firstChildElement(); !key.isNull(); key = key.nextSiblingElement())
            keys.emplace_back(form.tagName(), key.tagName());
    }
    return keys;
}

// Every text of the English file is in the Chinese and the Russian file, in their own script, and
// they hold nothing the English file lacks.
TEST_F(QUiLanguageTest, ShippedFilesHoldTheSameKeys)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/Language/";
    const auto english = formKeysOf(folder + "eng.lng");
    // Without a lower bound, three files that could not be read would give three empty lists and
    // compare equal.
    ASSERT_GT(english.size(), 100u);
    for (const ShippedFile& shipped : {ShippedFile{"chs.lng", isCjk}, ShippedFile{"rus.lng", isCyrillic}}) {
        auto keys = formKeysOf(folder + shipped.name);
        // A sorted copy, so the order of keys may differ between the files while a key that is
        // missing, extra or repeated still shows. The original stays in document order for the
        // loop below.
        auto sorted = english;
        std::sort(keys.begin(), keys.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(keys, sorted) << shipped.name;
        ASSERT_TRUE(language().load(folder + shipped.name)) << shipped.name;
        for (const auto& [form, key] : english) {
            const QString text =
                language().text(key.toLatin1().constData(), kDefault, form.toLatin1().constData());
            // A key that could not be looked up fails here too, because the default has neither
            // Chinese nor Cyrillic characters in it.
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), shipped.script))
                << shipped.name << " " << form.toStdString() << "/" << key.toStdString() << ": "
                << text.toStdString();
        }
    }
}

// The calendars and date fields follow the language of the texts: the shipped files by name, the
// English defaults when no file is loaded, the system's locale for a file of another language.
TEST_F(QUiLanguageTest, LocaleFollowsTheLanguageFile)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/Language/";
    const struct {
        const char* file;
        QLocale::Language language;
    } cases[] = {{"chs.lng", QLocale::Chinese}, {"rus.lng", QLocale::Russian}, {"eng.lng", QLocale::English}};
    for (const auto& c : cases) {
        ASSERT_TRUE(language().load(folder + c.file)) << c.file;
        // Compares the language alone, so the country the locale carries is left open.
        EXPECT_EQ(language().locale().language(), c.language) << c.file;
    }
    language().load(folder + "missing.lng");
    EXPECT_EQ(language().locale().language(), QLocale::English) << "the English defaults";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The Russian texts under a name that is not one of the shipped ones: the file loads, but the
    // locale must follow the file's name and not its content, which leaves the system's locale.
    ASSERT_TRUE(QFile::copy(folder + "rus.lng", dir.filePath("deu.lng")));
    ASSERT_TRUE(language().load(dir.filePath("deu.lng")));
    EXPECT_EQ(language().locale(), QLocale::system());
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
