/*
 * Builds the Go To dialog's widgets once. Prepare resets them for each opening. accept parses the
 * field against the title's rate and frame count. It either shows the problem in red and keeps the
 * dialog open, or stores the frame and closes.
 */
#include "app/gotodialog.h"

#include "disc/timecode.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace framelift {

GoToDialog::GoToDialog(const LanguageReader& lang, QWidget* parent)
    : QDialog(parent)
    , lang_(lang)
{
    setObjectName(QStringLiteral("GoToDialog"));
    promptLabel = new QLabel(this);
    promptLabel->setWordWrap(true);
    promptLabel->setTextFormat(Qt::PlainText);
    positionEdit = new QLineEdit(this);
    positionEdit->setObjectName(QStringLiteral("positionEdit"));
    problemLabel = new QLabel(this);
    problemLabel->setWordWrap(true);
    problemLabel->setTextFormat(Qt::PlainText);
    QPalette red = problemLabel->palette();
    red.setColor(QPalette::WindowText, QColor(190, 0, 0));
    problemLabel->setPalette(red);
    OKButton = new QPushButton(this);
    // As the default button, OK is pressed by Enter in the field, so Enter goes through the same
    // check in accept.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(promptLabel);
    layout->addWidget(positionEdit);
    layout->addWidget(problemLabel);
    layout->addLayout(buttons);
    // The dialog takes the size its texts need, also when a message below the
    // field makes the wrapped prompt ask for another line.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OKButton, &QPushButton::clicked, this, &GoToDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &GoToDialog::reject);
    // A new attempt takes the old message away.
    connect(positionEdit, &QLineEdit::textEdited, problemLabel, [this] { problemLabel->clear(); });
}

void GoToDialog::Prepare(const TitleInfo& title, const QString& okCaption, const QString& cancelCaption)
{
    title_ = title;
    // Reset so that an opening ended by Cancel never hands back the frame of an earlier opening.
    frame_ = -1;
    setWindowTitle(lang_.Text(QStringLiteral("204")));
    promptLabel->setText(lang_.Text(QStringLiteral("205")));
    OKButton->setText(okCaption);
    CancelButton->setText(cancelCaption);
    positionEdit->clear();
    problemLabel->clear();
    positionEdit->setFocus();
}

void GoToDialog::accept()
{
    const ParsedPosition p = ParsePosition(positionEdit->text(), title_.rate, title_.frameCount);
    if (!p.ok()) {
        // The last valid frame is frameCount - 1: for 1000 frames, 999 and its time code are
        // named. An out-of-range position gets the title number, that frame and its time code. Any
        // other parse error gets the general message.
        const qint64 last = title_.frameCount - 1;
        problemLabel->setText(p.error == PositionError::OutOfRange
                                  ? lang_.Text(QStringLiteral("207"))
                                        .arg(title_.number)
                                        .arg(last)
                                        .arg(FormatTimecode(last, title_.rate))
                                  : lang_.Text(QStringLiteral("206")));
        // Selecting the text lets the next typing replace the rejected input.
        positionEdit->selectAll();
        positionEdit->setFocus();
        return;
    }
    frame_ = p.frame;
    // frame_ is set before closing, so frame() already holds the position when the dialog reports
    // it was accepted.
    QDialog::accept();
}

} // namespace framelift
