#pragma once
// File > Contact Sheet...: opens the contact sheet dialog for the title
// shown (one dialog at a time; asked again, it comes to the front). The
// tiles are cropped as the player crops (Video > Crop Black Bars).
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace framelift {

class ContactSheetDialog;
class PlaybackState;
class Player;
class RangeSave;

class ContactSheetCommand : public QObject {
    Q_OBJECT
public:
    // The item goes into fileMenu before `before`; the dialog belongs to window.
    ContactSheetCommand(Settings& settings, const LanguageReader& lang, const PlaybackState& state,
                        const Player& player, RangeSave& rangeSave, QMenu* fileMenu, QAction* before,
                        QWidget* window);

    QAction* action = nullptr;
    void ApplyCaptions();
    // True when the dialog shows; otherwise the user was told why.
    bool Open();
    ContactSheetDialog* Dialog() const;

private:
    Settings& settings_;
    const LanguageReader& lang_;
    const PlaybackState& state_;
    const Player& player_;
    RangeSave& rangeSave_;
    QWidget* window_;
    QPointer<ContactSheetDialog> dialog_;
};

} // namespace framelift
