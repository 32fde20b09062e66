// The sentences of the AirPlay, lookup and capture errors, and their equality by case and payload.

#include "macaudio/CaptureError.h"
#include "macaudio/RAOPError.h"
#include "macaudio/RAOPServiceResolver.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Checks one error through both of its outlets, the QString of errorDescription() and the C string
// of what(), so that a wording changed in one but not in the other fails here.
template <typename E>
void expectSentence(const E &error, const char *sentence)
{
    EXPECT_EQ(error.errorDescription(), QString::fromUtf8(sentence));
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses and fail
    // even for equal texts.
    EXPECT_STREQ(error.what(), sentence);
}

} // namespace

TEST(MacAudioErrors, RAOPErrorSentences)
{
    // A refusal's sentence depends on its status: 403 adds the hint about pairing or a password,
    // 453 reads as busy, and 500 gets the plain form with step and number. A new special status
    // needs its own row here.
    const struct {
        RAOPError error;
        const char *sentence;
    } cases[] = {
        {RAOPError::network(QStringLiteral("connect: Connection refused")), "Network error: connect: Connection refused"},
        {RAOPError::refused(QStringLiteral("OPTIONS"), 403),
         "The receiver refused AirPlay at OPTIONS (403). It may require pairing or a password, which Tonewick "
         "does not bypass."},
        {RAOPError::refused(QStringLiteral("ANNOUNCE"), 453), "The receiver is busy with another AirPlay source (ANNOUNCE 453)."},
        {RAOPError::refused(QStringLiteral("SETUP"), 500), "The receiver refused AirPlay at SETUP (500)."},
        {RAOPError::timeout(QStringLiteral("RECORD")), "The receiver did not answer RECORD in time."},
        {RAOPError::protocolError(QStringLiteral("SETUP without Session")), "Unexpected AirPlay reply: SETUP without Session"},
        {RAOPError::closedByReceiver(),
         "The receiver ended the AirPlay session (another source may have taken over)."},
    };
    for (const auto &c : cases)
        expectSentence(c.error, c.sentence);
}

TEST(MacAudioErrors, LookupAndCaptureSentences)
{
    expectSentence(RAOPServiceResolver::ResolveError::hostUnresolvable(QStringLiteral("den.local")),
                   "Could not resolve the receiver's address (den.local).");
    expectSentence(RAOPServiceResolver::ResolveError::notFound(QStringLiteral("192.168.1.20")),
                   "No AirPlay service was found at the receiver's address (192.168.1.20). Check that AirPlay is "
                   "enabled on the receiver.");
    // The step and the numeric code both go into the sentence, so "connect" and -3 come out as
    // "connect (-3)".
    expectSentence(CaptureError::coreAudio(QStringLiteral("connect"), -3),
                   "Audio capture failed at connect (-3). Check that your desktop's sound server (PulseAudio or "
                   "PipeWire) is running and lets Tonewick record.");
    expectSentence(CaptureError::unsupportedFormat(QStringLiteral("48000 Hz float")),
                   "Unsupported capture format: 48000 Hz float.");
    expectSentence(CaptureError::noOutputDevice(), "This computer has no sound output device to capture from.");
}

TEST(MacAudioErrors, EqualityByCaseAndPayload)
{
    // Two separately built values must match, so equality rests on case and payload and not on
    // identity.
    EXPECT_EQ(RAOPError::refused(QStringLiteral("SETUP"), 453), RAOPError::refused(QStringLiteral("SETUP"), 453));
    // The same status at another step is a different error.
    EXPECT_NE(RAOPError::refused(QStringLiteral("SETUP"), 453), RAOPError::refused(QStringLiteral("ANNOUNCE"), 453));
    // The payload "x" is the same on both sides, so the case alone has to tell them apart.
    EXPECT_NE(RAOPError::network(QStringLiteral("x")), RAOPError::protocolError(QStringLiteral("x")));
    EXPECT_NE(RAOPServiceResolver::ResolveError::notFound(QStringLiteral("a")),
              RAOPServiceResolver::ResolveError::hostUnresolvable(QStringLiteral("a")));
    // Here the step matches and just the code differs, 1 against 2.
    EXPECT_NE(CaptureError::coreAudio(QStringLiteral("s"), 1), CaptureError::coreAudio(QStringLiteral("s"), 2));
}
