#pragma once
#include <QApplication>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace sources_test {

// One QApplication for the whole test program, made by the first test that needs it.
inline QApplication& GuiApp()
{
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at static destruction time Qt's own globals may be gone already.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Declared as a fixture's first member, so the application exists before any widget member.
struct WithGuiApp
{
    WithGuiApp() { GuiApp(); }
};

} // namespace sources_test
