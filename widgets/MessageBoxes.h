// Message boxes of the player: a question, a warning or a note, with the buttons named in the
// language in use (form "FORM_MESSAGE") instead of Qt's English.
#pragma once

#include <QMessageBox>
#include <QString>

// Asks a yes-or-no question; No is the default. True when the user answered Yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& question, const char* objectName);

// Shows a message with an OK button and waits until it is closed.
void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 const char* objectName);
