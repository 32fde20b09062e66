// Every captured receiver reply decodes with the model its file name names (or is refused with
// a sentence naming the request and the reason), and encodes back to an equal value.
#include "receiver/DeviceInfo.h"
#include "receiver/Features.h"
#include "receiver/NameText.h"
#include "receiver/NetworkStatus.h"
#include "receiver/PlayInfo.h"
#include "receiver/SignalInfo.h"
#include "receiver/YXCDecoder.h"
#include "receiver/YXCEncoder.h"
#include "receiver/ZoneStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// The macro has to expand to a string literal, because it is joined to "/yxc" at compile time.
QString realDataDir() { return QStringLiteral(TONEWICK_REALDATA_DIR "/yxc"); }

struct ReplyFile {
    QString device;  // folder name, e.g. RX-V685
    QString request; // e.g. main_getStatus
    QString path;    // the request path it answers, e.g. main/getStatus
    QByteArray body;
};

QList<ReplyFile> replyFiles()
{
    QList<ReplyFile> files;
    // The search is recursive because the replies lie in one folder per device, and that folder's
    // name becomes ReplyFile::device.
    QDirIterator it(realDataDir(), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        // An unreadable file is left out without a failure here; only the minimum count in the
        // test notices when many are missing.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ReplyFile reply;
        reply.device = info.dir().dirName();
        reply.request = info.completeBaseName();
        reply.path = reply.request;
        // Only the first underscore becomes a slash, so main_getStatus gives main/getStatus and a
        // later underscore would stay.
        reply.path.replace(reply.path.indexOf(QLatin1Char('_')), 1, QLatin1Char('/'));
        reply.body = file.readAll();
        files.append(reply);
    }
    return files;
}

enum class Outcome { decoded, refused };

// Decodes as T; on success checks the snake-case round trip, on failure checks the sentence.
template <class T>
Outcome decodeAs(const ReplyFile &reply, std::optional<T> *out = nullptr)
{
    try {
        const T value = YXCDecoder::decode<T>(reply.body);
        const QByteArray encoded = YXCEncoder::encode(value);
        // Compares decoded values, not bytes, so the encoder's text may differ from the captured
        // reply as long as it decodes to the same value.
        EXPECT_EQ(YXCDecoder::decode<T>(encoded), value) << encoded.toStdString();
        // On a refusal the caller's optional is left as it was, so callers that pass an empty one
        // can test it to learn whether decoding worked.
        if (out)
            *out = value;
        return Outcome::decoded;
    } catch (const YXCDecodingError &error) {
        const QString sentence = YXCDecoder::readError(error, reply.path).errorDescription();
        // For main_getStatus the sentence has to begin with "Couldn’t read main/getStatus: ", with
        // the curly apostrophe.
        EXPECT_TRUE(sentence.startsWith(QString::fromUtf8("Couldn\u2019t read ") + reply.path + ": "))
            << sentence.toStdString();
        EXPECT_FALSE(error.message().isEmpty());
        return Outcome::refused;
    }
}

// Goes by the folder name alone. Devices without this prefix may refuse a model without failing
// the stricter checks below.
bool isReceiver(const ReplyFile &reply) { return reply.device.startsWith(QLatin1String("RX-")); }

TEST(RealData, EveryReplyDecodesOrIsRefusedWithItsPathAndReason)
{
    const QList<ReplyFile> files = replyFiles();
    // Without this check a wrong or empty data folder would let the loop run zero times and the
    // test pass.
    ASSERT_GT(files.size(), 100) << "real data not found under " << realDataDir().toStdString();
    int decodedModels = 0;
    for (const ReplyFile &reply : files) {
        SCOPED_TRACE((reply.device + "/" + reply.request).toStdString());
        // Every reply carries the envelope the client checks first (some answer with a
        // non-zero code, which the client reports).
        try {
            // The decoded envelope is dropped; what counts is that decoding does not throw.
            YXCDecoder::decode<YXCDecoder::Envelope>(reply.body);
        } catch (const YXCDecodingError &error) {
            ADD_FAILURE() << "envelope: " << error.what();
        }

        const QString &request = reply.request;
        // Stays empty for a request that has no model below, which then has only its envelope
        // checked.
        std::optional<Outcome> model;
        if (request == "system_getDeviceInfo") {
            std::optional<DeviceInfo> info;
            model = decodeAs<DeviceInfo>(reply, &info);
            if (isReceiver(reply)) {
                // A refused reply leaves info empty, so this fails for a refusal as well as for a
                // missing model name.
                EXPECT_TRUE(info && info->modelName) << "the client requires a model name";
            }
        } else if (request == "system_getFeatures") {
            std::optional<Features> features;
            model = decodeAs<Features>(reply, &features);
            // A refusal is not reported here but by the mustDecode check further down.
            if (isReceiver(reply) && features) {
                EXPECT_TRUE(features->zoneFeatures(Zone::main).has_value());
                EXPECT_TRUE(features->zoneFeatures(Zone::main)->volumeScale().has_value());
            }
        } else if (request.endsWith("_getStatus")) {
            std::optional<ZoneStatus> status;
            model = decodeAs<ZoneStatus>(reply, &status);
            if (isReceiver(reply)) {
                // Holds for every zone of a receiver, so a refused status also fails here for
                // zones that mustDecode does not list.
                EXPECT_TRUE(status && status->power) << "the client requires power";
            }
        } else if (request == "netusb_getPlayInfo") {
            model = decodeAs<PlayInfo>(reply);
        } else if (request == "system_getNameText") {
            model = decodeAs<NameText>(reply);
        } else if (request == "system_getNetworkStatus") {
            model = decodeAs<NetworkStatus>(reply);
        } else if (request.endsWith("_getSignalInfo")) {
            model = decodeAs<SignalInfo>(reply);
            EXPECT_EQ(model, Outcome::decoded) << "signal information only fails on a non-object";
        }
        if (model) {
            // Counts every reply that was tried against a model, refused ones included.
            ++decodedModels;
            // Name text and network status are not in this list, so even a receiver's reply may be
            // refused there, provided the error sentence is right.
            const bool mustDecode = isReceiver(reply)
                && (request == "system_getDeviceInfo" || request == "system_getFeatures"
                    || request == "main_getStatus" || request == "zone2_getStatus"
                    || request == "netusb_getPlayInfo");
            if (mustDecode) {
                EXPECT_EQ(*model, Outcome::decoded);
            }
        }
    }
    // Catches the case where files are found but their names no longer match the requests above.
    EXPECT_GT(decodedModels, 50);
}

TEST(RealData, SignalInfoOfARealReceiverShowsItsSignal)
{
    QFile file(realDataDir() + "/RX-A3080/main_getSignalInfo.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SignalInfo info = YXCDecoder::decode<SignalInfo>(file.readAll());
    EXPECT_EQ(info.sampleRateText(), "48 kHz");
}

} // namespace
