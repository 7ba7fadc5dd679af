// The shared parts of the main-window tests: the sample card, expectations, dialog answering and
// the window fixture.
#include "MainWindowFixture.h"

#include "app/StartupSteps.h"
#include "app/StyleSheet.h"
#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "map/BrowserEngine.h"
#include "resources/PlayerResources.h"
#include "support/TestMain.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <set>

namespace mwtest {

namespace {

constexpr int kEncodeJobs = 2;
constexpr int kPictureWidth = 176;
constexpr int kPictureHeight = 144;
// The interval at which answerNextDialog looks for an open widget, so an answer can come about
// this long after the dialog appears.
constexpr int kPollMs = 20;

// Gives null when the temporary folder or a recording could not be made; sampleCard() turns that
// into an exception. The folder belongs to the card, so an early return also removes the
// recordings written so far.
std::unique_ptr<SampleCard> writeCard()
{
    auto card = std::make_unique<SampleCard>();
    if (!card->dir.isValid())
        return nullptr;
    // The card's own plan, in small pictures to keep the encoding short.
    samplegen::SampleOptions options;
    options.width = kPictureWidth;
    options.height = kPictureHeight;
    card->plans = samplegen::planCard(options);
    for (const samplegen::RecordingPlan& plan : card->plans) {
        QString error;
        if (!samplegen::writePlannedRecording(plan, card->path(), kEncodeJobs, &error)) {
            ADD_FAILURE() << "sample recording not written: " << error.toStdString();
            return nullptr;
        }
    }
    return card;
}

}  // namespace

// The card is written on the first call and shared by the tests after it, so they must treat it as
// read-only; tests that repair recordings work on a copy of its folder.
SampleCard& sampleCard()
{
    // A failed write leaves null here for the rest of the run: later calls throw at once instead
    // of encoding again.
    static std::unique_ptr<SampleCard> card = writeCard();
    if (!card)
        throw std::runtime_error("the sample card could not be written");
    return *card;
}

std::vector<QDate> SampleCard::days() const
{
    // The set both sorts the dates and drops repeats, so three recordings on one day give one
    // entry.
    std::set<QDate> dates;
    for (const samplegen::RecordingPlan& plan : plans)
        dates.insert(plan.start.date());
    return {dates.begin(), dates.end()};
}

// The pointers lead into plans, so they stay good only while that vector is not changed. A day
// without recordings gives an empty list.
std::vector<const samplegen::RecordingPlan*> SampleCard::plansOf(const QDate& day) const
{
    std::vector<const samplegen::RecordingPlan*> result;
    for (const samplegen::RecordingPlan& plan : plans) {
        if (plan.start.date() == day)
            result.push_back(&plan);
    }
    // The plans need not be stored by time, but waitForInformation compares them with the table
    // row by row, so the order has to be that of the start times.
    std::sort(result.begin(), result.end(),
              [](const samplegen::RecordingPlan* a, const samplegen::RecordingPlan* b) {
                  return a->start < b->start;
              });
    return result;
}

// The first plan marked damaged, or null when the card has none, which callers must check.
const samplegen::RecordingPlan* SampleCard::damagedPlan() const
{
    for (const samplegen::RecordingPlan& plan : plans) {
        if (plan.damaged)
            return &plan;
    }
    return nullptr;
}

// The recorder's alarm rules as the names and files of the card give them: names with the "HAY"
// prefix never mark alarms; a single file is an alarm through its alarm records (one row each);
// a file set through its alarm code "01" to "09" (one row).
int expectedAlarmRows(const samplegen::RecordingPlan& plan)
{
    // This comes first because the name scheme overrules the rest: such a recording gets no row
    // even when its plan holds alarm records.
    if (plan.scheme == samplegen::NameScheme::HayFixedWidth)
        return 0;
    if (!recwriter::isOneChannelPerFile(plan.version))
        return static_cast<int>(plan.alarms.size());
    bool number = false;
    // Both the leading zero and the range must hold: "07" gives one row, "00" fails the lower
    // bound, and "12" fails for want of the zero. Text that is not a number leaves the flag false
    // and gives none.
    const int code = plan.alarmField.left(2).toInt(&number);
    return plan.alarmField.startsWith('0') && number && code >= 1 && code <= 13 ? 1 : 0;
}

// Sixty planned seconds are expected as 60 for per-channel files, but as 59 for files holding
// every channel, because first to last second spans one less than their count.
int expectedLength(const samplegen::RecordingPlan& plan)
{
    return recwriter::isOneChannelPerFile(plan.version) ? plan.seconds : plan.seconds - 1;
}

// Hours are neither padded nor wrapped at a day: 3725 gives "1:02:05" and 90000 gives "25:00:00".
QString lengthText(int seconds)
{
    return QString::asprintf("%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString startTextOf(const samplegen::RecordingPlan& plan)
{
    return plan.start.time().toString("hh:mm:ss");
}

// Must be called before the code that opens the dialog, since that call may block in the dialog's
// own event loop, where this timer keeps firing. The handler is copied into the timer's
// connection, so anything it captures by reference must live until it has answered or the timer is
// deleted.
QTimer* answerNextDialog(const std::function<bool(QWidget*)>& handle)
{
    auto* timer = new QTimer;
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        // A popup is asked for first, so a menu opened over a modal dialog is the one handed to
        // the handler.
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (shown && handle(shown)) {
            timer->stop();
            // Deletion is deferred because the timer is still emitting its signal here. Once the
            // handler has answered, the caller must not use the returned pointer again; deleting
            // it is for the case where nothing was answered.
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

// A row whose items are not there yet counts as not showing, so this can be polled while the
// information arrives.
bool rowShows(QVideoListWidget* table, int row, const QString& length, int channels)
{
    const QTableWidgetItem* lengthItem = table->item(row, 2);
    QTimeWidgetItem* time = table->timeItemAt(row);
    return lengthItem && time && lengthItem->text() == length &&
        time->channelLabel()->text() == QString("CH:%1").arg(channels);
}

namespace {

// The room a push button or check box leaves for its text: its contents less the menu arrow.
QRect textRoom(const QAbstractButton* button)
{
    // initFrom copies the widget's state, rectangle and font metrics but not its text or icon, so
    // those are filled in by hand before the style is asked.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (qobject_cast<const QCheckBox*>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const auto* push = qobject_cast<const QPushButton*>(button);
    if (push && push->menu())
        room.setRight(room.right() -
                      button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button));
    return room;
}

// The pixels a line of text takes when drawn with the font, relative to where it starts (left)
// and to the top of its line.
QRect drawnInk(const QFont& font, const QString& line)
{
    // A margin of one line height on every side catches ink outside the nominal box, such as a
    // slanted letter's overhang. With a height of 16 the text starts at column 16, so ink in
    // column 15 comes out as left -1.
    const QFontMetrics metrics(font);
    const int margin = metrics.height();
    QImage image(metrics.horizontalAdvance(line) + 2 * margin, 3 * metrics.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(margin, margin + metrics.ascent(), line);
    }
    // The limits start inside out, so the first inked pixel sets all four; right still at -1
    // afterwards means that nothing was drawn, as for a line of spaces.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Both corners are inked pixels and belong to the rectangle, which is why clippedText adds one
    // to right and bottom to get an end.
    return QRect(QPoint(left - margin, top - margin), QPoint(right - margin, bottom - margin));
}

QRect textRoom(const QLabel* label)
{
    const int margin = label->margin();
    return label->contentsRect().adjusted(margin, margin, -margin, -margin);
}

}  // namespace

// Measures real ink rather than font metrics, so text counts as clipped only when visible pixels
// would be lost. Widgets that are neither labels nor buttons have no text here and give an empty
// result.
QString clippedText(const QWidget* widget)
{
    QString text;
    QRect room;
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText)
            return {};
        // A wrapped text is whole when the label is as high as its lines at its width.
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed <= label->height())
                return {};
            return QString("%1 \"%2\": its lines need %3 px high, it has %4")
                .arg(label->objectName(), label->text())
                .arg(needed)
                .arg(label->height());
        }
        text = label->text();
        room = textRoom(label);
        // Resolves the alignment for the layout direction, so that a leading alignment in a
        // right-to-left label is measured from the right.
        alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
        room = textRoom(button);
        if (qobject_cast<const QCheckBox*>(button))
            alignment = Qt::AlignLeft;
    }
    if (text.isEmpty())
        return {};
    // Each line is drawn with the widget's font and measured by the columns and rows its pixels
    // take, then placed in the room as the widget aligns it.
    const QFontMetrics metrics(widget->font());
    const QStringList lines = text.split('\n');
    // The extremes start inside out here too; a text of nothing but line breaks leaves them so and
    // passes as fitting.
    int start = room.width();
    int end = 0;
    int top = room.height();
    int bottom = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QRect ink = drawnInk(widget->font(), lines[i]);
        const int advance = metrics.horizontalAdvance(lines[i]);
        // Zero is left alignment. Centred text wider than its room starts below zero: a room of 50
        // and an advance of 60 give -5, which the check below reports.
        int x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (room.width() - advance) / 2;
        else if (alignment & Qt::AlignRight)
            x = room.width() - advance;
        // The lines are centred as one block: two lines of 16 in a room of 40 start at 4 and 20.
        const int y = (room.height() - metrics.height() * lines.size()) / 2 + i * metrics.height();
        start = std::min(start, x + ink.left());
        end = std::max(end, x + ink.right() + 1);
        top = std::min(top, y + ink.top());
        bottom = std::max(bottom, y + ink.bottom() + 1);
    }
    // A pixel of antialiased edge may fall outside.
    const int slack = 1;
    // Across, the position counts; down, just the total ink height is compared, so a label's
    // vertical alignment does not affect the result.
    if (start >= -slack && end <= room.width() + slack && bottom - top <= room.height() + slack)
        return {};
    return QString("%1 \"%2\" inks %3 to %4 across and %5 high, has %6x%7")
        .arg(widget->objectName(), text)
        .arg(start)
        .arg(end)
        .arg(bottom - top)
        .arg(room.width())
        .arg(room.height());
}

void keepMapOnThisMachine()
{
    appSettings().MapScriptServer = QStringLiteral("http://127.0.0.1:9");
    appSettings().MapTileServer = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
}

// The window is handed back through the parameter because the ASSERT macros need a function
// returning void. It is set before the first of them, so the caller owns the window even when a
// wait fails.
void openMaximisedWindow(std::unique_ptr<QMainFrame>& frame, const QString& memoryFile)
{
    appSettings().Audio = false;
    appSettings().ShowMap = true;
    keepMapOnThisMachine();
    frame = std::make_unique<QMainFrame>();
    frame->importMemoryFile = memoryFile;
    frame->applyStartupSettings();
    frame->stopAll();
    frame->showMaximized();
    // Exposure alone is not enough for layout tests; the wait below also asks for a frame taller
    // than the window, which shows that the title bar is in place.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // The window manager maximises the window after it is mapped.
    ASSERT_TRUE(waitFor(
        [&] { return frame->isMaximized() && frame->frameGeometry().height() > frame->height(); }, 5000));
}

// The settings are shared by the whole process, so they are set again before each test, whatever
// the one before left in them.
void MainWindowTest::SetUp()
{
    appSettings().Audio = false;
    appSettings().ShowMap = true;
    keepMapOnThisMachine();
    frame_ = std::make_unique<QMainFrame>();
    ASSERT_TRUE(memory_.isValid());
    // The folder is new for each test object, so an import remembered in one test does not show up
    // in the next.
    frame_->importMemoryFile = memory_.filePath("vexa.ini");
    frame_->applyStartupSettings();
    frame_->stopAll();
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
}

// memory_ is declared after frame_ and would be destroyed first; resetting here ends the window
// while the folder of its INI file still exists.
void MainWindowTest::TearDown()
{
    frame_.reset();
}

// The answer is prepared first and onClick_ImportVideo then opens the dialog; the closing
// assertion catches an import that returned without having shown it.
void MainWindowTest::importThroughDialog(const QString& folder)
{
    bool answered = false;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgImport*>(shown);
        if (!dialog)
            return false;
        dialog->findChild<QLineEdit*>("leLocate")->setText(folder);
        auto* allTime = dialog->findChild<QCheckBox*>("cbAllTime");
        // The dialog remembers its last choices, so on a second import the box may already be
        // ticked and a click would clear it. A click also emits the signal that a plain setChecked
        // leaves out.
        if (!allTime->isChecked())
            allTime->click();
        dialog->findChild<QPushButton*>("btnSearch")->click();
        answered = true;
        return true;
    });
    frame_->onClick_ImportVideo();
    ASSERT_TRUE(answered);
}

// The day must already be the one shown, as the rows are matched to its plans by position.
void MainWindowTest::waitForInformation(const QDate& day)
{
    QVideoListWidget* table = allFiles();
    const auto plans = sampleCard().plansOf(day);
    // Guards the indexing below: with more rows than plans, plans[row] would read past the end.
    ASSERT_EQ(table->rowCount(), static_cast<int>(plans.size()));
    const bool arrived = waitFor([&] {
        for (int row = 0; row < table->rowCount(); ++row) {
            const samplegen::RecordingPlan& plan = *plans[row];
            // A damaged recording has no planned length to wait for, so its flag is the sign that
            // the information pass has dealt with it.
            const bool shown = plan.damaged
                ? frame_->isFlaggedFixFile(table->videoAt(row))
                : rowShows(table, row, lengthText(expectedLength(plan)), plan.channels());
            if (!shown)
                return false;
        }
        return true;
    });
    // The rows are described after the wait, so a timeout message shows what each row held at the
    // end beside what was expected.
    QString rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows += QString("\n  %1 %2 %3 flagged=%4 (expected %5 CH:%6%7)")
                    .arg(startTextOf(*plans[row]), table->item(row, 2)->text(),
                         table->timeItemAt(row)->channelLabel()->text())
                    .arg(frame_->isFlaggedFixFile(table->videoAt(row)))
                    .arg(lengthText(expectedLength(*plans[row])))
                    .arg(plans[row]->channels())
                    .arg(plans[row]->damaged ? " damaged" : "");
    }
    ASSERT_TRUE(arrived) << "the information pass did not report every recording:" << rows.toStdString();
    // The day time line takes the reports on the next pass of the event loop.
    QTest::qWait(20);
}

QVideoListWidget* MainWindowTest::allFiles() const
{
    return frame_->form().tblAllFiles;
}

QVideoListWidget* MainWindowTest::alarmFiles() const
{
    return frame_->form().tblAlarmFiles;
}

}  // namespace mwtest

// Describes the process and leaves the running to runTests. No application object exists yet at
// this point, so the font and style sheet, which need one, are handed over as a callback.
int main(int argc, char** argv)
{
    testsupport::TestProcess process{testsupport::Toolkit::Widgets, testsupport::Screen::X,
                                     testsupport::Sound::Dummy};
    process.quietCodecs = true;  // the encoders of the sample card report only errors
    process.sdlVideo = true;
    process.beforeApplication = prepareBrowserEngine;
    process.withApplication = [] {
        initPlayerResources();
        // The player's own look, so that the windows are laid out as the user sees them.
        QApplication::setFont(playerFont());
        loadStyleSheet();
    };
    return testsupport::runTests(argc, argv, process);
}
