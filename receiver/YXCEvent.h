#pragma once
// One push-event datagram of the receiver, parsed: which device sent it, what changed per
// zone and in network playback, and which receiver requests the change makes due.

#include "receiver/Zone.h"

#include <QByteArray>
#include <QString>

#include <compare>
#include <map>
#include <optional>
#include <set>

namespace tw {

struct YXCEvent {
    // The changes of one zone; an absent value means the event did not carry it (or carried
    // it with a type or a number that cannot stand for it).
    struct ZoneChange {
        std::optional<QString> power;
        std::optional<QString> input;
        std::optional<qint64> volume; // raw volume step, as in the zone status
        std::optional<bool> mute;
        std::optional<QString> soundProgram;
        std::optional<bool> extraBass;
        std::optional<bool> surroundAi;
        bool statusUpdated = false;

        // Whether the change carries a value to apply (not only "status_updated").
        bool carriesValue() const
        {
            return power || input || volume || mute || soundProgram || extraBass || surroundAi;
        }
        bool operator==(const ZoneChange &) const = default;
    };

    struct NetUSBChange {
        std::optional<qint64> playTime; // seconds
        bool playInfoUpdated = false;

        bool operator==(const NetUSBChange &) const = default;
    };

    // A receiver request that an event makes due.
    struct Refresh {
        enum class Kind { status, playInfo, names };
        Kind kind = Kind::status;
        std::optional<Zone> zone; // set for status only

        static Refresh status(Zone z) { return {Kind::status, z}; }
        static Refresh playInfo() { return {Kind::playInfo, std::nullopt}; }
        static Refresh names() { return {Kind::names, std::nullopt}; }

        auto operator<=>(const Refresh &) const = default;
    };

    std::optional<QString> deviceID;
    std::map<Zone, ZoneChange> zones;
    std::optional<NetUSBChange> netusb;
    bool nameTextUpdated = false;

    bool operator==(const YXCEvent &) const = default;

    // Absent when the bytes are not a JSON object; a field of the wrong type, or a number
    // that is not finite or outside its field's range, counts as missing.
    static std::optional<YXCEvent> parse(const QByteArray &bytes);

    // The requests this event makes due, each at most once.
    std::set<Refresh> refreshes() const;

    // Folds a later event of the same receiver into this one: a value the later one carries
    // replaces this one's, a flag set in either stays set. Applying the result leaves the same
    // state and makes the same requests due as applying both in turn.
    void merge(const YXCEvent &later);
};

// Largest raw volume step an event may carry; anything beyond counts as missing.
inline constexpr qint64 kMaxEventVolumeStep = 1000;

} // namespace tw
