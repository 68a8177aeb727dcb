/*
 * Serves a FakeScreenSaver on a private bus through a Qt adaptor. A plain Service object holds a
 * reference to the fake, and its child adaptor forwards the two D-Bus methods to it. Both run on
 * the fake's own thread while tests read calls() and held() from theirs, so every access to the
 * recorded state takes the mutex.
 */
#include "fakescreensaver.h"

#include "privatebus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutexLocker>

namespace framelift::test {

namespace {

class Service : public QObject {
    Q_OBJECT
public:
    explicit Service(FakeScreenSaver& fake) : fake_(fake) {}
    FakeScreenSaver& fake_;
};

class ScreenSaverAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaverAdaptor(Service* service) : QDBusAbstractAdaptor(service), fake_(service->fake_) {}

public slots:
    uint Inhibit(const QString& application, const QString& reason) { return fake_.Inhibit(application, reason); }
    void UnInhibit(uint cookie) { fake_.UnInhibit(cookie); }

private:
    FakeScreenSaver& fake_;
};

} // namespace

FakeScreenSaver::FakeScreenSaver(const PrivateBus& bus)
{
    // The thread is started first so that its event loop can deliver bus calls; deleteLater on
    // finished frees the service, and its child adaptor, on that thread.
    thread_.start();
    auto* service = new Service(*this);
    new ScreenSaverAdaptor(service);
    service->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, service, &QObject::deleteLater);
    QDBusConnection connection = bus.connect(QStringLiteral("screensaver"));
    connection_ = connection.name();
    // Registration stops at the first failing step, leaving ok() false.
    ok_ = connection.isConnected()
          && connection.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service,
                                       QDBusConnection::ExportAdaptors)
          && connection.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

FakeScreenSaver::~FakeScreenSaver()
{
    QDBusConnection(connection_).unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    thread_.quit();
    thread_.wait();
}

QStringList FakeScreenSaver::calls() const
{
    QMutexLocker lock(&mutex_);
    return calls_;
}

int FakeScreenSaver::held() const
{
    QMutexLocker lock(&mutex_);
    return int(held_.size());
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason)
{
    QMutexLocker lock(&mutex_);
    // Cookies count up from 1, so the second Inhibit records "...=2".
    const uint cookie = next_++;
    held_.insert(cookie);
    calls_ << QStringLiteral("Inhibit(%1,%2)=%3").arg(application, reason).arg(cookie);
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    QMutexLocker lock(&mutex_);
    // An unknown cookie is still recorded but changes nothing in held_.
    held_.remove(cookie);
    calls_ << QStringLiteral("UnInhibit(%1)").arg(cookie);
}

} // namespace framelift::test

#include "fakescreensaver.moc"
