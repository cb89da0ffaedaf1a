#include "TfrmUnSupportFormat.h"
#include "ui_TfrmUnSupportFormat.h"

TfrmUnSupportFormat::TfrmUnSupportFormat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TfrmUnSupportFormat>())
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
}

TfrmUnSupportFormat::~TfrmUnSupportFormat() = default;
