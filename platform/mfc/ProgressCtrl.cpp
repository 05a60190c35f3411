#include "platform/mfc/ProgressCtrl.h"

#include <QProgressBar>
#include <QVariant>

namespace {

constexpr const char *kStepProperty = "afxStep";

QProgressBar *barOf(QWidget *widget) { return qobject_cast<QProgressBar *>(widget); }

int stepOf(const QProgressBar *bar)
{
    QVariant step = bar->property(kStepProperty);
    return step.isValid() ? step.toInt() : 10;
}

} // namespace

void CProgressCtrl::SetRange(short lower, short upper) { SetRange32(lower, upper); }

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (QProgressBar *bar = barOf(GetSafeHwnd()))
        bar->setRange(lower, upper);
}

int CProgressCtrl::GetPos() const
{
    QProgressBar *bar = barOf(GetSafeHwnd());
    return bar ? bar->value() : 0;
}

int CProgressCtrl::SetPos(int position)
{
    QProgressBar *bar = barOf(GetSafeHwnd());
    if (!bar)
        return 0;
    int previous = bar->value();
    bar->setValue(position < bar->minimum() ? bar->minimum() : position > bar->maximum() ? bar->maximum() : position);
    return previous;
}

int CProgressCtrl::SetStep(int step)
{
    QProgressBar *bar = barOf(GetSafeHwnd());
    if (!bar)
        return 0;
    int previous = stepOf(bar);
    bar->setProperty(kStepProperty, step);
    return previous;
}

int CProgressCtrl::StepIt()
{
    QProgressBar *bar = barOf(GetSafeHwnd());
    if (!bar)
        return 0;
    int previous = bar->value();
    int next = previous + stepOf(bar);
    if (next > bar->maximum())
        next = bar->minimum() + (next - bar->maximum());
    bar->setValue(next < bar->minimum() ? bar->minimum() : next > bar->maximum() ? bar->maximum() : next);
    return previous;
}
