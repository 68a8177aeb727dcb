/*
 * A non-modal progress dialog for one frame job: a range line, a bar, a count line and a Cancel
 * button. SetRange or SetStills sets it up, SetWaiting fills the count line while the job waits,
 * and each SetProgress then moves the bar and rewrites the count. total_ holds the total the bar's
 * maximum was last set from. stills_ makes SetProgress show a scan percent until the job knows its
 * total.
 */
#include "app/rangedialog.h"

#include "playback/snapshotoptions.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace framelift {

RangeDialog::RangeDialog(const LanguageReader& lang, const QString& cancelCaption, QWidget* parent)
    : QDialog(parent)
    , lang_(lang)
{
    setObjectName(QStringLiteral("rangeDialog"));
    setWindowTitle(lang_.Text(QStringLiteral("155")));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    rangeLabel = new QLabel(this);
    countLabel = new QLabel(this);
    bar = new QProgressBar(this);
    cancelButton = new QPushButton(cancelCaption, this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QLabel* label : {rangeLabel, countLabel})
        label->setTextFormat(Qt::PlainText); // pack texts are never markup
    bar->setTextVisible(false);
    layout->addWidget(rangeLabel);
    layout->addWidget(bar);
    layout->addWidget(countLabel);
    layout->addWidget(cancelButton, 0, Qt::AlignRight);
    // At least 360 pixels wide, and wider as a longer count line needs it: a
    // minimum of the dialog's own would keep it from growing with its texts.
    const QMargins margins = layout->contentsMargins();
    bar->setMinimumWidth(360 - margins.left() - margins.right());
    connect(cancelButton, &QPushButton::clicked, this, &RangeDialog::reject);
}

void RangeDialog::SetRange(int title, const QString& first, const QString& last, qint64 total)
{
    total_ = total;
    rangeLabel->setText(lang_.Text(QStringLiteral("156")).arg(first, last, QString::number(title)));
    // QProgressBar works in int, so a total above the int maximum caps the bar's maximum, while
    // total_ keeps the full count for the count line.
    bar->setRange(0, int(std::min<qint64>(total, std::numeric_limits<int>::max())));
    bar->setValue(0);
    // A default-made progress fills the count line at once, before the job reports anything.
    SetProgress({});
}

void RangeDialog::SetStills(const QString& label)
{
    stills_ = true;
    total_ = -1; // the first count known sets the bar
    rangeLabel->setText(label);
    bar->setRange(0, 100);
    bar->setValue(0);
    SetProgress({});
}

void RangeDialog::SetProgress(const FrameJobProgress& progress)
{
    // While stills are still being scanned, the scanned fraction is clamped to 0 to 1 and
    // truncated to a whole percent, so 0.437 shows 43.
    if (stills_ && progress.total < 0) { // still scanning the title
        const int percent = int(std::clamp(progress.scanned, 0.0, 1.0) * 100);
        // The range is set again here so the percent always stands on a 0 to 100 bar.
        bar->setRange(0, 100);
        bar->setValue(percent);
        countLabel->setText(lang_.Text(QStringLiteral("265")).arg(percent));
        return;
    }
    // For stills, total_ starts at -1, so the first known total always sets the bar's maximum
    // here.
    if (progress.total >= 0 && progress.total != total_) { // the title ended before the Out mark
        total_ = progress.total;
        bar->setMaximum(int(std::min<qint64>(total_, std::numeric_limits<int>::max())));
    }
    // The saved count is capped at the bar's maximum, so saved 5 on a bar of 3 shows 3.
    bar->setValue(int(std::min<quint64>(progress.saved, quint64(bar->maximum()))));
    // The saved count and total_ fill the text's first and second places, under a text of its own
    // for stills.
    QString text = lang_.Text(QLatin1String(stills_ ? "266" : "157")).arg(progress.saved).arg(total_);
    if (progress.secondsLeft >= 0)
        text += QStringLiteral("   ") + lang_.Text(QStringLiteral("158")).arg(FormatDuration(int(std::min(std::ceil(progress.secondsLeft), 1e8))));
    countLabel->setText(text);
}

void RangeDialog::SetWaiting()
{
    countLabel->setText(lang_.Text(QStringLiteral("215")));
}

void RangeDialog::reject()
{
    // Cancel, Esc and the close box all land here: the cancel is asked for first, then the dialog
    // is hidden the usual way.
    emit cancelRequested();
    QDialog::reject();
}

} // namespace framelift
