// The file-or-folder dialog, shown for real (offscreen) and driven the way a
// user drives it: pick an entry in the list, press the accept button.
#include "system/fileorfolderdialog.h"

#include "support/tempfolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using framelift::FileOrFolderDialog;
using framelift::test::TempFolder;

namespace {

// The row of the list view that shows `name`, once the dialog's model has
// read the folder (it reads on a thread of its own).
QModelIndex RowNamed(QFileDialog& d, const QString& name)
{
    auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
    if (!list)
        return {};
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == name)
                return index;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return {};
}

QPushButton* AcceptButton(QFileDialog& d)
{
    auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Open) : nullptr;
}

// Shows the dialog in `folder`, selects the entry `name` in its list and
// presses the accept button; the dialog's result code afterwards.
int PickAndAccept(QFileDialog& d, const QString& folder, const QString& name)
{
    d.setDirectory(folder);
    d.show();
    const QModelIndex row = RowNamed(d, name);
    if (!row.isValid()) {
        ADD_FAILURE() << "no entry " << name.toStdString() << " in the list";
        return -1;
    }
    auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
    list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    QPushButton* button = AcceptButton(d);
    if (!button || !button->isEnabled()) {
        ADD_FAILURE() << "the accept button is missing or disabled for " << name.toStdString();
        return -1;
    }
    button->click();
    QApplication::processEvents();
    return d.result();
}

TEST(FileOrFolderDialog, TakesAnExistingFileOrFolderAsTheAnswer)
{
    TempFolder t;
    t.write("disc.iso", "x");
    QDir().mkpath(t.file("MOVIE/VIDEO_TS"));
    // A name filter for files does not hide or refuse folders.
    const QString names[] = {"disc.iso", "MOVIE"};
    for (const QString& name : names) {
        FileOrFolderDialog d(nullptr, "Open");
        d.setNameFilter("Disc images (*.iso)");
        QSignalSpy selected(&d, &QFileDialog::fileSelected);
        EXPECT_EQ(PickAndAccept(d, t.path(), name), int(QDialog::Accepted)) << name.toStdString();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.selectedFiles(), QStringList{t.file(name)});
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.first().first().toString(), t.file(name));
    }
}

TEST(FileOrFolderDialog, OpeningAFolderStillEntersIt)
{
    // Activating a folder (double click, Enter in the list) goes into it;
    // only the accept button takes it as the answer.
    TempFolder t;
    QDir().mkpath(t.file("MOVIE/VIDEO_TS"));
    FileOrFolderDialog d;
    d.setDirectory(t.path());
    d.show();
    const QModelIndex row = RowNamed(d, "MOVIE");
    ASSERT_TRUE(row.isValid());
    auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
    emit list->activated(row);
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.directory().absolutePath(), t.file("MOVIE"));
    EXPECT_EQ(PickAndAccept(d, t.file("MOVIE"), "VIDEO_TS"), int(QDialog::Accepted));
    EXPECT_EQ(d.selectedFiles(), QStringList{t.file("MOVIE/VIDEO_TS")});
}

TEST(FileOrFolderDialog, OtherModesKeepQtsRules)
{
    // Switched to folders only, a file is still no answer.
    TempFolder t;
    t.write("disc.iso", "x");
    FileOrFolderDialog d;
    d.setFileMode(QFileDialog::Directory);
    d.setDirectory(t.path());
    d.selectFile(t.file("disc.iso"));
    static_cast<QDialog&>(d).accept();
    EXPECT_EQ(d.result(), int(QDialog::Rejected));
}

} // namespace
