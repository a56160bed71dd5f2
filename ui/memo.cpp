/*
 * Wraps a multi-line EDIT control that holds the text itself, so lines are counted, read and
 * appended through messages.
 */
#include "ui/memo.h"

bool TMemo::Create(const TMemoArgs& args) {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL |
                  (args.readOnly ? ES_READONLY : 0) |
                  (args.wordWrap ? 0 : ES_AUTOHSCROLL | WS_HSCROLL);
    return CreateControl(L"EDIT", args, style, WS_EX_CLIENTEDGE);
}

int TMemo::LineCount() const {
    // An empty edit control still reports one line, so the text length decides whether the count
    // is 0.
    if (!Handle() || GetWindowTextLengthW(Handle()) == 0)
        return 0;
    return int(SendMessageW(Handle(), EM_GETLINECOUNT, 0, 0));
}

std::wstring TMemo::Line(int index) const {
    if (index < 0 || index >= LineCount())
        return {};
    // EM_LINELENGTH expects a character position, not a line number, hence this step.
    LRESULT start = SendMessageW(Handle(), EM_LINEINDEX, WPARAM(index), 0);
    int length = int(SendMessageW(Handle(), EM_LINELENGTH, WPARAM(start), 0));
    // The extra unit leaves room for the size word even when the line is empty.
    std::wstring line(size_t(length) + 1, L'\0');
    // EM_GETLINE reads the buffer size from the buffer's first unit.
    *reinterpret_cast<WORD*>(line.data()) = WORD(length + 1);
    LRESULT got = SendMessageW(Handle(), EM_GETLINE, WPARAM(index), LPARAM(line.data()));
    line.resize(size_t(got));
    return line;
}

void TMemo::AddLine(const std::wstring& line) {
    if (!Handle())
        return;
    int length = GetWindowTextLengthW(Handle());
    std::wstring text = length > 0 ? L"\r\n" + line : line;
    // An empty selection at the end turns the replacement into an append.
    SendMessageW(Handle(), EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(Handle(), EM_REPLACESEL, FALSE, LPARAM(text.c_str()));
}
