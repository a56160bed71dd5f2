// Members of the main form that the menus call and that other areas of the
// window provide; each body here is a stand-in until its owner lands.
#include "app/frm_midi.h"

void TFrmMIDI::ShowPluginSettings() {}  // replaced when settings lands
// Replaced when the plug-in settings window lands.
void TFrmMIDI::ShowPluginSettingsAt(const std::wstring&, const std::wstring&) {}
void TFrmMIDI::RefreshPluginSettingsWindow() {}  // replaced when settings lands
