#pragma once
// The titles a run without a window saves from, one after the other: the
// title named (or every title) of each SOURCE, each into its own folder,
// and one frame job for each, with the run's manifest.
//
// The folders inside --out: with several SOURCEs, each disc's folder as the
// window names it from the volume label (ImageFolderName: the label is
// outside input and always gives one name directly inside --out); with
// --all-titles, "Title NN" inside that. One SOURCE and one title save into
// --out itself.
#include "app/endsignals.h"
#include "app/headlessrun.h"
#include "capture/framejob.h"
#include "capture/imagemanifest.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace framelift {

// "Title 01" ... "Title 99".
QString TitleFolderName(int title);

struct TitleBatch {
    QStringList sources;
    int title = 0;       // 0: every title
    QString outFolder;
    bool drawsText = false; // the run draws text (a contact sheet): a QGuiApplication
};

// Calls save for each title with the folder its images go to. A source
// that cannot be opened, or without the title named, is said and the next
// one follows. The status: 0 when every title gave 0, otherwise the first
// other one. stop (an interrupt) ends the batch after the title at hand.
int ForEachTitle(const TitleBatch& batch,
                 const std::function<int(const OpenedTitle& opened, const QString& folder, bool& stop)>& save);

// The images of format in folder whose metadata names title of the disc (by
// its label), each with its path and metadata: what earlier runs saved of it.
// With a prefix, only the images numbered under it are read.
struct ImageOfTitle {
    QString path;
    ImageMetadata metadata;
};
std::vector<ImageOfTitle> ImagesOfTitle(const QString& folder, const QString& discLabel, int title, ImageFormat format,
                                        const QString& prefix = QString());

// The frames of title in folder that an earlier run saved in format:
// images there of that format whose metadata names that frame of that disc
// (by its label) and title. A run saving JPG does not count a PNG of the
// frame as its own, so runs in both formats into one folder each save all.
std::set<qint64> FramesAlreadySaved(const QString& folder, const QString& discLabel, int title, ImageFormat format);

// One frame job to its end: each image it saves gets its manifest line once
// it is whole under its name, and every line is written when this returns.
struct JobOutcome {
    FrameJobResult result;
    bool interrupted = false;
};
JobOutcome RunFrameJob(const FrameJobPlan& plan, EndSignals& endSignals, ImageManifest& manifest,
                       const std::function<void(const FrameJobProgress&)>& progress);

// What the titles of a batch saved, for its last line.
struct BatchTotals {
    int titles = 0;
    quint64 saved = 0;
    quint64 skipped = 0;
    void Add(const FrameJobResult& result);
    // "40 images saved from 3 titles in all, 12 already saved and skipped",
    // said when more than one title was saved from.
    void SayTotal(const QString& what) const;
};

// ", 12 already saved and skipped" when any were; "" otherwise.
QString SkippedText(quint64 skipped);

// A whole run without a window: the application, the end signals, the
// manifest of the run's --out, save for each title of the batch, the
// totals said of `what` ("images", "stills"), and the status (the titles'
// first failure, else the manifest's when a line of it is missing).
using SaveTitle = std::function<int(const OpenedTitle& opened, const QString& folder, EndSignals& endSignals,
                                    ImageManifest& manifest, BatchTotals& totals, bool& stop)>;
int RunTitleBatch(int argc, char** argv, const TitleBatch& batch, const QString& what, const SaveTitle& save);

} // namespace framelift
