#pragma once
// The window's frame jobs (Each Frame, saved ranges), one at a time in the
// order they were asked for: a job asked for while another one still saves
// waits for it, so the images of two jobs never mix and no command is lost.
// A job reads from the disc, so what playback does never ends it; only the
// user's Cancel, another disc or the end of the window end one early, and
// then the user is told once how many frames were not saved. A failed save
// stops them all without a word of their own (the writer's report says it).
//
// The queue owns the jobs; each one goes by deleteLater once its end was
// handled, so a receiver of its signals may look at it in its handler.
#include "app/framejobend.h"
#include "capture/framejob.h"
#include "settings/languagereader.h"

#include <QObject>

#include <memory>
#include <vector>

namespace framelift {

class FrameJobQueue : public QObject {
    Q_OBJECT
public:
    explicit FrameJobQueue(const LanguageReader& lang, QObject* parent = nullptr);
    // Ends the jobs left early and tells how many frames were not saved.
    ~FrameJobQueue() override;

    // Starts the job now, or once the jobs before it ended.
    FrameJob* Add(std::unique_ptr<FrameJob> job);
    // The jobs not ended yet, the running one first.
    std::vector<FrameJob*> Jobs() const;
    bool Contains(const FrameJob* job) const;
    bool Running(const FrameJob* job) const;

    // The user's Cancel of one job: what was handed over is still saved, and
    // the user is told how many frames were not.
    void Cancel(FrameJob* job);
    // Another disc: every job ends early; one message for them all.
    void EndEarly();
    // The end of the window: every job ends early, the writer finishes what
    // was handed over (this waits), and one message tells what was not saved.
    // Without a message box (an end by signal, where nobody may be there to
    // answer one) the words go to standard error instead.
    enum class Words { InAMessage, OnStandardError };
    void Close(Words how = Words::InAMessage);
    // A failed save: every job stops; the writer's report is the only word.
    void StopAll();

signals:
    void started(framelift::FrameJob* job);
    // After the job's own finished(); the job goes once the event loop runs.
    void ended(framelift::FrameJob* job, const framelift::FrameJobResult& result);
    // The jobs or their counts changed.
    void changed();

private:
    enum class Stop { None, User, Early, Failed };
    struct Entry {
        std::unique_ptr<FrameJob> job;
        Stop stop = Stop::None;
        bool started = false;
    };
    void StartNext();
    void Ended(FrameJob* job, const FrameJobResult& result);
    FrameJobReport TakeEarlyReport();
    Entry* Find(const FrameJob* job);

    const LanguageReader& lang_;
    std::vector<Entry> entries_; // in order; the first one runs
    // Frames not saved by the jobs ended early together, and what else their
    // ends have to say, until the last of them ended.
    FrameJobReport earlyReport_;
    qint64 earlyNotSaved_ = 0;
    bool closing_ = false;
};

} // namespace framelift
