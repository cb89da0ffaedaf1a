#include "TfrmHelpDialog.h"
#include "ui_TfrmHelpDialog.h"

TfrmHelpDialog::TfrmHelpDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TfrmHelpDialog>())
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
}

TfrmHelpDialog::~TfrmHelpDialog() = default;
