// Answers the folder picker of browseForFolder from inside its modal loop, as a user would: once
// the picker is up, notes the folder it opened at and runs the given answer on it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class FolderPickerAnswer {
public:
    // The answer that picks the folder (and accepts).
    static std::function<void(QFileDialog&)> pick(const QString& folder)
    {
        return [folder](QFileDialog& picker) {
            picker.selectFile(folder);
            static_cast<QDialog&>(picker).accept();  // QFileDialog::accept is protected
        };
    }

    explicit FolderPickerAnswer(std::function<void(QFileDialog&)> answer) : answer_(std::move(answer))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!picker || answered_)
                return;
            answered_ = true;
            startedAt_ = picker->directory().absolutePath();
            answer_(*picker);
        });
        poll_.start(10);
    }

    bool answered() const { return answered_; }
    // The folder the picker showed when it came up.
    QString startedAt() const { return startedAt_; }

private:
    std::function<void(QFileDialog&)> answer_;
    QTimer poll_;
    bool answered_ = false;
    QString startedAt_;
};
