/*
 * Reads a language file and writes its texts into the windows, the open-file dialog's text store
 * and a TLanguageTexts. One static table lists, for each INI section, every key and where its text
 * goes: a named child's caption, a window title, a list header column, a stored string or a
 * property. LoadLanguageSource reads the file with a size cap, picks its encoding, and falls back
 * to the built-in English when the file is unreadable or matches no key. ApplyLanguage then walks
 * the table in order, decoding each value and dispatching on its Target. LanguageKeys exposes the
 * same table's pairs.
 */
#include "LanguageLoader.h"

#include "TfrmUnSupportFormat.h"

#include <QWidget>

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"
#include "sources/OpenFileDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

#include <strings.h>

#include <string_view>

// The bytes of en.ini, generated at build time.
extern const std::string_view kBuiltinEnglishLanguage;

namespace {

// Where a key's text goes. Property: the object is "child.property", a text property of a
// control inside the window, or ".property", one of the window's own.
enum class Target {
    // A child found by its object name; its kind decides which text is set (see SetCaption).
    Caption,
    // The title of the section's window; the row's object is ignored.
    WindowTitle,
    // The application's title, set whether or not the section has a window.
    AppTitle,
    // A column header of the window's listViewFiles, with the column number as the object.
    Header,
    // A string kept in TLanguageTexts, or a byte string of the unsupported-format dialog, for
    // later use.
    Stored,
    // Stored like Stored, and also shown at once in the window's labelCurrentInfo.
    Status,
    Property,
    OpenFileDialog // the open-file dialog's text of that key (sources::SetOpenFileDialogText)
};

// One key of a section. The fields are plain pointers, so rows built from std::string must point
// into strings that outlive every use of the table.
struct Row
{
    const char* key;
    Target target;
    const char* object; // control name, header column ("0".."2"), or stored text name
};

// Tries the kinds in this order, so an object that is several of them gets the first matching
// setter. QMenu and QAbstractButton are themselves QWidgets, which is why QWidget comes last. A
// QWidget not listed gets its window title, and a plain QObject is left alone.
void SetCaption(QObject* o, const QString& text)
{
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setWindowTitle(text);
}

// Maps a stored name to the QString field it fills, through a chain of string compares. The
// unsupported-format dialog's two patterns are byte strings, not QStrings: for them the result is
// null and *raw points at the dialog's field, but only when uns is not null. An unknown name
// leaves both null, so its text is dropped.
QString* StoredText(TLanguageTexts& t, TfrmUnSupportFormat* uns, const std::string& name, std::string** raw)
{
    *raw = nullptr;
    if (name == "StringStartCaption") return &t.StringStartCaption;
    if (name == "StringStopCaption") return &t.StringStopCaption;
    if (name == "msgStatusReady") return &t.msgStatusReady;
    if (name == "msgStatusRun") return &t.msgStatusRun;
    if (name == "msgClearAll") return &t.msgClearAll;
    if (name == "msgFolderView") return &t.msgFolderView;
    if (name == "msgFinishInfo") return &t.msgFinishInfo;
    if (name == "msgStateWaiting") return &t.msgStateWaiting;
    if (name == "msgStateConverting") return &t.msgStateConverting;
    if (name == "msgStateConverted") return &t.msgStateConverted;
    if (name == "msgStateFailed") return &t.msgStateFailed;
    if (name == "msgStateSkipped") return &t.msgStateSkipped;
    if (name == "msgStateStopped") return &t.msgStateStopped;
    if (name == "msgRunSummary") return &t.msgRunSummary;
    if (name == "msgFailedFiles") return &t.msgFailedFiles;
    if (name == "msgStateNotStarted") return &t.msgStateNotStarted;
    if (name == "msgContinueRun") return &t.msgContinueRun;
    if (name == "msgPartialKept") return &t.msgPartialKept;
    if (name == "msgSummaryStopped") return &t.msgSummaryStopped;
    if (name == "msgSummaryLeftOut") return &t.msgSummaryLeftOut;
    if (name == "msgSummaryNotStarted") return &t.msgSummaryNotStarted;
    if (name == "msgStoppedFiles") return &t.msgStoppedFiles;
    if (name == "msgLeftOutFiles") return &t.msgLeftOutFiles;
    if (name == "msgNotStartedFiles") return &t.msgNotStartedFiles;
    if (name == "msgStateKept") return &t.msgStateKept;
    if (name == "msgSizeNoLimit") return &t.msgSizeNoLimit;
    if (name == "msgSizeLimitInvalid") return &t.msgSizeLimitInvalid;
    if (name == "msgSummaryKept") return &t.msgSummaryKept;
    if (name == "msgKeptFiles") return &t.msgKeptFiles;
    if (name == "msgReasonNotMedia") return &t.msgReasonNotMedia;
    if (name == "msgReasonInput") return &t.msgReasonInput;
    if (name == "msgReasonOutput") return &t.msgReasonOutput;
    if (name == "msgReasonOptions") return &t.msgReasonOptions;
    if (name == "msgReasonOther") return &t.msgReasonOther;
    if (name == "msgStateShort") return &t.msgStateShort;
    if (name == "msgSummaryShort") return &t.msgSummaryShort;
    if (name == "msgShortFiles") return &t.msgShortFiles;
    if (name == "msgReasonShort") return &t.msgReasonShort;
    if (name == "msgStateVerified") return &t.msgStateVerified;
    if (name == "msgStateVerifiedSsim") return &t.msgStateVerifiedSsim;
    if (name == "msgStateSuspicious") return &t.msgStateSuspicious;
    if (name == "msgSummarySuspicious") return &t.msgSummarySuspicious;
    if (name == "msgSuspiciousFiles") return &t.msgSuspiciousFiles;
    if (name == "msgReasonSuspicious") return &t.msgReasonSuspicious;
    if (name == "msgUpdateFromPackage") return &t.msgUpdateFromPackage;
    if (name == "msgLanguageRestart") return &t.msgLanguageRestart;
    if (name == "msgOverWriteFile") return &t.msgOverWriteFile;
    if (name == "msgParallelAuto") return &t.msgParallelAuto;
    if (name == "msgStateLeftOut") return &t.msgStateLeftOut;
    if (name == "msgStatusBatch") return &t.msgStatusBatch;
    if (name == "msgTimeLeft") return &t.msgTimeLeft;
    if (name == "msgStartPastEnd") return &t.msgStartPastEnd;
    if (name == "msgPreviewSound") return &t.msgPreviewSound;
    if (name == "msgPreviewFailed") return &t.msgPreviewFailed;
    if (name == "msgPreviewSource") return &t.msgPreviewSource;
    if (name == "msgPreviewResult") return &t.msgPreviewResult;
    if (name == "msgPreviewMoment") return &t.msgPreviewMoment;
    if (name == "msgListTotal") return &t.msgListTotal;
    if (name == "msgQualityHigh") return &t.msgQualityHigh;
    if (name == "msgQualityNormal") return &t.msgQualityNormal;
    if (name == "msgQualitySmall") return &t.msgQualitySmall;
    if (name == "msgQualityBitrate") return &t.msgQualityBitrate;
    if (name == "msgNotifyTitle") return &t.msgNotifyTitle;
    if (name == "msgOverWriteSameName") return &t.msgOverWriteSameName;
    if (name == "msgStateFileExists") return &t.msgStateFileExists;
    // The not-added notice's texts live in the nested NotAdded struct, under keys prefixed
    // msgNotAdded.
    if (name == "msgNotAdded") return &t.NotAdded.Heading;
    if (name == "msgNotAddedType") return &t.NotAdded.Type;
    if (name == "msgNotAddedFolder") return &t.NotAdded.Folder;
    if (name == "msgNotAddedUnreadable") return &t.NotAdded.Unreadable;
    if (name == "msgNotAddedListed") return &t.NotAdded.Listed;
    if (name == "msgNotAddedMore") return &t.NotAdded.More;
    // Not returned: the caller converts the text to bytes through raw instead.
    if (uns && name == "msgUnSupportFormat") *raw = &uns->UnsupportedPattern;
    if (uns && name == "msgPleaseInputEmail") *raw = &uns->PleaseInputEmailText;
    return nullptr;
}

std::vector<Row> MainRows()
{
    // The Caption key sets the window title; WindowTitle needs no object name.
    std::vector<Row> rows{{"Caption", Target::WindowTitle, ""}};
    for (const char* a :
         {"ActionFileAdd", "ActionFileBatchAdd", "ActionConvertNow", "ActionFileDelete", "ActionFileClearAll",
          "ActionFileMoveUp", "ActionFileMoveDown", "ActionExit", "ActionSetDirectory"})
        rows.push_back({a, Target::Caption, a});
    // The digit is the column number, read back as row.object[0] - '0', so only columns 0 to 9 can
    // be addressed this way.
    rows.push_back({"ListViewItem0", Target::Header, "0"});
    rows.push_back({"ListViewItem1", Target::Header, "1"});
    rows.push_back({"ListViewItem2", Target::Header, "2"});
    rows.push_back({"ListViewItem3", Target::Header, "3"});
    rows.push_back({"ListViewItem4", Target::Header, "4"});
    rows.push_back({"ListViewItem5", Target::Header, "5"});
    rows.push_back({"groupBoxStatus", Target::Caption, "groupBoxStatus"});
    rows.push_back({"groupBoxSettings", Target::Caption, "groupBoxSettings"});
    // Here the key and the control name differ in case, and findChild matches the object name
    // exactly as written.
    rows.push_back({"groupBoxSettingsVideo", Target::Caption, "GroupBoxSettingsVideo"});
    rows.push_back({"groupBoxSettingsAudio", Target::Caption, "GroupBoxSettingsAudio"});
    rows.push_back({"groupBoxOutput", Target::Caption, "groupBoxOutput"});
    rows.push_back({"groupBoxFormat", Target::Caption, "GroupBoxFormat"});
    for (const char* c : {"LabelEditItemFile",    "LabelFileStartTime", "LabelFileDuration",    "LabelEditItemMinutes",
                          "LabelEditItemLength",  "ButtonEditItemOK",   "ButtonEditItemCancel", "labelCurrentDecrption",
                          "labelCurrentProgress", "labelOutput",        "labelVideoCodec",      "labelVideoBitrate",
                          "labelFrameRate",       "labelVideoSize",     "labelAudioCodec",      "labelAudioBitrate",
                          "labelSampleRate",      "labelChannel",       "LabelVideoAspect",     "LabelQuality",
                          "LabelSizeLimit"})
        rows.push_back({c, Target::Caption, c});
    rows.push_back({"StringStartCaption", Target::Stored, "StringStartCaption"});
    rows.push_back({"StringStopCaption", Target::Stored, "StringStopCaption"});
    // Only msgStatusReady is a Status row: besides being stored, it is shown in labelCurrentInfo
    // as soon as it is applied.
    rows.push_back({"msgStatusReady", Target::Status, "msgStatusReady"});
    for (const char* s :
         {"msgStatusRun",       "msgClearAll",       "msgFolderView",         "msgFinishInfo",      "msgStateWaiting",
          "msgStateConverting", "msgStateConverted", "msgStateFailed",        "msgStateSkipped",    "msgStateStopped",
          "msgRunSummary",      "msgFailedFiles",    "msgUpdateFromPackage",  "msgLanguageRestart", "msgParallelAuto",
          "msgStateLeftOut",    "msgStatusBatch",    "msgTimeLeft",           "msgNotifyTitle",     "msgNotAdded",
          "msgNotAddedType",    "msgNotAddedFolder", "msgNotAddedUnreadable", "msgNotAddedListed",  "msgNotAddedMore"})
        rows.push_back({s, Target::Stored, s});
    // The end-of-run summary and the reasons of failures.
    for (const char* s :
         {"msgStateNotStarted", "msgSummaryStopped", "msgSummaryLeftOut", "msgSummaryNotStarted", "msgStoppedFiles",
          "msgLeftOutFiles", "msgNotStartedFiles", "msgContinueRun", "msgPartialKept", "msgReasonNotMedia",
          "msgReasonInput", "msgReasonOutput", "msgReasonOptions", "msgReasonOther"})
        rows.push_back({s, Target::Stored, s});
    // A file that came out far shorter than its source says it lasts.
    for (const char* s : {"msgStateShort", "msgSummaryShort", "msgShortFiles", "msgReasonShort"})
        rows.push_back({s, Target::Stored, s});
    // A converted file read back: verified, or suspicious.
    for (const char* s : {"msgStateVerified", "msgStateVerifiedSsim", "msgStateSuspicious", "msgSummarySuspicious",
                          "msgSuspiciousFiles", "msgReasonSuspicious"})
        rows.push_back({s, Target::Stored, s});
    // A run stopped with its finished parts kept for the next one.
    for (const char* s : {"msgStateKept", "msgSummaryKept", "msgKeptFiles"}) rows.push_back({s, Target::Stored, s});
    // The size limit beside the format.
    for (const char* s : {"msgSizeNoLimit", "msgSizeLimitInvalid"}) rows.push_back({s, Target::Stored, s});
    rows.push_back({"msgStartPastEnd", Target::Stored, "msgStartPastEnd"});
    for (const char* s : {"msgPreviewSound", "msgPreviewFailed", "msgPreviewSource", "msgPreviewResult",
                          "msgPreviewMoment", "msgListTotal"})
        rows.push_back({s, Target::Stored, s});
    // The quality box's steps.
    for (const char* s : {"msgQualityHigh", "msgQualityNormal", "msgQualitySmall", "msgQualityBitrate"})
        rows.push_back({s, Target::Stored, s});
    rows.push_back({"ActionPreview", Target::Caption, "ActionPreview"});
    rows.push_back({"msgStateFileExists", Target::Stored, "msgStateFileExists"});
    // Static so the strings outlive every Row pointing at their c_str(). A local vector would be
    // freed when MainRows returns, leaving those rows pointing at nothing.
    static const std::vector<std::string> menus = [] {
        std::vector<std::string> m{"N_1", "N_Skin"};
        // N_Skin1 to N_Skin18.
        for (int i = 1; i <= 18; ++i) m.push_back("N_Skin" + std::to_string(i));
        m.push_back("N_Tools");
        // N_LanguageEnglish and N_LanguageChinese keep their own names in every language.
        m.push_back("N_Language");
        m.push_back("N_KeepLog");
        m.push_back("N_ParallelJobs");
        m.push_back("ActionStopRow");
        m.push_back("ActionLeaveOut");
        m.push_back("ActionStopKeep");
        m.push_back("N_OtherProducts");
        // N_Product1 to N_Product7, the captions of the other-products entries.
        for (int i = 1; i <= 7; ++i) m.push_back("N_Product" + std::to_string(i));
        for (const char* h : {"N_Help", "N_LocalHelp", "N_HomePage", "N_Support", "N_FeedBack", "N_Update", "N_About"})
            m.push_back(h);
        return m;
    }();
    // Key and object are the same name for every menu and action listed.
    for (const std::string& m : menus) rows.push_back({m.c_str(), Target::Caption, m.c_str()});
    return rows;
}

// The folder picker inside both folder dialogs.
std::vector<Row> FolderChooserRows()
{
    // Shared by frmDirectory and frmBatchAdd. The first two rows are captions of the dialog's own
    // children; the last five set properties of the child named folderChooser.
    return {{"checkBoxShowHidden", Target::Caption, "checkBoxShowHidden"},
            {"buttonNewFolder", Target::Caption, "buttonNewFolder"},
            {"placeHome", Target::Property, "folderChooser.placeHome"},
            {"placeRoot", Target::Property, "folderChooser.placeRoot"},
            {"msgFolderNotFound", Target::Property, "folderChooser.msgFolderNotFound"},
            {"msgNewFolderName", Target::Property, "folderChooser.msgNewFolderName"},
            {"msgNewFolderFailed", Target::Property, "folderChooser.msgNewFolderFailed"}};
}

// The open-file dialog is made anew each time: its texts are kept for it.
std::vector<Row> OpenFileDialogRows()
{
    // Static for the same reason as the menu names: the rows point into these strings.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const QString& key : sources::OpenFileDialogTextKeys()) k.push_back(key.toStdString());
        return k;
    }();
    std::vector<Row> rows;
    for (const std::string& key : keys) rows.push_back({key.c_str(), Target::OpenFileDialog, key.c_str()});
    return rows;
}

// Appends one row list to another, so a section can take the folder-chooser rows. rows is taken by
// value, extended and returned.
std::vector<Row> operator+(std::vector<Row> rows, const std::vector<Row>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// One INI section: its name, the window its rows act on, and its rows in the order they are
// applied.
struct Section
{
    const char* name;
    QWidget* TLanguageWindows::*window; // null member: the section sets no window
    std::vector<Row> rows;
};

// Every section and key a language file supplies, in the order they are applied.
const std::vector<Section>& Table()
{
    // Built on first use and then kept, so every caller and every Row pointer sees the same data.
    // frmUnSupportFormat and OpenFileDialog have no window member: the first gets its window in
    // ApplyLanguage, and the second needs none.
    static const std::vector<Section> table{
        {"App", nullptr, {{"Title", Target::AppTitle, ""}}},
        {"frmMain", &TLanguageWindows::frmMain, MainRows()},
        {"frmDirectory", &TLanguageWindows::frmDirectory,
         std::vector<Row>{{"caption", Target::WindowTitle, ""},
                          {"labelDiretroy", Target::Caption, "LabelDirectory"},
                          {"buttonOK", Target::Caption, "ButtonOK"},
                          {"buttonCancel", Target::Caption, "ButtonCancel"}}
             + FolderChooserRows()},
        {"frmBatchAdd", &TLanguageWindows::frmBatchAdd,
         std::vector<Row>{{"caption", Target::WindowTitle, ""},
                          {"labelDirectory", Target::Caption, "labelDirectory"},
                          {"checkBoxIsSubDirectorie", Target::Caption, "checkBoxIsSubDirectorie"},
                          {"labelFileNameExt", Target::Caption, "labelFileNameExt"},
                          {"labelNoticeFileNameExt", Target::Caption, "labelNoticeFileNameExt"},
                          {"buttonOK", Target::Caption, "buttonOK"},
                          {"buttonCancel", Target::Caption, "buttonCancel"}}
             + FolderChooserRows()},
        {"frmOverWrite",
         &TLanguageWindows::frmOverWrite,
         {{"caption", Target::WindowTitle, ""},
          {"labelDes", Target::Caption, "labelDes"},
          {"buttonOverWrite", Target::Caption, "buttonOverWrite"},
          {"buttonIgnore", Target::Caption, "buttonIgnore"},
          {"buttonAutoName", Target::Caption, "buttonAutoName"},
          {"checkBoxNotice", Target::Caption, "checkBoxNotice"},
          {"msgOverWriteFile", Target::Stored, "msgOverWriteFile"},
          {"msgOverWriteSameName", Target::Stored, "msgOverWriteSameName"}}},
        {"frmUnSupportFormat",
         nullptr,
         {{"caption", Target::WindowTitle, ""},
          {"ButtonDownloadCodecs", Target::Caption, "ButtonDownloadCodecs"},
          {"ButtonCancel", Target::Caption, "ButtonCancel"},
          {"LabelErrorMsg", Target::Caption, "LabelErrorMsg"},
          {"ButtonSendErrorReport", Target::Caption, "ButtonSendErrorReport"},
          {"msgUnSupportFormat", Target::Stored, "msgUnSupportFormat"},
          {"LabelUserName", Target::Caption, "LabelUserName"},
          {"LabelUserEmail", Target::Caption, "LabelUserEmail"},
          {"LabelOrderID", Target::Caption, "LabelOrderID"},
          {"LabelOrderIDNotice", Target::Caption, "LabelOrderIDNotice"},
          {"msgPleaseInputEmail", Target::Stored, "msgPleaseInputEmail"}}},
        {"frmHelpDialog",
         &TLanguageWindows::frmHelpDialog,
         {{"title", Target::WindowTitle, ""},
          {"labelWelcom", Target::Caption, "LabelWelcom"},
          {"labelIntroduction", Target::Caption, "LabelIntroduction"},
          {"checkBoxDontDisplay", Target::Caption, "CheckBoxDontDisplay"},
          {"ButtonYes", Target::Caption, "ButtonYes"},
          {"ButtonNo", Target::Caption, "ButtonNo"}}},
        {"OpenFileDialog", nullptr, OpenFileDialogRows()},
        {"frmOpenAddress",
         &TLanguageWindows::frmOpenAddress,
         {{"caption", Target::WindowTitle, ""},
          {"buttonCopy", Target::Caption, "buttonCopy"},
          {"buttonClose", Target::Caption, "buttonClose"},
          {"msgNoBrowser", Target::Property, ".msgNoBrowser"},
          {"msgNoMailProgram", Target::Property, ".msgNoMailProgram"},
          {"msgNoFileManager", Target::Property, ".msgNoFileManager"}}},
        {"frmAbout",
         &TLanguageWindows::frmAbout,
         {{"caption", Target::WindowTitle, ""},
          {"labelLibraries", Target::Caption, "labelLibraries"},
          {"buttonClose", Target::Caption, "buttonClose"},
          {"columnLibrary", Target::Property, ".columnLibrary"},
          {"columnVersion", Target::Property, ".columnVersion"},
          {"columnLicence", Target::Property, ".columnLicence"},
          {"msgVersion", Target::Property, ".msgVersion"},
          {"msgAsking", Target::Property, ".msgAsking"},
          {"msgEncoderSilent", Target::Property, ".msgEncoderSilent"}}},
    };
    return table;
}

} // namespace

// The English texts compiled into the program, read as ASCII. No Problem is set on it.
TLanguageSource BuiltinEnglishSource()
{
    TLanguageSource source;
    source.Texts = platform::IniText(std::string(kBuiltinEnglishLanguage));
    source.Encoding = "ASCII";
    return source;
}

TLanguageSource LoadLanguageSource(const std::string& file)
{
    // The read is capped at kMaxLanguageFileBytes. Its reason describes a failure and is used only
    // in the message below.
    const platform::RegularFileRead read = platform::ReadRegularFile(file, kMaxLanguageFileBytes);
    std::string reason = read.reason;
    TLanguageSource source;
    if (read.ok()) {
        source.Texts = platform::IniText(read.data);
        // Only a file named gb.ini, in any letter case, is decoded as GBK; every other name is
        // read as ASCII.
        source.Encoding = strcasecmp(platform::FileNameOf(file).c_str(), "gb.ini") == 0 ? "GBK" : "ASCII";
        // A file that answers none of the keys is not a language file (a truncated download,
        // a file of another kind put in its place): its "texts" would blank every window.
        bool any = false;
        std::string value;
        for (const Section& s : Table())
            for (const Row& r : s.rows) any = any || source.Texts.Find(s.name, r.key, value);
        if (any) return source;
        reason = "it holds none of the texts Corvane looks for";
    }
    // Reached when the read failed and when no key matched. reason then holds either the read's
    // reason or the "none of the texts" one.
    source = BuiltinEnglishSource();
    source.Problem = "The language file \"" + file + "\" could not be read: " + reason
                     + ". Corvane shows its built-in English texts instead. To get the interface"
                       " in your language back, restore that file (reinstalling Corvane puts it"
                       " back) and start Corvane again.";
    return source;
}

QString LanguageText(const TLanguageSource& source, const char* section, const char* key)
{
    // A key missing from the file reads as empty, so applying the file blanks that text rather
    // than keeping the old one.
    const std::string bytes = source.Texts.Read(section, key, "");
    return platform::DecodeBytes(QByteArray::fromStdString(bytes), source.Encoding);
}

std::vector<std::pair<std::string, std::string>> LanguageKeys()
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const Section& s : Table())
        for (const Row& r : s.rows) keys.emplace_back(s.name, r.key);
    return keys;
}

void ApplyLanguageFile(const std::string& file, const TLanguageWindows& w, TLanguageTexts& texts)
{
    // Loads the file, with the built-in English as fallback, then applies the result.
    ApplyLanguage(LoadLanguageSource(file), w, texts);
}

void ApplyLanguage(const TLanguageSource& source, const TLanguageWindows& w, TLanguageTexts& texts)
{
    // Sets each row's text on its target. A null window skips every target that needs one, while
    // AppTitle, OpenFileDialog and stored texts still apply.
    auto apply = [&](const char* section, QWidget* window, const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            const QString text = LanguageText(source, section, row.key);
            switch (row.target) {
            case Target::AppTitle: platform::SetApplicationTitle(text); break;
            case Target::WindowTitle:
                if (window) window->setWindowTitle(text);
                break;
            case Target::Caption:
                if (window) {
                    // A control missing from the window is skipped without notice.
                    if (QObject* o = window->findChild<QObject*>(row.object)) SetCaption(o, text);
                }
                break;
            case Target::Property:
                if (window) {
                    const QString target = QString::fromLatin1(row.object);
                    const int dot = target.indexOf(u'.');
                    // For "folderChooser.placeHome", dot is 13, so the child folderChooser gets
                    // the property placeHome. For ".msgNoBrowser", dot is 0, so the window itself
                    // gets msgNoBrowser.
                    QObject* o = dot == 0 ? window : window->findChild<QObject*>(target.left(dot));
                    // Qt adds a name the class does not declare as a dynamic property, so a
                    // mistyped property name is accepted without any error.
                    if (o) o->setProperty(target.mid(dot + 1).toLatin1().constData(), text);
                }
                break;
            // The window is not consulted: the text goes to the dialog's text store whatever the
            // section's window is.
            case Target::OpenFileDialog: sources::SetOpenFileDialogText(QString::fromLatin1(row.object), text); break;
            case Target::Header:
                if (window) {
                    // The header needs the list's model; without a list or a model, the text is
                    // dropped.
                    if (auto* list = window->findChild<QTreeView*>("listViewFiles"); list && list->model())
                        list->model()->setHeaderData(row.object[0] - '0', Qt::Horizontal, text);
                }
                break;
            case Target::Stored:
            case Target::Status: {
                std::string* raw = nullptr;
                // Stored into TLanguageTexts when the name maps to a QString; otherwise raw may
                // point at the dialog's byte string.
                if (QString* s = StoredText(texts, w.frmUnSupportFormat, row.object, &raw)) *s = text;
                // The dialog's own texts stay bytes until the dialog formats them.
                if (raw) *raw = platform::ToSystemBytes(text);
                if (row.target == Target::Status && window) {
                    if (auto* info = window->findChild<QLabel*>("labelCurrentInfo")) {
                        info->setText(text);
                        // The label shows the text and also carries it as its tooltip.
                        info->setToolTip(text);
                    }
                }
                break;
            }
            }
        }
    };

    for (const Section& s : Table()) {
        // The section's member pointer is read on w; a section without one gets a null window.
        QWidget* window = s.window ? w.*(s.window) : nullptr;
        // This section's table entry has no member pointer, so its window is taken from
        // w.frmUnSupportFormat here, by section name.
        if (std::string(s.name) == "frmUnSupportFormat") window = w.frmUnSupportFormat;
        apply(s.name, window, s.rows);
    }
    // Schedules a repaint of the help dialog once every section has been applied.
    if (w.frmHelpDialog) w.frmHelpDialog->update();
}
