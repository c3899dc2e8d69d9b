#pragma once

// The status window: a small borderless window above the main window that shows one line of
// progress while the program waits on something long (the first result page of a capture, the
// writing of a workbook). It never blocks: the main window keeps working while it is shown.
//
// There is one instance while the main window lives. It keeps the message last set across hide and
// show, so a message set while hidden is what the next show() displays. A click on its free surface
// (not on the logo or a text) hides it.

#include <QWidget>

class QLabel;

namespace hvx {

class StatusWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusWindow)

public:
    // `owner`: the main window; the status window stays a window of its own above it and is
    // destroyed with it. Created hidden.
    explicit StatusWindow(QWidget* owner = nullptr);
    ~StatusWindow() override;

    // The message line (lblMessages); it stays until the next call.
    void setMessage(const QString& message);
    QString message() const;

    QLabel* Image1() const { return m_Image1; }
    QLabel* lblTitle() const { return m_lblTitle; }
    QLabel* lblMessages() const { return m_lblMessages; }

public slots:
    // A click on the free surface.
    void FormClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isFreeSurface(const QPoint& pos) const;
    void fitMessage();

    QLabel* m_Image1 = nullptr;
    QLabel* m_lblTitle = nullptr;
    QLabel* m_lblMessages = nullptr;
    bool m_pressedOnSurface = false;
};

} // namespace hvx
