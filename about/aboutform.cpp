#include "about/aboutform.h"

#include "system/twips.h"
#include "system/ui.h"
#include "system/version.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace framelift {

namespace {

const QString kWebAddress = QStringLiteral("https://framelift.example");
const QString kSupportAddress = QStringLiteral("support@framelift.example");


QLabel* linkLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    label->setPalette(p);
    label->setCursor(Qt::PointingHandCursor);
    // Tab reaches the links as well as a click does.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

} // namespace

QString ProgramTitle()
{
    return QStringLiteral("Framelift");
}

QString ProgramVersion()
{
    // Major, minor, 0, revision: the project's version 1.1.0 shows as 1.1.0.0.
    const VersionNumbers v = CurrentVersion();
    return QStringLiteral("%1.%2.0.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

AboutForm::AboutForm(const LanguageReader& reader, const QIcon& icon, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    const double k = TwipsLayoutScale(font());
    setFixedSize(TwipsRect(k, 0, 0, 5730, 3555).size());

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(TwipsRect(k, 240, 240, 540, 540));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(TwipsRect(k, 1080, 240, 4095, 255));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(TwipsRect(k, 1080, 720, 3975, 255));

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(TwipsRect(k, 1080, 1200, 3975, 1215));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    SCLabel1 = linkLabel(kWebAddress, this);
    SCLabel1->setObjectName(QStringLiteral("SCLabel1"));
    SCLabel1->setGeometry(TwipsRect(k, 1080, 2520, 2295, 255));
    SCLabel1->installEventFilter(this);

    SCLabel2 = linkLabel(kSupportAddress, this);
    SCLabel2->setObjectName(QStringLiteral("SCLabel2"));
    SCLabel2->setGeometry(TwipsRect(k, 1080, 2760, 2175, 255));
    SCLabel2->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(k, 4245, 3120, 1260, 345));
    cmdOK->setDefault(true);
    // Enter and Esc both close the box; the focus starts on the button so
    // opening the box never follows a link by itself.
    connect(cmdOK, &QPushButton::clicked, this, &AboutForm::accept);
    setTabOrder(cmdOK, SCLabel1);
    setTabOrder(SCLabel1, SCLabel2);
    cmdOK->setFocus();

    setWindowTitle(reader.Text(QStringLiteral("51")) + QLatin1Char(' ') + ProgramTitle());
    lblVersion->setText(reader.Text(QStringLiteral("52")) + QLatin1Char(' ') + ProgramVersion());
    lblTitle->setText(ProgramTitle());
    lblDescription->setText(reader.Text(QStringLiteral("53")));

    setWindowIcon(icon);
    showIcon();
    // Texts from a pack are shown as they stand, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

void AboutForm::showIcon()
{
    if (!picIcon)
        return; // an icon change that arrives while the box is being built
    picIcon->setPixmap(windowIcon().pixmap(picIcon->size()));
}

bool AboutForm::event(QEvent* event)
{
    // The picture always follows the window's icon.
    if (event->type() == QEvent::WindowIconChange)
        showIcon();
    return QDialog::event(event);
}

bool AboutForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == SCLabel1 || label == SCLabel2) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint()))
                openLink(label);
        } else if (event->type() == QEvent::FocusIn) {
            // Reaching a link with the keyboard follows it; a click is handled
            // above, and the focus coming back with the window follows nothing.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                openLink(label);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutForm::openLink(QLabel* label)
{
    // What the desktop does with the address is its own affair; a failure is
    // not reported.
    if (label == SCLabel1)
        ui().openUrl(QUrl(label->text()));
    else
        ui().openUrl(QUrl(QStringLiteral("mailto:") + label->text()));
}

} // namespace framelift
