#pragma once
// BrowseProperties: the property page of FolderBrowse, for a host that edits
// placed controls. It edits the eleven read-write properties: the texts
// Caption and StartDirectory and nine Booleans. The running program never
// shows it.
#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace framelift {

class FolderBrowse;

class BrowseProperties : public QWidget {
    Q_OBJECT
public:
    explicit BrowseProperties(QWidget* parent = nullptr);

    // Fills the page from the first selected control. Filling is not an edit:
    // it leaves the changed mark as it was.
    void SelectionChanged(const QList<FolderBrowse*>& selected);
    // Writes the page to the first selected control through its setters
    // (each notifies that property) and clears the changed mark. A grayed or
    // unchecked box gives False; texts are written as they stand.
    void ApplyChanges(const QList<FolderBrowse*>& selected);

    // Set by the user's edits: there is something to apply.
    bool Changed() const { return changed_; }
    void SetChanged(bool changed);

signals:
    // An edit marked the page: the host may enable its Apply button.
    void changedMarked();

private:
    QCheckBox* addCheckBox(const char* name, const char* caption, int left, int top);
    QLineEdit* addTextBox(const char* name, int left, int top);
    QLabel* addLabel(const char* name, const char* caption, int left, int top);
    void markChanged();

    QLabel* lblCaption = nullptr;
    QLineEdit* txtCaption = nullptr;
    QLabel* lblStartDirectory = nullptr;
    QLineEdit* txtStartDirectory = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QCheckBox* chkOnlyFileSystemDirectories = nullptr;
    QCheckBox* chkDontGoBelowDomain = nullptr;
    QCheckBox* chkAllowEditBox = nullptr;
    QCheckBox* chkValidateSelection = nullptr;
    QCheckBox* chkUseNewUI = nullptr;
    QCheckBox* chkBrowseForComputer = nullptr;
    QCheckBox* chkBrowseForPrinter = nullptr;
    QCheckBox* chkIncludeFiles = nullptr;
    bool changed_ = false;
};

} // namespace framelift
