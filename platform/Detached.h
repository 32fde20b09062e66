#pragma once
// spawnDetached: run a task whose handle nobody keeps. Nothing escapes it: an exception is
// caught, logged and handed to the detached-error handler (tests install their own).

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tw {

using DetachedErrorHandler = std::function<void(const QString &what, const QString &error)>;

void spawnDetached(QCoro::Task<void> task, QString what);

// How many detached tasks (on any thread) have not reached their end yet. Whoever shuts down
// turns the event loop until this is zero, so no suspended task outlives it.
int unfinishedDetachedTasks();

// Replaces the handler that sees every escaped exception; returns the previous one.
DetachedErrorHandler setDetachedErrorHandler(DetachedErrorHandler handler);

} // namespace tw
