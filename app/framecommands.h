#pragma once
// The frame-exact commands of the Edit menu and their button: Each Frame
// (Ctrl+F5, and the button in the tools strip), Mark In (I), Mark Out (O),
// Save Range (Ctrl+F6), and Save Shot Stills and Save Chapter Stills (one
// still per shot or chapter of the title shown). They act only while the Edit menu is on, like
// the menu's other items. While any of their jobs saves, the picture shows
// the frames saved and waiting; a failed save stops them all (the transport
// reports it once), and opening a disc ends Each Frame and, for another
// disc, clears the marks.
#include "settings/languagereader.h"
#include "settings/settings.h"

#include <QObject>

class QAction;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class QWidget;

namespace framelift {

class EachFrameCapture;
class FrameJobQueue;
class Player;
class RangeSave;
class Transport;

class FrameCommands : public QObject {
    Q_OBJECT
public:
    // The items go at the end of editMenu; the button into toolsFrame at its
    // place; window takes the shortcuts; every tick of movieTimer lets Each
    // Frame follow the picture.
    FrameCommands(Player& player, Settings& settings, const LanguageReader& lang, Transport& transport,
                  QMenu* editMenu, QWidget* toolsFrame, QProgressBar* movieProgress, QTimer* movieTimer,
                  QWidget* window);
    // Ends the jobs early: what they handed over is saved, and the user is
    // told how many frames were not.
    ~FrameCommands() override;

    QAction* eachFrame = nullptr;
    QAction* markIn = nullptr;
    QAction* markOut = nullptr;
    QAction* saveRange = nullptr;
    QAction* saveShotStills = nullptr;
    QAction* saveChapterStills = nullptr;
    QToolButton* eachFrameButton = nullptr;

    FrameJobQueue* jobs = nullptr;
    EachFrameCapture* eachFrameCapture = nullptr;
    RangeSave* rangeSave = nullptr;

    void ApplyCaptions();

private:
    void ShowOn(bool on);
    void ShowCounts();

    Transport& transport_;
    const LanguageReader& lang_;
    quint64 savedBefore_ = 0; // saved by the jobs ended since the queue was last empty
};

} // namespace framelift
