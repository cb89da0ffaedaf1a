#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ActionButton.h"

#include <QHeaderView>
#include <QLayout>
#include <QMenu>

namespace {
// Column widths of the source list: path, start time, duration.
constexpr int kColumnWidths[] = {387, 91, 117};
} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TfrmMain>())
{
    m_ui->setupUi(this);
    // A fixed window: no resizing, no maximise.
    m_ui->centralwidget->setFixedSize(m_ui->centralwidget->size());
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = m_ui->listViewFiles->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int c = 0; c < 3; ++c) header->resizeSection(c, kColumnWidths[c]);
    m_ui->GroupBoxEditItem->raise();

    BindActions();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BindActions()
{
    BindButtonToAction(m_ui->buttonAdd, m_ui->ActionFileAdd);
    BindButtonToAction(m_ui->buttonDelete, m_ui->ActionFileDelete);
    BindButtonToAction(m_ui->buttonClearAll, m_ui->ActionFileClearAll);
    BindButtonToAction(m_ui->buttonMoveUp, m_ui->ActionFileMoveUp);
    BindButtonToAction(m_ui->buttonMoveDown, m_ui->ActionFileMoveDown);
    BindButtonToAction(m_ui->buttonConvert, m_ui->ActionConvertNow);
    BindButtonToAction(m_ui->BitBtnOutput, m_ui->ActionSetDirectory);

    PopupMenuList = new QMenu(this);
    PopupMenuList->setObjectName("PopupMenuList");
    PopupMenuList->addAction(m_ui->ActionFileAdd);
    PopupMenuList->addAction(m_ui->ActionFileBatchAdd);
    PopupMenuList->addAction(m_ui->ActionFileDelete);
    PopupMenuList->addAction(m_ui->ActionFileClearAll);
    PopupMenuList->addSeparator();
    PopupMenuList->addAction(m_ui->ActionFileMoveUp);
    PopupMenuList->addAction(m_ui->ActionFileMoveDown);
    connect(m_ui->listViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenuList->popup(m_ui->listViewFiles->viewport()->mapToGlobal(p));
    });
}
