/*
 * Plays the user at the window's dialogs and message boxes during a storm. StormUi is registered
 * as the UI for its whole life; it logs every box and counts a warning or critical box as a fault,
 * and still shows each box for real. StormDialogs is polled through Tick. Tick finds the active
 * modal dialog, or a visible range progress dialog, waits a random delay drawn when it first sees
 * that dialog, then queues Answer, which picks a random reply suited to the dialog's type. All
 * choices come from one generator seeded from the storm seed, so a seed replays the same answers.
 */
#include "commandstormdialogs.h"

#include "app/gotodialog.h"
#include "app/rangedialog.h"
#include "settings/optionsdialog.h"
#include "settings/timedsnapshotsdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>

namespace framelift::test {

StormUi::StormUi(StormLog log)
    : log_(std::move(log))
{
    // Paired with setUi(nullptr) in the destructor, so the registration lasts exactly as long as
    // this object.
    setUi(this);
}

StormUi::~StormUi()
{
    setUi(nullptr);
}

MsgResult StormUi::message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                           QWidget* parent)
{
    // Line breaks become spaces so each box stays one line in the log and in messages; title
    // "Error" with text "a\nb" becomes "Error: a b".
    const QString said = QStringLiteral("%1: %2").arg(title, QString(text).replace(u'\n', u' ').replace(u'\r', u' '));
    messages << said;
    log_(QStringLiteral("  message box: ") + said);
    // A box whose parent is a dialog is answering input there, which the storm refuses on purpose,
    // so only boxes over the window or with no parent count as faults.
    if ((icon == MsgIcon::Critical || icon == MsgIcon::Warning) && !qobject_cast<QDialog*>(parent))
        faults << QStringLiteral("the window said: ") + said;
    // The base implementation shows the box, and Tick then answers it as the active modal widget.
    return DesktopUi::message(text, title, icon, buttons, parent);
}

bool StormUi::openUrl(const QUrl& url)
{
    // No browser is started; returning true keeps the caller on its success path.
    log_(QStringLiteral("  open address: ") + url.toString());
    return true;
}

// The arithmetic wraps in quint32, and each storm seed yields one fixed sequence of answers.
StormDialogs::StormDialogs(quint32 seed, const QStringList& discs, StormLog log)
    : rng_(seed * 2654435761u + 17u), discs_(discs), log_(std::move(log))
{
}

bool StormDialogs::Showing()
{
    return QApplication::activeModalWidget() != nullptr;
}

// Gives 0..below-1, e.g. Draw(4) with a raw draw of 10 gives 2; below of 0 or 1 gives 0 without
// taking a number, so a one-button box does not shift later draws.
int StormDialogs::Draw(int below)
{
    return below <= 1 ? 0 : int(rng_() % quint32(below));
}

QWidget* StormDialogs::RangeShowing() const
{
    // The spared range dialog is skipped so it is not answered twice while it finishes; a newer
    // range dialog is eligible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<RangeDialog*>(w) && w->isVisible() && w != spared_.data())
            return w;
    return nullptr;
}

void StormDialogs::Tick()
{
    // A modal dialog first; else the progress of a range, which does not
    // hold the window: cancelled at random, or left to finish.
    QWidget* dialog = QApplication::activeModalWidget();
    // Modal dialogs come first; the range progress is only looked at when none holds the window.
    if (!dialog)
        dialog = RangeShowing();
    if (!dialog) {
        waiting_ = nullptr;
        return;
    }
    // The first tick on a new dialog draws a delay of 0..900 ms and starts the clock; later ticks
    // answer once it has passed.
    if (dialog != waiting_.data()) {
        waiting_ = dialog;
        delayMs_ = Draw(901);
        since_.start();
        return;
    }
    if (since_.elapsed() < delayMs_)
        return;
    // Cleared before posting, so whatever shows next, even the same dialog after refusing input,
    // gets a fresh delay.
    waiting_ = nullptr;
    // Answered from an event of its own: an answer may open another dialog
    // (a box saying the input is refused) whose loop must still see the
    // ticks, and a timer's ticks wait while its own handler runs.
    QMetaObject::invokeMethod(
        dialog,
        [this, dialog] {
            // Checked again when the queued call runs, because the dialog may have closed or been
            // covered by another modal one. Qt drops the call if the dialog was destroyed first.
            if (QApplication::activeModalWidget() == dialog || (!Showing() && dialog == RangeShowing()))
                Answer(dialog);
        },
        Qt::QueuedConnection);
}

void StormDialogs::Answer(QWidget* dialog)
{
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    auto say = [&](const QString& what) { log_(QStringLiteral("  answer %1: %2").arg(name, what)); };

    if (auto* range = qobject_cast<RangeDialog*>(dialog)) {
        // Two draws in four cancel, by Esc or by the Cancel button; the other two leave the
        // progress running and mark it spared.
        switch (Draw(4)) {
        case 0:
            say(QStringLiteral("Esc"));
            QTest::keyClick(range, Qt::Key_Escape);
            return;
        case 1:
            say(QStringLiteral("Cancel"));
            range->cancelButton->click();
            return;
        default:
            say(QStringLiteral("left to finish"));
            spared_ = range;
            return;
        }
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        if (buttons.isEmpty()) {
            say(QStringLiteral("close"));
            box->close();
            return;
        }
        // Any of the box's buttons may be clicked, so the window's handling of each reply is
        // exercised.
        QAbstractButton* b = buttons[Draw(int(buttons.size()))];
        say(b->text());
        b->click();
        return;
    }
    if (auto* timed = qobject_cast<TimedSnapshotsDialog*>(dialog)) {
        // One in six cancels, one in six types "0" to be refused, and the rest type 1000..5000 ms,
        // with the skip box ticked one time in eight. Both typed cases fall through to OK.
        switch (Draw(6)) {
        case 0:
            say(QStringLiteral("Cancel"));
            timed->CancelButton->click();
            return;
        case 1:
            say(QStringLiteral("refused input \"0\""));
            timed->milliseconds->setText(QStringLiteral("0"));
            break;
        default: {
            const QString ms = QString::number(1000 + Draw(4001));
            const bool skip = Draw(8) == 0;
            say(QStringLiteral("%1 ms%2").arg(ms, skip ? QStringLiteral(", do not ask again") : QString()));
            timed->milliseconds->setText(ms);
            timed->Check1->setChecked(skip);
        }
        }
        timed->OKButton->click();
        return;
    }
    if (auto* goTo = qobject_cast<GoToDialog*>(dialog)) {
        QString position;
        // One in five cancels, one in five types a refused "x" value, and one in five types a
        // timecode 00:00:SS:FF with SS 0..12 and FF 0..24 (draws 7 and 3 give "00:00:07:03"). The
        // rest type a frame number 0..319.
        switch (Draw(5)) {
        case 0:
            say(QStringLiteral("Cancel"));
            goTo->CancelButton->click();
            return;
        case 1:
            position = QStringLiteral("x%1").arg(Draw(100)); // refused: the dialog stays
            break;
        case 2:
            position = QStringLiteral("00:00:%1:%2").arg(Draw(13), 2, 10, QLatin1Char('0')).arg(Draw(25), 2, 10, QLatin1Char('0'));
            break;
        default:
            position = QString::number(Draw(320)); // past the end of the shorter titles at times
        }
        say(QStringLiteral("\"%1\"").arg(position));
        goTo->positionEdit->setText(position);
        goTo->OKButton->click();
        return;
    }
    if (auto* options = qobject_cast<OptionsDialog*>(dialog)) {
        // One in three cancels; otherwise a random language is chosen when the list has any, and
        // OK is clicked.
        if (Draw(3) == 0) {
            say(QStringLiteral("Cancel"));
            options->CancelButton->click();
            return;
        }
        QComboBox* languages = options->availableLanguages;
        if (languages->count() > 0)
            languages->setCurrentIndex(Draw(languages->count()));
        say(QStringLiteral("OK with %1").arg(languages->currentText()));
        options->OKButton->click();
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        // Cancels when there is no disc path to choose, or one time in four.
        if (discs_.isEmpty() || Draw(4) == 0) {
            say(QStringLiteral("Cancel"));
            files->reject();
            return;
        }
        // Typed into the name field, as a user pastes a path, then Open.
        const QString disc = discs_[Draw(int(discs_.size()))];
        say(disc);
        // Both widgets are found by object name; if either is absent or Open is disabled, the path
        // is set with selectFile and the dialog is accepted directly.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (name && open) {
            name->setText(disc);
            if (open->isEnabled()) {
                open->click();
                return;
            }
        }
        files->selectFile(disc);
        static_cast<QDialog*>(files)->accept(); // the dialog's own accept, as Open calls it
        return;
    }
    // Any other dialog is rejected, and a widget that is no dialog is closed.
    if (auto* other = qobject_cast<QDialog*>(dialog)) {
        say(QStringLiteral("reject"));
        other->reject();
        return;
    }
    say(QStringLiteral("close"));
    dialog->close();
}

} // namespace framelift::test
