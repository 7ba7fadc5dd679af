// The import dialog: layout, the default (all time; today's first hour when the user narrows it)
// or the choices it is given, texts and the slots.
#include "catalogue/ui/QDlgImport.h"

#include "base/QUiLanguage.h"
#include "catalogue/ui/ImportChoices.h"
#include "platform/CardLocation.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 414;
constexpr int kHeight = 340;
constexpr int kGroupHeight = 230;
constexpr int kBrowseMaxWidth = 30;
constexpr int kSearchMinHeight = 24;
constexpr int kButtonSpacing = 50;
constexpr int kButtonSideMargin = 60;
// Must read the same as the user expects on a 24-hour clock: there is no AM/PM part, and hours
// below 10 have no leading zero.
const char* const kTimeFormat = "H:mm:ss";

// The preset location: where the desktop mounts the user's cards, else the home folder (a
// search from the root would walk every disk).
QString presetLocation()
{
    // Shown with the platform's separators, as are the folders that takeChoices and onClick_Browse
    // put into the same field.
    return QDir::toNativeSeparators(defaultCardFolder());
}

QLabel* newLabel(const char* objectName, QWidget* parent)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

QTimeEdit* newTimeEdit(const char* objectName, const QTime& time, QWidget* parent)
{
    QTimeEdit* edit = new QTimeEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setDisplayFormat(QLatin1String(kTimeFormat));
    edit->setTime(time);
    return edit;
}

}  // namespace

// The widgets must exist before they are connected, and the presets must be in place before
// takeChoices, which replaces only what the condition provides. The condition is read here and
// kept by pointer for onClick_Search to fill, so it must not be null and must outlive the dialog.
QDlgImport::QDlgImport(SearchCondition* condition, QWidget* parent)
    : QDialogEx(parent), searchCondition_(condition)
{
    setupUi();
    connect(btnBrowse, &QPushButton::clicked, this, &QDlgImport::onClick_Browse);
    connect(btnSearch, &QPushButton::clicked, this, &QDlgImport::onClick_Search);
    connect(btnCancel, &QPushButton::clicked, this, &QDlgImport::onClick_Cancel);
    // The clicked signal comes from the user only, not from setChecked, so code that sets the box
    // must call onClick_AllTime itself.
    connect(cbAllTime, &QCheckBox::clicked, this, &QDlgImport::onClick_AllTime);
    deSearch->setDate(QDate::currentDate());
    teStart->setTime(QTime(0, 0, 0));
    teStop->setTime(QTime(0, 59, 59));
    // A card is searched whole unless the user narrows the search to a day and a time window.
    cbAllTime->setChecked(true);
    // Greys the date and time fields to match the box just set.
    onClick_AllTime();
    takeChoices(*condition);
    applyLanguage();
}

// A condition that names a folder (the last import's, remembered) sets the dialog's choices;
// an empty one leaves the presets.
void QDlgImport::takeChoices(const SearchCondition& choices)
{
    if (choices.path.isEmpty())
        return;
    leLocate->setText(QDir::toNativeSeparators(choices.path));
    // Each value is taken on its own, so a condition with a folder but no valid date still shows
    // today's date from the constructor.
    if (choices.date.isValid())
        deSearch->setDate(choices.date);
    if (choices.startTime.isValid())
        teStart->setTime(choices.startTime);
    if (choices.stopTime.isValid())
        teStop->setTime(choices.stopTime);
    // Set after the fields and followed by the slot, so the greying matches the remembered choice
    // even when it differs from the preset.
    cbAllTime->setChecked(choices.allTime);
    onClick_AllTime();
}

void QDlgImport::setupUi()
{
    setObjectName(QStringLiteral("QDlgImport"));
    // The size is fixed, so longer translations have to fit the layout; the window will not grow
    // for them.
    setFixedSize(kWidth, kHeight);
    setFont(QFont(QStringLiteral("Consolas"), 11));
    // Created before the two helpers below run, because each of them appends its part to this
    // layout; their order puts the fields above the buttons.
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    setupGroupBox();
    setupButtons();
}

// Labels stand in column 0 and fields start in column 2. Only the folder's row uses column 3 for a
// widget of its own, the browse button; the date and time fields span columns 2 and 3 so that
// their right edges line up with it.
void QDlgImport::setupGroupBox()
{
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setTitle(QString());
    groupBox->setFixedHeight(kGroupHeight);
    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    lblLocate = newLabel("lblLocate", groupBox);
    leLocate = new QLineEdit(presetLocation(), groupBox);
    leLocate->setObjectName(QStringLiteral("leLocate"));
    btnBrowse = new QPushButton(QStringLiteral("..."), groupBox);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Buttons in a dialog are auto-default unless told otherwise; switching that off keeps Enter
    // from opening the folder picker and leaves btnSearch as the default button.
    btnBrowse->setAutoDefault(false);
    btnBrowse->setMaximumWidth(kBrowseMaxWidth);
    gridLayout->addWidget(lblLocate, 0, 0);
    gridLayout->addWidget(leLocate, 0, 2);
    gridLayout->addWidget(btnBrowse, 0, 3);

    lblDate = newLabel("lblDate", groupBox);
    deSearch = new QDateEdit(groupBox);
    deSearch->setObjectName(QStringLiteral("deSearch"));
    // Lets the user pick the day from a drop-down calendar as well as type it.
    deSearch->setCalendarPopup(true);
    gridLayout->addWidget(lblDate, 1, 0);
    gridLayout->addWidget(deSearch, 1, 2, 1, 2);

    cbAllTime = new QCheckBox(groupBox);
    cbAllTime->setObjectName(QStringLiteral("cbAllTime"));
    // The whole row: the long translations of its text need the labels' column too.
    gridLayout->addWidget(cbAllTime, 2, 0, 1, 4);

    lblStartTime = newLabel("lblStartTime", groupBox);
    // The label texts are still empty at this point; applyLanguage fills them in. The times given
    // here are the same first hour of the day that the constructor sets.
    teStart = newTimeEdit("teStart", QTime(0, 0, 0), groupBox);
    gridLayout->addWidget(lblStartTime, 3, 0);
    gridLayout->addWidget(teStart, 3, 2, 1, 2);

    lblStopTime = newLabel("lblStopTime", groupBox);
    teStop = newTimeEdit("teStop", QTime(0, 59, 59), groupBox);
    gridLayout->addWidget(lblStopTime, 4, 0);
    gridLayout->addWidget(teStop, 4, 2, 1, 2);

    verticalLayout->addWidget(groupBox);
}

void QDlgImport::setupButtons()
{
    // Made without a parent; addLayout at the end of this function hands it to verticalLayout,
    // which then owns it.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(kButtonSpacing);
    horizontalLayout->setContentsMargins(kButtonSideMargin, 0, kButtonSideMargin, 0);
    btnSearch = new QPushButton(this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setMinimumHeight(kSearchMinHeight);
    // Enter in the folder field starts the search.
    btnSearch->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(btnSearch);
    horizontalLayout->addWidget(btnCancel);
    verticalLayout->addLayout(horizontalLayout);
}

// Puts every visible text in place, each with its English wording beside the key. It needs all the
// widgets, so it runs after setupUi, and a new label or button needs its line here or it stays
// blank.
void QDlgImport::applyLanguage()
{
    const QUiLanguage* l = QUiLanguage::instance();
    const char* form = "FORM_IMPORTLOC";
    setWindowTitle(l->text("WINDOW_TITLE", QStringLiteral("Local Video"), form));
    lblLocate->setText(l->text("STATIC_LOCATE", QStringLiteral("Locate:"), form));
    lblDate->setText(l->text("STATIC_DATE", QStringLiteral("Date:"), form));
    cbAllTime->setText(l->text("STATIC_ALLTIME", QStringLiteral("Import video of all time"), form));
    lblStartTime->setText(l->text("STATIC_STARTTIME", QStringLiteral("Start Time:"), form));
    lblStopTime->setText(l->text("STATIC_STOPTIME", QStringLiteral("Stop Time:"), form));
    btnSearch->setText(l->text("BUTTON_OK", QStringLiteral("Search"), form));
    btnCancel->setText(l->text("BUTTON_CANCEL", QStringLiteral("Cancel"), form));
    // The tooltip comes from the form of tips, not from this dialog's own form like the other
    // texts.
    btnBrowse->setToolTip(l->text("TIP_BROWSE", QStringLiteral("Choose the folder"), "FORM_TIPS"));
}

void QDlgImport::onClick_Browse()
{
    // The picker opens at the folder typed or chosen last.
    QString folder = leLocate->text();
    // The chosen folder comes back through the same variable that carried the starting one; when
    // the call returns false the field keeps what it had.
    if (browseForFolder(folder))
        leLocate->setText(QDir::toNativeSeparators(folder));
}

// The condition is complete only when the dialog is accepted. The path is stored first because the
// checks below read it from there; the date, times and flag follow once the folder has passed.
void QDlgImport::onClick_Search()
{
    searchCondition_->path = leLocate->text();
    // An empty field needs no message: the cursor goes back to it and the dialog stays open.
    if (searchCondition_->path.isEmpty()) {
        leLocate->setFocus();
        return;
    }
    // A folder that cannot be searched is refused here, so the catalogue already loaded stays.
    if (!canSearchFolder(searchCondition_->path)) {
        // The box is titled like the dialog, in the language in use, and after it closes the focus
        // returns to the folder so that the user can correct it.
        showMessage(this, QMessageBox::Warning, windowTitle(), folderErrorText(searchCondition_->path),
                    "importFolderError");
        leLocate->setFocus();
        return;
    }
    // The date and times are stored even when all time is ticked and the fields are greyed;
    // allTime tells the reader of the condition to ignore them.
    searchCondition_->date = deSearch->date();
    searchCondition_->startTime = teStart->time();
    searchCondition_->stopTime = teStop->time();
    searchCondition_->allTime = cbAllTime->isChecked();
    accept();
}

void QDlgImport::onClick_Cancel()
{
    // Writes nothing into the condition, so cancelling adds no choices of its own.
    reject();
}

// All time searches every day at every hour: the date and the time window it ignores are greyed.
void QDlgImport::onClick_AllTime()
{
    // True when the search is narrowed to a window, which is when the fields are needed. Disabling
    // them keeps their values, so unticking the box brings back the day and times entered before.
    const bool window = !cbAllTime->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{deSearch, lblStartTime, teStart, lblStopTime, teStop})
        field->setEnabled(window);
}
