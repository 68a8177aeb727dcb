#include "app/startup.h"

#include <QApplication>
#include <QMainWindow>

namespace framelift {

int RunFramelift(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Framelift"));
    w.show();
    return app.exec();
}

} // namespace framelift
