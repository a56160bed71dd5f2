// The window layer: making and destroying a form of 50 controls, hiding and
// destroying a shown form (what a user waits for at every close), the same
// for a window of 50 plain system controls made without the layer (Wine's
// own cost, the floor of the layer's), and an owner-data list of 1,000,000
// rows: its first paint and a page scrolled.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <vector>

#include "bench/bench_clock.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/list_view.h"
#include "ui/panel.h"

namespace {

// One form with 50 controls of six kinds; destroyed when it goes out of scope
// as the program's forms are: the window first, which takes the controls'
// windows with it, then the control objects.
struct FiftyControls : TForm {
    // Declared in the derived struct, so the control objects are destroyed after the destructor's
    // body and before the TForm base.
    std::vector<std::unique_ptr<TWindow>> controls;

    // The body runs while the vector is still whole, so each control object outlives its window.
    // Leaving the call to the base destructor would reverse that: the controls would be gone
    // before the form's window.
    ~FiftyControls() override { DestroyHandle(); }

    // Stops at the first window that can't be made and returns false; what was made until then
    // stays owned by this object and goes with its destructor.
    bool Make() {
        TFormArgs args;
        args.className = L"TFrmBench";
        args.clientWidth = 640;
        args.clientHeight = 480;
        if (!Create(args))
            return false;
        // 50 = 8 * 6 + 2, so kinds 0 and 1 get nine controls each and the other four kinds eight.
        for (int i = 0; i < 50; ++i) {
            int kind = i % 6;
            TWindowArgs place;
            place.parent = this;
            // Five columns by ten rows: i = 7 lands in column 2, row 1, at left 250, top 50. The
            // last, i = 49, ends at 600 by 394, inside the 640 by 480 client area.
            place.left = 10 + (i % 5) * 120;
            place.top = 10 + (i / 5) * 40;
            place.width = 110;
            place.height = 24;
            place.text = L"Control";
            bool made = false;
            if (kind == 0) {
                auto button = std::make_unique<TButton>();
                TButtonArgs a;
                // Assigns only the common base part; the fields a control kind adds keep their
                // defaults.
                static_cast<TWindowArgs&>(a) = place;
                made = button->Create(a);
                // Stored even when Create failed; the shared check after the branches then ends
                // the loop.
                controls.push_back(std::move(button));
            } else if (kind == 1) {
                auto edit = std::make_unique<TEdit>();
                TEditArgs a;
                static_cast<TWindowArgs&>(a) = place;
                made = edit->Create(a);
                controls.push_back(std::move(edit));
            } else if (kind == 2) {
                auto check = std::make_unique<TCheckBox>();
                TCheckBoxArgs a;
                static_cast<TWindowArgs&>(a) = place;
                made = check->Create(a);
                controls.push_back(std::move(check));
            } else if (kind == 3) {
                auto label = std::make_unique<TLabel>();
                TLabelArgs a;
                static_cast<TWindowArgs&>(a) = place;
                made = label->Create(a);
                controls.push_back(std::move(label));
            } else if (kind == 4) {
                auto panel = std::make_unique<TPanel>();
                TPanelArgs a;
                static_cast<TWindowArgs&>(a) = place;
                made = panel->Create(a);
                controls.push_back(std::move(panel));
            } else {
                auto combo = std::make_unique<TComboBox>();
                TComboBoxArgs a;
                static_cast<TWindowArgs&>(a) = place;
                made = combo->Create(a);
                if (made)
                    combo->Add(L"item");
                controls.push_back(std::move(combo));
            }
            if (!made)
                return false;
        }
        return true;
    }
};

// A shown top-level window of 50 system controls of the kinds FiftyControls
// holds, made, hidden and destroyed through the system alone.
void MeasureWithoutTheLayer(int times, double* hidden, double* destroyed) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TFrmBenchPlain";
    RegisterClassW(&windowClass);
    // Indexed by i % 6 in the same order as the branches of FiftyControls::Make; change both
    // together, or the two measurements no longer compare like with like.
    const struct {
        const wchar_t* className;
        DWORD style;
    } kinds[] = {{L"BUTTON", BS_PUSHBUTTON},   {L"EDIT", WS_BORDER},
                 {L"BUTTON", BS_AUTOCHECKBOX}, {L"STATIC", 0},
                 {L"STATIC", SS_ETCHEDFRAME},  {L"COMBOBOX", CBS_DROPDOWNLIST}};
    *hidden = *destroyed = 0;
    // Each round adds its time divided by times, so the outputs are already means; the caller
    // prints them undivided.
    for (int n = 0; n < times; ++n) {
        HWND top = CreateWindowW(L"TFrmBenchPlain", L"", WS_OVERLAPPEDWINDOW, 0, 0, 660, 520,
                                 nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 50; ++i) {
            const auto& kind = kinds[i % 6];
            CreateWindowW(kind.className, L"Control", WS_CHILD | WS_VISIBLE | kind.style,
                          10 + (i % 5) * 120, 10 + (i / 5) * 40, 110, 24, top, nullptr, nullptr,
                          nullptr);
        }
        ShowWindow(top, SW_SHOW);
        // Handles what showing the window queued before the clock starts, so it isn't charged to
        // the hide.
        Application.ProcessMessages();
        double start = NowMs();
        ShowWindow(top, SW_HIDE);
        *hidden += (NowMs() - start) / times;
        // Shown again because the destruction measured is that of a visible window.
        ShowWindow(top, SW_SHOW);
        Application.ProcessMessages();
        start = NowMs();
        // One call takes the 50 children along, since Windows destroys child windows with their
        // parent.
        DestroyWindow(top);
        *destroyed += (NowMs() - start) / times;
        Application.ProcessMessages();
    }
}

}  // namespace

int main() {
    Application.Initialize();

    constexpr int kForms = 20;
    double start = NowMs();
    for (int i = 0; i < kForms; ++i) {
        // Scoped to the loop body, so the destructor runs inside the timed span; the form is never
        // shown here.
        FiftyControls form;
        if (!form.Make()) {
            std::fprintf(stderr, "bench_ui: the form could not be made\n");
            return 1;
        }
    }
    std::printf("ui_form_50_controls_create_destroy: %.2f ms\n", (NowMs() - start) / kForms);

    // A shown form of 50 controls hidden, shown again and destroyed, as a
    // window closes; the mean of several.
    constexpr int kShown = 5;
    double hidden = 0;
    double destroyed = 0;
    for (int i = 0; i < kShown; ++i) {
        // On the heap so that reset() can time the destruction apart from the making and showing.
        auto shown = std::make_unique<FiftyControls>();
        if (!shown->Make()) {
            std::fprintf(stderr, "bench_ui: the form could not be made\n");
            return 1;
        }
        shown->Show();
        Application.ProcessMessages();
        start = NowMs();
        shown->Hide();
        hidden += NowMs() - start;
        shown->Show();
        Application.ProcessMessages();
        start = NowMs();
        // Covers the form's window, the 50 control objects and the TForm base, in that order.
        shown.reset();
        destroyed += NowMs() - start;
        Application.ProcessMessages();
    }
    std::printf("ui_shown_form_hide: %.2f ms\n", hidden / kShown);
    std::printf("ui_shown_form_destroy: %.2f ms\n", destroyed / kShown);
    double plainHidden = 0;
    double plainDestroyed = 0;
    MeasureWithoutTheLayer(kShown, &plainHidden, &plainDestroyed);
    std::printf("ui_shown_plain_window_hide: %.2f ms\n", plainHidden);
    std::printf("ui_shown_plain_window_destroy: %.2f ms\n", plainDestroyed);

    TForm form;
    TFormArgs args;
    args.className = L"TFrmBenchList";
    args.clientWidth = 640;
    args.clientHeight = 480;
    if (!form.Create(args))
        return 1;
    // Declared after form, so on return the list is destroyed first, while its parent still
    // exists.
    TListView list;
    TListViewArgs listArgs;
    listArgs.parent = &form;
    listArgs.align = alClient;
    listArgs.columns = {{L"#", 80}, {L"Title", 300}, {L"Time", 80}};
    if (!list.Create(listArgs))
        return 1;
    // Row texts are made on request and none are stored: row 41 gives "Song title 41" in column 1
    // and "41" in the others. size bounds what is written.
    list.OnData = [](int row, int column, wchar_t* buffer, int size) {
        swprintf(buffer, size_t(size), column == 1 ? L"Song title %d" : L"%d", row);
    };
    // The still empty list is shown before the clock starts, so the figure leaves out the form's
    // first appearance.
    form.Show();
    Application.ProcessMessages();
    start = NowMs();
    list.SetRowCount(1000000);
    list.Repaint();
    std::printf("ui_list_1m_rows_first_paint: %.2f ms\n", NowMs() - start);

    constexpr int kPages = 50;
    start = NowMs();
    // 50 pages would need 20,000 rows each to reach the end, so every step really scrolls.
    for (int i = 0; i < kPages; ++i) {
        SendMessageW(list.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
        // Needed on each turn: Windows merges pending paint areas, so several scrolls could
        // otherwise end in a single paint.
        list.Update();
    }
    std::printf("ui_list_1m_rows_scroll_page: %.2f ms\n", (NowMs() - start) / kPages);
    return 0;
}
