// The conversion dialog: form, texts, file table, the background information, the buttons and
// the worker thread.
#include "export/ui/QDlgConvert.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/FileInfoWorkers.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QFileWidgetItem.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The dialog has a fixed size, so these pixel widths and heights have to fit together: a taller
// group takes its space from the rest of the kHeight column.
constexpr int kWidth = 625;
constexpr int kHeight = 556;
constexpr int kChannelGroupHeight = 300;
constexpr int kSmallGroupHeight = 70;
constexpr int kLabelWidth = 100;
constexpr int kToWidth = 40;
constexpr int kBrowseWidth = 40;
constexpr int kFormatLabelWidth = 60;
constexpr int kButtonMinWidth = 100;
constexpr int kChannelColumnWidth = 60;
constexpr int kFileColumnWidth = 240;
constexpr int kProgressColumnWidth = 240;
constexpr int kChannelColumn = 0;
constexpr int kFileColumn = 1;
// Moments of a range are counted in seconds from the midnight that begins the day, so a moment on
// the next day is this much or more: 0:10:00 of the next day is 600 + 86400 = 87000.
constexpr int kSecondsPerDay = 86400;
// Information arriving within this much is shown in one refresh of the form.
constexpr int kFollowIntervalMs = 100;
// Names listed in the question about existing files; more are counted.
constexpr int kListedExisting = 8;
// The section under which lookup() asks for this dialog's texts; the tip of the browse button is
// the one text taken from another section.
const char* const kForm = "FORM_CONVERT";
const char* const kTimeFormat = "H:mm:ss";

QLabel* newLabel(const char* objectName, const QString& text, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QTimeEdit* newTimeEdit(const char* objectName, QWidget* parent)
{
    QTimeEdit* edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setDisplayFormat(QLatin1String(kTimeFormat));
    edit->setMinimumWidth(kLabelWidth);
    return edit;
}

QPushButton* newButton(const char* objectName, const QString& text, QWidget* parent)
{
    QPushButton* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMinimumWidth(kButtonMinWidth);
    return button;
}

QCheckBox* newCheckBox(const char* objectName, const QString& text, QWidget* parent)
{
    QCheckBox* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

// Milliseconds are dropped, in step with the H:mm:ss display: the form works in whole seconds.
int secondOf(const QTime& time)
{
    return secondOfDay(time.hour(), time.minute(), time.second());
}

// Expects a second within one day, 0 to 86399: 3723 becomes 1:02:03, while 86400 would wrap round
// to 0:00:00. showDayRange() therefore takes a whole day off a later end before calling this.
QTime timeOf(int second)
{
    return QTime(0, 0).addSecs(second);
}

// Texts are looked up by key at the time of use, and the English wording is handed along with the
// key. Texts with %1 marks are filled in by the caller, so a translation has to keep the same
// marks.
QString lookup(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kForm);
}

}  // namespace

// The order matters: the widgets must exist before they are connected, and the times, rows and
// ticks must be set before refreshForm() computes names from them. The form is filled from what is
// known already, and only then is the missing information requested, which refines the form later
// through followInformation().
QDlgConvert::QDlgConvert(QDayVideo* shownDay, QWidget* parent)
    : QDialogEx(parent),
      day(shownDay),
      infoWorkers_(new FileInfoWorkers(this)),
      followTimer_(new QTimer(this))
{
    setupUi();
    connectSignals();
    leFolder->setText(defaultFolder());
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    tvFiles->setHorizontalHeaderLabels(
        {QStringLiteral("Channel"), QStringLiteral("File"), QStringLiteral("Progress")});
    tvFiles->setColumnWidth(0, kChannelColumnWidth);
    tvFiles->setColumnWidth(1, kFileColumnWidth);
    tvFiles->setColumnWidth(2, kProgressColumnWidth);
    followTimer_->setSingleShot(true);
    followTimer_->setInterval(kFollowIntervalMs);
    if (day)
        day->sortByStart();
    // The signals are connected by now, so setting times and ticks would look like edits by the
    // user. While this flag is set the handlers ignore the changes, and timesEdited_ and
    // channelsEdited_ stay as they are.
    filling_ = true;
    showDayRange();
    addRows();
    tickChannelsInRange();
    filling_ = false;
    applyLanguage();
    refreshForm();
    readMissingInformation();
}

// The export thread reports to this object, so it is joined before any member goes away. The
// information workers are stopped here too, ahead of their deletion as a child of the dialog.
QDlgConvert::~QDlgConvert()
{
    if (worker_.isCreated())
        stopExport();
    infoWorkers_->stopWorkers();
}

// Still true while the timer runs after the last report, because the form does not show that
// report until followInformation() has run.
bool QDlgConvert::isReadingInformation() const
{
    return infoPending_ > 0 || followTimer_->isActive();
}

QString QDlgConvert::defaultFolder()
{
    // The videos location may be empty or name a folder that does not exist; the home folder is
    // offered in both cases.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return QDir::toNativeSeparators(videos);
    return QDir::toNativeSeparators(QDir::homePath());
}

// ---- form ----

void QDlgConvert::setupUi()
{
    // Each setup call adds its part to the bottom of verticalLayout, so the order of the calls is
    // the order on the screen. The texts given here are placeholders until applyLanguage()
    // replaces them at the end of the constructor.
    setObjectName(QStringLiteral("DlgConvert"));
    setFixedSize(kWidth, kHeight);
    setFont(QFont(QStringLiteral("Consolas"), 11));
    setWindowTitle(QString::fromUtf8("选项"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    setupChannelGroup();
    setupConditionGroup();
    setupOutputGroup();
    setupButtons();
}

// The table starts without rows; addRows() adds them once the number of channels is known, and
// again if it grows.
void QDlgConvert::setupChannelGroup()
{
    gbChannel = new QGroupBox(QStringLiteral("Files"), this);
    gbChannel->setObjectName(QStringLiteral("gbChannel"));
    gbChannel->setFixedHeight(kChannelGroupHeight);
    gridLayout = new QGridLayout(gbChannel);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    tvFiles = new QFileListWidget(gbChannel);
    tvFiles->setObjectName(QStringLiteral("tvFiles"));
    gridLayout->addWidget(tvFiles, 0, 0);
    verticalLayout->addWidget(gbChannel);
}

void QDlgConvert::setupConditionGroup()
{
    gbCondition = new QGroupBox(QStringLiteral("Condition"), this);
    gbCondition->setObjectName(QStringLiteral("gbCondition"));
    gbCondition->setFixedHeight(kSmallGroupHeight);
    gridLayout_3 = new QGridLayout(gbCondition);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    lblTimeStart = newLabel("lblTimeStart", QStringLiteral("Time:"), gbCondition);
    lblTimeStart->setFixedWidth(kLabelWidth);
    teStart = newTimeEdit("teStart", gbCondition);
    lblTimeTo = newLabel("lblTimeTo", QStringLiteral("To"), gbCondition);
    lblTimeTo->setFixedWidth(kToWidth);
    lblTimeTo->setAlignment(Qt::AlignCenter);
    teStop = newTimeEdit("teStop", gbCondition);
    cbNextDay_ = newCheckBox("cbNextDay", QStringLiteral("next day"), gbCondition);
    // Stays hidden until showDayRange() finds a recording that ends past midnight. stopSecond()
    // ignores the box while it is hidden.
    cbNextDay_->hide();
    lblValue = newLabel("lblValue", QStringLiteral("00:00:00"), gbCondition);
    lblValue->setFixedWidth(kLabelWidth);
    lblValue->setAlignment(Qt::AlignCenter);
    gridLayout_3->addWidget(lblTimeStart, 0, 0);
    gridLayout_3->addWidget(teStart, 0, 1);
    gridLayout_3->addWidget(lblTimeTo, 0, 2);
    gridLayout_3->addWidget(teStop, 0, 3);
    gridLayout_3->addWidget(cbNextDay_, 0, 4);
    gridLayout_3->addWidget(lblValue, 0, 5);
    verticalLayout->addWidget(gbCondition);
}

void QDlgConvert::setupOutputGroup()
{
    gbOutput = new QGroupBox(QStringLiteral("Output"), this);
    gbOutput->setObjectName(QStringLiteral("gbOutput"));
    gbOutput->setFixedHeight(kSmallGroupHeight);
    gridLayout_2 = new QGridLayout(gbOutput);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    lblFolder = newLabel("lblFolder", QStringLiteral("Folder:"), gbOutput);
    lblFolder->setFixedWidth(kLabelWidth);
    leFolder = new QLineEdit(gbOutput);
    leFolder->setObjectName(QStringLiteral("leFolder"));
    btnBrowse = new QPushButton(QStringLiteral("..."), gbOutput);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Push buttons in a dialog are auto-default, so Enter in the folder field could press this one
    // and open the folder choice; this switches that off.
    btnBrowse->setAutoDefault(false);
    btnBrowse->setFixedWidth(kBrowseWidth);
    lblFormat_ = newLabel("lblFormat", QStringLiteral("Format"), gbOutput);
    lblFormat_->setMinimumWidth(kFormatLabelWidth);
    lblFormat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbFormat_ = new QComboBox(gbOutput);
    cbFormat_->setObjectName(QStringLiteral("cbFormat"));
    // The enum value travels as the item's data and is read back with currentData(), so entries
    // can be reordered or added without touching the code that reads the choice.
    cbFormat_->addItem(QStringLiteral("AVI"), int(ExportFormat::Avi));
    cbFormat_->addItem(QStringLiteral("MP4"), int(ExportFormat::Mp4));
    cbGpx_ = newCheckBox("cbGpx", QStringLiteral("GPX track"), gbOutput);
    gridLayout_2->addWidget(lblFolder, 0, 0);
    gridLayout_2->addWidget(leFolder, 0, 1);
    gridLayout_2->addWidget(btnBrowse, 0, 2);
    gridLayout_2->addWidget(lblFormat_, 0, 3);
    gridLayout_2->addWidget(cbFormat_, 0, 4);
    gridLayout_2->addWidget(cbGpx_, 0, 5);
    verticalLayout->addWidget(gbOutput);
}

void QDlgConvert::setupButtons()
{
    auto* statusLayout = new QHBoxLayout();
    statusLayout->setObjectName(QStringLiteral("statusLayout"));
    lblStatus_ = newLabel("lblStatus", QString(), this);
    lblStatus_->setWordWrap(true);
    btnOpenFolder_ = newButton("btnOpenFolder", QStringLiteral("Open folder"), this);
    btnOpenFolder_->setAutoDefault(false);
    btnOpenFolder_->hide();
    // The stretch of 1 gives the status text all the width that the folder button leaves, which
    // the word wrap needs for the longer outcome texts.
    statusLayout->addWidget(lblStatus_, 1);
    statusLayout->addWidget(btnOpenFolder_);
    verticalLayout->addLayout(statusLayout);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    btnStart = newButton("btnStart", QStringLiteral("Start"), this);
    btnStop = newButton("btnStop", QStringLiteral("Stop"), this);
    btnClose = newButton("btnClose", QStringLiteral("Cancel"), this);
    horizontalLayout->addWidget(btnStart);
    horizontalLayout->addWidget(btnStop);
    horizontalLayout->addWidget(btnClose);
    verticalLayout->addLayout(horizontalLayout);
}

// Must run after setupUi(), since it writes to every widget group. The title comes from
// applyTitle() because it depends on the chosen format and changes again with it.
void QDlgConvert::applyLanguage()
{
    applyTitle();
    gbChannel->setTitle(lookup("STATIC_CHANNELS", "Channels"));
    tvFiles->setHorizontalHeaderLabels({lookup("HEADER_CHANNEL", "Channel"), lookup("HEADER_FILE", "File"),
                                        lookup("HEADER_PROGRESS", "Progress")});
    gbCondition->setTitle(lookup("STATIC_CONDITION", "Condition"));
    lblTimeStart->setText(lookup("STATIC_TIME", "Time"));
    lblTimeTo->setText(lookup("STATIC_TO", "To"));
    cbNextDay_->setText(lookup("CHECK_NEXTDAY", "next day"));
    gbOutput->setTitle(lookup("STATIC_OUTPUT", "Output"));
    lblFolder->setText(lookup("STATIC_FOLDER", "Folder"));
    lblFormat_->setText(lookup("STATIC_FORMAT", "Format"));
    cbGpx_->setText(lookup("CHECK_GPX", "GPX track"));
    btnOpenFolder_->setText(lookup("BUTTON_OPENFOLDER", "Open folder"));
    btnStart->setText(lookup("BUTTON_START", "Start"));
    btnStop->setText(lookup("BUTTON_STOP", "Stop"));
    btnClose->setText(lookup("BUTTON_CLOSE", "Close"));
    btnBrowse->setToolTip(
        QUiLanguage::instance()->text("TIP_BROWSE", QStringLiteral("Choose the folder"), "FORM_TIPS"));
}

// The title names the format chosen.
void QDlgConvert::applyTitle()
{
    if (ExportFormat(cbFormat_->currentData().toInt()) == ExportFormat::Mp4)
        setWindowTitle(lookup("WINDOW_TITLE_MP4", "Convert MP4"));
    else
        setWindowTitle(lookup("WINDOW_TITLE", "Convert AVI"));
}

// The export's reports are emitted on the worker thread and their slots touch widgets, hence the
// explicit queued connections: each slot runs later on the dialog's thread. Events posted to one
// receiver at equal priority arrive in the order they were posted, so the reports of the rows are
// handled before a convertAllFile emitted after them.
void QDlgConvert::connectSignals()
{
    connect(btnStart, &QPushButton::clicked, this, &QDlgConvert::onClick_Start);
    connect(btnStop, &QPushButton::clicked, this, &QDlgConvert::onClick_Stop);
    connect(btnClose, &QPushButton::clicked, this, &QDlgConvert::onClick_Close);
    connect(btnBrowse, &QPushButton::clicked, this, &QDlgConvert::onClick_Browse);
    connect(btnOpenFolder_, &QPushButton::clicked, this, &QDlgConvert::onClick_OpenFolder);
    connect(this, &QDlgConvert::convertAllFile, this, &QDlgConvert::onEvent_ConvertAllFile,
            Qt::QueuedConnection);
    connect(this, &QDlgConvert::convertOneFile, this, &QDlgConvert::onEvent_ConvertOneFile,
            Qt::QueuedConnection);
    connect(this, &QDlgConvert::convertOneStep, this, &QDlgConvert::onEvent_ConvertOneStep,
            Qt::QueuedConnection);
    connect(this, &QDlgConvert::eventFileNamed, this, &QDlgConvert::onEvent_FileNamed, Qt::QueuedConnection);
    connect(this, &QDlgConvert::eventFileFailed, this, &QDlgConvert::onEvent_FileFailed,
            Qt::QueuedConnection);
    connect(this, &QDlgConvert::eventNotice, this, &QDlgConvert::onEvent_Notice, Qt::QueuedConnection);
    connect(infoWorkers_, &FileInfoWorkers::eventUpdateFileInfo, this, &QDlgConvert::onEvent_UpdateFileInfo);
    connect(followTimer_, &QTimer::timeout, this, &QDlgConvert::followInformation);
    // The span, the names and the ticks follow the times; the names and the title the format.
    const auto timesChanged = [this] {
        // Changes made by the code itself and changes during an export are not edits. Without the
        // first check, showDayRange() would set timesEdited_ and the times would no longer follow
        // newly read recordings.
        if (filling_ || isExporting())
            return;
        timesEdited_ = true;
        // Ticks follow the times only until the user ticks or unticks a channel; from then on the
        // user's choice is kept whatever the range. The ticks are set before refreshForm() because
        // the names depend on them.
        if (!channelsEdited_)
            tickChannelsInRange();
        refreshForm();
    };
    connect(teStart, &QTimeEdit::timeChanged, this, timesChanged);
    connect(teStop, &QTimeEdit::timeChanged, this, timesChanged);
    connect(cbNextDay_, &QCheckBox::toggled, this, timesChanged);
    connect(cbFormat_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!isExporting())
            refreshForm();
    });
    // itemChanged is also sent when a cell's text or tip changes, so only the check box column
    // counts as an edit. nameRows() writes cells itself and sets filling_ meanwhile, which keeps
    // this handler from calling it again without end.
    connect(tvFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != kChannelColumn || isExporting())
            return;
        channelsEdited_ = true;
        nameRows();
    });
}

// ---- the day's information ----

// Recordings whose length is not known yet are read by workers of the dialog's own.
void QDlgConvert::readMissingInformation()
{
    if (!day)
        return;
    // Everything is queued and counted before the workers start, so the total shown as "0 of 12"
    // is final and infoPending_ is set before the first report can lower it.
    for (QDiskVideo* video : qAsConst(day->videos)) {
        if (needsFileInfo(video)) {
            infoWorkers_->queueInfo(video);
            ++infoQueued_;
        }
    }
    infoPending_ = infoQueued_;
    if (infoPending_ == 0)
        return;
    showStatus(
        lookup("TEXT_READING", "Reading the recordings' information: %1 of %2").arg(0).arg(infoQueued_));
    infoWorkers_->startWorkers();
}

// The workers have written a recording's information (on this thread): it goes on to whoever
// shows the day, and the form follows once a moment's worth has arrived.
void QDlgConvert::onEvent_UpdateFileInfo(QDiskVideo* video)
{
    if (infoPending_ > 0)
        --infoPending_;
    emit eventUpdateFileInfo(video);
    // A running timer is not restarted, so a steady stream of reports cannot keep pushing the
    // refresh back. Reports at 0, 30 and 90 ms are shown together by the one refresh at about 100
    // ms.
    if (!followTimer_->isActive())
        followTimer_->start();
}

void QDlgConvert::followInformation()
{
    // During and after an export the rows show its files; the form follows the user from then on.
    if (isExporting() || !rowEnds_.isEmpty())
        return;
    // Newly read lengths can move the end of the day and raise the channel count, so range, rows
    // and ticks are redone in this order, each step using the one before. Whatever the user has
    // edited is left out, and filling_ keeps the rest from counting as edits.
    filling_ = true;
    if (!timesEdited_)
        showDayRange();
    addRows();
    if (!channelsEdited_)
        tickChannelsInRange();
    filling_ = false;
    refreshForm();
    // The count shown is what has arrived: with 12 queued and 5 pending it reads 7 of 12. At zero
    // pending the line is cleared.
    if (infoPending_ > 0)
        showStatus(lookup("TEXT_READING", "Reading the recordings' information: %1 of %2")
                       .arg(infoQueued_ - infoPending_)
                       .arg(infoQueued_));
    else
        showStatus(QString());
}

// From the start of the day's first recording to the end of its last one; an end past midnight
// is offered on the next day.
void QDlgConvert::showDayRange()
{
    // With no recording that has a valid start both ends stay 0, an empty range that
    // refusalOfRange() turns down. Callers set filling_, because the setters below send change
    // signals.
    int first = 0;
    int last = 0;
    bool found = false;
    for (const QDiskVideo* video : day ? day->videos : QList<QDiskVideo*>()) {
        if (!video->start.isValid())
            continue;
        // Only the first valid recording sets the start, which relies on the sorting by start done
        // in the constructor. The clamp keeps a recording that began before this day from giving a
        // negative time the field could not show.
        if (!found)
            first = std::clamp(rangeStartOf(day->date, video), 0, kSecondsPerDay - 1);
        found = true;
        // The largest end is kept, not the end of the last entry, because a long earlier recording
        // can outlast a later short one.
        last = std::max(last, rangeEndOf(day->date, video));
    }
    // An end of exactly 86400 counts as past midnight as well: it shows as 0:00:00 with the box
    // ticked. An end of 87000 shows as 0:10:00, and stopSecond() adds the day again to give 87000.
    // An end beyond the whole next day is cut to 23:59:59.
    const bool pastMidnight = last >= kSecondsPerDay;
    cbNextDay_->setVisible(pastMidnight);
    cbNextDay_->setChecked(pastMidnight);
    teStart->setTime(timeOf(first));
    teStop->setTime(timeOf(std::min(pastMidnight ? last - kSecondsPerDay : last, kSecondsPerDay - 1)));
}

// One row per channel up to the day's largest channel count, each with its check box.
void QDlgConvert::addRows()
{
    const int channels = day ? day->maxChannelCount() : 0;
    // The flag is saved and restored, not simply cleared, because the constructor and
    // followInformation() call this with it already set and go on filling afterwards.
    const bool filling = filling_;
    filling_ = true;
    // Rows are only added, so rows that exist keep their ticks when the form is refreshed. New
    // ones start unticked and are left to tickChannelsInRange().
    while (tvFiles->rowCount() < channels) {
        const int row = tvFiles->addRow();
        QTableWidgetItem* item = channelItem(row);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    filling_ = filling;
}

// Brings everything derived from the times, ticks and format up to date. It changes none of these
// inputs, so it can be called after any of them has changed.
void QDlgConvert::refreshForm()
{
    lblValue->setText(formatSeconds(stopSecond() - startSecond()));
    nameRows();
    applyTitle();
}

// Ticks the channels with a recording in the range, and only those.
void QDlgConvert::tickChannelsInRange()
{
    if (!day)
        return;
    // Rows are numbered from 0, the channel numbers in the file names from 1.
    const QVector<int> rows = rowsWithRecordings(day->videos, day->date, startSecond(), stopSecond());
    const bool filling = filling_;
    filling_ = true;
    for (int row = 0; row < tvFiles->rowCount(); ++row)
        channelItem(row)->setCheckState(rows.contains(row) ? Qt::Checked : Qt::Unchecked);
    filling_ = filling;
}

// Each ticked row shows the name its file will get: the time of its first picture, where the
// range or the first recording in it with the channel begins.
void QDlgConvert::nameRows()
{
    if (!day)
        return;
    const auto format = ExportFormat(cbFormat_->currentData().toInt());
    const int start = startSecond();
    const int stop = stopSecond();
    const QString none = lookup("TEXT_NORECORDING", "no recording in range");
    const bool filling = filling_;
    filling_ = true;
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        QTableWidgetItem* cell = tvFiles->item(row, kFileColumn);
        if (!cell)
            continue;
        // A negative result means that the channel has no picture in the range. For a range from
        // 36000 (10:00:00) with the first picture at 36030, the name gets 10:00:30; the maximum
        // with start keeps the time from falling before the range.
        const int first = expectedFirstPicture(day->videos, day->date, start, stop, row);
        const bool ticked = channelItem(row)->checkState() == Qt::Checked;
        // The missing recording is shown for unticked rows too, so the user sees why a channel was
        // not ticked. With an empty or reversed range the text is left out, as it would say
        // nothing about the channel; a ticked row then gets a name made from the start.
        if (first < 0 && stop > start)
            cell->setText(none);
        else if (!ticked)
            cell->setText(QString());
        else
            cell->setText(exportFileName(rangeMomentDate(day->date, std::max(first, start)),
                                         rangeMomentTimeOfDay(std::max(first, start)), row + 1, format));
    }
    filling_ = filling;
}

int QDlgConvert::startSecond() const
{
    return secondOf(teStart->time());
}

// isHidden() is used and not isVisible(), because the latter is also false as long as the dialog
// itself has not been shown, and the constructor already computes names with this value. The
// result can reach 172799, which is 23:59:59 of the next day.
int QDlgConvert::stopSecond() const
{
    return secondOf(teStop->time()) +
        (!cbNextDay_->isHidden() && cbNextDay_->isChecked() ? kSecondsPerDay : 0);
}

// Rows come in ascending order. An empty result keeps onClick_Start() from starting.
QVector<int> QDlgConvert::tickedRows() const
{
    QVector<int> rows;
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        if (channelItem(row)->checkState() == Qt::Checked)
            rows << row;
    }
    return rows;
}

// Callers use the result without a check, so row must be one the table has, with its channel cell
// in place.
QTableWidgetItem* QDlgConvert::channelItem(int row) const
{
    return tvFiles->item(row, kChannelColumn);
}

void QDlgConvert::showStatus(const QString& text)
{
    lblStatus_->setText(text);
}

// ---- buttons ----

QString QDlgConvert::refusalOfRange(int start, int stop) const
{
    // An empty result means that the range is accepted. From 22:00:00 to 1:00:00 is 79200 to 3600
    // and refused as reversed; with the next day ticked the end is 90000 and the range is fine.
    if (stop < start)
        return lookup("TEXT_ENDBEFORESTART", "The range ends before it starts.");
    if (stop == start)
        return lookup("TEXT_EMPTYRANGE", "The range is empty: choose a later end.");
    return QString();
}

// Files of the names the export will give that are there already are replaced only when the
// user says so (replace set). False: the user keeps them, and nothing starts.
bool QDlgConvert::confirmReplacing(const QVector<int>& rows, int start, int stop, bool gpx, bool* replace)
{
    *replace = false;
    const auto format = ExportFormat(cbFormat_->currentData().toInt());
    QStringList existing;
    const auto note = [&](const QString& name) {
        // exists() follows links and is false for a link whose target is gone, so links are asked
        // about separately: their name is taken all the same.
        if (QFileInfo::exists(exportFilePath(leFolder->text(), name)) ||
            QFileInfo(exportFilePath(leFolder->text(), name)).isSymLink())
            existing << name;
    };
    for (int row : rows) {
        // Must compute names the same way as nameRows(), or the question would be about other
        // files than the table shows. A ticked channel without a picture gives a negative value
        // and so the name for the start of the range.
        const int first = std::max(start, expectedFirstPicture(day->videos, day->date, start, stop, row));
        note(exportFileName(rangeMomentDate(day->date, first), rangeMomentTimeOfDay(first), row + 1, format));
    }
    if (gpx)
        note(trackFileName(rangeMomentDate(day->date, start), rangeMomentTimeOfDay(start)));
    if (existing.isEmpty())
        return true;
    // With 11 existing files the question lists the first 8 names and ends with a line holding an
    // ellipsis, so the message box stays of a readable height.
    QString names = existing.mid(0, kListedExisting).join(QLatin1Char('\n'));
    if (existing.size() > kListedExisting)
        names += QStringLiteral("\n…");
    *replace = askYesNo(this, windowTitle(),
                        lookup("QUESTION_REPLACE", "These files are in the folder already. Replace them?") +
                            QStringLiteral("\n\n") + names,
                        "replaceQuestion");
    return *replace;
}

// All refusals and the question about existing files come before clearRows(), so a start that is
// turned down leaves the results of the previous export in the table.
void QDlgConvert::onClick_Start()
{
    if (isExporting() || !day)
        return;
    const int start = startSecond();
    const int stop = stopSecond();
    const QString refusal = refusalOfRange(start, stop);
    if (!refusal.isEmpty()) {
        showStatus(refusal);
        return;
    }
    // Without a folder the files would land in the root folder: the user is asked for one.
    if (leFolder->text().trimmed().isEmpty()) {
        showStatus(lookup("TEXT_NOFOLDER", "Choose the folder for the files."));
        leFolder->setFocus();
        return;
    }
    const QVector<int> rows = tickedRows();
    if (rows.isEmpty()) {
        showStatus(lookup("TEXT_NOCHANNEL", "Tick at least one channel."));
        return;
    }
    bool replace = false;
    if (!confirmReplacing(rows, start, stop, cbGpx_->isChecked(), &replace))
        return;
    clearRows();
    // The form is copied into the settings once, here. Later changes to the fields do not reach
    // these settings.
    ExportSettings settings;
    settings.day = day->date;
    settings.startSecond = start;
    settings.stopSecond = stop;
    settings.folder = leFolder->text();
    settings.format = ExportFormat(cbFormat_->currentData().toInt());
    settings.g726Mode = appSettings().G726Mode.load();
    settings.rows = rows;
    settings.replace = replace;
    settings.gpx = cbGpx_->isChecked();
    if (!startWorker(settings))
        return;
    // The buttons change only once the thread runs; if it could not be started, Start stays
    // available. The format is locked because title and names would otherwise stop matching the
    // files being written.
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    cbFormat_->setEnabled(false);
}

// Every ticked row starts at 0 with no tip; the others show no progress of an earlier export.
void QDlgConvert::clearRows()
{
    // One entry per row, ticked or not, and markRow() ignores rows beyond it. From here on the
    // list is not empty, which is also how followInformation() knows that the table now belongs to
    // an export.
    rowEnds_.fill(RowEnd::Running, tvFiles->rowCount());
    tracks_.clear();
    stoppedByUser_ = false;
    btnOpenFolder_->hide();
    showStatus(QString());
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        tvFiles->setProgress(row, 0);
        if (QFileWidgetItem* cell = tvFiles->progressItemAt(row))
            cell->setToolTip(QString());
        if (QTableWidgetItem* file = tvFiles->item(row, kFileColumn))
            file->setToolTip(QString());
    }
}

bool QDlgConvert::startWorker(const ExportSettings& settings)
{
    // The list is kept as it was handed to the job, because informationRead() later gets a
    // recording as an index into it.
    exported_ = day->videos;
    ExportListener* listener = this;
    job_ = std::make_unique<ExportJob>(exported_, settings, stopFlag_, listener);
    // stopExport() leaves the flag set, so it must be cleared before the new thread starts or the
    // export would see a stop request at once.
    stopFlag_.store(false);
    ExportJob* run = job_.get();
    if (!worker_.create([run] {
            run->run();
            return 0u;
        }) ||
        !worker_.resume()) {
        // The thread function holds a plain pointer to the job, so after a failure the order is:
        // ask it to stop, join, and only then delete the job.
        stopFlag_.store(true);
        worker_.join();
        job_.reset();
        qWarning("Export thread could not be started\r\n");
        return false;
    }
    return true;
}

// Ends a running export: the worker stops at the next frame and closes its files; what it
// reported until then is shown.
void QDlgConvert::stopExport()
{
    // The steps depend on each other: the flag lets the worker end, the join waits until it has,
    // and only then may the job it ran be deleted. Closing the dialog calls this without an export
    // too, when there is no thread to join.
    stopFlag_.exchange(true);
    if (worker_.isCreated())
        worker_.join();
    job_.reset();
    // Reports still queued are delivered now, so that showOutcome() counts them. A queued
    // convertAllFile is among them and calls stopExport() again from inside this call, which is
    // why the worker and the job are dealt with before this line.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    cbFormat_->setEnabled(true);
}

void QDlgConvert::onClick_Stop()
{
    if (!isExporting())
        return;
    // Set before stopExport(), because a queued end report delivered in there already leads to
    // showOutcome(), which reads it.
    stoppedByUser_ = true;
    stopExport();
    showOutcome();
}

// Waits for the worker to finish before closing. The base class is named explicitly because
// reject() of this class leads back here and would recurse.
void QDlgConvert::onClick_Close()
{
    stopExport();
    QDialogEx::reject();
}

// Escape and the window's close button end in reject() as well, so every one of these ways out
// stops a running export first.
void QDlgConvert::reject()
{
    onClick_Close();
}

void QDlgConvert::onClick_Browse()
{
    // The field keeps its text unless browseForFolder() reports a choice.
    QString folder = leFolder->text();
    if (browseForFolder(folder))
        leFolder->setText(folder);
}

void QDlgConvert::onClick_OpenFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(leFolder->text())));
}

// ---- worker reports ----

void QDlgConvert::onEvent_ConvertOneStep(int nIndex, int nProgress)
{
    // A step arriving after the row's end was marked is dropped, so a bar reading "Failed" does
    // not start to fill again.
    if (rowEnds_.value(nIndex) == RowEnd::Running)
        tvFiles->setProgress(nIndex, nProgress);
}

void QDlgConvert::onEvent_ConvertOneFile(int nIndex)
{
    markRow(nIndex, RowEnd::Whole, QString());
}

// The worker has reported its end, so the join in stopExport() is brief; the call is made to free
// the job, handle the remaining reports and restore the buttons.
void QDlgConvert::onEvent_ConvertAllFile()
{
    stopExport();
    showOutcome();
}

void QDlgConvert::onEvent_FileNamed(int nIndex, const QString& path)
{
    if (QTableWidgetItem* cell = tvFiles->item(nIndex, kFileColumn)) {
        cell->setText(QFileInfo(path).fileName());
        // A channel can be written to more than one file. The cell shows the name of the latest,
        // while its user data collects the full paths, one per line.
        const QString earlier = cell->data(Qt::UserRole).toString();
        cell->setData(Qt::UserRole, earlier.isEmpty() ? path : earlier + QLatin1Char('\n') + path);
    }
}

void QDlgConvert::onEvent_FileFailed(int nIndex, const QString& why)
{
    qWarning("Export: %s\r\n", qPrintable(why));
    markRow(nIndex, RowEnd::Failed, why);
}

void QDlgConvert::onEvent_Notice(int nIndex, const QString& text)
{
    qWarning("Export: %s\r\n", qPrintable(text));
    // A negative index addresses the whole export and puts the text on every row. The tip goes to
    // the file cell and is appended to earlier ones, so the tip that markRow() sets on the
    // progress cell does not replace it.
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        QTableWidgetItem* cell = tvFiles->item(row, kFileColumn);
        if (!cell || (nIndex >= 0 && row != nIndex))
            continue;
        const QString earlier = cell->toolTip();
        cell->setToolTip(earlier.isEmpty() ? text : earlier + QLatin1Char('\n') + text);
    }
}

void QDlgConvert::markRow(int row, RowEnd end, const QString& tip)
{
    QFileWidgetItem* cell = tvFiles->progressItemAt(row);
    if (!cell || row >= rowEnds_.size())
        return;
    // The latest end reported for a row is the one that counts, here and in showOutcome().
    rowEnds_[row] = end;
    QProgressBar* bar = cell->progressBar();
    switch (end) {
    case RowEnd::Whole:
        cell->setProgress(100);
        break;
    // The bar keeps the value it reached and changes only its text, while a failed row goes back
    // to 0.
    case RowEnd::Incomplete:
        bar->setFormat(lookup("TEXT_INCOMPLETE", "Incomplete"));
        break;
    case RowEnd::Failed:
        bar->setValue(0);
        bar->setFormat(lookup("TEXT_FAILED", "Failed"));
        break;
    case RowEnd::Running:
        break;
    }
    cell->setToolTip(tip);
}

// The line under the table says how the export ended, with the folder to open.
void QDlgConvert::showOutcome()
{
    int whole = 0;
    int incomplete = 0;
    int failed = 0;
    // Rows still at Running, such as unticked ones, are counted nowhere. With 2 rows whole, 1
    // incomplete and 1 failed the text gives 2, 1 and 1, even if the table has 8 rows.
    for (RowEnd end : qAsConst(rowEnds_)) {
        whole += end == RowEnd::Whole ? 1 : 0;
        incomplete += end == RowEnd::Incomplete ? 1 : 0;
        failed += end == RowEnd::Failed ? 1 : 0;
    }
    QString text;
    if (stoppedByUser_)
        text = lookup("TEXT_STOPPED", "Stopped: the files written so far are kept.");
    else if (incomplete == 0 && failed == 0)
        text = lookup("TEXT_DONE", "Done: every channel is exported.");
    else
        text = lookup("TEXT_DONE_PARTLY", "Done: %1 whole, %2 incomplete, %3 failed.")
                   .arg(whole)
                   .arg(incomplete)
                   .arg(failed);
    if (!tracks_.isEmpty())
        text += QLatin1Char(' ') + tracks_.join(QLatin1Char(' '));
    showStatus(text);
    // The button is offered after a stopped or failed export too, as long as the folder exists,
    // since finished files may be in it.
    btnOpenFolder_->setVisible(QFileInfo(leFolder->text()).isDir());
}

// ---- the worker's side ----

void QDlgConvert::fileNamed(int row, const QString& path)
{
    // This and the following listener methods are called by the job on its own thread, so they
    // must not touch widgets or members of the form; they only post to the dialog's thread.
    emit eventFileNamed(row, path);
}

void QDlgConvert::stepDone(int row, int percent)
{
    emit convertOneStep(row, percent);
}

void QDlgConvert::fileDone(int row)
{
    emit convertOneFile(row);
}

void QDlgConvert::fileIncomplete(int row, int reachedSecond, const QString& why)
{
    // The values are captured by copy because the caller's strings may be gone when the queued
    // call runs. With the dialog as context object the call is dropped if the dialog is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, row, reachedSecond, why] {
            const QString tip = lookup("TIP_INCOMPLETE", "The pictures end at %1: %2")
                                    .arg(rangeMomentText(day->date, reachedSecond), why);
            markRow(row, RowEnd::Incomplete, tip);
        },
        Qt::QueuedConnection);
}

void QDlgConvert::fileFailed(int row, const QString& why)
{
    emit eventFileFailed(row, why);
}

void QDlgConvert::notice(int row, const QString& text)
{
    emit eventNotice(row, text);
}

void QDlgConvert::trackWritten(const QString& path, int points, const QString& error)
{
    QMetaObject::invokeMethod(
        this,
        [this, path, points, error] {
            // Three outcomes are told apart: a path means the track was written, no path and no
            // error that there was no fix to write, and no path with an error that it failed. The
            // texts wait in tracks_ until showOutcome() appends them to the status line.
            if (!path.isEmpty())
                tracks_ << lookup("TEXT_TRACK", "GPX: %1 (%2 fixes).")
                               .arg(QFileInfo(path).fileName())
                               .arg(points);
            else if (error.isEmpty())
                tracks_ << lookup("TEXT_NOTRACK", "No GPS fix in the range.");
            else
                tracks_ << lookup("TEXT_TRACKFAILED", "GPX failed: %1").arg(error);
        },
        Qt::QueuedConnection);
}

// What the export read of a recording is written into it here, on the catalogue's thread.
void QDlgConvert::informationRead(int recording, const FileInformation& information)
{
    QMetaObject::invokeMethod(
        this,
        [this, recording, information] {
            // value() gives a null pointer for an index outside the list, and such a report is
            // ignored.
            QDiskVideo* video = exported_.value(recording);
            if (!video)
                return;
            applyFileInformation(video, information);
            // The same signal as for the dialog's own information workers, so whoever shows the
            // day needs only one connection for both sources.
            emit eventUpdateFileInfo(video);
        },
        Qt::QueuedConnection);
}

// Has to go through the queue: the slot joins the worker, and called directly from here the worker
// would wait for itself.
void QDlgConvert::allDone()
{
    emit convertAllFile();
}
