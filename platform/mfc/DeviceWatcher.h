#pragma once
// Private to the MFC stand-in: the watcher of /proc/self/mountinfo that posts
// WM_DEVICECHANGE (DBT_DEVNODES_CHANGED) to every top-level window when the
// mount table changes. The kernel signals a change with POLLPRI. One message per
// window is pending at a time: changes that come before it is taken fold into it.
class QObject;

namespace afx {

class DeviceWatcher {
public:
    // Top-level windows join when created and leave before they are destroyed;
    // the watcher thread runs while at least one window is registered.
    static void add(QObject *window);
    static void remove(QObject *window);
    // The window took its pending message; the next change posts again.
    static void delivered(QObject *window);
};

} // namespace afx
