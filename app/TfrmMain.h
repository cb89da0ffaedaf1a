#pragma once
// The main window: the source list, the progress, the output format and its settings, the
// output folder and the Convert button. Handlers stay thin: they read the controls, call the
// logic in the libraries and write the result back.
#include <QMainWindow>
#include <memory>

namespace Ui { class TfrmMain; }
class QMenu;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain* ui() const { return m_ui.get(); }
    QMenu* PopupMenuList = nullptr; // the source list's pop-up menu

private:
    void BindActions();

    std::unique_ptr<Ui::TfrmMain> m_ui;
};
