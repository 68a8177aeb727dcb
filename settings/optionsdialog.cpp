#include "settings/optionsdialog.h"

#include "capture/foldernumbering.h"
#include "settings/configfile.h"
#include "settings/intervaltest.h"
#include "system/filenames.h"
#include "system/folderbrowse.h"
#include "system/ui.h"
#include "system/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace framelift {

namespace {

const QString kIni = QStringLiteral(".ini");


} // namespace

// Controls inside a frame are placed relative to the frame.
QWidget* OptionsDialog::addChild(QWidget* w, const char* name, int left, int top, int width,
                                 int height)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(TwipsRect(scale_, left, top, width, height));
    return w;
}

OptionsDialog::OptionsDialog(Settings& settings, const LanguageReader& reader,
                             std::function<bool()> discShowing, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , settings_(settings)
    , reader_(reader)
    , discShowing_(std::move(discShowing))
    , scale_(TwipsLayoutScale(font()))
{
    // Design texts are the English defaults; ApplyCaptions replaces them.
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(TwipsRect(scale_, 0, 0, 6030, 4200).size());

    languageFrame = new QGroupBox(QStringLiteral("Language"), this);
    addChild(languageFrame, "languageFrame", 120, 120, 5775, 855);
    languageLabel = new QLabel(QStringLiteral("Select Language:"), languageFrame);
    addChild(languageLabel, "languageLabel", 120, 360, 1215, 195);
    availableLanguages = new QComboBox(languageFrame);
    availableLanguages->setEditable(false);
    addChild(availableLanguages, "availableLanguages", 1680, 360, 1815, 315);

    snapshotsFrame = new QGroupBox(QStringLiteral("Snapshots"), this);
    addChild(snapshotsFrame, "snapshotsFrame", 120, 1080, 5775, 2535);
    imageFormatLabel = new QLabel(QStringLiteral("Image Format:"), snapshotsFrame);
    addChild(imageFormatLabel, "imageFormatLabel", 285, 360, 1005, 195);
    imageFormats = new QComboBox(snapshotsFrame);
    imageFormats->addItems({ImageFormatName(ImageFormat::Png), ImageFormatName(ImageFormat::Jpeg)});
    addChild(imageFormats, "imageFormats", 1440, 300, 1335, 315);
    snapshotsPathLabel = new QLabel(QStringLiteral("Snapshots Path:"), snapshotsFrame);
    addChild(snapshotsPathLabel, "snapshotsPathLabel", 120, 840, 1170, 195);
    snapshotPath = new QLineEdit(snapshotsFrame);
    snapshotPath->setReadOnly(true);
    addChild(snapshotPath, "snapshotPath", 1440, 795, 3135, 285);
    snapshotsBrowse = new QPushButton(QStringLiteral("&Browse..."), snapshotsFrame);
    snapshotsBrowse->setAutoDefault(false);
    addChild(snapshotsBrowse, "snapshotsBrowse", 4680, 795, 975, 285);
    prefixLabel = new QLabel(QStringLiteral("Snapshot Prefix:"), snapshotsFrame);
    addChild(prefixLabel, "prefixLabel", 135, 1320, 1155, 195);
    snapshotPrefix = new QLineEdit(snapshotsFrame);
    addChild(snapshotPrefix, "snapshotPrefix", 1440, 1275, 3135, 285);
    inputBoxCheck = new QCheckBox(
        QStringLiteral("Do not show \"Timed Snapshot\"input box again"), snapshotsFrame);
    addChild(inputBoxCheck, "inputBoxCheck", 120, 1680, 5535, 255);
    valueTitle = new QLabel(QStringLiteral("Use this value instead:"), snapshotsFrame);
    addChild(valueTitle, "valueTitle", 480, 2040, 1605, 195);
    milliseconds = new QLineEdit(snapshotsFrame);
    addChild(milliseconds, "milliseconds", 2160, 1995, 975, 285);
    millisecondsLabel = new QLabel(QStringLiteral("milliseconds."), snapshotsFrame);
    addChild(millisecondsLabel, "millisecondsLabel", 3240, 2010, 975, 255);

    OKButton = new QPushButton(
        reader_.OkCaption(), this);
    addChild(OKButton, "OKButton", 3360, 3720, 1215, 375);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(
        reader_.CancelCaption(),
        this);
    addChild(CancelButton, "CancelButton", 4680, 3720, 1215, 375);
    CancelButton->setAutoDefault(false);

    // The folder browser has no content of its own; it only runs its dialog.
    FolderBrowse1 = new FolderBrowse(this);
    FolderBrowse1->setObjectName(QStringLiteral("FolderBrowse1"));
    FolderBrowse1->hide();

    // Texts from a pack are shown as they stand, never as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    connect(inputBoxCheck, &QCheckBox::toggled, this, &OptionsDialog::applyCheckState);
    connect(snapshotsBrowse, &QPushButton::clicked, this, &OptionsDialog::onBrowse);
    connect(OKButton, &QPushButton::clicked, this, &OptionsDialog::onOk);
    // Cancel, Esc and the close box all reject: nothing is stored or written.
    connect(CancelButton, &QPushButton::clicked, this, &OptionsDialog::reject);
}

void OptionsDialog::PrepareOpening()
{
    fillLanguages();
    imageFormats->setCurrentIndex(settings_.ImageFormat == ImageFormat::Png ? 0 : 1);
    snapshotPath->setText(settings_.SnapshotPath);
    snapshotPrefix->setText(settings_.SnapshotPrefix);
    inputBoxCheck->setChecked(settings_.SkipTimedPrompt != 0);
    milliseconds->setText(QString::number(settings_.TimedInterval));
    discAfter_ = DiscAfterOptions::Keep;
    applyCheckState();
}

void OptionsDialog::fillLanguages()
{
    // Only language file names (IsLanguageFileName): the choice is stored as
    // the shown name + ".ini" and must name the same pack again.
    const QStringList files = settings_.Paths.LanguagePackNames();
    availableLanguages->clear();
    for (const QString& f : files)
        availableLanguages->addItem(f.left(f.size() - kIni.size()));
    if (files.isEmpty())
        return; // nothing to choose from: the current pack name stays as it is

    qsizetype found = files.indexOf(settings_.LanguageFile);
    if (found < 0) {
        // The stored pack is gone: fall back to English at once, whether or
        // not the dialog is confirmed.
        settings_.LanguageFile = QStringLiteral("English.ini");
        found = files.indexOf(settings_.LanguageFile);
        if (found < 0)
            found = 0;
    }
    availableLanguages->setCurrentIndex(static_cast<int>(found));
}

void OptionsDialog::applyCheckState()
{
    const bool on = inputBoxCheck->isChecked();
    milliseconds->setEnabled(on);
    valueTitle->setEnabled(on);
    millisecondsLabel->setEnabled(on);
}

void OptionsDialog::onBrowse()
{
    setEnabled(false);
    const bool chosen = FolderBrowse1->Browse();
    if (chosen)
        snapshotPath->setText(FolderBrowse1->FullName());
    setEnabled(true);
    activateWindow();
    setFocus();
}

void OptionsDialog::onOk()
{
    const QString interval = milliseconds->text();
    if (!IsValidInterval(interval)) {
        ui().message(reader_.Text(QStringLiteral("014")), reader_.Text(QStringLiteral("010")),
                     MsgIcon::Critical, MsgButtons::Ok, this);
        return;
    }
    const QString prefix = snapshotPrefix->text();
    if (prefix.size() > 4) {
        ui().message(reader_.Text(QStringLiteral("033")), QStringLiteral("Error"),
                     MsgIcon::Critical, MsgButtons::Ok, this);
        return;
    }
    // The images are named prefix + number + extension: the prefix must name
    // one file inside the image folder on every common file system.
    if (prefix.isEmpty() || PrefixProblem(prefix) != NameProblem::None) {
        ui().message(reader_.Text(QStringLiteral("015")), QStringLiteral("Error"),
                     MsgIcon::Critical, MsgButtons::Ok, this);
        return;
    }

    if (availableLanguages->currentIndex() >= 0)
        settings_.LanguageFile = availableLanguages->currentText() + kIni;
    settings_.ImageFormat = imageFormats->currentIndex() == 1 ? ImageFormat::Jpeg : ImageFormat::Png;
    settings_.SnapshotPath = snapshotPath->text();
    settings_.SnapshotPrefix = prefix;
    settings_.SkipTimedPrompt = inputBoxCheck->isChecked() ? 1 : 0;
    settings_.TimedInterval = RoundHalfEven(LeadingNumber(interval));

    // The new values are in force in memory even when the file cannot be
    // written; the user is told once and the dialog still closes.
    if (!SaveSettings(settings_)) {
        ui().message(reader_.Text(QStringLiteral("036")), reader_.Text(QStringLiteral("010")),
                     MsgIcon::Critical, MsgButtons::Ok, this);
    }

    if (discShowing_ && discShowing_()) {
        const MsgResult answer =
            ui().message(reader_.Text(QStringLiteral("012")), reader_.Text(QStringLiteral("013")),
                         MsgIcon::Question, MsgButtons::YesNo, this);
        if (answer == MsgResult::Yes)
            discAfter_ = DiscAfterOptions::Reopen;
    }
    accept();
}

} // namespace framelift
