#pragma once
// Sets an environment variable for one scope and restores it afterwards.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace framelift::test {

class EnvVar {
public:
    EnvVar(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

} // namespace framelift::test
