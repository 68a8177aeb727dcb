#pragma once
// A non-native file dialog whose answer may be an existing file or an
// existing folder. Qt's own dialog picks either files (a folder given as the
// answer is opened instead) or folders (files hidden or refused); here a
// folder that is selected, or typed, when the user accepts is the answer,
// just as a file is. Double-clicking a folder still opens it.
#include <QFileDialog>
#include <QString>

namespace framelift {

class FileOrFolderDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit FileOrFolderDialog(QWidget* parent = nullptr, const QString& caption = QString(),
                                const QString& directory = QString());

    // In ExistingFile mode (the one it starts in) an existing folder is
    // accepted too; in any other mode the dialog behaves as QFileDialog.
    void accept() override;
};

} // namespace framelift
