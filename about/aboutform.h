#pragma once
// The About box: the program's icon, title, version line and description,
// and two link labels for the web site and the support mail address. Its
// texts are built once, in the constructor; the main window discards and
// recreates the box to show them in another language.
#include "settings/languagereader.h"

#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

namespace framelift {

class AboutForm : public QDialog {
    Q_OBJECT
public:
    AboutForm(const LanguageReader& reader, const QIcon& icon, QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* SCLabel1 = nullptr;   // the web address, opened as it stands
    QLabel* SCLabel2 = nullptr;   // the support address, opened with "mailto:" in front
    QPushButton* cmdOK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void openLink(QLabel* label);
    void showIcon();
};

// The program's title and version as the About box shows them.
QString ProgramTitle();
QString ProgramVersion();

} // namespace framelift
