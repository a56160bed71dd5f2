// A read-only text control that lays a clickable, underlined label over every
// web address and mail address of its text. Clicking a mail address opens
// "mailto:" with it, a web address opens itself, or with Ctrl held the web
// archive's listing of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/graphics.h"
#include "ui/label.h"
#include "ui/memo.h"

enum ZrLinkKind {
    zlkWeb = 0,
    zlkMail = 1
};

struct ZrLinkSpan {
    int offset;  // character offset in the text
    int length;
    ZrLinkKind kind;
};

// The mail addresses of text, then its "http://", "https://" and "ftp://"
// addresses, at most TZrURLMemo::MaxLinks.
std::vector<ZrLinkSpan> ZrFindLinks(const std::wstring& text);

// What clicking a link opens: "mailto:" + a mail address; a web address
// itself, or with archive the web archive's listing of it (of the archived
// page's own address when link is already an archive snapshot). Empty when
// there is nothing to open.
std::wstring ZrLinkTarget(const std::wstring& link, ZrLinkKind kind, bool archive);

class TZrURLMemo : public TMemo {
public:
    static constexpr int MaxLinks = 64;
    static constexpr int MaxFontName = 63;

    TZrURLMemo();
    ~TZrURLMemo() override;

    // Read-only, word wrap, vertical scroll bar.
    bool Create(const TMemoArgs& args);

    // Finds the links, sets the text and places the labels.
    void SetLinkedText(const std::wstring& text);

    // Appearance; name and size changes apply to the labels too (an empty
    // name keeps the one there is). The link colours apply to the labels of
    // that kind and to later ones.
    void SetFontName(const std::wstring& name);
    void SetFontSize(int points);
    void SetTextColor(TColor color);
    void SetHttpColor(TColor color);
    void SetMailColor(TColor color);
    void SetBackColor(TColor color);
    // Memo and labels in "Consolas" while set.
    void SetFixedPitch(bool value);
    bool FixedPitch() const { return fixedPitch_; }

    // Searches text (A-Z folded) from the end of the selection to the end,
    // then from the start to the selection's start; selects the hit and
    // scrolls to it. False when there is none.
    bool FindText(const std::wstring& text);

    struct Link {
        std::unique_ptr<TLabel> label;
        std::unique_ptr<TFont> font;
        int offset;
        ZrLinkKind kind;
        std::wstring text;
    };
    const std::vector<Link>& Links() const { return links_; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc) override;

private:
    void FreeLinks();
    void MakeLabels(const std::wstring& text);
    // Moves each label to its character's position and shows it.
    void PlaceLabels();
    // The memo's font from name, size, colour and the fixed-pitch flag, given
    // to the memo and the labels, which are sized again.
    void ApplyFonts();
    void SizeLabel(Link& link);
    void Click(const Link& link, bool archive);

    std::vector<Link> links_;
    TFont font_;
    std::wstring fontName_;
    bool fixedPitch_ = false;
    TColor textColor_ = clWindowText;
    TColor backColor_ = clWindow;
    TColor httpColor_ = 0x00FF0000;
    TColor mailColor_ = 0x00FF0000;
    HBRUSH backBrush_ = nullptr;
};
