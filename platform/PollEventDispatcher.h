#pragma once
// An event dispatcher for a thread of our own that serves only Qt's sockets, timers and posted
// events (the local API's thread): Qt's plain poll(2) loop, in place of the GLib main context
// that Qt gives every new thread on a desktop build. It has no GLib sources to check on each
// pass and wakes its thread with at most one write per pass, however many events are posted.
class QAbstractEventDispatcher;

namespace tw {

// A new dispatcher, for QThread::setEventDispatcher before the thread starts.
QAbstractEventDispatcher *newPollEventDispatcher();

} // namespace tw
