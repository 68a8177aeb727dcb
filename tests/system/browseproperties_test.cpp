// The folder browser's property page: its controls, filling from and applying
// to the first selected control in order, grayed boxes, and the changed mark.
#include "system/browseproperties.h"
#include "system/folderbrowse.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using framelift::BrowseProperties;
using framelift::FolderBrowse;

namespace {

// Finds a page control by object name and gives null when none has it; the first test asserts that
// every name exists, and the later tests rely on that.
QCheckBox* Box(BrowseProperties& page, const char* name)
{
    return page.findChild<QCheckBox*>(name);
}
QLineEdit* Text(BrowseProperties& page, const char* name)
{
    return page.findChild<QLineEdit*>(name);
}

// The nine check boxes in layout order; the order of filling and applying differs and is checked
// separately below.
const char* const kBoxes[] = {"chkEnabled", "chkOnlyFileSystemDirectories",
                              "chkDontGoBelowDomain", "chkAllowEditBox", "chkValidateSelection",
                              "chkUseNewUI", "chkBrowseForComputer", "chkBrowseForPrinter",
                              "chkIncludeFiles"};

TEST(BrowseProperties, HasTheThirteenControlsWithFixedCaptions)
{
    BrowseProperties page;
    EXPECT_EQ(page.windowTitle(), "BrowseProperties");
    struct Case { const char* name; const char* caption; QPoint pos; };
    const Case boxes[] = {
        {"chkEnabled", "Enabled", {8, 56}},
        {"chkOnlyFileSystemDirectories", "Only File System Directories", {6, 96}},
        {"chkDontGoBelowDomain", "Dont Go Below Domain", {6, 120}},
        {"chkAllowEditBox", "Allow Edit Box", {8, 144}},
        {"chkValidateSelection", "Validate Selection", {8, 168}},
        {"chkUseNewUI", "Use New UI", {8, 192}},
        {"chkBrowseForComputer", "Browse For Computer", {200, 96}},
        {"chkBrowseForPrinter", "Browse For Printer", {200, 120}},
        {"chkIncludeFiles", "Include All Files", {200, 144}},
    };
    for (const Case& c : boxes) {
        QCheckBox* box = Box(page, c.name);
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(box->text(), c.caption);
        EXPECT_EQ(box->pos(), c.pos) << c.name;
    }
    const Case labels[] = {{"lblCaption", "Caption:", {6, 15}},
                           {"lblStartDirectory", "StartDirectory:", {198, 11}}};
    for (const Case& c : labels) {
        auto* label = page.findChild<QLabel*>(c.name);
        ASSERT_TRUE(label) << c.name;
        EXPECT_EQ(label->text(), c.caption);
        EXPECT_EQ(label->pos(), c.pos) << c.name;
    }
    ASSERT_TRUE(Text(page, "txtCaption"));
    ASSERT_TRUE(Text(page, "txtStartDirectory"));
    EXPECT_EQ(Text(page, "txtStartDirectory")->pos(), QPoint(198, 28));
    // Nine boxes, two labels and two edits: since findChildren searches all descendants, the page
    // holds no other widget.
    EXPECT_EQ(page.findChildren<QWidget*>().size(), 13);
}

TEST(BrowseProperties, OpeningForANewControlShowsItsDefaultsWithoutMarkingChanged)
{
    BrowseProperties page;
    FolderBrowse control;
    page.SelectionChanged({&control});
    for (const char* name : kBoxes) {
        // A new FolderBrowse starts with these three on and the rest off.
        const bool on = QByteArray(name) == "chkEnabled" || QByteArray(name) == "chkDontGoBelowDomain"
                        || QByteArray(name) == "chkValidateSelection";
        EXPECT_EQ(Box(page, name)->checkState(), on ? Qt::Checked : Qt::Unchecked) << name;
    }
    EXPECT_EQ(Text(page, "txtCaption")->text(), "Folder Browser");
    EXPECT_EQ(Text(page, "txtStartDirectory")->text(), "");
    // Filling shows what the control holds; there is nothing to apply yet.
    EXPECT_FALSE(page.Changed());
}

TEST(BrowseProperties, FillsFromTheFirstSelectedInOrder)
{
    BrowseProperties page;
    FolderBrowse first;
    FolderBrowse second;
    // Every value differs from the empty page so each fill step shows.
    first.SetEnabled(false);
    first.SetIncludeFiles(true);
    first.SetBrowseForPrinter(true);
    first.SetBrowseForComputer(true);
    first.SetUseNewUI(true);
    first.SetValidateSelection(false);
    first.SetAllowEditBox(true);
    first.SetDontGoBelowDomain(false);
    first.SetOnlyFileSystemDirectories(true);
    first.SetCaption("Pick");
    first.SetStartDirectory("/media");
    // Filling from second first makes the page differ from first in every control; second's
    // caption is changed afterwards, so a fill that read second would show Second.
    page.SelectionChanged({&second}); // Enabled, DontGoBelowDomain, ValidateSelection on
    second.SetCaption("Second");

    QStringList order;
    // Connected after the first fill so that only the second fill is recorded; each control
    // signals only when its value changes, so each name appears once, in fill order.
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        QObject::connect(box, &QCheckBox::stateChanged, [&order, box] { order << box->objectName(); });
    for (QLineEdit* edit : page.findChildren<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::textChanged, [&order, edit] { order << edit->objectName(); });
    // first is listed first, so it alone fills the page.
    page.SelectionChanged({&first, &second});

    EXPECT_EQ(order, (QStringList{"chkIncludeFiles", "chkBrowseForPrinter", "chkBrowseForComputer",
                                  "chkUseNewUI", "chkValidateSelection", "chkAllowEditBox",
                                  "chkDontGoBelowDomain", "chkOnlyFileSystemDirectories",
                                  "txtCaption", "txtStartDirectory", "chkEnabled"}));
    EXPECT_EQ(Text(page, "txtCaption")->text(), "Pick");
    EXPECT_EQ(Box(page, "chkEnabled")->checkState(), Qt::Unchecked);
    EXPECT_EQ(Box(page, "chkValidateSelection")->checkState(), Qt::Unchecked);
    EXPECT_EQ(Box(page, "chkIncludeFiles")->checkState(), Qt::Checked);

    // No selection: the page stays as it is.
    page.SelectionChanged({});
    EXPECT_EQ(Text(page, "txtCaption")->text(), "Pick");
}

TEST(BrowseProperties, AppliesToTheFirstSelectedInOrderThroughTheSetters)
{
    BrowseProperties page;
    FolderBrowse first;
    FolderBrowse second;
    page.SelectionChanged({&first});
    // Everything is checked except Enabled, so DontGoBelowDomain and ValidateSelection, which are
    // on by default, are written with unchanged values.
    for (const char* name : kBoxes)
        Box(page, name)->setCheckState(Qt::Checked);
    Box(page, "chkEnabled")->setCheckState(Qt::Unchecked);
    Text(page, "txtCaption")->setText("  Snapshot folder ");
    Text(page, "txtStartDirectory")->setText("");

    QStringList notified;
    QObject::connect(&first, &FolderBrowse::propertyChanged, [&](const QString& n) { notified << n; });
    QSignalSpy secondSpy(&second, &FolderBrowse::propertyChanged);
    // A snapshot of second, compared after applying to show that only the first selected control
    // is written.
    const QVariantMap secondBefore = second.WriteProperties();
    page.ApplyChanges({&first, &second});

    // Each setter is called and notifies even when the value did not change, as for
    // DontGoBelowDomain, ValidateSelection and the empty StartDirectory; Enabled comes last, as it
    // does in filling.
    EXPECT_EQ(notified, (QStringList{"IncludeFiles", "BrowseForPrinter", "BrowseForComputer",
                                     "UseNewUI", "ValidateSelection", "AllowEditBox",
                                     "DontGoBelowDomain", "OnlyFileSystemDirectories", "Caption",
                                     "StartDirectory", "Enabled"}));
    EXPECT_EQ(first.FlagWord(), 0x7073u);
    EXPECT_EQ(first.Caption(), "  Snapshot folder "); // written exactly as it stands
    EXPECT_EQ(first.StartDirectory(), "");            // an empty text means no root
    EXPECT_FALSE(first.Enabled());
    EXPECT_EQ(secondSpy.count(), 0);
    EXPECT_EQ(second.WriteProperties(), secondBefore);

    page.ApplyChanges({}); // nothing selected: nothing to write, no crash
}

TEST(BrowseProperties, OnlyACheckedBoxGivesTrue)
{
    struct Case { Qt::CheckState state; bool value; };
    const Case cases[] = {{Qt::Checked, true}, {Qt::Unchecked, false}, {Qt::PartiallyChecked, false}};
    for (const Case& c : cases) {
        BrowseProperties page;
        FolderBrowse control;
        // The control starts at the opposite value, so every case shows a write; with
        // PartiallyChecked, for example, IncludeFiles goes from true to false.
        control.SetIncludeFiles(!c.value);
        control.SetEnabled(!c.value);
        page.SelectionChanged({&control});
        Box(page, "chkIncludeFiles")->setCheckState(c.state);
        Box(page, "chkEnabled")->setCheckState(c.state);
        // Confirms that the box really holds the state, so a false value below comes from how the
        // page reads the box.
        ASSERT_EQ(Box(page, "chkIncludeFiles")->checkState(), c.state);
        page.ApplyChanges({&control});
        EXPECT_EQ(control.IncludeFiles(), c.value) << int(c.state);
        EXPECT_EQ(control.Enabled(), c.value) << int(c.state);
    }
}

TEST(BrowseProperties, UserEditsMarkThePageChangedAndApplyingClearsIt)
{
    // A fresh page for each box: one click after filling sets the mark and emits changedMarked
    // exactly once, and applying clears it.
    for (const char* name : kBoxes) {
        BrowseProperties page;
        FolderBrowse control;
        page.SelectionChanged({&control});
        QSignalSpy spy(&page, &BrowseProperties::changedMarked);
        Box(page, name)->click();
        EXPECT_TRUE(page.Changed()) << name;
        EXPECT_EQ(spy.count(), 1) << name;
        page.ApplyChanges({&control});
        EXPECT_FALSE(page.Changed()) << name;
    }
    for (const char* name : {"txtCaption", "txtStartDirectory"}) {
        BrowseProperties page;
        FolderBrowse control;
        page.SelectionChanged({&control});
        // A typed character in either edit marks the page changed as well.
        QTest::keyClicks(Text(page, name), "x");
        EXPECT_TRUE(page.Changed()) << name;
    }
    // Filling a changed page keeps the mark: the user's edit is still pending.
    BrowseProperties page;
    FolderBrowse control;
    // The click comes before any control is selected, so filling happens on a page that is already
    // marked changed.
    Box(page, "chkUseNewUI")->click();
    page.SelectionChanged({&control});
    EXPECT_TRUE(page.Changed());
}

} // namespace
