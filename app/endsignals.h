#pragma once
// SIGTERM, SIGINT and SIGHUP end the program the way closing its window
// does: the handler only notes the signal (a byte on a pipe), and the window's
// thread ends the event loop, so every destructor runs: the image writer
// finishes its queue, the lock is released and the exit status is 0 (1 for
// an interrupted --save-range). The same signals coming again while the
// program ends change nothing, also after this object is gone.
#include <QObject>

class QSocketNotifier;

namespace framelift {

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance at a time.
    explicit EndSignals(QObject* parent = nullptr);
    // Restores the default handling; after a signal arrived, the signals
    // stay ignored for the rest of the program's end.
    ~EndSignals() override;

    // True once one of the signals has arrived.
    bool Received() const { return received_; }

signals:
    void EndRequested(int signal);

private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
    bool received_ = false;
};

} // namespace framelift
