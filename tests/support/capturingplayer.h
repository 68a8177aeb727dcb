#pragma once
// The recording fake player with a real capture side: the snapshot keys go
// through the real SnapshotAdapter into a real ImageWriter, which writes real
// files. The picture is a still frame of noise (so images are big, about
// 1.3 MB as PNG, which fills a small disk quickly) and each capture names the
// next frame number.
#include "capture/capturehost.h"
#include "capture/framesource.h"
#include "capture/imagewriter.h"
#include "capture/snapshotadapter.h"
#include "fakeplayer.h"
#include "playback/stagewidget.h"

#include <QImage>
#include <QRandomGenerator>

#include <memory>

namespace framelift::test {

inline std::shared_ptr<const QImage> NoiseFrame()
{
    QImage img(720, 576, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return std::make_shared<const QImage>(img);
}

class CapturingPlayer : public FakePlayer, public FrameSource, public CaptureHost {
public:
    std::shared_ptr<const QImage> picture = NoiseFrame();
    qint64 nextFrame = 0;

    void SetPlayerVariable(const QString& n, int v) override
    {
        FakePlayer::SetPlayerVariable(n, v);
        adapter.SetVariable(n, v);
    }
    void AddMediaItem(const QString& a, const QStringList& o, int m, int f) override
    {
        FakePlayer::AddMediaItem(a, o, m, f);
        adapter.SetOptions(o);
    }
    void ClearItems() override
    {
        FakePlayer::ClearItems();
        adapter.Clear();
    }
    DecodedFrame CurrentFrame() override
    {
        if (position < 0)
            return {};
        FrameInfo info;
        info.title = 1;
        info.chapter = 1;
        info.frame = nextFrame++;
        return {picture, QSize(768, 576), info};
    }
    ImageWriter& imageWriter() override { return writer; }
    void SetDiscLabel(const QString& label) override { adapter.SetDiscLabel(label); }
    QWidget* stageWidget() override
    {
        if (!stage)
            stage = std::make_unique<StageWidget>();
        return stage.get();
    }

    ImageWriter writer{8, 2};
    SnapshotAdapter adapter{*this, writer};
    std::unique_ptr<StageWidget> stage;
};

} // namespace framelift::test
