#include "platform/mfc/MessagePump.h"

#include "platform/mfc/QtBridge.h"

#include <QApplication>
#include <QMetaObject>

void AfxPumpMessages()
{
    afx::ensureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AfxPostTask(std::function<void()> task)
{
    QMetaObject::invokeMethod(afx::ensureApplication(), std::move(task), Qt::QueuedConnection);
}
