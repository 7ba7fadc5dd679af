// The conversion dialog: exports the recordings of one day, one file per camera channel, over a
// time range the user chooses, into a folder and a format (AVI or MP4) the user chooses. A worker
// thread runs the export (export/ExportJob) and reports each channel's file and progress to the
// file table through queued signals. Stop ends the export at the next frame with every file
// closed properly; Close stops it first.
#pragma once

#include "export/ExportJob.h"
#include "platform/Thread.h"
#include "widgets/QDialogEx.h"

#include <atomic>
#include <memory>

class QComboBox;
class QDayVideo;
class QFileListWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

class QDlgConvert : public QDialogEx, private ExportListener {
    Q_OBJECT

public:
    QDlgConvert(QDayVideo* day, QWidget* parent = nullptr);
    ~QDlgConvert() override;

    // Whether an export runs now.
    bool isExporting() const { return !stopFlag_.load(); }
    // The folder offered first: the user's Videos folder, or the home folder without one.
    static QString defaultFolder();

    // Escape and the window's close button stop a running export first.
    void reject() override;

signals:
    void convertAllFile();
    void convertOneFile(int nIndex);
    void convertOneStep(int nIndex, int nProgress);
    // The row's output file (the last part of a continued AVI), and that it cannot be written.
    void eventFileNamed(int nIndex, const QString& path);
    void eventFileFailed(int nIndex, const QString& why);
    void eventNotice(int nIndex, const QString& text);

public slots:
    void onClick_Start();
    void onClick_Stop();
    void onClick_Close();
    void onClick_Browse();
    void onEvent_ConvertOneStep(int nIndex, int nProgress);
    void onEvent_ConvertOneFile(int nIndex);
    void onEvent_ConvertAllFile();
    void onEvent_FileNamed(int nIndex, const QString& path);
    void onEvent_FileFailed(int nIndex, const QString& why);
    void onEvent_Notice(int nIndex, const QString& text);

private:
    void setupUi();
    void setupChannelGroup();
    void setupConditionGroup();
    void setupOutputGroup();
    void setupButtons();
    void applyLanguage();
    void connectSignals();
    void fillRows();
    void nameRows(int startSecond);
    void showSpan(int startSecond, int stopSecond);
    void stopExport();
    void markFailed(int row, const QString& why);

    // ExportListener, called on the worker thread: each becomes a queued signal.
    void fileNamed(int row, const QString& path) override;
    void stepDone(int row, int percent) override;
    void fileDone(int row) override;
    void fileFailed(int row, const QString& why) override;
    void notice(int row, const QString& text) override;
    void allDone() override;

    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* gbChannel = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFileListWidget* tvFiles = nullptr;
    QGroupBox* gbCondition = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* lblTimeStart = nullptr;
    QTimeEdit* teStart = nullptr;
    QLabel* lblTimeTo = nullptr;
    QTimeEdit* teStop = nullptr;
    QLabel* lblValue = nullptr;
    QGroupBox* gbOutput = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* lblFolder = nullptr;
    QLineEdit* leFolder = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* lblFormat = nullptr;
    QComboBox* cbFormat = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnClose = nullptr;

    QDayVideo* day;                     // not owned
    Thread worker_;                     // the export thread while one runs
    std::atomic<bool> stopFlag_{true};  // true while no export runs; read by the worker
    std::unique_ptr<ExportJob> job_;    // the running export; used by the worker only
    QString failedText_;                // the progress text of a row that cannot be written
    int namedStart_ = 0;                // the time of day in the rows' names (0 before Start)
};
