// libFuzzer target: the strict JSON body readers and the API's JSON writer. Whatever the
// bytes, a refusal is an APIError; an accepted object's fields read or refuse cleanly; and
// every value the reader accepts is written back and read again as the same value.
// fuzz-links: tw_ReceiverAPI

#include "ReceiverAPI/APIError.h"
#include "ReceiverAPI/APIJSONEncoder.h"
#include "ReceiverAPI/JSONBody.h"
#include "ReceiverAPI/JSONParser.h"

#include <QByteArray>
#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

const QSet<QString> kAllowed{"name", "power", "zone", "input", "soundMode", "volumeDb", "bass", "treble", "sub", "db",
                             "step", "mute", "action"};

template <typename Read>
void readQuietly(Read read)
{
    try {
        read();
    } catch (const tw::APIError &error) {
        if (error.status != 400)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto value = tw::parseJSON(body)) {
        try {
            const QByteArray written = tw::apiJSONEncoder().encode(*value);
            const auto again = tw::parseJSON(written);
            if (!again || !(*again == *value))
                __builtin_trap();
        } catch (const tw::JSONEncodingError &) {
            // A number out of a double's range reads as infinite and cannot be written.
        }
    }

    tw::JSONObject object;
    try {
        object = tw::jsonObjectBody(body, kAllowed);
    } catch (const tw::APIError &error) {
        if (error.status != 400)
            __builtin_trap();
        return 0;
    }
    for (const QString &key : kAllowed) {
        readQuietly([&] { tw::boolField(key, object); });
        readQuietly([&] { tw::stringField(key, object); });
        readQuietly([&] { tw::numberField(key, object); });
    }
    return 0;
}
