// The converter kind: its plug-in record and its in-process wrapper. A
// converter turns a file into another file the player can play (a Standard
// MIDI File made from a MIDI variant, a WAV file) and can read a file's tags.
// Wrappers through the runner come with the runner: until then every path
// that would use one fails and says so.
#pragma once

#include "gix/gix_converter.h"
#include "gix/plugin_record.h"
#include "gix/plugin_wrapper.h"

class ZrCnvGixManager;

class IGixConverterWrapper : public IZrGixWrapper {
public:
    // Creates the output folder and opens the converter on file; 1 on
    // success, else 0. folder may be null.
    virtual uint32_t Open(IGixFile* file, IGixFolder* folder) = 0;

    // The opened converter, null until Open succeeded.
    IGixConverter* GetConverter() const { return converter; }
    // Calls the converter, after its UpdateConfig when settings changed
    // since the last call. With out the converted file (one reference, owned
    // by the caller; it may live in the output folder, so the caller keeps
    // the wrapper while it uses the file); with out null the tags only.
    uint32_t Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags);
    // <temporary work folder><8 letters A-Z>\, made at construction; empty
    // when no free name was found.
    const wchar_t* GetOutputFolder() const { return outputFolder; }

protected:
    IGixConverterWrapper(ZrGix* record, bool viaRunner);
    // Releases the converter, then deletes the output folder with whatever
    // the plug-in left in it.
    ~IGixConverterWrapper() override;
    bool CreateOutputFolder();

    IGixConverter* converter = nullptr;
    wchar_t outputFolder[MAX_PATH] = {};
};

class ZrGixConverterWrapper : public IGixConverterWrapper {
public:
    // module: one reference is taken.
    ZrGixConverterWrapper(ZrGix* record, IGixConverterModule* module);

    uint32_t Open(IGixFile* file, IGixFolder* folder) override;

protected:
    ~ZrGixConverterWrapper() override;

private:
    IGixConverterModule* module;
};

class ZrCnvGix : public ZrGix {
public:
    ZrCnvGix(ZrCnvGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one conversion: in process, or null where the instance
    // limit or the settings would send it to the runner (not available yet).
    IGixConverterWrapper* CreateWrapper();
    // Writes the file's tags into tags through the converter: 1 when the
    // converter read them (or reads none, so the caller reads them by other
    // means), 0 when the plug-in cannot be used or its conversion failed.
    uint32_t ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags);

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrCnvGix() override;

private:
    IGixConverterModule* module = nullptr;
};
