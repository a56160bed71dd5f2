#include "wrd/wrd_displays.h"

#include "wrd/neo_wrd.h"

namespace {

// The Sherry WRD display until the interpreter is on the tree: nothing
// opens, and the picture stays black. Replaced when sherry lands.
class TZrPendingSherryWRD : public TZrWRD {
public:
    const wchar_t* GetFileName() override { return L""; }
    bool IsOpen() override { return false; }
    bool IsFinished() override { return true; }
    void Start(ZrPlayStatus*) override {}
    void Stop() override {}
    void Close() override {}
    bool Open(IGixFile*, IGixFolder*, const ZrTempoMap*) override { return false; }
    bool Pause() override { return true; }
    void Resume() override {}

protected:
    void Paint(HDC dc, const RECT&) override {
        const RECT client = ClientRect();
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
};

}  // namespace

TZrWRD* ZrNewWrdDisplay(int kind) {
    if (kind == 1)
        return new TZrNWRD();
    return new TZrPendingSherryWRD();
}
