#pragma once
// FolderBrowse: a small reusable control around a folder-browse dialog. A
// host sets the dialog's options through the twenty properties, calls
// Browse() and reads the chosen path from FullName(). The control has no
// content of its own and keeps a fixed 26 x 26 pixel size (390 x 390 twips).
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

namespace framelift {

// Errors of the read-only setters: setting not permitted (host in design
// mode) and setting not supported at run time.
constexpr int kErrorSetNotPermitted = 387;
constexpr int kErrorSetNotSupportedAtRunTime = 382;

// Dialog flag values; the flag word is the OR of those whose property is True.
constexpr quint32 kFlagOnlyFileSystemDirectories = 0x0001;
constexpr quint32 kFlagDontGoBelowDomain = 0x0002;
constexpr quint32 kFlagAllowEditBox = 0x0010;
constexpr quint32 kFlagValidateSelection = 0x0020;
constexpr quint32 kFlagUseNewUI = 0x0040;
constexpr quint32 kFlagBrowseForComputer = 0x1000;
constexpr quint32 kFlagBrowseForPrinter = 0x2000;
constexpr quint32 kFlagIncludeFiles = 0x4000;

// The stored state of the control with the defaults of a new instance.
struct FolderBrowseValues {
    bool Enabled = true;
    QString FolderName;
    QString FileName;
    QString FullName;
    QString DisplayName;
    bool FileReadOnly = false;
    bool FileHidden = false;
    bool FileSystem = false;
    bool FileCompressed = false;
    bool FileArchived = false;
    QString StartDirectory;
    QString Caption = QStringLiteral("Folder Browser");
    bool OnlyFileSystemDirectories = false;
    bool DontGoBelowDomain = true;
    bool AllowEditBox = false;
    bool ValidateSelection = true;
    bool UseNewUI = false;
    bool BrowseForComputer = false;
    bool BrowseForPrinter = false;
    bool IncludeFiles = false;
};

quint32 FlagWordOf(const FolderBrowseValues& values);
// The persisted form: only values that differ from the default are written,
// Booleans as 16-bit truth values (True -1, False 0), texts as QString.
QVariantMap WritePropertyBag(const FolderBrowseValues& values);
// Absent keys take their defaults.
FolderBrowseValues ReadPropertyBag(const QVariantMap& bag);

// What the dialog is asked for.
struct BrowseRequest {
    QString title;          // Caption
    QString root;           // StartDirectory: a root the user cannot leave; "" for none
    quint32 flags = 0;      // the flag word
    bool includeFiles = false;
    QWidget* owner = nullptr;
};
// Shows the dialog and returns the chosen path, "" when cancelled.
using BrowseDialog = std::function<QString(const BrowseRequest&)>;
// The real dialog: a non-native QFileDialog shown through ui().exec().
QString RunBrowseDialog(const BrowseRequest& request);

class FolderBrowse : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSizePixels = 26; // 390 twips at 15 twips per pixel

    explicit FolderBrowse(QWidget* parent = nullptr);

    // Shows the dialog modally; true exactly when a file-system path was
    // chosen, which is then in FullName (otherwise FullName is cleared).
    bool Browse();

    bool Enabled() const { return v_.Enabled; }
    QString FolderName() const { return v_.FolderName; }
    QString FileName() const { return v_.FileName; }
    QString FullName() const { return v_.FullName; }
    QString DisplayName() const { return v_.DisplayName; }
    bool FileReadOnly() const { return v_.FileReadOnly; }
    bool FileHidden() const { return v_.FileHidden; }
    bool FileSystem() const { return v_.FileSystem; }
    bool FileCompressed() const { return v_.FileCompressed; }
    bool FileArchived() const { return v_.FileArchived; }
    QString StartDirectory() const { return v_.StartDirectory; }
    QString Caption() const { return v_.Caption; }
    bool OnlyFileSystemDirectories() const { return v_.OnlyFileSystemDirectories; }
    bool DontGoBelowDomain() const { return v_.DontGoBelowDomain; }
    bool AllowEditBox() const { return v_.AllowEditBox; }
    bool ValidateSelection() const { return v_.ValidateSelection; }
    bool UseNewUI() const { return v_.UseNewUI; }
    bool BrowseForComputer() const { return v_.BrowseForComputer; }
    bool BrowseForPrinter() const { return v_.BrowseForPrinter; }
    bool IncludeFiles() const { return v_.IncludeFiles; }

    // Read-write: store the value, then emit propertyChanged(name). No validation.
    void SetEnabled(bool value);
    void SetStartDirectory(const QString& value);
    void SetCaption(const QString& value);
    void SetOnlyFileSystemDirectories(bool value);
    void SetDontGoBelowDomain(bool value);
    void SetAllowEditBox(bool value);
    void SetValidateSelection(bool value);
    void SetUseNewUI(bool value);
    void SetBrowseForComputer(bool value);
    void SetBrowseForPrinter(bool value);
    void SetIncludeFiles(bool value);

    // Read-only: every value is refused and nothing changes; the result is
    // kErrorSetNotPermitted in design mode, kErrorSetNotSupportedAtRunTime otherwise.
    int SetFolderName(const QString&) { return refuse(); }
    int SetFileName(const QString&) { return refuse(); }
    int SetFullName(const QString&) { return refuse(); }
    int SetDisplayName(const QString&) { return refuse(); }
    int SetFileReadOnly(bool) { return refuse(); }
    int SetFileHidden(bool) { return refuse(); }
    int SetFileSystem(bool) { return refuse(); }
    int SetFileCompressed(bool) { return refuse(); }
    int SetFileArchived(bool) { return refuse(); }

    // Whether the host is designing the form (true) or running it.
    bool DesignMode() const { return designMode_; }
    void SetDesignMode(bool design) { designMode_ = design; }

    quint32 FlagWord() const { return FlagWordOf(v_); }
    QVariantMap WriteProperties() const { return WritePropertyBag(v_); }
    void ReadProperties(const QVariantMap& bag) { v_ = ReadPropertyBag(bag); }

    // The description a host shows for a member; "" for an unknown name.
    static QString HelpText(const QString& member);

    // The dialog Browse() shows; RunBrowseDialog unless replaced (tests).
    void SetDialog(BrowseDialog dialog) { dialog_ = std::move(dialog); }

signals:
    // The container notification after a read-write property was set.
    void propertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int refuse() const { return designMode_ ? kErrorSetNotPermitted : kErrorSetNotSupportedAtRunTime; }
    template <typename T>
    void store(T FolderBrowseValues::*member, const T& value, const char* name);

    FolderBrowseValues v_;
    bool designMode_ = false;
    BrowseDialog dialog_ = RunBrowseDialog;
};

} // namespace framelift
