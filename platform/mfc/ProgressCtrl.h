#pragma once
// MFC's progress bar. StepIt wraps to the lower bound when it passes the upper.
#include "platform/mfc/Wnd.h"

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    int GetPos() const;
    // The previous position; the new one is kept within the range.
    int SetPos(int position);
    int SetStep(int step);
    int StepIt();
};
