// The unsupported-format dialog and the error report, posted to a real HTTP server on
// 127.0.0.1 and compared byte for byte.
#include "app/BugReport.h"
#include "LocalHttpServer.h"
#include "app/TfrmCommon.h"
#include "app/TfrmUnSupportFormat.h"
#include "app/ui_TfrmUnSupportFormat.h"

#include "platform/Desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>

namespace {

// QApplication keeps references to argc and argv for its whole life, so they live at namespace
// scope.
int argc = 1;
char arg0[] = "unsupported";
char* argv[] = {arg0, nullptr};

// Binary, truncating output writes CR, NUL and high bytes unchanged and replaces any earlier
// contents.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets a temporary program folder whose config points both web sites at the local
// server, plus an English language file naming the product. Hooks collect error texts and opened
// addresses instead of showing or launching them. The dialog is fresh, with a fixed notice
// pattern, e-mail prompt and extension list.
class UnsupportedFormatTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The report must reach the local server, not a proxy of the machine running the test.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(v);
        // One QApplication serves the whole suite, since only one may exist at a time; it is
        // created after the proxy variables are removed.
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() { delete app; }

    void SetUp() override
    {
        // The trailing slash lets file paths be formed by plain concatenation.
        dir = prog.path().toStdString() + "/";
        QDir(prog.path()).mkpath("language");
        // Language 2 writes en.ini, so the default product name comes from this English caption.
        WriteProgramFolder(2, "[frmMain]\ncaption=Corvane Converter\n");
        platform::SetErrorHook([this](const QString& m) { errors.append(m); });
        platform::SetOpenAddressHook([this](const QString& a) { opened.append(a); });
        dlg = std::make_unique<TfrmUnSupportFormat>();
        dlg->UnsupportedPattern = "Missing decoder for %s";
        dlg->PleaseInputEmailText = "Please enter your e-mail address.";
        dlg->ExtensionList = ".rm,.mkv";
    }

    void TearDown() override
    {
        dlg.reset();
        delete frmCommon;
        // Nulling the global lets the next SetUp's WriteProgramFolder delete null instead of a
        // freed object.
        frmCommon = nullptr;
    }

    // A program folder whose site is the local server, with one language file.
    void WriteProgramFolder(int language, const std::string& languageFile)
    {
        WriteFile(dir + "config.ini", "[common]\nlanguage=" + std::to_string(language)
                                          + "\n[web]\nenglishSite=" + server.BaseUrl().toStdString()
                                          + "\nchineseSite=" + server.BaseUrl().toStdString() + "/\n");
        WriteFile(dir + (language == 1 ? "language/gb.ini" : "language/en.ini"), languageFile);
        // A new TfrmCommon is built so it reads the files just written; the 1000 ms timeout keeps
        // the silent-server cases short.
        delete frmCommon;
        frmCommon = new TfrmCommon(dir);
        frmCommon->BugReportTimeoutMs = 1000;
    }

    void Fill(const QString& name, const QString& email, const QString& order, const QString& debug)
    {
        dlg->ui()->EditUserName->setText(name);
        dlg->ui()->EditUserEmail->setText(email);
        dlg->ui()->EditOrderID->setText(order);
        dlg->ui()->RichEditErrorMsg->setPlainText(debug);
    }

    // Clicks Send with an answer queued for the message box, so a send that unexpectedly
    // succeeds can't block the test; an answer left unused is taken back.
    void Send()
    {
        // If the click asked no question, the queued Ok is still waiting. A throwaway Ask consumes
        // it, and removeLast drops the question that Ask recorded, so AskedQuestions is left as
        // the click left it.
        platform::QueueAnswer(QMessageBox::Ok);
        const qsizetype asked = platform::AskedQuestions().size();
        dlg->ui()->ButtonSendErrorReport->click();
        if (platform::AskedQuestions().size() == asked) {
            platform::Ask(nullptr, {}, QMessageBox::Ok);
            platform::AskedQuestions().removeLast();
        }
    }

    static QApplication* app;
    QTemporaryDir prog;
    std::string dir;
    LocalHttpServer server;
    std::unique_ptr<TfrmUnSupportFormat> dlg;
    QStringList errors;
    QStringList opened;
};
QApplication* UnsupportedFormatTest::app = nullptr;

// --- The form body ---------------------------------------------------------------------

TEST(FormEncoding, EveryByteHasOneForm)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // Only ASCII letters and digits pass unchanged and a blank becomes '+'. Every other byte
    // becomes uppercase %XX, including NUL and bytes from 0x80 up; the explicit length 4 keeps the
    // NUL in the string.
    const Case cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"ab cd", "ab+cd"},
        {"&=+", "%26%3D%2B"},
        {"-._~*@/", "%2D%2E%5F%7E%2A%40%2F"}, // unreserved URL characters are encoded too
        {"\r\n", "%0D%0A"},
        {std::string("\x00\x7F\x80\xFF", 4), "%00%7F%80%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(bugreport::EncodeFormValue(c.in), c.out) << c.in;
}

TEST(FormEncoding, AnswerTextTrimsAndNamesAnEmptyAnswer)
{
    // Whitespace and control bytes are trimmed at both ends, though a trailing 0x7F stays. Only a
    // truly empty answer becomes "Error"; a blank one becomes empty.
    EXPECT_EQ(bugreport::AnswerText("  OK\r\n"), "OK");
    EXPECT_EQ(bugreport::AnswerText(""), "Error");
    EXPECT_EQ(bugreport::AnswerText("  \t"), "");
    EXPECT_EQ(bugreport::AnswerText("\x01Thanks, we got it.\x7F"), "Thanks, we got it.\x7F");
}

// language 1 writes the file as gb.ini and any other value as en.ini; body is the exact expected
// form body.
struct BodyCase
{
    const char* name;
    int language;
    const char* languageFile;
    QString userName, email, order, debug;
    const char* body;
};

// gtest prints a parameter through this, so failures name the case rather than dumping its bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class ReportBodyTest : public UnsupportedFormatTest, public ::testing::WithParamInterface<BodyCase>
{
};

// Each case rebuilds the program folder over the fixture's default, sends once and checks the
// single POST's path, content type and exact body. On success the dialog hides and no error is
// reported.
TEST_P(ReportBodyTest, PostsTheFieldsByteForByte)
{
    const BodyCase& c = GetParam();
    WriteProgramFolder(c.language, c.languageFile);
    server.answer.body = "OK";
    dlg->show();
    Fill(c.userName, c.email, c.order, c.debug);
    Send();

    ASSERT_EQ(server.requests.size(), 1) << errors.join('\n').toStdString();
    const RecordedRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/bug_report_submit.php");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.body.toStdString(), c.body);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(dlg->isVisible());
}

// Fields always go in the order user_name, user_email, order_id, debug_info, product_name, each
// followed by '&', the last one included. A '\n' in the debug text goes out as %0D%0A. The GBK
// caption bytes arrive re-encoded as UTF-8, and a language file without the caption key sends an
// empty product_name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportBodyTest,
    ::testing::Values(
        BodyCase{"empty_name_and_order", 2, "[frmMain]\ncaption=Corvane Converter\n", "", "me@example.org", "", "log",
                 "user_name=&user_email=me%40example%2Eorg&order_id=&debug_info=log&product_name=Corvane+Converter&"},
        BodyCase{"reserved_characters_and_blank", 2, "[frmMain]\ncaption=Corvane\n", "a&b=c+d e", " ", "A-1", "",
                 "user_name=a%26b%3Dc%2Bd+e&user_email=+&order_id=A%2D1&debug_info=&product_name=Corvane&"},
        BodyCase{"two_line_debug_text", 2, "[frmMain]\ncaption=Corvane\n", "ab cd", "x", "7", "first line\nsecond",
                 "user_name=ab+cd&user_email=x&order_id=7&debug_info=first+line%0D%0Asecond&product_name=Corvane&"},
        // The Chinese language file is GBK; the report goes out in the locale's charset (UTF-8).
        BodyCase{"chinese_product_name", 1, "[frmMain]\ncaption=\xD7\xAA\xBB\xBB\xC6\xF7\n", QString::fromUtf8("张三"),
                 "z@example.cn", "", QString::fromUtf8("无法解码"),
                 "user_name=%E5%BC%A0%E4%B8%89&user_email=z%40example%2Ecn&order_id=&"
                 "debug_info=%E6%97%A0%E6%B3%95%E8%A7%A3%E7%A0%81&product_name=%E8%BD%AC%E6%8D%A2%E5%99%A8&"},
        // A file with texts but without this key (a file with none of the texts is no language
        // file: the built-in English texts stand in for it).
        BodyCase{"no_language_file_key", 2, "[frmMain]\nActionFileAdd=Add\n", "n", "e", "o", "d",
                 "user_name=n&user_email=e&order_id=o&debug_info=d&product_name=&"}),
    [](const auto& info) { return std::string(info.param.name); });

// The language file is rewritten between sends, and the key spelled Caption still counts. The
// second body carrying the new name shows the product name is not cached.
TEST_F(UnsupportedFormatTest, ProductNameIsReadAtEachSend)
{
    server.answer.body = "OK";
    dlg->show();
    Fill("n", "e", "", "");
    Send();
    WriteFile(dir + "language/en.ini", "[frmMain]\nCaption=Renamed\n");
    dlg->show();
    Send();
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[0].body.endsWith("&product_name=Corvane+Converter&"));
    EXPECT_TRUE(server.requests[1].body.endsWith("&product_name=Renamed&"));
}

// --- The answer ------------------------------------------------------------------------

TEST_F(UnsupportedFormatTest, AnswerIsShownTrimmedAndTheDialogHides)
{
    struct Case
    {
        QByteArray body;
        QString shown;
    };
    // A body of blanks shows an empty text, while an empty body shows "Error", as AnswerText does.
    const Case cases[] = {{"  OK\r\n", "OK"}, {"", "Error"}, {"   ", ""}, {"Thanks!", "Thanks!"}};
    for (const Case& c : cases) {
        server.answer.body = c.body;
        // Cleared for each case, so index 0 holds this case's answer.
        platform::AskedQuestions().clear();
        dlg->show();
        Fill("n", "e@x", "", "d");
        Send();
        ASSERT_EQ(platform::AskedQuestions().size(), 1) << c.body.toStdString();
        EXPECT_EQ(platform::AskedQuestions()[0], c.shown);
        EXPECT_FALSE(dlg->isVisible());
    }
    EXPECT_TRUE(errors.isEmpty());
}

// --- Failures ----------------------------------------------------------------------------

struct FailureCase
{
    const char* name;
    // Either changes the server's canned answer or replaces the site address before the config is
    // written.
    std::function<void(LocalHttpServer&, std::string& configSite)> arrange;
    const char* inMessage; // a part of the error box's text
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ReportFailureTest : public UnsupportedFormatTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A failure must give exactly one error text containing the case's phrase and no message box. The
// dialog stays open with its fields kept and Send enabled again.
TEST_P(ReportFailureTest, ShowsTheErrorAndKeepsTheDialogOpen)
{
    std::string site = server.BaseUrl().toStdString();
    GetParam().arrange(server, site);
    // The config written here has only englishSite and no language entry.
    WriteFile(dir + "config.ini", "[web]\nenglishSite=" + site + "\n");
    delete frmCommon;
    frmCommon = new TfrmCommon(dir);
    frmCommon->BugReportTimeoutMs = 1000;

    dlg->show();
    Fill("name", "e@x", "42", "the log");
    Send();

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(GetParam().inMessage)) << errors[0].toStdString();
    EXPECT_TRUE(platform::AskedQuestions().isEmpty());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->ui()->EditUserName->text(), "name");
    EXPECT_EQ(dlg->ui()->EditOrderID->text(), "42");
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), "the log");
    EXPECT_TRUE(dlg->ui()->ButtonSendErrorReport->isEnabled());
    // The redirect's Location points at this same server, so following it would show up as a
    // second request.
    EXPECT_LE(server.requests.size(), 1); // a redirect is not followed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFailureTest,
    ::testing::Values(FailureCase{"status_500",
                                  [](LocalHttpServer& s, std::string&) {
                                      s.answer.status = 500;
                                      s.answer.reason = "Internal Server Error";
                                      s.answer.body = "OK";
                                  },
                                  "500 Internal Server Error"},
                      FailureCase{"status_404",
                                  [](LocalHttpServer& s, std::string&) {
                                      s.answer.status = 404;
                                      s.answer.reason = "Not Found";
                                  },
                                  "404"},
                      FailureCase{"redirect",
                                  [](LocalHttpServer& s, std::string&) {
                                      s.answer.status = 302;
                                      s.answer.reason = "Found";
                                      s.answer.headers = {{"Location", s.BaseUrl() + "/elsewhere.php"}};
                                  },
                                  "redirected"},
                      FailureCase{"refused",
                                  [](LocalHttpServer&, std::string& site) {
                                      // Nothing listens on that port, so the connection is
                                      // refused.
                                      site = "http://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort());
                                  },
                                  "refused"},
                      FailureCase{"never_answers", [](LocalHttpServer& s, std::string&) { s.answer.silent = true; },
                                  "no answer within 1 s"},
                      FailureCase{"not_a_web_address",
                                  [](LocalHttpServer&, std::string& site) { site = "file:///etc"; },
                                  "not a web address"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsupportedFormatTest, SecondSendAfterAFailurePostsTheSameBody)
{
    // The first send fails with 500, so the fields stay filled for the retry.
    server.answer.status = 500;
    server.answer.reason = "Internal Server Error";
    dlg->show();
    Fill("a b", "e@x", "", "line1\nline2");
    Send();
    ASSERT_EQ(errors.size(), 1);
    ASSERT_TRUE(dlg->isVisible());

    // Resetting to a default CannedAnswer gives status 200 "OK"; the body is set after that.
    server.answer = CannedAnswer{};
    server.answer.body = "OK";
    Send();
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[1].body, server.requests[0].body);
    // The failure went to the error hook, so the only question asked is the success answer.
    EXPECT_EQ(platform::AskedQuestions(), QStringList{"OK"});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(UnsupportedFormatTest, WhileWaitingTheWindowRunsAndNoSecondSendStarts)
{
    // A silent server keeps the send waiting until the 1000 ms timeout.
    server.answer.silent = true;
    dlg->show();
    Fill("n", "e@x", "", "d");

    bool ticked = false;
    bool busyCursor = false;
    bool sendEnabled = true;
    // The timer fires 200 ms into the wait, proving events are processed. It records the cursor
    // and button state and tries two more sends, neither of which may add a request.
    QTimer::singleShot(200, [&] {
        ticked = true;
        busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        sendEnabled = dlg->ui()->ButtonSendErrorReport->isEnabled();
        dlg->ui()->ButtonSendErrorReport->click();
        // Calling the slot directly skips the disabled button, so the single request shows the
        // guard lives in the slot itself.
        dlg->ButtonSendErrorReportClick(); // the keyboard's way in, past the disabled button
    });
    Send();

    EXPECT_TRUE(ticked); // timers and painting go on during the wait
    EXPECT_TRUE(busyCursor);
    EXPECT_FALSE(sendEnabled);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(errors.size(), 1);
    // After the timeout error, the override cursor is removed and Send is enabled again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dlg->ui()->ButtonSendErrorReport->isEnabled());
}

// --- The e-mail check ----------------------------------------------------------------------

TEST_F(UnsupportedFormatTest, MissingEmailAsksForItAndSendsNothing)
{
    server.answer.body = "OK";
    dlg->show();
    Fill("n", "", "", "d");
    // Focus starts on the name field, so the move to the e-mail field can be observed.
    dlg->ui()->EditUserName->setFocus();
    Send();
    EXPECT_EQ(platform::AskedQuestions(), QStringList{"Please enter your e-mail address."});
    EXPECT_EQ(dlg->focusWidget(), dlg->ui()->EditUserEmail);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(dlg->isVisible());
}

// --- The show handling and the codec page ---------------------------------------------------

TEST_F(UnsupportedFormatTest, NoticeIsFormattedFromThePatternAtEveryShow)
{
    struct Case
    {
        std::string pattern;
        std::string list;
        QString notice;
    };
    // %s takes the whole list, duplicates included, and %% becomes %. A pattern without %s shows
    // as it is, %d stays literal, and an empty pattern gives an empty notice. The pattern is
    // formatted again at each show.
    const Case cases[] = {
        {"Missing decoder for %s", ".rm,.mkv", "Missing decoder for .rm,.mkv"},
        {"%s: 100%% sure", ".rm,.mkv,.rm", ".rm,.mkv,.rm: 100% sure"},
        {"No argument", ".rm", "No argument"},
        {"Odd %d %s", ".rm", "Odd %d .rm"},
        {"", ".rm", ""},
    };
    for (const Case& c : cases) {
        dlg->UnsupportedPattern = c.pattern;
        dlg->ExtensionList = c.list;
        dlg->show();
        EXPECT_EQ(dlg->ui()->LabelUnSupportFormat->text(), c.notice) << c.pattern;
        dlg->hide();
    }
}

TEST_F(UnsupportedFormatTest, CodecButtonOpensThePageForTheListAndStaysOpen)
{
    struct Case
    {
        std::string list;
        std::string query;
    };
    // Unlike the form body, '.' and ',' stay as they are and a blank becomes %20, not '+'. An
    // empty list leaves "format=" with nothing after it.
    const Case cases[] = {
        {".rm,.mkv", ".rm,.mkv"},
        // A file name can't add parameters, a fragment or a blank to the address.
        {".a&b=c#d e?%", ".a%26b%3Dc%23d%20e%3F%25"},
        {"", ""},
    };
    for (const Case& c : cases) {
        opened.clear();
        dlg->ExtensionList = c.list;
        dlg->show();
        dlg->ui()->ButtonDownloadCodecs->click();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toStdString(), server.BaseUrl().toStdString() + "/codecs.php?format=" + c.query);
        EXPECT_TRUE(dlg->isVisible());
    }
}

TEST_F(UnsupportedFormatTest, CancelHidesAndKeepsTheFields)
{
    dlg->show();
    Fill("n", "e", "o", "d");
    // No log file exists here, so showing again leaves the fields as typed.
    dlg->ui()->ButtonCancel->click();
    EXPECT_FALSE(dlg->isVisible());
    dlg->show();
    EXPECT_EQ(dlg->ui()->EditUserEmail->text(), "e");
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), "d");
}

TEST_F(UnsupportedFormatTest, ErrorBoxIsFilledFromTheLogOrKept)
{
    // The log lives in the program folder as logFile.txt.
    const std::string log = frmCommon->LogFile();
    ASSERT_EQ(log, dir + "logFile.txt");

    // First show without a log: the box stays empty.
    dlg->show();
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), "");
    dlg->hide();

    // The log's lines, whatever ends them; the encoder's UTF-8 text shown as text.
    WriteFile(log, "cmd line\r\nframe=1\rframe=2\n\n\xE6\x97\xA0 end\n");
    dlg->show();
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), QString::fromUtf8("cmd line\nframe=1\nframe=2\n\n无 end"));
    dlg->ui()->RichEditErrorMsg->appendPlainText("my note");
    dlg->hide();

    // No log at the next show (logging off, a new run deleted it): the edits stay.
    QFile::remove(QString::fromStdString(log));
    dlg->show();
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(),
              QString::fromUtf8("cmd line\nframe=1\nframe=2\n\n无 end\nmy note"));
    dlg->hide();

    // A new log replaces everything, and an empty one empties the box.
    WriteFile(log, "second run\n");
    dlg->show();
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), "second run");
    dlg->hide();
    WriteFile(log, "");
    dlg->show();
    EXPECT_EQ(dlg->ui()->RichEditErrorMsg->toPlainText(), "");
}

TEST_F(UnsupportedFormatTest, LogTravelsWithItsBytesAndCrLfBetweenLines)
{
    // The log's bytes are percent-encoded unchanged, high bytes included. The LF between lines
    // goes out as CRLF, and the final newline is not sent.
    WriteFile(frmCommon->LogFile(), "ffmpeg -i \"a b.rm\"\nUnknown format \xE6\x97\xA0\xC2\xA0!\n");
    server.answer.body = "OK";
    dlg->show();
    dlg->ui()->EditUserEmail->setText("e");
    Send();
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].body.toStdString(),
              "user_name=&user_email=e&order_id=&debug_info=ffmpeg+%2Di+%22a+b%2Erm%22%0D%0A"
              "Unknown+format+%E6%97%A0%C2%A0%21&product_name=Corvane+Converter&");
}

} // namespace
