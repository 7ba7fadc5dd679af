// The shared parts of the main-window tests: the sample card, expectations, dialog answering and
// the window fixture.
#include "MainWindowFixture.h"

#include "app/core/AppSettings.h"
#include "app/core/QUiLanguage.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QDlgImport.h"
#include "catalogue/ui/QTimeWidgetItem.h"
#include "catalogue/ui/QVideoListWidget.h"
#include "resources/PlayerResources.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <SDL.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <set>

namespace mwtest {

namespace {

constexpr int kEncodeJobs = 2;
constexpr int kPictureWidth = 176;
constexpr int kPictureHeight = 144;
constexpr int kPollMs = 20;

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

} // namespace

SampleCard& sampleCard()
{
    static std::unique_ptr<SampleCard> card = writeCard();
    if (!card)
        throw std::runtime_error("the sample card could not be written");
    return *card;
}

std::vector<QDate> SampleCard::days() const
{
    std::set<QDate> dates;
    for (const samplegen::RecordingPlan& plan : plans)
        dates.insert(plan.start.date());
    return {dates.begin(), dates.end()};
}

std::vector<const samplegen::RecordingPlan*> SampleCard::plansOf(const QDate& day) const
{
    std::vector<const samplegen::RecordingPlan*> result;
    for (const samplegen::RecordingPlan& plan : plans) {
        if (plan.start.date() == day)
            result.push_back(&plan);
    }
    std::sort(result.begin(), result.end(),
              [](const samplegen::RecordingPlan* a, const samplegen::RecordingPlan* b) { return a->start < b->start; });
    return result;
}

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
    if (plan.scheme == samplegen::NameScheme::HayFixedWidth)
        return 0;
    if (!recwriter::isOneChannelPerFile(plan.version))
        return static_cast<int>(plan.alarms.size());
    bool number = false;
    const int code = plan.alarmField.left(2).toInt(&number);
    return plan.alarmField.startsWith('0') && number && code >= 1 && code <= 13 ? 1 : 0;
}

int expectedLength(const samplegen::RecordingPlan& plan)
{
    return recwriter::isOneChannelPerFile(plan.version) ? plan.seconds : plan.seconds - 1;
}

QString lengthText(int seconds)
{
    return QString::asprintf("%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString startTextOf(const samplegen::RecordingPlan& plan)
{
    return plan.start.time().toString("hh:mm:ss");
}

bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QTimer* answerNextDialog(const std::function<bool(QWidget*)>& handle)
{
    auto* timer = new QTimer;
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (shown && handle(shown)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

bool rowShows(const QVideoListWidget* table, int row, const QString& length, int channels)
{
    const QTableWidgetItem* lengthItem = table->item(row, 2);
    const QTimeWidgetItem* time = table->timeItemAt(row);
    return lengthItem && time && lengthItem->text() == length &&
           time->channelLabel()->text() == QString("CH:%1").arg(channels);
}

void MainWindowTest::SetUp()
{
    appSettings().Audio = false;
    appSettings().ShowMap = true;
    frame = std::make_unique<QMainFrame>();
    frame->applyStartupSettings();
    frame->stoppedByUser = true;
    frame->stopAll();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
}

void MainWindowTest::TearDown()
{
    frame.reset();
}

void MainWindowTest::importThroughDialog(const QString& folder)
{
    bool answered = false;
    answerNextDialog([&](QWidget* shown) {
        auto* dialog = qobject_cast<QDlgImport*>(shown);
        if (!dialog)
            return false;
        dialog->findChild<QLineEdit*>("leLocate")->setText(folder);
        auto* allTime = dialog->findChild<QCheckBox*>("cbAllTime");
        if (!allTime->isChecked())
            allTime->click();
        dialog->findChild<QPushButton*>("btnSearch")->click();
        answered = true;
        return true;
    });
    frame->onClick_ImportVideo();
    ASSERT_TRUE(answered);
}

void MainWindowTest::waitForInformation(const QDate& day)
{
    QVideoListWidget* table = allFiles();
    const auto plans = sampleCard().plansOf(day);
    ASSERT_EQ(table->rowCount(), static_cast<int>(plans.size()));
    const bool arrived = waitFor([&] {
        for (int row = 0; row < table->rowCount(); ++row) {
            const samplegen::RecordingPlan& plan = *plans[row];
            const bool shown = plan.damaged ? frame->isFlaggedFixFile(table->videoAt(row))
                                            : rowShows(table, row, lengthText(expectedLength(plan)), plan.channels());
            if (!shown)
                return false;
        }
        return true;
    });
    QString rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows += QString("\n  %1 %2 %3 flagged=%4 (expected %5 CH:%6%7)")
                    .arg(startTextOf(*plans[row]), table->item(row, 2)->text(),
                         table->timeItemAt(row)->channelLabel()->text())
                    .arg(frame->isFlaggedFixFile(table->videoAt(row)))
                    .arg(lengthText(expectedLength(*plans[row])))
                    .arg(plans[row]->channels())
                    .arg(plans[row]->damaged ? " damaged" : "");
    }
    ASSERT_TRUE(arrived) << "the information pass did not report every recording:" << rows.toStdString();
}

QVideoListWidget* MainWindowTest::allFiles() const
{
    return frame->form().tblAllFiles;
}

QVideoListWidget* MainWindowTest::alarmFiles() const
{
    return frame->form().tblAlarmFiles;
}

} // namespace mwtest

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("SDL_AUDIODRIVER", "dummy");
    av_log_set_level(AV_LOG_ERROR);  // the encoders of the sample card report only errors
    QApplication app(argc, argv);
    initPlayerResources();
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SDL_Quit();
    return result;
}
