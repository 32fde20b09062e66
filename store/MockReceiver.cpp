/*
 * Plays the receiver's part in memory. The constructor fills the public state from fixtures;
 * fetchData encodes that state into reply bytes, and send records a command and has apply change
 * the state, so the next fetch shows the effect. Both volume commands go through setVolumeDB,
 * which needs features to convert decibels to raw steps. Status and play info are cached by
 * comparing models, so changes made directly to the public fields are noticed too.
 */
#include "store/MockReceiver.h"

#include "receiver/YXCEncoder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw {

MockReceiver::MockReceiver(bool playing)
{
    signalInfo = SignalInfo::sample(QStringLiteral("pcm"));
    // In this order, so that the first missing fixture is the one reported.
    deviceInfo = loadFixture<DeviceInfo>(QStringLiteral("system_getDeviceInfo"));
    features = loadFixture<Features>(QStringLiteral("system_getFeatures"));
    names = loadFixture<NameText>(QStringLiteral("system_getNameText"));
    status[Zone::main] = loadFixture<ZoneStatus>(QStringLiteral("main_getStatus"));
    status[Zone::zone2] = loadFixture<ZoneStatus>(QStringLiteral("zone2_getStatus"));
    playInfo = loadFixture<PlayInfo>(QStringLiteral("netusb_getPlayInfo"));
    networkStatus = loadFixture<NetworkStatus>(QStringLiteral("system_getNetworkStatus"));
    // Last, because the scenario overwrites fixture values and its volume needs the scale in
    // features.
    if (playing)
        playScenario();
}

void MockReceiver::playScenario()
{
    ZoneStatus &main = status[Zone::main];
    main.power = QStringLiteral("on");
    main.input = QStringLiteral("spotify");
    main.inputText = QStringLiteral("Spotify");
    main.soundProgram = QStringLiteral("straight");
    main.toneControl = ToneControl{QStringLiteral("manual"), 4, -2};
    main.subwooferVolume = 3;
    setVolumeDB(Zone::main, -32.5);

    PlayInfo info;
    info.responseCode = 0;
    info.input = QStringLiteral("spotify");
    info.playback = QStringLiteral("play");
    info.playTime = 84;
    info.totalTime = 277;
    info.artist = QStringLiteral("The Night Arcs");
    info.album = QStringLiteral("Coastal Hours");
    info.track = QStringLiteral("Midnight Drive");
    info.albumartUrl = QString::fromLatin1(kMockAlbumArtPath);
    info.albumartId = 1;
    playInfo = info;
}

// Writes the raw step and the decibel value together so that the two agree. Without features or a
// volume scale for the zone it changes nothing and reports nothing.
void MockReceiver::setVolumeDB(Zone zone, double dB)
{
    const auto zoneFeatures = features.zoneFeatures(zone);
    const auto scale = zoneFeatures ? zoneFeatures->volumeScale() : std::nullopt;
    if (!scale)
        return;
    ZoneStatus &s = status[zone];
    s.volume = scale->rawStep(dB);
    s.actualVolume = ActualVolume::decibels(dB);
}

void MockReceiver::enableSurroundAI()
{
    // Only the main zone is touched, and the function name is added once however often this runs.
    // If features lists no main zone, the status stays as it is too.
    for (ZoneFeatures &zone : features.zone) {
        if (zone.id != QLatin1String("main"))
            continue;
        if (!zone.funcList.contains(QStringLiteral("surround_ai")))
            zone.funcList << QStringLiteral("surround_ai");
        status[Zone::main].surroundAi = true;
        return;
    }
}

// Encodes on the first call and whenever current differs from the stored copy. The bytes are set
// before the model: should encoding throw, the old model stays and the next call tries again. A
// later encoding changes the bytes behind the returned reference.
template <class T>
const QByteArray &MockReceiver::EncodedReply<T>::of(const T &current)
{
    if (!model || *model != current) {
        bytes = YXCEncoder::encode(current);
        model = current;
    }
    return bytes;
}

QCoro::Task<QByteArray> MockReceiver::fetchData(YXCCommand command)
{
    using K = YXCCommand::Kind;
    switch (command.kind()) {
    case K::getStatus: {
        // A status read that names no zone is answered for main.
        const Zone zone = command.zone().value_or(Zone::main);
        co_return encodedStatus_[zone].of(status[zone]);
    }
    case K::getSignalInfo:
        co_return YXCEncoder::encode(signalInfo);
    case K::getDeviceInfo:
        co_return YXCEncoder::encode(deviceInfo);
    case K::getFeatures:
        co_return YXCEncoder::encode(features);
    case K::getNameText:
        co_return YXCEncoder::encode(names);
    case K::getPlayInfo:
        co_return encodedPlayInfo_.of(playInfo);
    case K::getNetworkStatus:
        co_return YXCEncoder::encode(networkStatus);
    default:
        throw YXCError::responseCode(4, command.path());
    }
}

QCoro::Task<void> MockReceiver::send(YXCCommand command)
{
    // Recorded without a filter, so performed also holds commands that apply ignores.
    performed << command;
    apply(command);
    co_return;
}

void MockReceiver::apply(const YXCCommand &command)
{
    using K = YXCCommand::Kind;
    // Play state is kept once for the receiver and not per zone, so this comes before the zone
    // test.
    if (command.kind() == K::setPlayback) {
        switch (command.playbackAction()) {
        case PlaybackAction::play: playInfo.playback = QStringLiteral("play"); break;
        case PlaybackAction::pause: playInfo.playback = QStringLiteral("pause"); break;
        case PlaybackAction::stop: playInfo.playback = QStringLiteral("stop"); break;
        // Both only restart the clock: the track and its texts stay the same.
        case PlaybackAction::previous:
        case PlaybackAction::next: playInfo.playTime = 0; break;
        }
        return;
    }
    if (!command.zone() || !command.isWrite())
        return; // fetch commands are only recorded
    const Zone zone = *command.zone();
    ZoneStatus &s = status[zone];
    switch (command.kind()) {
    case K::setPower:
        switch (command.power()) {
        case PowerState::on: s.power = QStringLiteral("on"); break;
        case PowerState::standby: s.power = QStringLiteral("standby"); break;
        case PowerState::toggle:
            s.power = s.power == QStringLiteral("on") ? QStringLiteral("standby") : QStringLiteral("on");
            break;
        }
        break;
    // The raw step is turned into decibels and goes through setVolumeDB, so volume and
    // actualVolume change together.
    case K::setVolume: {
        const auto zoneFeatures = features.zoneFeatures(zone);
        if (const auto scale = zoneFeatures ? zoneFeatures->volumeScale() : std::nullopt)
            setVolumeDB(zone, scale->dBForRaw(command.level()));
        break;
    }
    case K::setActualVolume: setVolumeDB(zone, command.dB()); break;
    case K::setMute: s.mute = command.enabled(); break;
    case K::setInput:
        s.input = command.id();
        s.inputText = NameText::textForID(command.id(), names.inputList);
        break;
    case K::setSoundProgram: s.soundProgram = command.id(); break;
    // A command may carry only some parts: one with bass alone leaves mode and treble as they
    // were. A zone without tone control starts from a default one.
    case K::setToneControl: {
        ToneControl tone = s.toneControl.value_or(ToneControl{});
        if (command.toneMode())
            tone.mode = command.toneMode();
        if (command.bass())
            tone.bass = command.bass();
        if (command.treble())
            tone.treble = command.treble();
        s.toneControl = tone;
        break;
    }
    case K::setSubwooferVolume: s.subwooferVolume = command.level(); break;
    case K::setExtraBass: s.extraBass = command.enabled(); break;
    case K::setSurroundAI: s.surroundAi = command.enabled(); break;
    default: break;
    }
}

QCoro::Task<void> MockReceiver::subscribe(quint16 port)
{
    registeredPorts << port;
    co_return;
}

QCoro::Task<std::optional<QImage>> MockReceiver::albumArt(QString path)
{
    if (path != QLatin1String(kMockAlbumArtPath))
        co_return std::nullopt;
    co_return drawArtwork(kMockAlbumArtSide);
}

QImage MockReceiver::drawArtwork(int side)
{
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn with the origin at the bottom left and y growing upwards.
    p.translate(0, side);
    // The shift has to come first: y = 0 then lands at the image's lower edge and y = side at its
    // upper one. The other way round the drawing would fall outside the image.
    p.scale(1, -1);
    const QRectF rect(0, 0, side, side);
    const double h = 0.42 * rect.height();
    const double midX = rect.center().x();
    const auto rgb = [](double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); };

    QLinearGradient background(0, 0, 0, rect.height()); // first colour at the bottom
    background.setColorAt(0.0, rgb(0.05, 0.04, 0.04));
    background.setColorAt(0.5, rgb(0.3, 0.17, 0.08));
    background.setColorAt(1.0, rgb(0.1, 0.07, 0.06));
    p.fillRect(rect, background);

    // At side 400, h is 168 and midX 200, so the sun spans x 124 to 276 and y 184 to 336. Its size
    // is fixed, while h follows the side. bottom() is the larger y, which the flipped axis puts on
    // top.
    const QRectF sun(midX - 76, h + 16, 152, 152);
    QLinearGradient sunGradient(0, sun.bottom(), 0, sun.top()); // first colour at the top
    sunGradient.setColorAt(0.0, rgb(1.0, 0.78, 0.4));
    sunGradient.setColorAt(1.0, rgb(0.93, 0.5, 0.16));
    p.setPen(Qt::NoPen);
    p.setBrush(sunGradient);
    p.drawEllipse(sun);

    // Filled after the sun, so that the ground covers its lower edge.
    QPainterPath ground;
    ground.moveTo(0, h + 24);
    ground.cubicTo(120, h + 56, 280, h - 8, rect.right(), h + 12);
    ground.lineTo(rect.right(), 0);
    ground.lineTo(0, 0);
    ground.closeSubpath();
    p.fillPath(ground, rgb(0.08, 0.06, 0.06));

    // Nine bars, each lower, narrower and fainter than the last: at side 400 they run from y 160,
    // width 128 and alpha 0.85 to y 32, width 48 and alpha 0.21. The left edge moves in by half
    // the lost width, which keeps them centred.
    for (int i = 0; i <= 8; ++i) {
        const QRectF bar(midX - (64 - 5 * i), h - 8 - 16 * i, 128 - 10 * i, 4.8);
        p.setBrush(rgb(1.0, 0.62, 0.25, 0.85 - 0.08 * i));
        p.drawRoundedRect(bar, 2, 2);
    }
    p.end();
    return image;
}

} // namespace tw
