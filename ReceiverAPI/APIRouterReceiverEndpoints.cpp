// The router's receiver endpoints: status, inputs, sound modes and the ten commands. Each
// checks the whole request before it changes anything on the receiver.

#include "ReceiverAPI/APIRouter.h"

#include "ReceiverAPI/ReceiverControl.h"

namespace tw {
namespace {

// For a field that is absent; a value that is present but unusable gets a different code, such as
// invalid_value.
APIError missingField(const QString &message)
{
    return {400, QStringLiteral("missing_field"), message};
}

// Starts a reply with one key; zoneReply then adds "ok" and "zone".
JSONValue::Object keys(const char *key, JSONValue value)
{
    JSONValue::Object object;
    object.emplace(QString::fromLatin1(key), std::move(value));
    return object;
}

// The reply of a name list: the names under key, in the order given, and "zone" (no "ok").
HTTPResponse namesReply(const char *key, const QStringList &names, ReceiverAPI::Zone zone)
{
    return APIRouter::jsonResponse(
        JSONValue::object({{QString::fromLatin1(key), JSONValue::strings(names)},
                           {QStringLiteral("zone"), JSONValue::string(ReceiverAPI::rawValue(zone))}}),
        200);
}

// Each name here must be one that volumeStepDirectionFromRaw knows, because postVolume
// dereferences its result without testing it.
const QStringList kStepNames{QStringLiteral("up"), QStringLiteral("down")};

// Derived from the enumeration, so each name offered to the caller converts back through
// playbackActionFromRaw; postPlayback relies on that.
QStringList playbackActionNames()
{
    QStringList names;
    for (auto action : ReceiverAPI::allPlaybackActions())
        names.append(ReceiverAPI::rawValue(action));
    return names;
}

} // namespace

QCoro::Task<HTTPResponse> APIRouter::getStatus(HTTPRequest request, QString)
{
    // Read before the first await, so a bad zone is refused without a call to the receiver.
    const auto zone = zoneFromQuery(request);
    const ReceiverStatus status = co_await control_->status(zone);
    // The status writes its own JSON, so this reply does not go through zoneReply and gets no "ok"
    // from it.
    co_return jsonResponse(status.toJSON(), 200);
}

QCoro::Task<HTTPResponse> APIRouter::getInputs(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const QStringList names = co_await control_->inputs(zone);
    co_return namesReply("inputs", names, zone);
}

QCoro::Task<HTTPResponse> APIRouter::getSoundModes(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const QStringList names = co_await control_->soundModes(zone);
    co_return namesReply("soundModes", names, zone);
}

QCoro::Task<HTTPResponse> APIRouter::postPower(HTTPRequest request, QString)
{
    // The zone is read before the body here and in the other commands: when both are wrong, the
    // error is about the zone.
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("power")});
    const auto text = stringField(QStringLiteral("power"), body);
    if (!text)
        throw missingField(QStringLiteral("\"power\" is required."));
    const auto power = checks_.parsePower(*text);
    co_await control_->setPower(power, zone);
    // Names the parsed state in its raw text, not the text the caller sent.
    co_return zoneReply(zone, keys("power", JSONValue::string(ReceiverAPI::rawValue(power))));
}

// Takes exactly one of two forms, an absolute level or a single step. Each form has its own cap
// check and then passes the rate limit just before the receiver is told to change.
QCoro::Task<HTTPResponse> APIRouter::postVolume(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("db"), QStringLiteral("step")});
    const auto db = numberField(QStringLiteral("db"), body);
    const auto step = checks_.readChoice(body, QStringLiteral("step"), kStepNames);
    // Tests presence, not value: a level of 0 dB counts as sent.
    if (db && step)
        throw APIError(400, QStringLiteral("invalid_value"), QStringLiteral("Send either \"db\" or \"step\", not both."));
    if (!db && !step)
        throw missingField(QStringLiteral("Send {\"db\": -30} or {\"step\": \"up\"|\"down\"}."));

    if (db) {
        const double asked = co_await checks_.checkVolume(zone, *db);
        // Comes after the volume check, so a request refused there never gets to this call.
        checks_.checkRateLimit(zone);
        // The volume that left: lower than asked when the cap came down meanwhile.
        const double sent = co_await control_->setVolume(asked, zone);
        co_return zoneReply(zone, keys("volumeDb", JSONValue::number(sent)));
    }

    // Exactly one field is present by now, so step is set; its text is one of kStepNames, which
    // all convert.
    const auto direction = *volumeStepDirectionFromRaw(*step);
    // Only a step up can pass the cap, so a step down needs neither of these two reads.
    if (direction == VolumeStepDirection::up) {
        const double cap = co_await control_->volumeCapDb(zone);
        const ReceiverStatus status = co_await control_->status(zone);
        const double next = status.volumeDb + control_->volumeStepDb();
        // Reaching the cap exactly is allowed. With a cap of -20 and a step of 0.5, a step from
        // -20.5 gives -20 and passes, while one from -20 gives -19.5 and is refused.
        if (next > cap)
            throw APIError::volumeAboveCap(next, cap);
    }
    checks_.checkRateLimit(zone);
    co_await control_->stepVolume(direction, zone);
    // Names the direction, not a level: the resulting volume is not read back.
    co_return zoneReply(zone, keys("step", JSONValue::string(rawValue(direction))));
}

QCoro::Task<HTTPResponse> APIRouter::postMute(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("mute")});
    const auto mute = boolField(QStringLiteral("mute"), body);
    // Asks whether the field was sent, not whether it is true: {"mute": false} goes on and
    // unmutes.
    if (!mute)
        throw missingField(QStringLiteral("\"mute\" is required."));
    co_await control_->setMute(*mute, zone);
    co_return zoneReply(zone, keys("mute", JSONValue::boolean(*mute)));
}

QCoro::Task<HTTPResponse> APIRouter::postInput(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("input")});
    const auto text = stringField(QStringLiteral("input"), body);
    if (!text)
        throw missingField(QStringLiteral("\"input\" is required."));
    // The text is matched against the names the receiver gives for this zone, so the list must be
    // fetched first.
    const QStringList names = co_await control_->inputs(zone);
    const QString name = checks_.resolveName(*text, names, QStringLiteral("input"), zone);
    co_await control_->setInput(name, zone);
    // Carries the resolved name that was set, which need not be the caller's own spelling.
    co_return zoneReply(zone, keys("input", JSONValue::string(name)));
}

QCoro::Task<HTTPResponse> APIRouter::postSoundMode(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("soundMode")});
    const auto text = stringField(QStringLiteral("soundMode"), body);
    if (!text)
        throw missingField(QStringLiteral("\"soundMode\" is required."));
    // Unlike resolveName, this is given no list of names and has to be awaited. Its result is used
    // for both the receiver and the reply.
    const QString name = co_await checks_.resolveSoundMode(*text, zone);
    co_await control_->setSoundMode(name, zone);
    co_return zoneReply(zone, keys("soundMode", JSONValue::string(name)));
}

QCoro::Task<HTTPResponse> APIRouter::postTone(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("bass"), QStringLiteral("treble")});
    // Not const, because each level is replaced below by its checked value. An absent one stays
    // empty throughout.
    auto bass = numberField(QStringLiteral("bass"), body);
    auto treble = numberField(QStringLiteral("treble"), body);
    if (!bass && !treble)
        throw missingField(QStringLiteral("Send \"bass\", \"treble\" or both."));
    // Checked, each level is the one the receiver gets, and so the one the reply names.
    if (bass)
        bass = checks_.checkRange(QStringLiteral("bass"), *bass, configuration_.toneRangeDb);
    if (treble)
        treble = checks_.checkRange(QStringLiteral("treble"), *treble, configuration_.toneRangeDb);
    // Both checks are done by now, so a bad treble cannot leave a new bass behind. A level that
    // was not sent is passed on as an empty optional.
    co_await control_->setTone(bass, treble, zone);
    JSONValue::Object reply;
    // Just the levels that were sent are named: a request with bass alone gets a reply without
    // "treble".
    if (bass)
        reply.emplace(QStringLiteral("bass"), JSONValue::number(*bass));
    if (treble)
        reply.emplace(QStringLiteral("treble"), JSONValue::number(*treble));
    co_return zoneReply(zone, std::move(reply));
}

QCoro::Task<HTTPResponse> APIRouter::postSubwoofer(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("db")});
    const auto db = numberField(QStringLiteral("db"), body);
    if (!db)
        throw missingField(QStringLiteral("\"db\" is required."));
    // Runs before the range check, so a request for zone2 is refused for its zone even when the
    // level is out of range too.
    checks_.requireMainZone(zone);
    const double level = checks_.checkRange(QStringLiteral("db"), *db, configuration_.subwooferRangeDb);
    co_await control_->setSubwoofer(level, zone);
    co_return zoneReply(zone, keys("subwoofer", JSONValue::number(level)));
}

QCoro::Task<HTTPResponse> APIRouter::postPlayback(HTTPRequest request, QString)
{
    const auto zone = zoneFromQuery(request);
    const auto body = jsonObjectBody(request.body, {QStringLiteral("action")});
    const auto name = checks_.readChoice(body, QStringLiteral("action"), playbackActionNames());
    if (!name)
        throw missingField(QStringLiteral("\"action\" is required."));
    // Dereferenced without a test: the name was chosen from playbackActionNames, whose texts come
    // from the same rawValue that the conversion compares with.
    const auto action = *ReceiverAPI::playbackActionFromRaw(*name);
    co_await control_->playback(action, zone);
    co_return zoneReply(zone, keys("action", JSONValue::string(*name)));
}

} // namespace tw
