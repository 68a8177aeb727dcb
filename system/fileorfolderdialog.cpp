#include "system/fileorfolderdialog.h"

#include <QDir>
#include <QFileInfo>

namespace framelift {

namespace {

// The folder the answer names when it is a single existing folder; "" otherwise.
QString chosenFolder(const QStringList& selected)
{
    if (selected.size() != 1 || selected.first().isEmpty())
        return {};
    const QFileInfo info(selected.first());
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

} // namespace

FileOrFolderDialog::FileOrFolderDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, directory)
{
    // Qt's own dialog draws the choice; a desktop's native one could not be
    // told to take folders and files alike.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
}

void FileOrFolderDialog::accept()
{
    if (fileMode() == QFileDialog::ExistingFile) {
        const QString folder = chosenFolder(selectedFiles());
        if (!folder.isEmpty()) {
            // What QFileDialog::accept() announces for a file, said for the
            // folder; it would open the folder instead of closing.
            emit filesSelected({folder});
            emit fileSelected(folder);
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace framelift
