#pragma once
// The storm's user at the dialogs: the window's message boxes are shown for
// real (and logged), and whichever dialog holds the window modally is
// answered after a random moment, at random: accepted with a random valid
// choice, accepted with input it must refuse, or cancelled. A range's
// progress, which does not hold the window, is cancelled or left to finish.
#include "system/ui.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <random>

namespace framelift::test {

using StormLog = std::function<void(const QString&)>;

// The desktop's boxes and waits, each box's text logged; addresses are only logged.
class StormUi : public DesktopUi {
public:
    explicit StormUi(StormLog log);
    ~StormUi() override;

    QStringList messages; // each box's title and text
    // The failures the window itself said (a critical box or a warning not
    // answering input in a dialog): on a good disc with room to save, each
    // one is a fault.
    QStringList faults;

    MsgResult message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                      QWidget* parent) override;
    bool openUrl(const QUrl& url) override;

private:
    StormLog log_;
};

class StormDialogs {
public:
    // discs: the paths the open dialog may choose.
    StormDialogs(quint32 seed, const QStringList& discs, StormLog log);

    // Looks at the modal dialog now showing; answers it once its moment came.
    void Tick();
    // True while a modal dialog holds the window.
    static bool Showing();

private:
    void Answer(QWidget* dialog);
    QWidget* RangeShowing() const; // a range's progress not yet looked at
    int Draw(int below);

    std::mt19937 rng_;
    QStringList discs_;
    StormLog log_;
    QPointer<QWidget> waiting_; // the dialog whose moment is being waited for
    QPointer<QWidget> spared_;  // the range left to finish
    QElapsedTimer since_;
    int delayMs_ = 0;
};

} // namespace framelift::test
