// The names under which the program keeps its settings, spelled out once: the
// maker's and the product's folders below the application-data folder, and
// the maker's and the program's registry keys below HKEY_CURRENT_USER\Software.
// Macros, so that paths can be joined from them as literals.
#pragma once

#define ZR_MAKER_NAME            L"Tesmer's Soft"
#define ZR_PRODUCT_NAME          L"Orvane Player"
#define ZR_REGISTRY_PROGRAM_NAME L"ZrMIDI Player"
