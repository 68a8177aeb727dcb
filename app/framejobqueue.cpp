#include "app/framejobqueue.h"

#include "app/framejobend.h"

#include <algorithm>
#include <cstdio>

namespace framelift {

FrameJobQueue::FrameJobQueue(const LanguageReader& lang, QObject* parent)
    : QObject(parent)
    , lang_(lang)
{
}

FrameJobQueue::~FrameJobQueue()
{
    Close();
}

FrameJob* FrameJobQueue::Add(std::unique_ptr<FrameJob> job)
{
    FrameJob* added = job.get();
    // The job sends its signals on this thread, from events posted to it:
    // they never reach a handler once it is gone, and this queue outlives
    // every job it holds.
    connect(added, &FrameJob::finished, this, [this, added](const FrameJobResult& r) { Ended(added, r); });
    connect(added, &FrameJob::progressed, this, &FrameJobQueue::changed);
    entries_.push_back({std::move(job), Stop::None, false});
    StartNext();
    emit changed();
    return added;
}

std::vector<FrameJob*> FrameJobQueue::Jobs() const
{
    std::vector<FrameJob*> jobs;
    for (const Entry& e : entries_)
        jobs.push_back(e.job.get());
    return jobs;
}

FrameJobQueue::Entry* FrameJobQueue::Find(const FrameJob* job)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [job](const Entry& e) { return e.job.get() == job; });
    return it == entries_.end() ? nullptr : &*it;
}

bool FrameJobQueue::Contains(const FrameJob* job) const
{
    return std::any_of(entries_.begin(), entries_.end(), [job](const Entry& e) { return e.job.get() == job; });
}

bool FrameJobQueue::Running(const FrameJob* job) const
{
    return !entries_.empty() && entries_.front().job.get() == job && entries_.front().started;
}

void FrameJobQueue::StartNext()
{
    if (entries_.empty() || entries_.front().started || closing_)
        return;
    Entry& next = entries_.front();
    next.started = true;
    next.job->Start();
    emit started(next.job.get());
}

void FrameJobQueue::Cancel(FrameJob* job)
{
    Entry* e = Find(job);
    if (!e || e->stop != Stop::None)
        return;
    e->stop = Stop::User;
    e->job->Cancel();
}

void FrameJobQueue::EndEarly()
{
    for (Entry& e : entries_) {
        if (e.stop == Stop::Failed)
            continue;
        e.stop = Stop::Early;
        e.job->Cancel();
    }
}

void FrameJobQueue::StopAll()
{
    for (Entry& e : entries_) {
        e.stop = Stop::Failed;
        e.job->Cancel();
    }
}

namespace {

// The frames promised and not saved, the frames the disc could not give
// aside (those are named on their own).
qint64 NotSaved(const FrameJob& job, qint64 missing)
{
    return std::max<qint64>(0, qint64(job.Progress().waiting) - missing);
}

} // namespace

void FrameJobQueue::Ended(FrameJob* job, const FrameJobResult& result)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [job](const Entry& e) { return e.job.get() == job; });
    if (it == entries_.end())
        return;
    const Stop stop = it->stop;
    const qint64 notSaved = stop == Stop::User || stop == Stop::Early ? NotSaved(*job, result.missing()) : 0;
    FrameJobReport report;
    // A failed save was told by the writer's report, and only there.
    if (stop != Stop::Failed && result.end != FrameJobEnd::SaveFailed)
        report = DescribeFrameJobEnd(result, job->Plan().title, stop == Stop::Early ? 0 : notSaved, lang_);
    // Its signal is still being delivered: the job goes once it is over.
    it->job.release()->deleteLater();
    entries_.erase(it);
    StartNext();
    emit ended(job, result);
    emit changed();

    // Told last: a message box runs the event loop, and everything above is
    // settled by then.
    if (stop != Stop::Early) {
        Tell(report);
        return;
    }
    // The jobs ended early together say it in one message, once the last one ended.
    earlyReport_.Add(report);
    earlyNotSaved_ += notSaved;
    if (std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.stop == Stop::Early; }))
        Tell(TakeEarlyReport());
}

FrameJobReport FrameJobQueue::TakeEarlyReport()
{
    FrameJobReport report = earlyReport_;
    report.Add(DescribeNotSaved(earlyNotSaved_, lang_));
    earlyReport_ = {};
    earlyNotSaved_ = 0;
    return report;
}

void FrameJobQueue::Close(Words how)
{
    if (closing_)
        return;
    closing_ = true;
    for (Entry& e : entries_) {
        if (e.stop != Stop::Failed)
            e.stop = Stop::Early;
        e.job->Cancel();
    }
    for (Entry& e : entries_)
        e.job->Wait();
    for (const Entry& e : entries_) {
        if (e.stop == Stop::Early)
            earlyNotSaved_ += NotSaved(*e.job, 0);
    }
    entries_.clear();
    const FrameJobReport report = TakeEarlyReport();
    if (how == Words::InAMessage) {
        Tell(report);
    } else if (!report.Empty()) {
        const QByteArray text = (QStringLiteral("framelift: ") + report.lines.join(u'\n') + u'\n').toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
}

} // namespace framelift
