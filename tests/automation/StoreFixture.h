#pragma once
// A receiver store for automation tests: its settings in a temporary file, a transport of the
// test's choosing (by default the fixture receiver), nothing started.

#include "receiver/ReceiverTransport.h"
#include "store/AppSettings.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverStore.h"
#include "store/SettingsDomain.h"

#include <QTemporaryDir>

#include <memory>

namespace tw::test {

struct StoreFixture {
    explicit StoreFixture(std::shared_ptr<ReceiverTransport> transport, bool readOnly = false)
    {
        defaults = openSettingsFile(dir.path() + QStringLiteral("/TonewickMock.conf"));
        settings = std::make_unique<AppSettings>(*defaults);
        LaunchOptions launch;
        launch.mock = true;
        launch.readOnly = readOnly;
        launch.isRunningTests = true;
        ReceiverStore::Options options;
        options.transport = std::move(transport);
        options.arguments = QStringList();
        store = std::make_unique<ReceiverStore>(*settings, launch, std::move(options));
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsFile> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ReceiverStore> store;
};

} // namespace tw::test
