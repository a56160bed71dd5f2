// The program's version as its version resource carries it; the about box
// and the DDE "Version" answer read it from the resource. No release numbers
// have been given to this program yet: these are its development numbers.
#pragma once

#define ORVAN_VERSION_NUMBERS 0, 1, 0, 0
#define ORVAN_FILE_VERSION    "0.1.0.0"
// Four fields, the version number with its letter, the release year and the
// month and day.
#define ORVAN_PRODUCT_VERSION "0.1.0.0 0.1a 2026 12/14"
#define ORVAN_COPYRIGHT       "Copyright (C) 2026 Tesmer's Soft"
#define ORVAN_COMPANY         "Tesmer's Soft"
#define ORVAN_PRODUCT_NAME    "Orvane Player"
