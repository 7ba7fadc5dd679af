// The application shell's widgets-side pieces on the virtual display: the stylesheet and its
// palette, the compiled-in pictures against their generator, the dialog base, the folder picker,
// the clock formatter and the version text.
#include "app/AppVersion.h"
#include "app/StartupSteps.h"
#include "app/StyleSheet.h"
#include "resources/PlayerResources.h"
#include "resources/generator/PictureGenerator.h"
#include "support/FolderPickerAnswer.h"
#include "support/TestMain.h"
#include "widgets/DialogHelpers.h"
#include "widgets/QDialogEx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <functional>

namespace {

// Yields an empty string when the resource cannot be opened, so a stylesheet that is not there
// shows up in the callers as failed text checks. Latin-1 maps every byte to one character, which
// is enough for the ASCII selectors and colours looked up in it.
QString resourceText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(StyleSheet, AppliesThePaletteColourAndTheText)
{
    loadStyleSheet();
    const QString text = resourceText(QStringLiteral(":/qss/psblack.css"));
    // The opening rule and the two palette checks below belong together: #444444 in the text is
    // 0x44 in each channel of the Window and Button colours. Changing the colour in the stylesheet
    // means changing both.
    ASSERT_TRUE(text.startsWith(QLatin1String("QPalette{background:#444444;}")));
    EXPECT_EQ(qApp->styleSheet(), text);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor(0x44, 0x44, 0x44));
    EXPECT_EQ(qApp->palette().color(QPalette::Button), QColor(0x44, 0x44, 0x44));
    // A palette built from a dark colour gives light text.
    EXPECT_GT(qApp->palette().color(QPalette::WindowText).lightness(), 200);
}

TEST(StyleSheet, CoversThePlayersWidgetsAndColours)
{
    const QString text = resourceText(QStringLiteral(":/qss/psblack.css"));
    const char* selectors[] = {
        "QPushButton",
        "QTableView",
        "QHeaderView::section",
        "QTabWidget::pane",
        "QTabBar::tab",
        "QSlider::groove:horizontal",
        "QSlider::handle:horizontal",
        "QCalendarWidget",
        "qt_calendar_prevmonth",
        "qt_calendar_nextmonth",
        "QMenu::item",
        "QCheckBox::indicator",
        "QRadioButton::indicator",
        "QComboBox::drop-down",
        "QDateEdit",
        "QTimeEdit",
        "QLineEdit",
        "QGroupBox::title",
        "QProgressBar::chunk",
        "QScrollBar:vertical",
        "QSplitter::handle",
        "QToolTip",
        "QDialog",
        "QMessageBox",
        "QTreeView::branch",
    };
    for (const char* selector : selectors)
        EXPECT_TRUE(text.contains(QLatin1String(selector))) << selector;
    // These are plain, case-sensitive substring searches, so a colour respelled as "#dcdcdc" would
    // fail although Qt draws it the same.
    for (const char* colour : {"#DCDCDC", "#444444", "#484848", "#242424", "#00BB9E"})
        EXPECT_TRUE(text.contains(QLatin1String(colour))) << colour;
}

TEST(StyleSheet, EveryPictureItNamesIsCompiledIn)
{
    const QString text = resourceText(QStringLiteral(":/qss/psblack.css"));
    // Captures what stands between the brackets from ":/" on, so url(:/image/a.png) gives
    // ":/image/a.png", a path that QImage opens directly. An address in quotes does not match and
    // would go unchecked.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    int pictures = 0;
    for (auto match = url.globalMatch(text); match.hasNext(); ++pictures) {
        const QString path = match.next().captured(1);
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    }
    // Guards against a pass without any checks: had the pattern stopped matching, the loop would
    // run zero times. A picture named twice counts twice.
    EXPECT_GT(pictures, 10);
}

TEST(Pictures, CompiledInPicturesAreTheGeneratorsOutput)
{
    const std::vector<GeneratedPicture> pictures = generatePictures();
    ASSERT_FALSE(pictures.empty());
    for (const GeneratedPicture& picture : pictures) {
        const QImage stored(QStringLiteral(":/") + picture.path);
        ASSERT_FALSE(stored.isNull()) << picture.path.toStdString();
        // Images of different pixel formats compare unequal even when they look the same, and a
        // PNG read back need not have the format it was drawn in. Both sides are therefore brought
        // to ARGB32 first.
        EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32),
                  picture.image.convertToFormat(QImage::Format_ARGB32))
            << picture.path.toStdString() << ": run vexa_make_pictures resources";
    }
    QFile icon(QStringLiteral(":/VexaPlayerV6.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    // The icon is compared byte by byte, not as pixels, so the generator has to encode it
    // identically on every run.
    EXPECT_EQ(icon.readAll(), generateIconFile());
}

// Counts the pixels that are more than half opaque. Faint edge pixels from smoothing, with an
// alpha of 128 or less, do not count towards a glyph's size.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

TEST(Pictures, ButtonStripsHoldFourDistinctFrames)
{
    constexpr int kFrame = 28;
    for (const QString& name : spriteNames()) {
        const QImage strip(QStringLiteral(":/image/btn_%1.png").arg(name));
        // The strip is 4 x 28 = 112 pixels wide and 28 high. The size is asserted first because
        // copy() fills whatever lies outside the image with transparent pixels, which would blur
        // the cause of the later failures.
        ASSERT_EQ(strip.size(), QSize(4 * kFrame, kFrame)) << name.toStdString();
        QImage frames[4];
        for (int i = 0; i < 4; ++i) {
            frames[i] = strip.copy(i * kFrame, 0, kFrame, kFrame);
            // Each frame draws a glyph of some size and leaves its corner clear.
            EXPECT_GT(opaquePixels(frames[i]), 40) << name.toStdString() << " frame " << i;
            EXPECT_EQ(qAlpha(frames[i].pixel(0, 0)), 0) << name.toStdString() << " frame " << i;
        }
        // Compares each of the six pairs once by starting j after i, so two button states that
        // look alike are named by their frame numbers.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                EXPECT_NE(frames[i], frames[j]) << name.toStdString() << " frames " << i << ", " << j;
    }
}

TEST(Pictures, WindowIconOffersSmallAndLargeSizes)
{
    const QIcon icon(QStringLiteral(":/VexaPlayerV6.ico"));
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    const QImage large = icon.pixmap(QSize(256, 256)).toImage();
    // The accent tile shows at the left edge, halfway down.
    const QColor edge = large.pixelColor(16, 128);
    EXPECT_GT(edge.green(), edge.red() + 80);
}

TEST(DialogBase, IsAFixedSizeDialogWithOnlyACloseButton)
{
    QDialogEx dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    // Qt::Dialog shares a bit with Qt::Window, so the masked type is compared as a whole; testing
    // single bits could not tell the window types apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// Runs answer on the folder picker once it is up, then returns browseForFolder's result.
bool browseAnswering(QString& folder, const std::function<void(QFileDialog&)>& answer)
{
    // Has to exist before browseForFolder is called: that call returns only with the picker's
    // outcome, so nothing after it could still answer the dialog.
    FolderPickerAnswer picker(answer);
    const bool chosen = browseForFolder(folder);
    // Without this check a picker that never appeared would look just like a cancelled one, as
    // both could give false.
    EXPECT_TRUE(picker.answered());
    return chosen;
}

TEST(FolderPicker, ReturnsTheChosenFolder)
{
    QTemporaryDir dir;
    const QString wanted = dir.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(wanted));
    QString folder = QStringLiteral("unchanged");
    const bool chosen = browseAnswering(folder, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        dialog.setDirectory(dir.path());
        dialog.selectFile(wanted);
        // QDialog declares accept public and virtual, so the call through the base class still
        // runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept is protected
    });
    EXPECT_TRUE(chosen);
    // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
    // compares equal.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(wanted).canonicalPath());
}

TEST(FolderPicker, CancelLeavesTheTextUnchanged)
{
    // The preset text makes any write by a cancelled picker visible.
    QString folder = QStringLiteral("unchanged");
    EXPECT_FALSE(browseAnswering(folder, [](QFileDialog& dialog) { dialog.reject(); }));
    EXPECT_EQ(folder, QStringLiteral("unchanged"));
}

// The picker starts at the folder the dialog holds, or at the nearest folder left on its path.
TEST(FolderPicker, OpensAtTheFolderGivenOrTheNearestThatExists)
{
    QTemporaryDir dir;
    const QString card = QDir::cleanPath(dir.filePath(QStringLiteral("card")));
    ASSERT_TRUE(QDir().mkpath(card));
    // Serves the case of a path that names an existing file: browsing is expected to start in the
    // folder holding it.
    QFile file(card + QStringLiteral("/H264_20261214_083000_N1_00.264"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString home = QDir::homePath();
    const struct {
        QString folder;
        QString start;
    } cases[] = {
        {card, card},
        {card + QStringLiteral("/"), card},
        {QStringLiteral("  ") + QDir::toNativeSeparators(card) + QStringLiteral("  "), card},
        {card + QStringLiteral("/gone/deeper"), card},
        {file.fileName(), card},
        {QString(), home},
        {QStringLiteral("no-such-relative-folder"), home},
        {QStringLiteral("/no-such-vexa-folder/gone"), home},
    };
    // Blanks around the path and a trailing slash are dropped, and missing last parts are cut
    // until a folder exists. The climb does not end at the root: "/no-such-vexa-folder/gone" has
    // only "/" left, and the home folder is expected instead, as for empty and unknown relative
    // paths.
    for (const auto& c : cases)
        EXPECT_EQ(folderBrowseStart(c.folder), c.start) << c.folder.toStdString();

    // Checks the same rule through the real picker, not just through the function that works out
    // the start.
    QString folder = card + QStringLiteral("/gone");
    EXPECT_FALSE(browseAnswering(folder, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath(), card);
        dialog.reject();
    }));
}

TEST(ClockText, FormatsHoursMinutesSeconds)
{
    struct Case {
        int seconds;
        const char* text;
    };
    // Hours are neither padded nor limited, and a minus sign goes before the whole text. 3725 is
    // 3600 + 2 x 60 + 5, hence 1:02:05. The last row is the smallest int, whose positive
    // counterpart does not fit an int, so formatting cannot simply negate it; it ends one second
    // beyond the row above.
    const Case cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {60, "0:01:00"},
        {3599, "0:59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        {-65, "-0:01:05"},
        {2147483647, "596523:14:07"},
        {-2147483647 - 1, "-596523:14:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatSeconds(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(Version, TextFromTheStampedVersion)
{
    struct Case {
        const char* stamped;
        const char* text;
    };
    // One to four numbers from 0 to 65535 are taken and the missing ones become 0, so "6.1" gives
    // 6.1.0.0. A fifth part, an empty part, a sign, a blank, a letter or 65536 turns the whole
    // text into 0.0.0.0.
    const Case cases[] = {
        {"2.0.0.15", "2.0.0.15"}, {"6.0.0.1", "6.0.0.1"},     {"300.1.2.3", "300.1.2.3"},
        {"6.1", "6.1.0.0"},       {"7", "7.0.0.0"},           {"65535.0.0.65535", "65535.0.0.65535"},
        {"", "0.0.0.0"},          {"65536.0.0.0", "0.0.0.0"}, {"1.2.3.4.5", "0.0.0.0"},
        {"1.x.3.4", "0.0.0.0"},   {"1..3", "0.0.0.0"},        {"-1.0.0.0", "0.0.0.0"},
        {"+1.0.0.0", "0.0.0.0"},  {" 1.0.0.0", "0.0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionTextFrom(QLatin1String(c.stamped)), QLatin1String(c.text)) << c.stamped;
}

TEST(Version, PlayerCarriesTheProjectVersion)
{
    EXPECT_EQ(appVersionText(), versionTextFrom(QStringLiteral(VEXA_TEST_PROJECT_VERSION)));
    EXPECT_NE(appVersionText(), QStringLiteral("0.0.0.0"));
}

TEST(StartupSteps, FontIsMonospacedAtElevenPoints)
{
    // QFontInfo describes the font the system really matched, while QFont would only repeat what
    // was asked for.
    const QFontInfo resolved(playerFont());
    EXPECT_TRUE(resolved.fixedPitch()) << resolved.family().toStdString();
    EXPECT_EQ(resolved.pointSize(), 11);
}

TEST(StartupSteps, SdlKeepsVideoWithoutSoundAndCarriesTheRenderHints)
{
    // A sound driver that does not exist: audio fails, video must still be up.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    // SDL reads the driver name while it starts audio, so the variable has to be set before this
    // call.
    initSdl();
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << SDL_GetError();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    const std::pair<const char*, const char*> hints[] = {
        {"SDL_FRAMEBUFFER_ACCELERATION", "1"},   {"SDL_RENDER_DRIVER", "direct3d"},
        {"SDL_RENDER_DIRECT3D_THREADSAFE", "1"}, {"SDL_RENDER_SCALE_QUALITY", "1"},
        {"SDL_WINDOWS_ENABLE_MESSAGELOOP", "0"},
    };
    for (const auto& hint : hints) {
        // SDL_GetHint gives null for a hint that was never set, which is reported apart from a
        // wrong value.
        ASSERT_NE(SDL_GetHint(hint.first), nullptr) << hint.first;
        EXPECT_STREQ(SDL_GetHint(hint.first), hint.second) << hint.first;
    }
    // A renderer driver this platform lacks still leaves a working renderer.
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Index -1 lets SDL choose: it tries the driver named by the hint and, if that is not
    // available, takes the first one that suits the flags.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    EXPECT_NE(renderer, nullptr) << SDL_GetError();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    // The renderer goes before its window, and both before SDL itself is shut down.
    SDL_DestroyWindow(window);
    quitSdl();
    // Keeps the non-existent driver away from anything that starts audio later in this process.
    qunsetenv("SDL_AUDIODRIVER");
}

}  // namespace

int main(int argc, char** argv)
{
    testsupport::TestProcess process{testsupport::Toolkit::Widgets};
    // Handed over as a function, not called here; runTests decides when it runs.
    process.withApplication = initPlayerResources;
    return testsupport::runTests(argc, argv, process);
}
