#include "system/screensaver.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace framelift {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus, QString application, std::function<QString()> reason,
                                           QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , application_(std::move(application))
    , reason_(std::move(reason))
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    wanted_ = false;
    quitting_ = true;
    // An answer still on its way may carry a cookie that must be given back:
    // waiting delivers it to its handler, which releases it at once.
    if (pending_ && watcher_)
        watcher_->waitForFinished();
    Release(true);
}

void ScreenSaverInhibitor::SetPlaying(bool playing)
{
    if (playing == wanted_)
        return;
    wanted_ = playing;
    Sync();
}

// One call on the bus at a time: while Inhibit is unanswered, the answer
// decides what comes next.
void ScreenSaverInhibitor::Sync()
{
    if (pending_ || !bus_.isConnected())
        return;
    if (wanted_ && !cookie_) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << application_ << (reason_ ? reason_() : QString());
        pending_ = true;
        watcher_ = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher_, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w != watcher_)
                return;
            watcher_ = nullptr;
            pending_ = false;
            // No such service, or it refused: the screen keeps its own ways.
            QDBusPendingReply<uint> reply = *w;
            Granted(reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
        });
    } else if (!wanted_ && cookie_) {
        Release(false);
    }
}

void ScreenSaverInhibitor::Granted(std::optional<uint> cookie)
{
    if (!cookie)
        return;
    cookie_ = cookie;
    emit InhibitedChanged(true);
    // Paused or stopped while the answer was on its way.
    if (!wanted_)
        Release(false);
}

void ScreenSaverInhibitor::Release(bool wait)
{
    if (!cookie_ || !bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *cookie_;
    cookie_.reset();
    if (wait || quitting_)
        bus_.call(call, QDBus::Block, kQuitWaitMs);
    else
        bus_.asyncCall(call);
    emit InhibitedChanged(false);
}

} // namespace framelift
