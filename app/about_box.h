// The about box: the program's version text, and one tab per outside
// component some formats need, telling whether it is installed, its version,
// time stamp and path, and what it is for.
#pragma once

#include <windows.h>

#include <string>

#include "app/url_memo.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/speed_button.h"
#include "ui/tab_control.h"

// What the about box found out about one component.
struct ZrComponentInfo {
    std::wstring name;  // as the description names it
    bool twoBuilds = false;
    // One build: [0]; two builds: [0] the 64-bit one, [1] the 32-bit one.
    struct Build {
        bool installed = false;
        std::wstring path, version, copyright, timestamp;
    } builds[2];
    std::wstring credit;     // copyright when no build gives one
    std::wstring download;   // download address
    std::wstring role;       // what it is for
    std::wstring knownGood;  // the version checked with this program
};

// The tab's text for a component.
std::wstring ZrComponentText(const ZrComponentInfo& info);

// The version resource's copyright and product version of file (first
// translation, else Japanese and then English ANSI), and its last-write time
// in local time as "yyyy/mm/dd hh:mm:ss" (empty when it cannot be opened).
void ZrReadVersionResource(const std::wstring& file, std::wstring* version, std::wstring* copyright,
                           std::wstring* timestamp);
// The default value of a key (32-bit view for every root but
// HKEY_CURRENT_USER), without surrounding quotes; false and empty when there
// is none.
bool ZrReadRegistryDefault(HKEY root, const wchar_t* subkey, std::wstring* value);

// The running program's file, its version text (the version resource's
// product version: four fields, the version with its letter, the release
// year and the month and day) and the release date of such a text as
// "yyyy/mm/dd".
std::wstring ZrProgramFile();
std::wstring ZrProgramVersionText();
// The maker's web site: its secure form on Windows 6 or later, else its plain
// form.
std::wstring ZrMakerSiteAddress();
std::wstring ZrReleaseDate(const std::wstring& version);

// The components in tab order, looked up now.
ZrComponentInfo ZrFindComponent(int tab);

class TAboutBox : public TForm {
public:
    static constexpr int TabCount = 6;

    bool Create(TForm* owner);

    // Fills the tab memo for the chosen component.
    void OnTabCtrlChange();

    TZrURLMemo& ProgramMemo() { return programMemo_; }
    TZrURLMemo& TabMemo() { return tabMemo_; }
    TTabControl& TabCtrl() { return tabCtrl_; }

private:
    void SpdBtnClick();
    void mDwn(TMouseButton button);

    TPanel pn1_;
    TSpeedButton spdBtn_;
    TLabel appName_;
    TZrURLMemo programMemo_;
    TTabControl tabCtrl_;
    TZrURLMemo tabMemo_;
    TButton btnOK_;
    TFont boldFont_;
    TBitmap iconGlyph_;
};
