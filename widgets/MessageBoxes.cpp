// Message boxes whose buttons read in the language of the language file.
#include "widgets/MessageBoxes.h"

#include "base/QUiLanguage.h"

#include <QAbstractButton>

namespace {

const char* const kForm = "FORM_MESSAGE";

// The standard button keeps its role and result code; only its caption changes, so callers can
// still compare exec() with the StandardButton values.
void nameButton(QMessageBox& box, QMessageBox::StandardButton which, const char* key, const char* english)
{
    // button() gives null for a button the box was not built with; such a call changes nothing.
    if (QAbstractButton* button = box.button(which))
        button->setText(QUiLanguage::instance()->text(key, QString::fromLatin1(english), kForm));
}

}  // namespace

bool askYesNo(QWidget* parent, const QString& title, const QString& question, const char* objectName)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QLatin1String(objectName));
    box.setDefaultButton(QMessageBox::No);
    nameButton(box, QMessageBox::Yes, "BUTTON_YES", "Yes");
    nameButton(box, QMessageBox::No, "BUTTON_NO", "No");
    // Escape or the window's close button counts as No, the one button with a rejecting role, so
    // both return false.
    return box.exec() == QMessageBox::Yes;
}

void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 const char* objectName)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QLatin1String(objectName));
    nameButton(box, QMessageBox::Ok, "BUTTON_OK", "OK");
    // The result is dropped: OK is the only button, so closing the box any way means the same.
    box.exec();
}
