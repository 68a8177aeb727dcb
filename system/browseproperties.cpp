/*
 * Builds the FolderBrowse property page from fixed twips positions and moves values between its
 * controls and the first selected FolderBrowse. SelectionChanged fills the controls with setText
 * and setCheckState, so only the user's typing or clicks reach markChanged, which sets changed_
 * and emits changedMarked. ApplyChanges writes every control back through the setters and clears
 * changed_. SetChanged lets the host set the mark itself.
 */
#include "system/browseproperties.h"

#include "system/folderbrowse.h"
#include "system/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace framelift {

namespace {

// The page is laid out in twips.
int Px(int twips) { return TwipsToPixels(twips); }

// Every label, text box and check box is one column width, 2700 twips, wide; only the height
// depends on the kind.
constexpr int kColumnWidth = 2700;
constexpr int kLabelHeight = 240;
constexpr int kTextHeight = 330;
constexpr int kCheckHeight = 285;

bool IsChecked(const QCheckBox* box)
{
    // A grayed box is not a yes.
    return box->checkState() == Qt::Checked;
}

} // namespace

BrowseProperties::BrowseProperties(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrowseProperties"));
    setWindowTitle(QStringLiteral("BrowseProperties"));
    // The page is 6105 by 3345 twips, and Px turns each twips value into pixels.
    setFixedSize(Px(6105), Px(3345));

    // There are two columns: the left one starts at 90 or 120 twips, the right one at 2970 or
    // 3000. Check rows step 360 twips down, from 1440 to 2880 on the left, below Enabled at 840.
    lblCaption = addLabel("lblCaption", "Caption:", 90, 225);
    txtCaption = addTextBox("txtCaption", 90, 465);
    lblStartDirectory = addLabel("lblStartDirectory", "StartDirectory:", 2970, 165);
    txtStartDirectory = addTextBox("txtStartDirectory", 2970, 420);
    chkEnabled = addCheckBox("chkEnabled", "Enabled", 120, 840);
    chkOnlyFileSystemDirectories = addCheckBox("chkOnlyFileSystemDirectories", "Only File System Directories", 90, 1440);
    chkDontGoBelowDomain = addCheckBox("chkDontGoBelowDomain", "Dont Go Below Domain", 90, 1800);
    chkAllowEditBox = addCheckBox("chkAllowEditBox", "Allow Edit Box", 120, 2160);
    chkValidateSelection = addCheckBox("chkValidateSelection", "Validate Selection", 120, 2520);
    chkUseNewUI = addCheckBox("chkUseNewUI", "Use New UI", 120, 2880);
    chkBrowseForComputer = addCheckBox("chkBrowseForComputer", "Browse For Computer", 3000, 1440);
    chkBrowseForPrinter = addCheckBox("chkBrowseForPrinter", "Browse For Printer", 3000, 1800);
    chkIncludeFiles = addCheckBox("chkIncludeFiles", "Include All Files", 3000, 2160);
}

QLabel* BrowseProperties::addLabel(const char* name, const char* caption, int left, int top)
{
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(Px(left), Px(top), Px(kColumnWidth), Px(kLabelHeight));
    return label;
}

QLineEdit* BrowseProperties::addTextBox(const char* name, int left, int top)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Px(left), Px(top), Px(kColumnWidth), Px(kTextHeight));
    // Only the user's typing is an edit; filling the page uses setText, which
    // does not emit textEdited.
    connect(box, &QLineEdit::textEdited, this, &BrowseProperties::markChanged);
    return box;
}

QCheckBox* BrowseProperties::addCheckBox(const char* name, const char* caption, int left, int top)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(Px(left), Px(top), Px(kColumnWidth), Px(kCheckHeight));
    // clicked comes from the user only, never from setCheckState.
    connect(box, &QCheckBox::clicked, this, &BrowseProperties::markChanged);
    return box;
}

void BrowseProperties::markChanged()
{
    // Set and emitted on every edit, even when the page is already marked.
    changed_ = true;
    emit changedMarked();
}

void BrowseProperties::SetChanged(bool changed)
{
    // Unlike markChanged, this emits no changedMarked.
    changed_ = changed;
}

void BrowseProperties::SelectionChanged(const QList<FolderBrowse*>& selected)
{
    // An empty list or a null first entry leaves the page showing whatever it showed before.
    if (selected.isEmpty() || !selected.first())
        return;
    const FolderBrowse& c = *selected.first();
    // Booleans become only Checked or Unchecked, never the grayed state.
    const auto fill = [](QCheckBox* box, bool value) {
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
    };
    fill(chkIncludeFiles, c.IncludeFiles());
    fill(chkBrowseForPrinter, c.BrowseForPrinter());
    fill(chkBrowseForComputer, c.BrowseForComputer());
    fill(chkUseNewUI, c.UseNewUI());
    fill(chkValidateSelection, c.ValidateSelection());
    fill(chkAllowEditBox, c.AllowEditBox());
    fill(chkDontGoBelowDomain, c.DontGoBelowDomain());
    fill(chkOnlyFileSystemDirectories, c.OnlyFileSystemDirectories());
    txtCaption->setText(c.Caption());
    txtStartDirectory->setText(c.StartDirectory());
    fill(chkEnabled, c.Enabled());
}

void BrowseProperties::ApplyChanges(const QList<FolderBrowse*>& selected)
{
    if (selected.isEmpty() || !selected.first())
        return;
    // Only the first control is written; any others in the list keep their values.
    FolderBrowse& c = *selected.first();
    c.SetIncludeFiles(IsChecked(chkIncludeFiles));
    c.SetBrowseForPrinter(IsChecked(chkBrowseForPrinter));
    c.SetBrowseForComputer(IsChecked(chkBrowseForComputer));
    c.SetUseNewUI(IsChecked(chkUseNewUI));
    c.SetValidateSelection(IsChecked(chkValidateSelection));
    c.SetAllowEditBox(IsChecked(chkAllowEditBox));
    c.SetDontGoBelowDomain(IsChecked(chkDontGoBelowDomain));
    c.SetOnlyFileSystemDirectories(IsChecked(chkOnlyFileSystemDirectories));
    c.SetCaption(txtCaption->text());
    c.SetStartDirectory(txtStartDirectory->text());
    c.SetEnabled(IsChecked(chkEnabled));
    // The mark clears without a signal, so the host reads Changed() for the new state.
    changed_ = false;
}

} // namespace framelift
