// The conversion dialog: exports the recordings of one day, one output per camera channel, over a
// time range the user chooses, into a folder and a format (AVI or MP4) the user chooses, with the
// range's GPS track as GPX when asked. A worker thread runs the export (export/ExportJob) and
// reports each channel's files and progress to the file table through queued signals. Stop ends
// the export at the next frame with every file closed properly; Close stops it first.
//
// The dialog opens at once: the information of recordings not read yet (their length and
// channels, on which the rows and the end of the day depend) is read in the background by
// information workers of its own, with a progress line, and the form follows as it arrives. The
// information is written into the recordings on the dialog's (the GUI) thread, and told on with
// eventUpdateFileInfo. The export reads copies of the recordings through readers of its own, so
// that playback's readers may stay open while it runs.
#pragma once

#include "export/ExportJob.h"
#include "platform/Thread.h"
#include "widgets/QDialogEx.h"

#include <QList>

#include <atomic>
#include <memory>

class FileInfoWorkers;
class QCheckBox;
class QComboBox;
class QDayVideo;
class QDiskVideo;
class QFileListWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidgetItem;
class QTimeEdit;
class QTimer;
class QVBoxLayout;

class QDlgConvert : public QDialogEx, private ExportListener {
    Q_OBJECT

public:
    QDlgConvert(QDayVideo* day, QWidget* parent = nullptr);
    ~QDlgConvert() override;

    // Whether an export runs now.
    bool isExporting() const { return !stopFlag_.load(); }
    // Whether the information of the day's recordings is still being read, or the form is yet to
    // follow what was read.
    bool isReadingInformation() const;
    // The folder offered first: the user's Videos folder, or the home folder without one.
    static QString defaultFolder();

    // Escape and the window's close button stop a running export first.
    void reject() override;

signals:
    void convertAllFile();
    void convertOneFile(int nIndex);
    void convertOneStep(int nIndex, int nProgress);
    // The row's output file (the last part of a continued output), that it cannot be written,
    // and what was left out.
    void eventFileNamed(int nIndex, const QString& path);
    void eventFileFailed(int nIndex, const QString& why);
    void eventNotice(int nIndex, const QString& text);
    // The information of a recording was read and written into it (on this dialog's thread).
    void eventUpdateFileInfo(QDiskVideo* video);

public slots:
    void onClick_Start();
    void onClick_Stop();
    void onClick_Close();
    void onClick_Browse();
    void onClick_OpenFolder();
    void onEvent_ConvertOneStep(int nIndex, int nProgress);
    void onEvent_ConvertOneFile(int nIndex);
    void onEvent_ConvertAllFile();
    void onEvent_FileNamed(int nIndex, const QString& path);
    void onEvent_FileFailed(int nIndex, const QString& why);
    void onEvent_Notice(int nIndex, const QString& text);
    void onEvent_UpdateFileInfo(QDiskVideo* video);

private:
    // How a row's export ended.
    enum class RowEnd { Running, Whole, Incomplete, Failed };

    void setupUi();
    void setupChannelGroup();
    void setupConditionGroup();
    void setupOutputGroup();
    void setupButtons();
    void applyLanguage();
    void applyTitle();
    void connectSignals();
    void readMissingInformation();
    void followInformation();
    void showDayRange();
    void addRows();
    void refreshForm();
    void tickChannelsInRange();
    void nameRows();
    int startSecond() const;
    int stopSecond() const;
    QVector<int> tickedRows() const;
    QTableWidgetItem* channelItem(int row) const;
    QString refusalOfRange(int start, int stop) const;
    bool confirmReplacing(const QVector<int>& rows, int start, int stop, bool gpx, bool* replace);
    void clearRows();
    bool startWorker(const ExportSettings& settings);
    void stopExport();
    void markRow(int row, RowEnd end, const QString& tip);
    void showStatus(const QString& text);
    void showOutcome();

    // ExportListener, called on the worker thread: each becomes a queued call.
    void fileNamed(int row, const QString& path) override;
    void stepDone(int row, int percent) override;
    void fileDone(int row) override;
    void fileIncomplete(int row, int reachedSecond, const QString& why) override;
    void fileFailed(int row, const QString& why) override;
    void notice(int row, const QString& text) override;
    void trackWritten(const QString& path, int points, const QString& error) override;
    void informationRead(int recording, const FileInformation& information) override;
    void allDone() override;

    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* gbChannel = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFileListWidget* tvFiles = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* btnOpenFolder_ = nullptr;
    QGroupBox* gbCondition = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* lblTimeStart = nullptr;
    QTimeEdit* teStart = nullptr;
    QLabel* lblTimeTo = nullptr;
    QTimeEdit* teStop = nullptr;
    QCheckBox* cbNextDay_ = nullptr;
    QLabel* lblValue = nullptr;
    QGroupBox* gbOutput = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* lblFolder = nullptr;
    QLineEdit* leFolder = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* lblFormat_ = nullptr;
    QComboBox* cbFormat_ = nullptr;
    QCheckBox* cbGpx_ = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

    QDayVideo* day;                     // not owned
    FileInfoWorkers* infoWorkers_;      // reads what the day's recordings lack; a child
    int infoPending_ = 0;               // recordings queued and not reported back yet
    int infoQueued_ = 0;                // recordings queued in all
    QTimer* followTimer_;               // gathers the information arriving into one refresh
    bool timesEdited_ = false;          // the user chose the times: they no longer follow the day
    bool channelsEdited_ = false;       // the user ticked or cleared a channel
    bool filling_ = false;              // the dialog itself changes the form
    Thread worker_;                     // the export thread while one runs
    std::atomic<bool> stopFlag_{true};  // true while no export runs; read by the worker
    std::unique_ptr<ExportJob> job_;    // the running export; used by the worker only
    QList<QDiskVideo*> exported_;       // the recordings the running export copied, in order
    QVector<RowEnd> rowEnds_;           // of the last export, by row
    QStringList tracks_;                // what became of the GPS track
    bool stoppedByUser_ = false;
};
