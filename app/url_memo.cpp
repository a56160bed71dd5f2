/*
 * Shows read-only text in which mail and web addresses can be clicked. SetLinkedText has
 * ZrFindLinks list the addresses as spans, lays a label over the text for each span whose label
 * can be created, and PlaceLabels moves the labels to where the edit control shows those
 * characters. Whatever scrolls or rewraps the text must be followed by PlaceLabels, or the labels
 * stand in the wrong place; WndProc does this for user input and resizing. A click goes through
 * ZrLinkTarget to the replaceable zrUrlMemoOpen.
 */
#include "app/url_memo.h"

#include <shellapi.h>

namespace {

void OpenWithShell(const std::wstring& target) {
    ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

// The links this memo finds in one text, at most.
constexpr int MaxSchemeHits = 1048575;
constexpr int MaxMailHits = 1048575;
// Longer hits are dropped, not shortened. This limit covers the part before the '@'; the next two
// cover the whole link text, with '@' or scheme.
constexpr size_t MaxLocalPart = 16;
constexpr size_t MaxMailAddress = 63;
constexpr size_t MaxWebAddress = 127;

// The web archive: the start of its snapshot addresses (followed by a time
// stamp, '/', and the archived address) and of its listing of an address.
const wchar_t* const ArchiveSnapshots[] = {L"https://web.archive.org/web/",
                                           L"http://web.archive.org/web/"};
const wchar_t ArchiveListing[] = L"https://web.archive.org/web/*/";

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsAddressChar(wchar_t c) {
    return IsAsciiLetter(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == L'_';
}

// A non-ASCII letter ends the address too. A zero character is caught by the blank test, before
// wcschr would match its own terminator.
bool EndsWebAddress(wchar_t c) {
    return c > 0x7E || c <= L' ' || wcschr(L"\"'()<>[]{}", c) != nullptr;
}

// Folds ASCII letters alone, so in FindText other letters must match exactly.
wchar_t Fold(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

void FindMail(const std::wstring& text, std::vector<ZrLinkSpan>* links) {
    size_t previous = 0;  // where the local part may start: after the last '@'
    int hits = 0;
    for (size_t at = text.find(L'@'); at != std::wstring::npos && hits < MaxMailHits;
         previous = at + 1, at = text.find(L'@', at + 1), ++hits) {
        size_t start = at;
        // Goes back over address characters, but not past the previous '@', then forward to the
        // first letter: of "12.ab" before the '@' the link keeps "ab".
        while (start > previous && IsAddressChar(text[start - 1]))
            --start;
        while (start < at && !IsAsciiLetter(text[start]))
            ++start;
        if (start == at || at - start > MaxLocalPart)
            continue;
        size_t end = at + 1;
        while (end < text.size() && IsAddressChar(text[end]))
            ++end;
        const std::wstring address = text.substr(start, end - start);
        const std::wstring domain = text.substr(at + 1, end - at - 1);
        // The domain needs a dot inside it, and dots may stand neither next to the '@' nor in
        // pairs.
        if (domain.find(L'.') == std::wstring::npos || address.size() > MaxMailAddress ||
            address.find(L".@") != std::wstring::npos ||
            address.find(L"@.") != std::wstring::npos || address.find(L"..") != std::wstring::npos)
            continue;
        links->push_back({static_cast<int>(start), static_cast<int>(address.size()), zlkMail});
    }
}

void FindWeb(const std::wstring& text, const wchar_t* scheme, std::vector<ZrLinkSpan>* links) {
    const size_t schemeLength = wcslen(scheme);
    int hits = 0;
    for (size_t start = text.find(scheme); start != std::wstring::npos && hits < MaxSchemeHits;
         start = text.find(scheme, start + 1), ++hits) {
        // The character after the scheme always belongs to the address.
        size_t end = start + schemeLength + 1;
        // The text ends right after the scheme, so there is no address.
        if (end > text.size())
            continue;
        while (end < text.size() && !EndsWebAddress(text[end]))
            ++end;
        const size_t length = end - start;
        // An '@' inside the span leaves the text to FindMail, so that two labels do not cover the
        // same characters. With no '@' ahead find gives npos, which is not below end.
        if (length > MaxWebAddress || text.find(L'@', start) < end)
            continue;
        links->push_back({static_cast<int>(start), static_cast<int>(length), zlkWeb});
    }
}

}  // namespace

// Opens a link's target; tests replace it.
void (*zrUrlMemoOpen)(const std::wstring& target) = OpenWithShell;

std::vector<ZrLinkSpan> ZrFindLinks(const std::wstring& text) {
    std::vector<ZrLinkSpan> links;
    FindMail(text, &links);
    for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://"})
        FindWeb(text, scheme, &links);
    // The spans are grouped mail, http, https, ftp, not sorted by offset. A surplus is therefore
    // cut from the last groups, not from the end of the text.
    if (links.size() > static_cast<size_t>(TZrURLMemo::MaxLinks))
        links.resize(TZrURLMemo::MaxLinks);
    return links;
}

std::wstring ZrLinkTarget(const std::wstring& link, ZrLinkKind kind, bool archive) {
    if (kind == zlkMail)
        return L"mailto:" + link;
    if (!archive)
        return link;
    std::wstring page = link;
    for (const wchar_t* snapshot : ArchiveSnapshots) {
        if (link.compare(0, wcslen(snapshot), snapshot) != 0)
            continue;
        // A snapshot address is unwrapped first, so that the listing is asked for the archived
        // page and not for the snapshot: with "2020/" and a page after the prefix, the text behind
        // that slash is taken. Without the slash the target is empty and Click opens nothing.
        const size_t slash = link.find(L'/', wcslen(snapshot));
        if (slash == std::wstring::npos)
            return std::wstring();
        page = link.substr(slash + 1);
        break;
    }
    return ArchiveListing + page;
}

TZrURLMemo::TZrURLMemo() {
    // Kept apart from font_, whose name changes with fixed pitch, so that ApplyFonts can return to
    // it.
    fontName_ = font_.Name();
    font_.SetColor(textColor_);
}

TZrURLMemo::~TZrURLMemo() {
    FreeLinks();
    if (backBrush_)
        DeleteObject(backBrush_);
}

bool TZrURLMemo::Create(const TMemoArgs& args) {
    TMemoArgs memoArgs = args;
    memoArgs.readOnly = true;
    memoArgs.wordWrap = true;
    // Keeps the memo from painting over its labels, which are its child windows.
    memoArgs.style |= WS_CLIPCHILDREN;
    if (!TMemo::Create(memoArgs))
        return false;
    ApplyFonts();
    return true;
}

void TZrURLMemo::FreeLinks() {
    links_.clear();
}

// The labels come first but are hidden until the control holds the new text, because PlaceLabels
// asks it for positions. The offsets count characters of this text, so the control must hold it
// unchanged.
void TZrURLMemo::SetLinkedText(const std::wstring& text) {
    MakeLabels(text);
    SetText(text);
    PlaceLabels();
    Invalidate();
}

void TZrURLMemo::MakeLabels(const std::wstring& text) {
    FreeLinks();
    for (const ZrLinkSpan& span : ZrFindLinks(text)) {
        Link link;
        link.offset = span.offset;
        link.kind = span.kind;
        link.text = text.substr(span.offset, span.length);
        // The font lives on the heap because the label is given its address, which must stay valid
        // when links_ grows and moves its elements.
        link.font = std::make_unique<TFont>();
        link.font->Assign(font_);
        link.font->SetStyle(font_.Style() | fsUnderline);
        link.font->SetColor(span.kind == zlkWeb ? httpColor_ : mailColor_);
        link.label = std::make_unique<TLabel>();
        TLabelArgs args;
        args.parent = this;
        args.text = link.text;
        args.visible = false;
        args.noPrefix = true;
        args.color = backColor_;
        args.font = link.font.get();
        // Without SS_NOTIFY a static control lets the mouse through to its parent, and the handler
        // below would see no click.
        args.style = SS_NOTIFY;
        if (!link.label->Create(args))
            continue;
        TLabel* label = link.label.get();
        if (span.kind == zlkWeb)
            label->SetHint(L"Ctrl+Click to Internet Archive");
        // The place the link gets in the push_back below; a label that failed to be created was
        // skipped before, so the numbers stay in step. The handler keeps the index because a
        // reference would dangle once the vector grows.
        const size_t index = links_.size();
        label->OnMessage = [this, index](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
            if (message == WM_SETCURSOR) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                *result = TRUE;
                return true;
            }
            if (message == WM_LBUTTONDOWN && index < links_.size()) {
                Click(links_[index], (wParam & MK_CONTROL) != 0);
                *result = 0;
                return true;
            }
            return false;
        };
        links_.push_back(std::move(link));
        SizeLabel(links_.back());
    }
}

// Measures the text in the link's own font and changes the size alone; the position is left to
// PlaceLabels. To be called again after each change of that font.
void TZrURLMemo::SizeLabel(Link& link) {
    if (!link.label || !link.label->HandleAllocated())
        return;
    SIZE size = {0, 0};
    HDC dc = GetDC(link.label->Handle());
    HGDIOBJ old = SelectObject(dc, link.font->Handle());
    GetTextExtentPoint32W(dc, link.text.c_str(), static_cast<int>(link.text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(link.label->Handle(), dc);
    const RECT bounds = link.label->BoundsRect();
    link.label->SetBounds(bounds.left, bounds.top, size.cx, size.cy);
}

void TZrURLMemo::PlaceLabels() {
    if (!HandleAllocated())
        return;
    for (Link& link : links_) {
        const LRESULT position = SendMessageW(Handle(), EM_POSFROMCHAR, link.offset, 0);
        if (position == -1) {
            link.label->Hide();
            continue;
        }
        // The cast to short keeps the sign: a line scrolled off above the top may report 0xFFF0,
        // which is -16 and not 65520.
        const int x = static_cast<short>(LOWORD(position));
        const int y = static_cast<short>(HIWORD(position));
        link.label->SetBounds(x, y, link.label->Width(), link.label->Height());
        link.label->Show();
        link.label->Repaint();
    }
}

void TZrURLMemo::Click(const Link& link, bool archive) {
    const std::wstring target = ZrLinkTarget(link.text, link.kind, archive);
    if (target.empty())
        return;
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    zrUrlMemoOpen(target);
    SetCursor(old);
}

// The links take over name and size but keep their own underline and colour. The new font can wrap
// the text differently, so the labels are measured and then placed again.
void TZrURLMemo::ApplyFonts() {
    font_.SetName(fixedPitch_ ? std::wstring(L"Consolas") : fontName_);
    font_.SetColor(textColor_);
    SetFont(&font_);
    for (Link& link : links_) {
        link.font->SetName(font_.Name());
        link.font->SetSize(font_.Size());
        link.label->SetFont(link.font.get());
        SizeLabel(link);
    }
    PlaceLabels();
}

void TZrURLMemo::SetFontName(const std::wstring& name) {
    // An empty name keeps the old one; with fixed pitch on, a new name is stored but shows after
    // it is turned off.
    if (!name.empty())
        fontName_ = name.substr(0, MaxFontName);
    ApplyFonts();
}

void TZrURLMemo::SetFontSize(int points) {
    font_.SetSize(points);
    ApplyFonts();
}

void TZrURLMemo::SetFixedPitch(bool value) {
    fixedPitch_ = value;
    ApplyFonts();
}

void TZrURLMemo::SetTextColor(TColor color) {
    textColor_ = color;
    font_.SetColor(color);
    Invalidate();
}

void TZrURLMemo::SetHttpColor(TColor color) {
    // Stored for links made later; existing ones have fonts of their own and are recoloured in the
    // loop.
    httpColor_ = color;
    for (Link& link : links_) {
        if (link.kind == zlkWeb) {
            link.font->SetColor(color);
            link.label->Invalidate();
        }
    }
}

void TZrURLMemo::SetMailColor(TColor color) {
    mailColor_ = color;
    for (Link& link : links_) {
        if (link.kind == zlkMail) {
            link.font->SetColor(color);
            link.label->Invalidate();
        }
    }
}

void TZrURLMemo::SetBackColor(TColor color) {
    backColor_ = color;
    if (backBrush_)
        DeleteObject(backBrush_);
    // OnCtlColor makes the new brush when the memo is next painted.
    backBrush_ = nullptr;
    for (Link& link : links_)
        link.label->SetColor(color);
    Invalidate();
}

// The brush is used after this returns, so it is held in a member until the colour changes or the
// memo ends.
HBRUSH TZrURLMemo::OnCtlColor(HDC dc) {
    if (!backBrush_)
        backBrush_ = CreateSolidBrush(ColorToRGB(backColor_));
    SetBkColor(dc, ColorToRGB(backColor_));
    ::SetTextColor(dc, ColorToRGB(textColor_));
    return backBrush_;
}

bool TZrURLMemo::FindText(const std::wstring& text) {
    if (text.empty() || !HandleAllocated())
        return false;
    const std::wstring all = Text();
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    // Does not check the end of the text; search calls it only where the whole pattern still fits.
    auto matchAt = [&](size_t at) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (Fold(all[at + i]) != Fold(text[i]))
                return false;
        }
        return true;
    };
    // The first hit that starts at from or later and before last.
    auto search = [&](size_t from, size_t last) -> size_t {
        for (size_t at = from; at < last && at + text.size() <= all.size(); ++at) {
            if (matchAt(at))
                return at;
        }
        return std::wstring::npos;
    };
    // Goes on behind the selection, then wraps to the start. With characters 10 to 12 selected it
    // tries 13 to the end, then 0 to 9, so a repeated call moves to the next hit, and a sole hit
    // that is already selected gives false.
    size_t hit = search(selEnd, all.size());
    if (hit == std::wstring::npos)
        hit = search(0, selStart);
    if (hit == std::wstring::npos)
        return false;
    SendMessageW(Handle(), EM_SETSEL, hit, hit + text.size());
    SendMessageW(Handle(), EM_SCROLLCARET, 0, 0);
    // EM_SCROLLCARET is not among the messages WndProc follows, so the labels are moved here.
    PlaceLabels();
    return true;
}

LRESULT TZrURLMemo::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class goes first: the labels must be placed after the text has scrolled or wrapped
    // anew.
    const LRESULT result = TMemo::WndProc(message, wParam, lParam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_SIZE:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: PlaceLabels(); break;
    default: break;
    }
    return result;
}
