#pragma once
// Private to the MFC stand-in: the toolkit window of a top-level CWnd. It turns
// the toolkit's paint, close, key and context-menu events into the window's
// messages.
#include <QWidget>

class CWnd;
class QPainter;

namespace afx {

class WindowHost : public QWidget {
public:
    WindowHost(CWnd *owner, QWidget *ownerWindow);
    ~WindowHost() override;

    QPainter *activePainter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CWnd *owner() const;
    void showSystemMenu(const QPoint &at);

    QPainter *m_painter = nullptr;
};

} // namespace afx
