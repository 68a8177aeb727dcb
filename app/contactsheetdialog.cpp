/*
 * Makes a contact sheet of one title on a worker thread, shows it scaled in the preview and saves
 * it where the user picks. The sheet is made at once, and again after each change of columns, rows
 * or tiling. A change stops the running make, drops the sheet, disables Save and restarts a
 * single-shot timer, so quick changes end in one remake. Each make gets a new generation number;
 * progress and result come back as queued calls, and those whose number is not current are
 * ignored.
 */
#include "app/contactsheetdialog.h"

#include "capture/imageencoder.h"
#include "system/ownfile.h"
#include "system/ui.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace framelift {

namespace {

// This is the preview label's least size and the box each sheet is scaled into, keeping its
// aspect.
const QSize kPreview(640, 400);
// A choice changed: the sheet is made again once the user paused this long.
constexpr int kRemakeMs = 300;

} // namespace

ContactSheetDialog::ContactSheetDialog(const LanguageReader& lang, const SheetPlan& plan, const QString& defaultFile,
                                       QWidget* parent)
    : QDialog(parent)
    , lang_(lang)
    , plan_(plan)
    , defaultFile_(defaultFile)
{
    setWindowTitle(lang.Text(QStringLiteral("268")));
    columns = new QSpinBox(this);
    // These are the same limits the command line allows: 20 columns and 100 rows.
    columns->setRange(1, 20);
    columns->setValue(plan.columns);
    rows = new QSpinBox(this);
    rows->setRange(1, 100);
    rows->setValue(plan.rows);
    tiles = new QComboBox(this);
    tiles->addItem(lang.Text(QStringLiteral("272")), int(SheetTiles::Even));
    tiles->addItem(lang.Text(QStringLiteral("273")), int(SheetTiles::Shot));
    tiles->addItem(lang.Text(QStringLiteral("274")), int(SheetTiles::Chapter));
    tiles->setCurrentIndex(tiles->findData(int(plan.per)));
    preview = new QLabel(this);
    preview->setMinimumSize(kPreview);
    preview->setAlignment(Qt::AlignCenter);
    status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    saveButton = new QPushButton(lang.Text(QStringLiteral("275")), this);
    closeButton = new QPushButton(lang.Text(QStringLiteral("279")), this);

    auto* choices = new QFormLayout;
    choices->addRow(lang.Text(QStringLiteral("269")), columns);
    choices->addRow(lang.Text(QStringLiteral("270")), rows);
    choices->addRow(lang.Text(QStringLiteral("271")), tiles);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status, 1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);

    remake_ = new QTimer(this);
    remake_->setSingleShot(true);
    remake_->setInterval(kRemakeMs);
    connect(remake_, &QTimer::timeout, this, &ContactSheetDialog::Remake);
    // Dropping the sheet and disabling Save at once keeps a sheet made for the old choices from
    // being saved while the timer waits.
    auto changed = [this] {
        StopMaking();
        sheet_ = {};
        saveButton->setEnabled(false);
        remake_->start();
    };
    connect(columns, &QSpinBox::valueChanged, this, changed);
    connect(rows, &QSpinBox::valueChanged, this, changed);
    connect(tiles, &QComboBox::currentIndexChanged, this, changed);
    connect(saveButton, &QPushButton::clicked, this, &ContactSheetDialog::AskWhereToSave);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    Remake();
}

ContactSheetDialog::~ContactSheetDialog()
{
    StopMaking();
}

void ContactSheetDialog::StopMaking()
{
    // The number is bumped even with no run, so it also discards a Made that a finished thread
    // posted but that has not been delivered yet.
    ++generation_; // what the stopped run already posted is not shown
    if (!making_)
        return;
    making_->cancel = true;
    // join blocks the dialog's thread until MakeContactSheet sees the flag. The thread captures
    // this, so it must end before the dialog goes.
    making_->thread.join();
    making_.reset();
}

void ContactSheetDialog::Remake()
{
    StopMaking();
    sheet_ = {};
    saveButton->setEnabled(false);
    SheetPlan plan = plan_;
    plan.columns = columns->value();
    plan.rows = rows->value();
    plan.per = SheetTiles(tiles->currentData().toInt());
    // Shots and chapters take the rows they need; the rows chosen cap them.
    plan.fixedRows = true;
    const int generation = ++generation_;
    // Progress reads 0 of ? until the thread reports its first counts.
    status->setText(lang_.Text(QStringLiteral("276")).arg(0).arg(QStringLiteral("?")));
    auto run = std::make_unique<Run>();
    // The atomic lives inside the heap-allocated Run, so this pointer stays good after run moves
    // into making_.
    std::atomic<bool>* cancel = &run->cancel;
    // The thread posts to this dialog only: the posts die with it, and the
    // dialog waits for the thread before it goes.
    run->thread = std::thread([this, plan, generation, cancel] {
        // The callback runs on the worker thread; the queued call moves the label change onto the
        // dialog's thread.
        SheetResult result = MakeContactSheet(plan, cancel, [this, generation](int read, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, read, total] {
                    if (generation == generation_)
                        status->setText(lang_.Text(QStringLiteral("276")).arg(read).arg(total));
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, generation, result = std::move(result)]() mutable { Made(generation, std::move(result)); },
            Qt::QueuedConnection);
    });
    // Made arrives through the dialog's event loop, so it cannot run before making_ holds this
    // run.
    making_ = std::move(run);
}

void ContactSheetDialog::Made(int generation, SheetResult result)
{
    if (generation != generation_)
        return; // made for choices changed since
    // The thread has posted its last call, so join returns as soon as the thread leaves its
    // lambda.
    if (making_) {
        making_->thread.join();
        making_.reset();
    }
    if (result.cancelled)
        return;
    sheet_ = std::move(result);
    if (sheet_.ok()) {
        preview->setPixmap(
            QPixmap::fromImage(sheet_.image.scaled(kPreview, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // The status gives the full sheet's size, for example 1600 x 1000, while the preview shows
        // it scaled to 640 x 400.
        status->setText(QStringLiteral("%1 x %2").arg(sheet_.image.width()).arg(sheet_.image.height()));
        saveButton->setEnabled(true);
    } else {
        preview->clear();
        status->setText(lang_.Text(QStringLiteral("278")).arg(sheet_.detail));
    }
    // made is emitted after a sheet or a failure, never for a cancelled or outdated run.
    emit made();
}

bool ContactSheetDialog::SaveTo(const QString& path)
{
    if (!sheet_.ok())
        return false;
    // The extension picks the format, and any other name gets .png added: sheet becomes sheet.png,
    // while sheet.jpeg stays JPEG.
    const std::optional<ImageFormat> named = ImageFormatOfFile(path);
    const QString file = named ? path : path + ImageExtension(ImageFormat::Png);
    const QByteArray bytes = EncodeImage(named.value_or(ImageFormat::Png), sheet_.image, QSize(), sheet_.metadata);
    QString reason;
    if (bytes.isEmpty())
        reason = QStringLiteral("the image cannot be encoded");
    else if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        reason = QFileInfo(file).absolutePath();
    if (reason.isEmpty() && ReplaceOwnFile(file, bytes, &reason))
        return true;
    // On failure the dialog stays open with its sheet, so Save can be tried again.
    ui().message(lang_.Text(QStringLiteral("277")).arg(reason), QString(), MsgIcon::Warning, MsgButtons::Ok, this);
    return false;
}

void ContactSheetDialog::AskWhereToSave()
{
    QFileDialog dialog(this, lang_.Text(QStringLiteral("268")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg *.jpeg)")});
    // The save box opens in the suggested file's folder with its name filled in.
    dialog.setDirectory(QFileInfo(defaultFile_).absolutePath());
    dialog.selectFile(QFileInfo(defaultFile_).fileName());
    if (ui().exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The dialog is closed by accept only once the file is written.
    if (SaveTo(dialog.selectedFiles().first()))
        accept();
}

} // namespace framelift
