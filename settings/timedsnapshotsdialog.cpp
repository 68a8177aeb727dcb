/*
 * Builds the timed-snapshot interval prompt, fills it at each opening and records how it ended.
 * The owner calls PrepareOpening before showing it. OK checks the text with IsValidInterval and,
 * only when it passes, keeps the text as the answer, copies the tick into SkipTimedPrompt and
 * accepts. Cancel, Esc and the close box all reach reject, which clears the answer.
 */
#include "settings/timedsnapshotsdialog.h"

#include "settings/intervaltest.h"
#include "system/ui.h"
#include "system/twips.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace framelift {

TimedSnapshotsDialog::TimedSnapshotsDialog(Settings& settings, const LanguageReader& reader,
                                           QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , settings_(settings)
    , reader_(reader)
{
    // Design texts are the English defaults; ApplyCaptions replaces them.
    setWindowTitle(QStringLiteral("Timed Snapshots"));
    // k comes from the dialog's font and feeds every TwipsRect below, so sizes and positions
    // follow that font.
    const double k = TwipsLayoutScale(font());
    setFixedSize(TwipsRect(k, 0, 0, 6030, 1470).size());

    requestLabel = new QLabel(QStringLiteral("Capture a snapshot every"), this);
    requestLabel->setObjectName(QStringLiteral("requestLabel"));
    requestLabel->setGeometry(TwipsRect(k, 120, 240, 1815, 195));

    milliseconds = new QLineEdit(this);
    milliseconds->setObjectName(QStringLiteral("milliseconds"));
    milliseconds->setGeometry(TwipsRect(k, 2040, 195, 975, 285));

    millisecondsLabel = new QLabel(QStringLiteral("milliseconds."), this);
    millisecondsLabel->setObjectName(QStringLiteral("millisecondsLabel"));
    millisecondsLabel->setGeometry(TwipsRect(k, 3120, 240, 885, 195));

    Check1 = new QCheckBox(
        QStringLiteral("Do not show this again and  use this value as the default."), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(TwipsRect(k, 120, 1080, 5775, 255));

    OKButton = new QPushButton(
        reader_.OkCaption(), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(TwipsRect(k, 4680, 120, 1215, 375));
    OKButton->setDefault(true);

    CancelButton = new QPushButton(
        reader_.CancelCaption(),
        this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(TwipsRect(k, 4680, 600, 1215, 375));
    // Focusing Cancel does not take the default role away from OK.
    CancelButton->setAutoDefault(false);

    // Tab runs from the interval to OK and Cancel and reaches the checkbox last, although the
    // checkbox sits below the field.
    setTabOrder(milliseconds, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, Check1);

    // Texts from a pack are shown as they stand, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    connect(OKButton, &QPushButton::clicked, this, &TimedSnapshotsDialog::onOk);
    connect(CancelButton, &QPushButton::clicked, this, &TimedSnapshotsDialog::reject);
}

void TimedSnapshotsDialog::PrepareOpening()
{
    milliseconds->setText(QString::number(settings_.TimedInterval));
    // Selecting the whole text lets the first keystroke replace the old interval.
    milliseconds->setSelection(0, static_cast<int>(milliseconds->text().size()));
    milliseconds->setFocus();
    Check1->setChecked(false);
}

void TimedSnapshotsDialog::onOk()
{
    const QString text = milliseconds->text();
    // A rejected text leaves the dialog open, with answer_ and SkipTimedPrompt as they were.
    if (!IsValidInterval(text)) {
        // The text stays as typed so the user can correct it.
        ui().message(reader_.Text(QStringLiteral("016")), reader_.Text(QStringLiteral("010")),
                     MsgIcon::Critical, MsgButtons::Ok, this);
        milliseconds->setFocus();
        return;
    }
    answer_ = text;
    settings_.SkipTimedPrompt = Check1->isChecked() ? 1 : 0;
    accept();
}

void TimedSnapshotsDialog::reject()
{
    // Cleared so Answer() reports a cancel even after an earlier opening was accepted.
    answer_.reset();
    QDialog::reject();
}

} // namespace framelift
