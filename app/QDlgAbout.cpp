// The About dialog: fixed places without a layout, texts from the language file.
#include "app/QDlgAbout.h"

#include "app/AppVersion.h"
#include "base/QUiLanguage.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Builds a small dialog of fixed size whose widgets sit at absolute rectangles, then fills in its
// texts. The constructor runs setupUi first, because connecting the button and setting the texts
// use the widgets created there. The title and the button text are looked up by key with an
// English default, while the product name is fixed in the code and the version texts come from
// helper functions. The button closes the dialog through reject().
constexpr int kWidth = 353;
constexpr int kHeight = 260;
constexpr int kFontPoints = 11;
constexpr int kLibrariesFontPoints = 8;
const QRect kNameRect(140, 30, 151, 21);
const QRect kVersionRect(140, 70, 151, 21);
const QRect kCloseRect(200, 210, 101, 31);
// Starts at 10 and is 333 wide, so it ends at 343 and leaves 10 pixels on both sides of the 353
// wide window; text centred in it is centred in the window.
const QRect kLibrariesRect(10, 170, 333, 21);
const char* const kForm = "FORM_ABOUT";

}  // namespace

QDlgAbout::QDlgAbout(QWidget* parent) : QDialogEx(parent)
{
    setupUi();
    connect(btnClose, &QPushButton::clicked, this, &QDlgAbout::onClick_Cancel);
    const QUiLanguage* language = QUiLanguage::instance();
    setWindowTitle(language->text("WINDOW_TITLE", QStringLiteral("About"), kForm));
    btnClose->setText(language->text("BUTTON_CLOSE", QStringLiteral("Close"), kForm));
    lblVersion->setText(QStringLiteral("V %1").arg(appVersionText()));
    lblLibraries_->setText(libraryVersionsText());
}

// The widgets are created as children of the dialog, which deletes them with itself.
void QDlgAbout::setupUi()
{
    setObjectName(QStringLiteral("QDlgAbout"));
    setFixedSize(kWidth, kHeight);
    QFont dialogFont = font();
    dialogFont.setPointSize(kFontPoints);
    setFont(dialogFont);
    lblName = new QLabel(QStringLiteral("VexaPlayerV6"), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setGeometry(kNameRect);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(kVersionRect);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(kCloseRect);
    lblLibraries_ = new QLabel(this);
    lblLibraries_->setObjectName(QStringLiteral("lblLibraries"));
    lblLibraries_->setGeometry(kLibrariesRect);
    lblLibraries_->setAlignment(Qt::AlignCenter);
    // A label's text cannot be selected by default; this lets the user mark and copy the versions.
    lblLibraries_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A copy of the dialog's font, so that only the size differs.
    QFont smallFont = dialogFont;
    smallFont.setPointSize(kLibrariesFontPoints);
    lblLibraries_->setFont(smallFont);
}

void QDlgAbout::onClick_Cancel()
{
    reject();
}
