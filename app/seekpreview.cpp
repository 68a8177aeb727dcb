#include "app/seekpreview.h"

#include "disc/discerror.h"
#include "playback/discnavigation.h"
#include "playback/player.h"
#include "playback/transport.h"
#include "settings/languagereader.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

namespace framelift {

namespace {

constexpr int kBorder = 2;
// While the preview stands, this often it checks that the title still plays.
constexpr int kWatchMs = 100;
// While the pointer moves, a picture is asked for at most this often (the
// point reached last); when it stops, its point is asked for at the latest
// this much later. A picture takes a few milliseconds to read, so it shows
// well within 60 ms of the pointer stopping, and a moving pointer costs
// playback little.
constexpr int kAskGapMs = 30;

} // namespace

SeekPreview::SeekPreview(QProgressBar* bar, Player& player, Transport& transport, const LanguageReader& lang)
    : QWidget(bar->parentWidget())
    , bar_(bar)
    , player_(player)
    , transport_(transport)
    , lang_(lang)
{
    setObjectName(QStringLiteral("seekPreview"));
    // It shows; clicks go to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, [this] {
        const int title = PlayingTitle();
        if (title == 0 || (isVisible() && title != picture_.title))
            Leave();
    });
    gap_ = new QTimer(this);
    gap_->setSingleShot(true);
    connect(gap_, &QTimer::timeout, this, &SeekPreview::Ask);
    bar->setMouseTracking(true);
    bar->installEventFilter(this);

    // A picture read after the disc closed or this preview went does nothing:
    // it is handed over queued to this object (gone with it) and carries the
    // number of its disc.
    reader_ = std::make_unique<PreviewReader>([this](const PreviewPicture& picture) {
        QMetaObject::invokeMethod(this, [this, picture] { Take(picture); }, Qt::QueuedConnection);
    });
    connect(&transport_, &Transport::opening, this, [this](bool sameDisc) {
        if (!sameDisc) {
            discPath_.clear();
            DiscChanged();
        }
    });
    connect(&transport_.state(), &PlaybackState::changed, this, [this] {
        if (transport_.state().disc().path != discPath_) {
            discPath_ = transport_.state().disc().path;
            DiscChanged();
        }
    });

}

SeekPreview::~SeekPreview()
{
    if (bar_)
        bar_->removeEventFilter(this);
    // The reading thread ends here, while this object can still take what it posts.
    reader_.reset();
}

void SeekPreview::SetOn(bool on)
{
    on_ = on;
    if (!on_)
        Leave();
}

int SeekPreview::PlayingTitle() const
{
    auto* navigation = dynamic_cast<DiscNavigation*>(&player_);
    if (!navigation || !transport_.state().HasDisc() || transport_.Loading())
        return 0;
    try {
        if (player_.PlayPosition() < 0)
            return 0;
    } catch (const PlayerError&) {
        return 0;
    }
    return navigation->CurrentTitle();
}

void SeekPreview::DiscChanged()
{
    Leave();
    picture_ = PreviewPicture{};
    disc_ = reader_->SetDisc(discPath_);
}

bool SeekPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_) {
        switch (event->type()) {
        case QEvent::MouseMove:
            Hover(static_cast<QMouseEvent*>(event)->position().x());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            Leave();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SeekPreview::Hover(double x)
{
    const int title = PlayingTitle();
    if (!on_ || !bar_ || title <= 0 || discPath_.isEmpty()) {
        Leave();
        return;
    }
    hovering_ = true;
    if (!watch_->isActive())
        watch_->start();
    const int width = std::max(1, bar_->width());
    point_ = Point{title, std::clamp(x / width, 0.0, 1.0)};
    if (!asked_.isValid() || asked_.elapsed() >= kAskGapMs)
        Ask();
    else if (!gap_->isActive())
        gap_->start(int(kAskGapMs - asked_.elapsed()));
}

void SeekPreview::Ask()
{
    if (!point_ || !hovering_)
        return;
    latest_ = reader_->Request(point_->title, point_->fraction);
    point_.reset();
    asked_.start();
}

void SeekPreview::Leave()
{
    hovering_ = false;
    latest_ = 0;
    point_.reset();
    gap_->stop();
    watch_->stop();
    hide();
}

void SeekPreview::Take(const PreviewPicture& picture)
{
    // Another disc's picture, one hovered before leaving, or older than the one shown.
    if (picture.disc != disc_ || !hovering_ || picture.request > latest_ || picture.request < picture_.request)
        return;
    if (picture.title != PlayingTitle()) {
        Leave();
        return;
    }
    picture_ = picture;
    Place();
    show();
    raise();
    update();
    if (picture.request == latest_)
        emit shown();
}

QString SeekPreview::Caption() const
{
    if (picture_.ok())
        return picture_.timecode;
    // A frame the disc cannot give, or a title the reader cannot open: said in the box.
    const QString why = picture_.frame >= 0 ? lang_.Text(QStringLiteral("280"))
                                            : lang_.Text(DiscErrorKey(picture_.error));
    return picture_.timecode.isEmpty() ? why : picture_.timecode + u'\n' + why;
}

void SeekPreview::Place()
{
    QWidget* host = parentWidget();
    if (!bar_ || !host)
        return;
    const int inner = PreviewReader::kWidth;
    const QSize image = picture_.ok() ? picture_.image.size() : QSize(inner, 0);
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, inner, 10000), Qt::AlignHCenter | Qt::TextWordWrap,
                                                  Caption());
    const int w = inner + 2 * kBorder;
    const int h = image.height() + text.height() + 3 * kBorder;
    const QPoint barAt = bar_->mapTo(host, QPoint(0, 0));
    const int centre = barAt.x() + int(picture_.fraction * bar_->width());
    const int x = std::clamp(centre - w / 2, 0, std::max(0, host->width() - w));
    const int y = std::max(0, barAt.y() - h - kBorder);
    setGeometry(x, y, w, h);
}

void SeekPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 20, 20));
    p.setPen(QColor(200, 200, 200));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    int y = kBorder;
    if (picture_.ok()) {
        p.drawImage(QPoint(kBorder, y), picture_.image);
        y += picture_.image.height() + kBorder;
    }
    p.setPen(QColor(235, 235, 235));
    p.drawText(QRect(kBorder, y, PreviewReader::kWidth, height() - y), Qt::AlignHCenter | Qt::TextWordWrap, Caption());
}

} // namespace framelift
