#include "app/desktopintegration.h"

#include "app/mainform.h"
#include "app/mpris.h"
#include "playback/titlesteps.h"
#include "system/screensaver.h"

#include <QSlider>
#include <QTimer>

namespace framelift {

DesktopIntegration::DesktopIntegration(MainForm& form, QDBusConnection bus,
                                       std::function<void()> raise)
    : form_(form)
{
    MprisHooks hooks;
    hooks.raise = std::move(raise);
    hooks.quit = [&form] { form.ExitCommand(); };
    hooks.nextChapter = [&form] { NextChapter(form.player()); };
    hooks.previousChapter = [&form] { PreviousChapter(form.player()); };
    // Judged now; opening (or saying why not) follows once the bus has its answer.
    hooks.open = [&form](const QString& path) {
        QString refusal;
        form.JudgeImage(path, &refusal)();
        return refusal;
    };
    // Through the slider, as a drag would: it unmutes and sets the volume.
    hooks.setVolume = [&form](int volume) { form.volumeSlider->setValue(volume); };
    mpris_ = std::make_unique<Mpris>(form.player(), form.transport(), form.lang(), std::move(hooks));
    const LanguageReader& lang = form.lang();
    screenSaver_ = std::make_unique<ScreenSaverInhibitor>(
        bus, QStringLiteral("Framelift"), [&lang] { return lang.Text(QStringLiteral("212")); });
    if (!bus.isConnected())
        return;
    registered_ = mpris_->Register(bus);
    // After the transport's own tick, which it follows.
    connect(form.movieTimer, &QTimer::timeout, this, &DesktopIntegration::Tick);
}

DesktopIntegration::~DesktopIntegration() = default;

void DesktopIntegration::Tick()
{
    if (registered_)
        mpris_->Follow();
    screenSaver_->SetPlaying(form_.player().IsPlaying());
}

} // namespace framelift
