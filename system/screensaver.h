#pragma once
// Keeps the screen from blanking while a disc plays: the session's
// org.freedesktop.ScreenSaver service is asked to inhibit the screensaver
// when playback starts and to release it when playback pauses, stops or
// ends, and when the program quits. Without a session bus, or without the
// service on it, nothing happens and nothing is said: the screen blanks as
// it always did.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusPendingCallWatcher;

namespace framelift {

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    // application is the name the desktop shows; reason() is asked at each
    // inhibition, so it speaks the language chosen at that moment.
    ScreenSaverInhibitor(QDBusConnection bus, QString application, std::function<QString()> reason,
                         QObject* parent = nullptr);
    // Releases the inhibition and waits (briefly) until the service has it,
    // so a program that ends right after does not leave the screen awake.
    ~ScreenSaverInhibitor() override;

    // Whether playback runs; call it as often as wished, only a change makes
    // a call on the bus.
    void SetPlaying(bool playing);
    // True while the service holds an inhibition of ours.
    bool Inhibited() const { return cookie_.has_value(); }

    static constexpr int kQuitWaitMs = 1000;

signals:
    // The service granted (true) or released (false) an inhibition.
    void InhibitedChanged(bool inhibited);

private:
    void Sync();
    void Granted(std::optional<uint> cookie);
    void Release(bool wait);

    QDBusConnection bus_;
    QString application_;
    std::function<QString()> reason_;
    bool wanted_ = false;
    bool pending_ = false;            // an Inhibit call awaits its answer
    bool quitting_ = false;           // every release waits until the service has it
    std::optional<uint> cookie_;      // the inhibition the service holds
    QDBusPendingCallWatcher* watcher_ = nullptr;
};

} // namespace framelift
