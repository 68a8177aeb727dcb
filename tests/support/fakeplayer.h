#pragma once
// A recording player for logic tests: it keeps a simple model of the
// player's state, records every call by name, and can be told to fail.
#include "playback/player.h"

#include <QStringList>
#include <QWidget>
#include <memory>

namespace framelift::test {

// A drive the fake player takes as it is: the recording player opens nothing.
inline DiscSource FakeDrive(const QString& device)
{
    return {DiscKind::Device, device, QString()};
}

class FakePlayer : public Player {
public:
    QStringList calls;           // "StartPlayback", "SkipSeconds(-1)", "SetPlayerVariable(key-snapshot,83)", ...
    bool playing = false;
    float position = -1.0f;
    int elapsed = 0;
    int total = 0;
    int volume = 50;
    int items = 0;
    QString lastAddress;
    QStringList lastOptions;
    bool failNext = false;       // the next call throws PlayerError

    void StartPlayback() override { record("StartPlayback"); if (items > 0) { playing = true; if (position < 0) position = 0; } }
    void PausePlayback() override { record("PausePlayback"); playing = false; }
    void StopPlayback() override { record("StopPlayback"); playing = false; position = -1; }
    void SkipSeconds(int s) override { record(QStringLiteral("SkipSeconds(%1)").arg(s)); }
    void SwitchFullScreen() override { record("SwitchFullScreen"); }
    void SwitchMute() override { record("SwitchMute"); }
    void SetPlayerVariable(const QString& n, int v) override { record(QStringLiteral("SetPlayerVariable(%1,%2)").arg(n).arg(v)); }
    void AddMediaItem(const QString& a, const QStringList& o, int m, int f) override
    {
        record(QStringLiteral("AddMediaItem(%1,%2,%3)").arg(a).arg(m).arg(f));
        lastAddress = a;
        lastOptions = o;
        ++items;
    }
    int ItemCount() const override { return items; }
    void ClearItems() override { record("ClearItems"); items = 0; failed = false; }
    bool IsPlaying() const override { return playing; }
    float PlayPosition() const override { return position; }
    void SetPlayPosition(float p) override { record(QStringLiteral("SetPlayPosition(%1)").arg(p)); position = p; }
    int ElapsedSeconds() const override { return elapsed; }
    int TotalSeconds() const override { return total; }
    int SoundVolume() const override { return volume; }
    void SetSoundVolume(int v) override { record(QStringLiteral("SetSoundVolume(%1)").arg(v)); volume = v; }
    bool failed = false;
    bool MediaFailed() const override { return failed; }
    QWidget* stageWidget() override
    {
        if (!stage_) stage_ = std::make_unique<QWidget>();
        return stage_.get();
    }
    // Hands the widget over to a parent that will own it.
    QWidget* releaseStage() { stageWidget(); return stage_.release(); }

    // Plays as a loaded disc would: position p, playing or paused.
    void load(float p, bool isPlaying, int elapsedSeconds = 0, int totalSeconds = 20)
    {
        items = 1; position = p; playing = isPlaying; elapsed = elapsedSeconds; total = totalSeconds;
    }

private:
    void record(const QString& call)
    {
        calls << call;
        if (failNext) {
            failNext = false;
            throw PlayerError("fake failure");
        }
    }
    std::unique_ptr<QWidget> stage_;
};

} // namespace framelift::test
