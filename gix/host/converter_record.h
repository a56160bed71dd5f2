// The converter kind: its plug-in record and its wrappers in process and in
// the runner. A converter turns a file into another file the player can play
// (a Standard MIDI File made from a MIDI variant, a WAV file) and can read a
// file's tags.
#pragma once

#include "gix/abi/gix_converter.h"
#include "gix/host/plugin_record.h"
#include "gix/host/plugin_wrapper.h"

class ZrCnvGix;
class ZrCnvGixManager;
class ZrRemoteConverterClient;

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

// A converter in the runner of the record's bitness. The connection is made
// on first use (Open, or the record's settings) and goes back to the pool of
// idle runners when the wrapper ends; the converter is the connection's
// client, and a converted file is read from the runner.
class ZrGixConverterWrapperViaExe : public IGixConverterWrapper {
public:
    ZrGixConverterWrapperViaExe(ZrCnvGix* record, uint32_t bits);

    // A failed Open of the converter drops the connection; a failure to make
    // the output folder keeps it for a later Open.
    uint32_t Open(IGixFile* file, IGixFolder* folder) override;

    // Loads the plug-in in the runner (once); with info, its module information.
    bool Connect(ZrGixModuleInfo* info);
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    void Unload();

protected:
    ~ZrGixConverterWrapperViaExe() override;

private:
    ZrRemoteConverterClient* client = nullptr;
    uint32_t bits;
    bool registered = false;
};

class ZrCnvGix : public ZrGix {
public:
    ZrCnvGix(ZrCnvGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one conversion, in process or in the runner as the
    // instance limit and the settings say; null when the plug-in does not
    // load or its one instance lives.
    IGixConverterWrapper* CreateWrapper();
    // Writes the file's tags into tags through the converter: 1 when the
    // converter read them (or reads none, so the caller reads them by other
    // means), 0 when the plug-in cannot be used or its conversion failed.
    uint32_t ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags);

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    // A 32-bit plug-in: loaded in the runner, its wrapper kept for the next CreateWrapper.
    bool PrepareViaExe() override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrCnvGix() override;

private:
    ZrGixConverterWrapperViaExe* prepared = nullptr;
    IGixConverterModule* module = nullptr;
};
