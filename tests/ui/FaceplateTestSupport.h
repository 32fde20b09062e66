#pragma once
// A receiver store for the faceplate's tests: the fixture receiver, connected, on virtual
// time (nothing polls unless the test lets it), with helpers to shape the selected zone.
#include "tests/store/StoreTestSupport.h"

#include <QCoreApplication>

namespace tw::test {

// Lets the rest of this turn of the event loop run: a shown view refreshes once a turn, after
// whatever changed the store, and before it paints.
inline void finishTurn()
{
    QCoreApplication::sendPostedEvents();
}

struct FaceplateRig {
    FaceplateRig()
    {
        LaunchOptions launch = testLaunch();
        launch.mock = true;
        rig = std::make_unique<StoreRig>(launch);
        rig->settings.settings.setHost(QStringLiteral("192.168.77.20"));
        ReceiverStore &s = rig->make();
        await(s.start());
    }
    ReceiverStore &store() const { return *rig->store; }

    // Edits the selected zone's features entry (the fixture's, copied).
    template <typename Edit>
    void editFeatures(Edit edit)
    {
        Features features = *store().features();
        for (ZoneFeatures &zone : features.zone)
            if (zone.id == rawValue(store().selectedZone()))
                edit(zone);
        store().setFeatures(features);
    }
    template <typename Edit>
    void editStatus(Edit edit)
    {
        store().editZoneStatus(store().selectedZone(), edit);
    }

    std::unique_ptr<StoreRig> rig;
};

} // namespace tw::test
