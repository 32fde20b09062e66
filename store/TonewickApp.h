#pragma once
// TonewickApp: builds the long-lived objects of the process once, in a fixed order — launch
// options, settings domain, AppSettings, the receiver store, the API controller, the Spotify
// service and store — publishes the API controller and schedules applying its settings.
#include "platform/SettingsFile.h"
#include "store/LaunchOptions.h"
#include "store/ReceiverStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tw {

class APIController;
class AppSettings;
class SpotifyServicing;
class SpotifyStore;
class SystemSpotifyWebAuth;

// A fatal stop of start-up; the message is what the user reads on stderr.
class StartupFailure : public std::runtime_error {
public:
    explicit StartupFailure(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// The desktop entry a sign-in writes to $XDG_DATA_HOME/applications when no tonewick: link
// handler is registered (a build run from its build folder).
inline constexpr auto kUrlHandlerEntryName = "com.plomet.Tonewick.UrlHandler.desktop";

inline constexpr auto kSceneStoreFailurePrefix = "Could not set up the API's scene store: ";

class TonewickApp : public QObject {
    Q_OBJECT
public:
    // What tests may replace; start-up itself leaves every member at its default.
    struct Seams {
        std::function<std::unique_ptr<SettingsFile>(const QString &domain, QString *error)> openDomain;
        std::function<std::unique_ptr<APIController>(ReceiverStore &, SettingsFile &)> makeAPI;
        ReceiverStore::Options storeOptions;
        // The program that the tonewick: link handler registered at sign-in starts (when the
        // desktop has none); empty: this process's own.
        QString linkHandlerProgram;
    };

    // Throws StartupFailure for the fatal stops: a settings file that cannot be opened, an
    // API controller that cannot be made.
    explicit TonewickApp(LaunchOptions launch, QObject *parent = nullptr);
    TonewickApp(LaunchOptions launch, Seams seams, QObject *parent = nullptr);
    ~TonewickApp() override;

    const LaunchOptions &launch() const { return launch_; }
    AppSettings &settings() const { return *settings_; }
    ReceiverStore &store() const { return *store_; }
    APIController &api() const { return *api_; }
    SpotifyStore &spotify() const { return *spotify_; }
    SpotifyServicing &spotifyService() const { return *spotifyService_; }
    // The settings file the API controller reads (the standard one, in mock launches too).
    SettingsFile &standardDefaults() const;

    // A tonewick: link from a launch: the browser's hand-back of a Spotify sign-in, taken only
    // while one waits for it. False when the link was dropped.
    bool openLink(const QUrl &link);
    // The sentence that declines a later launch whose tonewick: link would be dropped now
    // (malformed, or no callback that a sign-in waits for); empty when every link of
    // `arguments` would be taken. The sentence shows a link without its query.
    QString linksNotTaken(const QStringList &arguments) const;

    // Whether applying the API settings was scheduled (never in a test run).
    bool applyScheduled() const { return applyScheduled_; }

private:
    // Throws StartupFailure with the reason when the domain's file cannot be read.
    std::unique_ptr<SettingsFile> openDomain(const QString &domain) const;
    void applyAPISettings();

    Seams seams_;
    LaunchOptions launch_;
    std::unique_ptr<SettingsFile> defaults_;        // the domain AppSettings uses
    std::unique_ptr<SettingsFile> standardDefaults_; // mock launches only: the API's domain
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ReceiverStore> store_;
    std::unique_ptr<APIController> api_;
    std::shared_ptr<SystemSpotifyWebAuth> spotifySignIn_;
    std::shared_ptr<SpotifyServicing> spotifyService_;
    std::unique_ptr<SpotifyStore> spotify_;
    bool applyScheduled_ = false;
};

} // namespace tw
