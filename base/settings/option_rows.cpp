/*
 * Moves numbers and texts between settings fields and a registry key by walking a table of rows,
 * or resets those fields without the registry. The loops stop only at a null name, so a table
 * without that last row would be read past its end.
 */
#include "base/settings/option_rows.h"

#include "base/settings/reg_key.h"

void ZrLoadNumberRows(ZrRegKey& key, const ZrOptionNumberRow* rows) {
    for (const ZrOptionNumberRow* row = rows; row->name; ++row) {
        if (row->integer) {
            *row->integer = key.GetInt(row->name, row->integerDefault);
        } else {
            *row->flag = key.GetInt(row->name, row->flagDefault) != 0 ? 1 : 0;
        }
    }
}

void ZrLoadTextRows(ZrRegKey& key, const ZrOptionTextRow* rows) {
    for (const ZrOptionTextRow* row = rows; row->name; ++row) {
        key.GetStr(row->name, row->buffer, row->bytes);
    }
}

void ZrSaveNumberRows(ZrRegKey& key, const ZrOptionNumberRow* rows) {
    for (const ZrOptionNumberRow* row = rows; row->name; ++row) {
        key.SetInt(row->name, row->integer ? *row->integer : (*row->flag != 0 ? 1 : 0));
    }
}

void ZrSaveTextRows(ZrRegKey& key, const ZrOptionTextRow* rows) {
    for (const ZrOptionTextRow* row = rows; row->name; ++row) {
        key.SetStr(row->name, row->buffer);
    }
}

// A flag default is stored unchanged here, while loading reduces it to 0 or 1; a default of 2
// would give 2 here but 1 there.
void ZrDefaultNumberRows(const ZrOptionNumberRow* rows) {
    for (const ZrOptionNumberRow* row = rows; row->name; ++row) {
        if (row->integer) {
            *row->integer = row->integerDefault;
        } else {
            *row->flag = row->flagDefault;
        }
    }
}

void ZrDefaultTextRows(const ZrOptionTextRow* rows) {
    for (const ZrOptionTextRow* row = rows; row->name; ++row) {
        // GetStr likewise leaves a buffer too small for a terminator untouched.
        if (row->bytes >= 2) {
            row->buffer[0] = L'\0';
        }
    }
}
