#include "store/TonewickApp.h"

#include "automation/APIController.h"
#include "platform/Detached.h"
#include "spotify/SpotifyStore.h"
#include "spotify/SystemSpotifyWebAuth.h"
#include "store/AppSettings.h"
#include "store/LaunchCommandLine.h"
#include "store/SettingsDomain.h"
#include "store/SpotifyServiceFactory.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tw {

TonewickApp::TonewickApp(LaunchOptions launch, QObject *parent)
    : TonewickApp(std::move(launch), Seams(), parent)
{
}

TonewickApp::TonewickApp(LaunchOptions launch, Seams seams, QObject *parent)
    : QObject(parent), seams_(std::move(seams)), launch_(std::move(launch))
{
    // 1-2. The launch options (the caller passes LaunchOptions::current()).

    // 3. The settings domain: the "TonewickMock" suite in mock launches, else the standard one.
    const QString domain = QString::fromLatin1(launch_.mock ? kMockSettingsDomain : kStandardSettingsDomain);
    defaults_ = openDomain(domain);

    // 4. The user's settings over that domain.
    settings_ = std::make_unique<AppSettings>(*defaults_);

    // 5. The receiver store; it chooses its own transport, discovery, opener and back end.
    store_ = std::make_unique<ReceiverStore>(*settings_, launch_, seams_.storeOptions);

    // 6. The API controller over the standard domain, in mock launches too.
    if (launch_.mock) {
        const QString standard = QString::fromLatin1(kStandardSettingsDomain);
        standardDefaults_ = openDomain(standard);
    }
    try {
        api_ = seams_.makeAPI ? seams_.makeAPI(*store_, standardDefaults())
                              : APIController::make(*store_, standardDefaults());
    } catch (const std::exception &error) {
        throw StartupFailure(QString::fromLatin1(kSceneStoreFailurePrefix) + QString::fromUtf8(error.what()));
    }
    if (!api_)
        throw StartupFailure(QString::fromLatin1(kSceneStoreFailurePrefix) +
                             QStringLiteral("no API controller was made."));
    // 7. The store and the controller are held by this object from here on.

    // 8. The Spotify service.
    spotifySignIn_ = std::make_shared<SystemSpotifyWebAuth>();
    spotifySignIn_->setOwnLinkHandler(
        UrlSchemeHandler{QString::fromLatin1(kSpotifyCallbackScheme), QString::fromLatin1(kUrlHandlerEntryName),
                         QStringLiteral("Tonewick"),
                         seams_.linkHandlerProgram.isEmpty() ? QCoreApplication::applicationFilePath()
                                                             : seams_.linkHandlerProgram});
    spotifyService_ = makeSpotifyService(launch_, *store_, spotifySignIn_);

    // 9. The Spotify store over the receiver store and the service, with its standard sleep.
    spotify_ = std::make_unique<SpotifyStore>(*store_, spotifyService_);
    // A browser that does not open the sign-in page leaves its address to the settings.
    connect(spotifySignIn_.get(), &SystemSpotifyWebAuth::browserDidNotOpen, spotify_.get(),
            &SpotifyStore::offerSignInAddress);

    // 10. The controller becomes reachable for the automation interface.
    APIController::setShared(api_.get());

    // 11. Apply the API settings in a task of its own, after this constructor; never in a
    // test run.
    if (!launch_.isRunningTests) {
        applyScheduled_ = true;
        QMetaObject::invokeMethod(this, &TonewickApp::applyAPISettings, Qt::QueuedConnection);
    }
}

TonewickApp::~TonewickApp()
{
    // Every caller still waiting hears back while everything it may need is still here.
    api_->quit();
    if (APIController::shared() == api_.get())
        APIController::setShared(nullptr);
    // Members go in reverse order: the Spotify store before the service, the controller and
    // the receiver store, the settings before their domains.
}

SettingsFile &TonewickApp::standardDefaults() const
{
    return standardDefaults_ ? *standardDefaults_ : *defaults_;
}

std::unique_ptr<SettingsFile> TonewickApp::openDomain(const QString &domain) const
{
    QString reason;
    std::unique_ptr<SettingsFile> file =
        seams_.openDomain ? seams_.openDomain(domain, &reason) : openSettingsDomain(domain, &reason);
    if (!file)
        throw StartupFailure(QStringLiteral("Could not open the settings suite \"%1\": %2.")
                                 .arg(domain, reason.isEmpty() ? settingsDomainPath(domain) : reason));
    return file;
}

bool TonewickApp::openLink(const QUrl &link)
{
    return spotifySignIn_->deliver(link);
}

QString TonewickApp::linksNotTaken(const QStringList &arguments) const
{
    for (const QString &argument : arguments) {
        if (!isLaunchLink(argument))
            continue;
        const std::optional<QUrl> link = launchLinkUrl(argument);
        if (!link)
            return QStringLiteral("Tonewick is running but ignores a malformed tonewick:// link.");
        if (const QString refusal = spotifySignIn_->linkRefusal(*link); !refusal.isEmpty()) {
            const QString shown = link->toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
            return QStringLiteral("Tonewick is running but ignores the link \u201C%1\u201D: %2.").arg(shown, refusal);
        }
    }
    return {};
}

void TonewickApp::applyAPISettings()
{
    spawnDetached(api_->apply(), QStringLiteral("apply the API settings"));
}

} // namespace tw
