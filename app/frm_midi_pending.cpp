// Members of the main form that the menus call and that other areas of the
// window provide; each body here is a stand-in until its owner lands.
#include "app/frm_midi.h"
