#pragma once
// The window's place on the desktop beyond its own frame: the MPRIS player
// the media keys and applets drive, and the screensaver kept away while a
// disc plays. Both follow the window's 10 ms movie timer. On a bus that is
// not connected (no session bus) nothing is registered and nothing is said.
#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>

namespace framelift {

class MainForm;
class Mpris;
class ScreenSaverInhibitor;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    // raise brings the window to the front (the hand-over's way of doing it).
    DesktopIntegration(MainForm& form, QDBusConnection bus, std::function<void()> raise);
    ~DesktopIntegration() override;

    Mpris& mpris() { return *mpris_; }
    ScreenSaverInhibitor& screenSaver() { return *screenSaver_; }
    // False without a bus, or when the bus refused the MPRIS names.
    bool MprisRegistered() const { return registered_; }

private:
    void Tick();

    MainForm& form_;
    std::unique_ptr<Mpris> mpris_;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver_;
    bool registered_ = false;
};

} // namespace framelift
