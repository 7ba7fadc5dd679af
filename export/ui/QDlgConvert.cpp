// The conversion dialog: form, texts, file table, the buttons and the worker thread.
#include "export/ui/QDlgConvert.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "catalogue/QDayVideo.h"
#include "catalogue/QDiskVideo.h"
#include "catalogue/ui/QFileListWidget.h"
#include "catalogue/ui/QFileWidgetItem.h"
#include "widgets/DialogHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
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
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 625;
constexpr int kHeight = 520;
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
constexpr int kFileColumn = 1;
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

int secondOf(const QTime& time)
{
    return secondOfDay(time.hour(), time.minute(), time.second());
}

QTime timeOf(int second)
{
    return QTime(0, 0).addSecs(second);
}

QString lookup(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kForm);
}

}  // namespace

QDlgConvert::QDlgConvert(QDayVideo* shownDay, QWidget* parent) : QDialogEx(parent), day(shownDay)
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
    int first = 0;
    int last = 0;
    if (day && !day->videos.isEmpty()) {
        // The rows and the day's end need every recording's channels and length.
        completeDayInformation(day);
        first = day->videos.first()->startSecond();
        last = day->lastEndSecond();
    }
    teStart->setTime(timeOf(first));
    teStop->setTime(timeOf(last));
    showSpan(first, last);
    fillRows();
    applyLanguage();
}

QDlgConvert::~QDlgConvert()
{
    if (worker_.isCreated())
        stopExport();
}

QString QDlgConvert::defaultFolder()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        return QDir::toNativeSeparators(videos);
    return QDir::toNativeSeparators(QDir::homePath());
}

// ---- form ----

void QDlgConvert::setupUi()
{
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
    lblValue = newLabel("lblValue", QStringLiteral("00:00:00"), gbCondition);
    lblValue->setFixedWidth(kLabelWidth);
    lblValue->setAlignment(Qt::AlignCenter);
    gridLayout_3->addWidget(lblTimeStart, 0, 0);
    gridLayout_3->addWidget(teStart, 0, 1);
    gridLayout_3->addWidget(lblTimeTo, 0, 2);
    gridLayout_3->addWidget(teStop, 0, 3);
    gridLayout_3->addWidget(lblValue, 0, 4);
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
    btnBrowse->setAutoDefault(false);
    btnBrowse->setFixedWidth(kBrowseWidth);
    lblFormat = newLabel("lblFormat", QStringLiteral("Format"), gbOutput);
    lblFormat->setFixedWidth(kFormatLabelWidth);
    lblFormat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cbFormat = new QComboBox(gbOutput);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    cbFormat->addItem(QStringLiteral("AVI"), int(ExportFormat::Avi));
    cbFormat->addItem(QStringLiteral("MP4"), int(ExportFormat::Mp4));
    gridLayout_2->addWidget(lblFolder, 0, 0);
    gridLayout_2->addWidget(leFolder, 0, 1);
    gridLayout_2->addWidget(btnBrowse, 0, 2);
    gridLayout_2->addWidget(lblFormat, 0, 3);
    gridLayout_2->addWidget(cbFormat, 0, 4);
    verticalLayout->addWidget(gbOutput);
}

void QDlgConvert::setupButtons()
{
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

void QDlgConvert::applyLanguage()
{
    setWindowTitle(lookup("WINDOW_TITLE", "Convert AVI"));
    gbChannel->setTitle(lookup("STATIC_CHANNELS", "Channels"));
    tvFiles->setHorizontalHeaderLabels({lookup("HEADER_CHANNEL", "Channel"), lookup("HEADER_FILE", "File"),
                                        lookup("HEADER_PROGRESS", "Progress")});
    gbCondition->setTitle(lookup("STATIC_CONDITION", "Condition"));
    lblTimeStart->setText(lookup("STATIC_TIME", "Time"));
    lblTimeTo->setText(lookup("STATIC_TO", "To"));
    gbOutput->setTitle(lookup("STATIC_OUTPUT", "Output"));
    lblFolder->setText(lookup("STATIC_FOLDER", "Folder"));
    lblFormat->setText(lookup("STATIC_FORMAT", "Format"));
    btnStart->setText(lookup("BUTTON_START", "Start"));
    btnStop->setText(lookup("BUTTON_STOP", "Stop"));
    btnClose->setText(lookup("BUTTON_CLOSE", "Close"));
    failedText_ = lookup("TEXT_FAILED", "Failed");
    btnBrowse->setToolTip(
        QUiLanguage::instance()->text("TIP_BROWSE", QStringLiteral("Choose the folder"), "FORM_TIPS"));
}

void QDlgConvert::connectSignals()
{
    connect(btnStart, &QPushButton::clicked, this, &QDlgConvert::onClick_Start);
    connect(btnStop, &QPushButton::clicked, this, &QDlgConvert::onClick_Stop);
    connect(btnClose, &QPushButton::clicked, this, &QDlgConvert::onClick_Close);
    connect(btnBrowse, &QPushButton::clicked, this, &QDlgConvert::onClick_Browse);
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
    // The rows' names follow the chosen format.
    connect(cbFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!isExporting())
            nameRows(namedStart_);
    });
}

// ---- rows ----

void QDlgConvert::fillRows()
{
    const int channels = day ? day->maxChannelCount() : 0;
    for (int i = 0; i < channels; ++i)
        tvFiles->addRow();
    nameRows(0);
}

void QDlgConvert::nameRows(int startSecond)
{
    const auto format = ExportFormat(cbFormat->currentData().toInt());
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        const QDate date = day ? day->date : QDate();
        if (QTableWidgetItem* cell = tvFiles->item(row, kFileColumn))
            cell->setText(exportFileName(date, startSecond, row + 1, format));
    }
}

void QDlgConvert::showSpan(int startSecond, int stopSecond)
{
    lblValue->setText(formatSeconds(stopSecond - startSecond));
}

void QDlgConvert::markFailed(int row, const QString& why)
{
    QFileWidgetItem* cell = tvFiles->progressItemAt(row);
    if (!cell)
        return;
    cell->progressBar()->setValue(0);
    cell->progressBar()->setFormat(failedText_);
    cell->setToolTip(why);
}

// ---- buttons ----

void QDlgConvert::onClick_Start()
{
    if (isExporting() || !day)
        return;
    const int start = secondOf(teStart->time());
    const int stop = secondOf(teStop->time());
    if (stop < start)
        return;
    // Without a folder the files would land in the root folder: the user is asked for one.
    if (leFolder->text().trimmed().isEmpty()) {
        leFolder->setFocus();
        return;
    }
    namedStart_ = start;
    nameRows(start);
    showSpan(start, stop);
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        tvFiles->setProgress(row, 0);
        if (QFileWidgetItem* cell = tvFiles->progressItemAt(row))
            cell->setToolTip(QString());
        if (QTableWidgetItem* file = tvFiles->item(row, kFileColumn))
            file->setToolTip(QString());
    }
    day->current = day->videos.isEmpty() ? nullptr : day->videos.first();
    day->currentIndex = 0;

    ExportSettings settings;
    settings.startSecond = start;
    settings.stopSecond = stop;
    settings.folder = leFolder->text();
    settings.format = ExportFormat(cbFormat->currentData().toInt());
    settings.g726Mode = appSettings().G726Mode.load();
    ExportListener* listener = this;
    job_ = std::make_unique<ExportJob>(day, tvFiles->rowCount(), settings, stopFlag_, listener);
    stopFlag_.store(false);
    ExportJob* run = job_.get();
    if (!worker_.create([run] {
            run->run();
            return 0u;
        }) ||
        !worker_.resume()) {
        stopFlag_.store(true);
        worker_.join();
        job_.reset();
        qWarning("Export thread could not be started\r\n");
        return;
    }
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    cbFormat->setEnabled(false);
}

// Ends a running export: the worker stops at the next frame and closes its file; what it
// reported until then is shown before the readers are closed.
void QDlgConvert::stopExport()
{
    stopFlag_.exchange(true);
    if (worker_.isCreated())
        worker_.join();
    job_.reset();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (day)
        day->closeAll();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    cbFormat->setEnabled(true);
}

void QDlgConvert::onClick_Stop()
{
    stopExport();
}

void QDlgConvert::onClick_Close()
{
    stopExport();
    QDialogEx::reject();
}

void QDlgConvert::reject()
{
    onClick_Close();
}

void QDlgConvert::onClick_Browse()
{
    QString folder = leFolder->text();
    if (browseForFolder(folder))
        leFolder->setText(folder);
}

// ---- worker reports ----

void QDlgConvert::onEvent_ConvertOneStep(int nIndex, int nProgress)
{
    tvFiles->setProgress(nIndex, nProgress);
}

void QDlgConvert::onEvent_ConvertOneFile(int nIndex)
{
    tvFiles->setProgress(nIndex, 100);
}

void QDlgConvert::onEvent_ConvertAllFile()
{
    stopExport();
}

void QDlgConvert::onEvent_FileNamed(int nIndex, const QString& path)
{
    if (QTableWidgetItem* cell = tvFiles->item(nIndex, kFileColumn))
        cell->setText(QFileInfo(path).fileName());
}

void QDlgConvert::onEvent_FileFailed(int nIndex, const QString& why)
{
    qWarning("Export: %s\r\n", qPrintable(why));
    markFailed(nIndex, why);
}

void QDlgConvert::onEvent_Notice(int nIndex, const QString& text)
{
    qWarning("Export: %s\r\n", qPrintable(text));
    for (int row = 0; row < tvFiles->rowCount(); ++row) {
        QTableWidgetItem* cell = tvFiles->item(row, kFileColumn);
        if (!cell || (nIndex >= 0 && row != nIndex))
            continue;
        const QString earlier = cell->toolTip();
        cell->setToolTip(earlier.isEmpty() ? text : earlier + QLatin1Char('\n') + text);
    }
}

void QDlgConvert::fileNamed(int row, const QString& path)
{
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

void QDlgConvert::fileFailed(int row, const QString& why)
{
    emit eventFileFailed(row, why);
}

void QDlgConvert::notice(int row, const QString& text)
{
    emit eventNotice(row, text);
}

void QDlgConvert::allDone()
{
    emit convertAllFile();
}
