#pragma once
// One Tonewick per user: the first process owns the session-bus name com.plomet.Tonewick and
// takes the arguments of later launches (a tonewick:// URL, or nothing: show the window);
// a later launch hands its arguments over and exits. The first may decline a hand-over (it
// asks for what only a start takes): the later launch then says why. Without a session bus the
// process runs as a lone instance.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

namespace tw {

inline constexpr auto kInstanceServiceName = "com.plomet.Tonewick";
inline constexpr auto kInstanceObjectPath = "/com/plomet/Tonewick/Instance";
inline constexpr auto kInstanceInterface = "com.plomet.Tonewick.Instance1";
inline constexpr auto kInstanceBadArgumentsError = "com.plomet.Tonewick.Instance1.Error.BadArguments";
// The running instance declined the hand-over; the error's message is the sentence for the user.
inline constexpr auto kInstanceNotTakenError = "com.plomet.Tonewick.Instance1.Error.NotTaken";
// Limits of a hand-over: a launch has a URL or a few switches, never more.
inline constexpr int kMaxHandOverArguments = 32;
inline constexpr int kMaxHandOverArgumentLength = 8192;
inline constexpr int kHandOverTimeoutMs = 5000;

class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.plomet.Tonewick.Instance1")
public:
    enum class Role { undecided, primary, secondary, lone };
    // How a hand-over ended: the primary took the arguments; they were refused as too many or
    // too long (by this process or the primary; the refusal is logged); the primary declined
    // them (the outcome's sentence says why); or the primary did not answer.
    enum class HandOverResult { taken, refused, declined, unanswered };
    struct HandOverOutcome {
        HandOverResult result = HandOverResult::unanswered;
        QString sentence; // for declined: the primary's words
    };
    // The primary's judgement of a hand-over: the sentence that declines it, or empty to take it.
    using HandOverCheck = std::function<QString(const QStringList &arguments)>;

    explicit SingleInstance(QDBusConnection bus, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Publishes the hand-over object, then asks for the name. primary: this process owns
    // the name; secondary: another process does; lone: no usable session bus (logged once).
    Role claim();
    // Set before claim(): hand-overs are asked about before argumentsReceived.
    void setHandOverCheck(HandOverCheck check) { check_ = std::move(check); }
    Role role() const { return role_; }

    // From a secondary: passes the arguments to the primary, which shows its window.
    QCoro::Task<HandOverOutcome> handOver(QStringList arguments);

    // Whether a hand-over's arguments are within the limits above.
    static bool acceptableArguments(const QStringList &arguments);

public Q_SLOTS:
    // The bus method, called by a later launch.
    Q_SCRIPTABLE void HandOver(const QStringList &arguments);

Q_SIGNALS:
    // A later launch handed over its arguments (within the limits, and not declined).
    void argumentsReceived(const QStringList &arguments);

private:
    void release();

    QDBusConnection bus_;
    Role role_ = Role::undecided;
    bool objectRegistered_ = false;
    HandOverCheck check_;
};

} // namespace tw
