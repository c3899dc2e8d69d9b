#pragma once

// Harvexa's main window: a small browser with a results panel. The window lays out its controls
// (MainWindowLayout) and routes every command to a handler named after the control or menu entry
// that raises it. Each handler hands its work to the class that owns that behaviour; the handlers
// whose behaviour is still to come are empty.

#include <QMainWindow>

#include <memory>

class QAction;

namespace hvx {

class MainWindowLayout;

class TfrmMyBrowser final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMyBrowser)

public:
    explicit TfrmMyBrowser(QWidget* parent = nullptr);
    ~TfrmMyBrowser() override;

    // Every control and menu entry of the window, by name.
    const MainWindowLayout& controls() const { return *m_controls; }

public slots:
    // Capture tool bar and timer menu.
    void btnCaptureClick();
    void btnTimerClick();
    void N0second1Click(QAction* entry);
    void Clearinternetcookies1Click();

    // Results panel and the "Data" menu.
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton2Click();
    void ToolButton5Click();
    void PageControl1Change(int index);

    // Address bar, navigation tool bar and browser tabs.
    void btnGoClick();
    void ToolbtnBackClick();
    void ToolBtnForwardClick();
    void ToolBtnStopClick();
    void ToolBtnRefreshClick();
    void ToolBtnHomeClick();
    void ToolbtnHVXClick();
    void btnPixClick();
    void PageControlMouseDown(const QPoint& pos);
    void CloseTab1Click();
    void DuplicateTab1Click();

    // Appearance.
    void tbSplitScreenClick();
    void Interface1Click();
    void Addressbar1Click();
    void NavigationBar1Click();

    // Main menu.
    void HVXStartPage1Click();
    void Goto1Click();
    void Exit1Click();
    void Getsupport1Click();
    void VisitHVXonline1Click();
    void N9Click();

private:
    void connectCommands();

    std::unique_ptr<MainWindowLayout> m_controls;
};

} // namespace hvx
