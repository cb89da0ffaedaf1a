/*
 * Fills the About dialog's table with the program's own libraries followed by those the encoder
 * reports. The encoder is asked once, on a detached thread, which hands the answer back through
 * the application object on the main thread; a QPointer drops that answer if the dialog is gone by
 * then. Fill rebuilds the table and status line from scratch, on each showing, each text change
 * and the answer's arrival.
 */
#include "TfrmAbout.h"
#include "ui_TfrmAbout.h"

#include "engine/ProgressParser.h"
#include "engine/TFFMpeg.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "profiles/ProfileCipher.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QtGlobal>

#include <thread>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "unknown"
#endif

TfrmAbout::TfrmAbout(std::string programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TfrmAbout>()), m_programDir(std::move(programDir))
{
    m_ui->setupUi(this);
    setModal(false);
    m_ui->tableLibraries->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->tableLibraries->header()->setStretchLastSection(true);
    connect(m_ui->buttonClose, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { buttonCloseClick(); }); });
    connect(this, &TfrmAbout::TextsChanged, this, &TfrmAbout::Fill);
    Fill();
}

TfrmAbout::~TfrmAbout() = default;

std::vector<engine::LibraryLicence> TfrmAbout::ProgramLibraries()
{
    return {{"Qt", qVersion(), "LGPL-3.0-only"}, {"Nettle", profiles::CipherLibraryVersion(), "LGPL-3.0-or-later"}};
}

void TfrmAbout::ShowAbout()
{
    if (!m_asked) {
        m_asked = true;
        // The encoder answers in a tenth of a second, but one that hangs is given up on only
        // after a few seconds: the window goes on meanwhile.
        const QPointer<TfrmAbout> self(this);
        // The program directory is copied into the thread, so it reads nothing of the dialog.
        std::thread([self, programDir = m_programDir] {
            std::vector<engine::LibraryLicence> libraries = engine::AskEncoderLibraries(programDir);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, libraries = std::move(libraries)]() mutable {
                    // Runs on the main thread, since the queued call targets the application
                    // object, which outlives the dialog; self is null once the dialog is deleted.
                    if (self) self->TakeEncoderAnswer(std::move(libraries));
                },
                Qt::QueuedConnection);
        }).detach();
    }
    Fill();
    show();
    raise();
    activateWindow();
}

void TfrmAbout::buttonCloseClick() { hide(); }

void TfrmAbout::TakeEncoderAnswer(std::vector<engine::LibraryLicence> libraries)
{
    m_encoderLibraries = std::move(libraries);
    // An empty list still counts as answered; Fill then reports the encoder as silent.
    m_answered = true;
    Fill();
    emit EncoderAnswerIn();
}

void TfrmAbout::Fill()
{
    const QString title = platform::ApplicationTitle();
    // An empty application title falls back to the built-in name.
    m_ui->labelProduct->setText(title.isEmpty() ? QStringLiteral("Corvane") : title);
    m_ui->labelVersion->setText(
        platform::FromSystemBytes(engine::FormatTexts(platform::ToSystemBytes(m_msgVersion), {CORVANE_VERSION})));
    m_ui->tableLibraries->setHeaderLabels({m_columnLibrary, m_columnVersion, m_columnLicence});
    // Cleared first: each call rebuilds every row, so repeated calls never duplicate them.
    m_ui->tableLibraries->clear();
    std::vector<engine::LibraryLicence> rows = ProgramLibraries();
    rows.insert(rows.end(), m_encoderLibraries.begin(), m_encoderLibraries.end());
    for (const engine::LibraryLicence& l : rows)
        new QTreeWidgetItem(m_ui->tableLibraries, {QString::fromStdString(l.Name), QString::fromStdString(l.Version),
                                                   QString::fromStdString(l.Licence)});
    QString problem;
    // The asking message until the answer comes; after it, a message naming the encoder's full
    // path, only when the encoder named no library.
    if (!m_answered)
        problem = m_msgAsking;
    else if (m_encoderLibraries.empty())
        problem = platform::FromSystemBytes(engine::FormatTexts(
            platform::ToSystemBytes(m_msgEncoderSilent),
            {platform::WithTrailingSlash(m_programDir) + engine::TFFMpeg::ExecutableName()}));
    m_ui->labelEncoderProblem->setText(problem);
    m_ui->labelEncoderProblem->setVisible(!problem.isEmpty());
}
