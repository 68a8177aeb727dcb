#pragma once
// A contact sheet: one image of tiles over a title, each tile an exact frame
// labelled with its time code, under a header with the disc's label, the
// title, its length and its picture size. Tiles spread evenly over the title
// are read by seeking to each one (nothing else of the title is decoded);
// tiles of shots or chapters need the title scanned once.
//
// The sheet's metadata is the usual one of the title (its frame left empty)
// and "Framelift Frames": the tiles' frame numbers in order, one space
// between; a tile whose frame could not be read is "-" there, and is left
// dark on the sheet.
//
// With the black bars cropped, every tile is the picture without the
// title's bars (found once for the title, as for stills) at the aspect of
// what is left, and the metadata names the crop as a still's does; the
// header still gives the title's whole picture size.
#include "capture/imagemetadata.h"
#include "disc/blackbars.h"
#include "disc/discerror.h"
#include "disc/framereader.h"
#include "disc/stillpicker.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace framelift {

// Where the tiles come from.
enum class SheetTiles { Even, Shot, Chapter };

struct SheetPlan {
    static constexpr int kDefaultColumns = 4;
    static constexpr int kDefaultRows = 5;

    QString disc;       // a resolved disc path
    int title = 0;
    QString discLabel;  // as read, for the header and the metadata
    int columns = kDefaultColumns;
    int rows = kDefaultRows;
    // Shots and chapters take as many rows as they need, unless the rows are
    // fixed: then as many tiles as fit, spread over them.
    bool fixedRows = false;
    SheetTiles per = SheetTiles::Even;
    ReaderOptions reader;
    CropMode crop = CropMode::Off;
    int tileWidth = 320; // pixels; the height follows the picture's aspect
};

// The frames of n tiles spread evenly over a title of frameCount frames:
// the middle of each of n equal parts, in order (fewer when the title has
// fewer frames).
std::vector<qint64> EvenFrames(qint64 frameCount, int n);

struct SheetResult {
    QImage image;                 // null when no sheet was made
    std::vector<qint64> frames;   // the tiles' frames in order
    std::vector<qint64> unread;   // frames of tiles that could not be read (left dark)
    qint64 titleFrames = -1;
    bool noSuchTitle = false;
    bool cancelled = false;
    DiscError error = DiscError::None;
    QString detail;
    ImageMetadata metadata;
    bool ok() const { return !image.isNull(); }
};

// Reads the tiles and draws the sheet; needs a QGuiApplication (the text).
// progress is told the tiles read so far of all.
SheetResult MakeContactSheet(const SheetPlan& plan, const std::atomic<bool>* cancel = nullptr,
                             const std::function<void(int read, int total)>& progress = nullptr);

} // namespace framelift
