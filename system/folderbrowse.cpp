/*
 * Backs the FolderBrowse control. A table of member pointers maps each persisted property name to
 * its Boolean or text field, so writing and reading the property bag walk the same list in the
 * same order. Browse() packs the caption, start directory and flag word into a BrowseRequest and
 * hands it to the replaceable dialog function. The real one, RunBrowseDialog, shows a non-native
 * file dialog that keeps the user inside the start directory, both while navigating and on accept.
 * Read-write setters go through one template that stores the value and then notifies the
 * container.
 */
#include "system/folderbrowse.h"

#include "system/fileorfolderdialog.h"
#include "system/ui.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QResizeEvent>
#include <QUrl>

namespace framelift {

namespace {

// One persisted property: a Boolean or a text member of FolderBrowseValues.
struct BagEntry {
    const char* name;
    // In each kBag entry exactly one of flag and text is set and the other is nullptr, which is
    // how the bag functions choose the conversion.
    bool FolderBrowseValues::*flag;
    QString FolderBrowseValues::*text;
};

// In the order the properties are read from and written to the bag.
constexpr BagEntry kBag[] = {
    {"Enabled", &FolderBrowseValues::Enabled, nullptr},
    {"FolderName", nullptr, &FolderBrowseValues::FolderName},
    {"FileName", nullptr, &FolderBrowseValues::FileName},
    {"FullName", nullptr, &FolderBrowseValues::FullName},
    {"DisplayName", nullptr, &FolderBrowseValues::DisplayName},
    {"FileReadOnly", &FolderBrowseValues::FileReadOnly, nullptr},
    {"FileHidden", &FolderBrowseValues::FileHidden, nullptr},
    {"FileSystem", &FolderBrowseValues::FileSystem, nullptr},
    {"FileCompressed", &FolderBrowseValues::FileCompressed, nullptr},
    {"FileArchived", &FolderBrowseValues::FileArchived, nullptr},
    {"StartDirectory", nullptr, &FolderBrowseValues::StartDirectory},
    {"Caption", nullptr, &FolderBrowseValues::Caption},
    {"OnlyFileSystemDirectories", &FolderBrowseValues::OnlyFileSystemDirectories, nullptr},
    {"DontGoBelowDomain", &FolderBrowseValues::DontGoBelowDomain, nullptr},
    {"AllowEditBox", &FolderBrowseValues::AllowEditBox, nullptr},
    {"ValidateSelection", &FolderBrowseValues::ValidateSelection, nullptr},
    {"UseNewUI", &FolderBrowseValues::UseNewUI, nullptr},
    {"BrowseForComputer", &FolderBrowseValues::BrowseForComputer, nullptr},
    {"BrowseForPrinter", &FolderBrowseValues::BrowseForPrinter, nullptr},
    {"IncludeFiles", &FolderBrowseValues::IncludeFiles, nullptr},
};

// Truth values in the bag are 16-bit: True is -1, False is 0.
QVariant TruthValue(bool value)
{
    // Stored as qint16, so the variant's type is a 16-bit integer rather than bool;
    // ReadPropertyBag reads it back through toInt, where -1 becomes true.
    return QVariant::fromValue<qint16>(value ? -1 : 0);
}

// Where the path really is: symbolic links resolved when it exists.
QString RealPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path that does not exist has no canonical form, so it falls back to the absolute path with
    // "." and ".." segments removed.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool IsInside(const QString& path, const QString& root)
{
    // "" is the dialog's "computer" level above the file-system root.
    if (path.isEmpty())
        return false;
    const QString p = RealPath(path);
    const QString r = RealPath(root);
    // Compares against the root plus a trailing slash so that a sibling sharing the prefix does
    // not count: with root "/media/disc", "/media/disc/a" is inside but "/media/disc2" is not. A
    // root that already ends in "/", such as "/", is used as is.
    return p == r || p.startsWith(r.endsWith(u'/') ? r : r + u'/');
}

// A file dialog that refuses to choose anything outside its root, whether
// navigated to or typed into the file-name box. Browsing for everything
// takes a file or a folder; browsing for folders switches it to folders only.
class RootedFileDialog : public FileOrFolderDialog {
public:
    RootedFileDialog(QWidget* parent, const QString& root) : FileOrFolderDialog(parent), root_(root) {}

    void accept() override
    {
        // With no root every choice is allowed. Otherwise, returning without calling the base
        // keeps the dialog open, so a selection outside the root, or no selection at all, is
        // simply not accepted.
        if (!root_.isEmpty()) {
            const QStringList chosen = selectedFiles();
            if (chosen.isEmpty() || !IsInside(chosen.first(), root_))
                return;
        }
        FileOrFolderDialog::accept();
    }

private:
    QString root_;
};

} // namespace

quint32 FlagWordOf(const FolderBrowseValues& v)
{
    // Only the eight dialog options contribute. A new instance has DontGoBelowDomain and
    // ValidateSelection set, so its word is 0x0002 | 0x0020 = 0x0022.
    quint32 word = 0;
    if (v.OnlyFileSystemDirectories) word |= kFlagOnlyFileSystemDirectories;
    if (v.DontGoBelowDomain) word |= kFlagDontGoBelowDomain;
    if (v.AllowEditBox) word |= kFlagAllowEditBox;
    if (v.ValidateSelection) word |= kFlagValidateSelection;
    if (v.UseNewUI) word |= kFlagUseNewUI;
    if (v.BrowseForComputer) word |= kFlagBrowseForComputer;
    if (v.BrowseForPrinter) word |= kFlagBrowseForPrinter;
    if (v.IncludeFiles) word |= kFlagIncludeFiles;
    return word;
}

QVariantMap WritePropertyBag(const FolderBrowseValues& values)
{
    // Each value is compared with a default-constructed instance, so a value equal to its default
    // leaves no key. A Boolean that differs from its default is written even when false:
    // DontGoBelowDomain false becomes qint16 0.
    const FolderBrowseValues defaults;
    QVariantMap bag;
    for (const BagEntry& e : kBag) {
        const QString key = QString::fromLatin1(e.name);
        if (e.flag && values.*e.flag != defaults.*e.flag)
            bag.insert(key, TruthValue(values.*e.flag));
        else if (e.text && values.*e.text != defaults.*e.text)
            bag.insert(key, values.*e.text);
    }
    return bag;
}

FolderBrowseValues ReadPropertyBag(const QVariantMap& bag)
{
    // Starts from the defaults and overwrites only the keys present, so unknown keys are ignored
    // and a missing key keeps its default rather than any earlier value. Booleans accept any
    // number, with nonzero meaning true.
    FolderBrowseValues values;
    for (const BagEntry& e : kBag) {
        const auto it = bag.constFind(QString::fromLatin1(e.name));
        if (it == bag.constEnd())
            continue;
        if (e.flag)
            values.*e.flag = it->toInt() != 0;
        else
            values.*e.text = it->toString();
    }
    return values;
}

QString RunBrowseDialog(const BrowseRequest& request)
{
    RootedFileDialog dialog(request.owner, request.root);
    // The same Qt dialog on every desktop, so the root can be enforced.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(request.title);
    // Without files the dialog switches to Directory mode, where FileOrFolderDialog's
    // folder-as-answer branch does not run, since that branch runs only in ExistingFile mode.
    if (!request.includeFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    }
    if (!request.root.isEmpty()) {
        const QString root = request.root;
        // Giving the sidebar only the root and clearing the history removes the ready-made
        // shortcuts out of it.
        dialog.setDirectory(root);
        dialog.setSidebarUrls({QUrl::fromLocalFile(root)});
        dialog.setHistory({});
        // Leaving the root by any route (parent button, path box, history)
        // brings the view back to the root; queued so the dialog finishes its
        // own change first. The dialog's file-system model reports every
        // change of the shown folder, the user's and the program's alike;
        // directoryEntered covers a dialog built without that model.
        QFileDialog* d = &dialog;
        // Captures root by value; a folder inside the root leaves the view alone, and only an
        // outside one schedules the reset.
        const auto clamp = [d, root](const QString& dir) {
            if (!IsInside(dir, root))
                QMetaObject::invokeMethod(d, [d, root] { d->setDirectory(root); }, Qt::QueuedConnection);
        };
        QObject::connect(d, &QFileDialog::directoryEntered, d, clamp);
        if (auto* model = d->findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::rootPathChanged, d, clamp);
    }
    // Anything but an accepted dialog, including closing the window, gives "" and so a failed
    // Browse().
    if (ui().exec(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // Only the first selection counts; cleanPath drops doubled and trailing slashes before the
    // path reaches FullName.
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

FolderBrowse::FolderBrowse(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSizePixels, kSizePixels);
}

bool FolderBrowse::Browse()
{
    // The request is built from the current values on each call, so setters take effect on the
    // next Browse().
    const BrowseRequest request{v_.Caption, v_.StartDirectory, FlagWord(), v_.IncludeFiles, this};
    QString result;
    // A computer or a printer has no file-system path, so with those flags no
    // choice could ever give a result: the outcome is the one of a cancel.
    if (!(request.flags & (kFlagBrowseForComputer | kFlagBrowseForPrinter)) && dialog_)
        result = dialog_(request);
    // FullName is always overwritten, so a cancelled or refused browse clears the previous result;
    // an unset dialog_ behaves like a cancel.
    v_.FullName = result;
    return !v_.FullName.isEmpty();
}

template <typename T>
void FolderBrowse::store(T FolderBrowseValues::*member, const T& value, const char* name)
{
    // The signal follows the store even when the value is unchanged, so every set notifies the
    // container and a listener always reads the new value.
    v_.*member = value;
    emit propertyChanged(QString::fromLatin1(name));
}

void FolderBrowse::SetEnabled(bool value) { store(&FolderBrowseValues::Enabled, value, "Enabled"); }
void FolderBrowse::SetStartDirectory(const QString& value) { store(&FolderBrowseValues::StartDirectory, value, "StartDirectory"); }
void FolderBrowse::SetCaption(const QString& value) { store(&FolderBrowseValues::Caption, value, "Caption"); }
void FolderBrowse::SetOnlyFileSystemDirectories(bool value) { store(&FolderBrowseValues::OnlyFileSystemDirectories, value, "OnlyFileSystemDirectories"); }
void FolderBrowse::SetDontGoBelowDomain(bool value) { store(&FolderBrowseValues::DontGoBelowDomain, value, "DontGoBelowDomain"); }
void FolderBrowse::SetAllowEditBox(bool value) { store(&FolderBrowseValues::AllowEditBox, value, "AllowEditBox"); }
void FolderBrowse::SetValidateSelection(bool value) { store(&FolderBrowseValues::ValidateSelection, value, "ValidateSelection"); }
void FolderBrowse::SetUseNewUI(bool value) { store(&FolderBrowseValues::UseNewUI, value, "UseNewUI"); }
void FolderBrowse::SetBrowseForComputer(bool value) { store(&FolderBrowseValues::BrowseForComputer, value, "BrowseForComputer"); }
void FolderBrowse::SetBrowseForPrinter(bool value) { store(&FolderBrowseValues::BrowseForPrinter, value, "BrowseForPrinter"); }
void FolderBrowse::SetIncludeFiles(bool value) { store(&FolderBrowseValues::IncludeFiles, value, "IncludeFiles"); }

// setFixedSize already bounds the widget; these calls restore kSizePixels (26) in whichever
// dimension a resize still reports differently.
void FolderBrowse::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Height first, then width, back to the fixed size.
    if (height() != kSizePixels)
        resize(width(), kSizePixels);
    if (width() != kSizePixels)
        resize(kSizePixels, height());
}

QString FolderBrowse::HelpText(const QString& member)
{
    // Built once on the first call; the keys are the property names of kBag plus the Browse
    // method.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Enabled"), QStringLiteral("Returns/sets a value that determines whether an object can respond to user-generated events.")},
        {QStringLiteral("FolderName"), QStringLiteral("The folder (directory name)")},
        {QStringLiteral("FileName"), QStringLiteral("The File name (if browsing for a file)")},
        {QStringLiteral("FullName"), QStringLiteral("The full path and file name to the file/folder")},
        {QStringLiteral("DisplayName"), QStringLiteral("File/Folders display name")},
        {QStringLiteral("FileReadOnly"), QStringLiteral("Is the file read only")},
        {QStringLiteral("FileHidden"), QStringLiteral("Is the file a hidden file")},
        {QStringLiteral("FileSystem"), QStringLiteral("Is the file a system file")},
        {QStringLiteral("FileCompressed"), QStringLiteral("Is the file compressed")},
        {QStringLiteral("FileArchived"), QStringLiteral("Is the file archived")},
        {QStringLiteral("Browse"), QStringLiteral("Starts the File/Folder Browse Dialog")},
        {QStringLiteral("StartDirectory"), QStringLiteral("The directory to start browsing from")},
        {QStringLiteral("Caption"), QStringLiteral("Sets the caption of the Folder/File Browser")},
        {QStringLiteral("OnlyFileSystemDirectories"), QStringLiteral("Only file system directories")},
        {QStringLiteral("DontGoBelowDomain"), QStringLiteral("No network folders below domain level")},
        {QStringLiteral("AllowEditBox"), QStringLiteral("Allows user to rename selection")},
        {QStringLiteral("ValidateSelection"), QStringLiteral("Insist on valid edit box result (or CANCEL)")},
        {QStringLiteral("UseNewUI"), QStringLiteral("Setting this flag provides the user with a larger dialog box that can be resized.  It has several new capabilities including: dialog box, reordering, context menus, new folders, drag and drop capability within the delete, and other context menu commands.")},
        {QStringLiteral("BrowseForComputer"), QStringLiteral("Only returns computers")},
        {QStringLiteral("BrowseForPrinter"), QStringLiteral("Only returns printers")},
        {QStringLiteral("IncludeFiles"), QStringLiteral("Browse for Everything")},
    };
    // value() returns an empty QString for a name not in the table, which gives "" for an unknown
    // member.
    return texts.value(member);
}

} // namespace framelift
