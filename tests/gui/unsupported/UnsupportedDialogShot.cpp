// Shows the unsupported-format dialog with English or Chinese captions, as the language files
// would set them, and saves a picture of it:  unsupported_dialog_shot en|zh <out.png>
// Run it under xvfb-run to see the real fonts.
#include "app/TfrmUnSupportFormat.h"
#include "app/ui_TfrmUnSupportFormat.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// One language's dialog captions as UTF-8 text; pattern is the notice template whose %s receives
// the extension list when the dialog is shown.
struct Captions
{
    const char* title;
    const char* yes;
    const char* no;
    const char* errorMsg;
    const char* send;
    const char* pattern;
    const char* name;
    const char* email;
    const char* order;
    const char* orderNotice;
};

const Captions kEnglish{
    "Unsupported format",
    "Yes",
    "No",
    "If the files still fail after you installed the decoder, please send us the error information below:",
    "Send Report",
    "The decoder for %s files is missing on this system, so these files were not converted. "
    "Open our web site now to download and install the decoder?",
    "Name:",
    "E-mail:",
    "Order ID:",
    "(optional)"};

// The Chinese set is UTF-8 in the source as well and goes through the same fromUtf8 calls as the
// English.
const Captions kChinese{
    "不支持的格式",
    "是",
    "否",
    "如您安装解码器后，仍然无法转换，请将以下错误信息发送给我们：",
    "发送报告",
    "由于系统中缺少%s格式的解码器，故此类文件未转换成功。现在是否打开我们的官方网站以下载相关的解码器并安装？",
    "姓名：",
    "电子邮件：",
    "订单号：",
    "（可选）"};

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong arguments, 1 a failed save, and 0 a saved picture.
    if (argc != 3 || (std::strcmp(argv[1], "en") != 0 && std::strcmp(argv[1], "zh") != 0)) {
        std::fprintf(stderr, "usage: %s en|zh <out.png>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // Any language argument other than "zh" that passed the check is "en".
    const Captions& c = std::strcmp(argv[1], "zh") == 0 ? kChinese : kEnglish;

    TfrmUnSupportFormat dlg;
    auto* ui = dlg.ui();
    dlg.setWindowTitle(QString::fromUtf8(c.title));
    ui->ButtonDownloadCodecs->setText(QString::fromUtf8(c.yes));
    ui->ButtonCancel->setText(QString::fromUtf8(c.no));
    ui->LabelErrorMsg->setText(QString::fromUtf8(c.errorMsg));
    ui->ButtonSendErrorReport->setText(QString::fromUtf8(c.send));
    ui->LabelUserName->setText(QString::fromUtf8(c.name));
    ui->LabelUserEmail->setText(QString::fromUtf8(c.email));
    ui->LabelOrderID->setText(QString::fromUtf8(c.order));
    ui->LabelOrderIDNotice->setText(QString::fromUtf8(c.orderNotice));
    // UnsupportedPattern holds bytes rather than a QString, so the caption is converted to the
    // system's byte encoding first.
    dlg.UnsupportedPattern = platform::ToSystemBytes(QString::fromUtf8(c.pattern));
    // Two extensions, so the picture shows how the list reads inside the notice.
    dlg.ExtensionList = ".rm,.mkv";
    ui->RichEditErrorMsg->setPlainText("roza9d.exe -i \"/home/user/clip.rm\" -y \"/home/user/out/clip.mp4\"\n"
                                       "/home/user/clip.rm: Invalid data found when processing input");
    dlg.show();

    int rc = 1;
    // The grab is delayed by 300 ms so the event loop can lay out and paint the dialog first. rc
    // is captured by reference and returned once exec() ends.
    QTimer::singleShot(300, [&] {
        // The output path is decoded from the local 8-bit encoding, so paths in the locale's
        // charset work; a failed save leaves rc at 1.
        rc = dlg.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
