#pragma once
// The session-bus names of the automation interface, shared by the service in the app and by
// tonewickctl.

#include <QString>

namespace tw::AutomationBus {

inline QString serviceName() { return QStringLiteral("com.plomet.Tonewick"); }
inline QString objectPath() { return QStringLiteral("/com/plomet/Tonewick"); }
inline QString interfaceName() { return QStringLiteral("com.plomet.Tonewick.Automation1"); }

// Errors are named "com.plomet.Tonewick.Automation1.Error.<Name>": the intent errors
// (NotReady, AboveCap, OutOfRange), the API error codes in camel case (ReadOnly, UnknownName,
// SceneNotFound, ReceiverError, ...), and Failed for anything else.
inline QString errorPrefix() { return QStringLiteral("com.plomet.Tonewick.Automation1.Error."); }
inline QString notReadyError() { return errorPrefix() + QStringLiteral("NotReady"); }
inline QString failedError() { return errorPrefix() + QStringLiteral("Failed"); }

// "read_only" -> "ReadOnly"; anything outside [A-Za-z0-9_] is dropped.
QString errorNameForCode(const QString &code);

} // namespace tw::AutomationBus
