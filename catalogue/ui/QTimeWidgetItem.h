// The two-line time cell of a recording row: date and channel count above, start -> end below.
#pragma once

#include <QWidget>

class QDiskVideo;
class QLabel;

class QTimeWidgetItem : public QWidget {
    Q_OBJECT

public:
    explicit QTimeWidgetItem(QWidget* parent = nullptr);

    void setVideo(const QDiskVideo* video);
    // The width its two lines need with their present texts.
    int neededWidth() const;
    // The width a cell needs for the widest texts a recording gives it (eight channels), so that
    // a list with no rows yet is as wide as one with rows.
    static int widestNeed(QWidget* parent);

    QLabel* dateLabel() const { return lblDate_; }
    QLabel* channelLabel() const { return lblChannel_; }
    QLabel* startLabel() const { return lblStart_; }
    QLabel* endLabel() const { return lblEnd_; }

private:
    void setTexts(const QString& date, int channels, const QString& start, const QString& end);

    QLabel* lblDate_;
    QLabel* lblChannel_;
    QLabel* lblStart_;
    QLabel* lblEnd_;
    QLabel* lblArrow_;
};
