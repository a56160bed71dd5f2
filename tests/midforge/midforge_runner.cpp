/*
 * Starts the midforge program as a separate process on files in a per-test folder and hands its
 * results to the tests as byte strings. convertWithMidforge writes the song, calls runMidforge and
 * reads the MIDI file back; runMidforge sends the three standard streams through files in that
 * same folder, using CreateProcessA on Windows and the shell elsewhere. The folders come from the
 * environment variable ORVAN_BINARY_DIR and the program from MIDFORGE_EXE. Folders are reused
 * between runs, so old outputs have to be removed before each start. Outside Windows, midicsv and
 * csvmidi are run in a similar way on scratch files.
 */
#include "tests/midforge/midforge_runner.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// An unset variable gives an empty string, because building a std::string from a null pointer is
// not allowed.
std::string environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

// Makes one level only and ignores the result, so a folder that already exists is no error, and a
// failure shows up later when a file in it cannot be opened.
void makeFolder(const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
}

// Only wraps the text, which keeps paths with spaces in one piece. Nothing inside is escaped, so
// the text must hold no double quote, and for the shell no '$' or backquote either.
std::string quote(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder + kSeparator + name;
}

void makeFolderPath(const std::string& path) {
    makeFolder(path);
}

std::string makeWorkFolder() {
    // There is a current test only while one is running; elsewhere the pointer is null, so this
    // must be called from within a test.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have a slash in their names, which would otherwise ask for a subfolder:
    // "Shared/RealSongTest" becomes "Shared_RealSongTest".
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    std::string root = joinPath(environment("ORVAN_BINARY_DIR"), "work");
    // The parent comes first because makeFolder creates a single level. Neither folder is emptied
    // if it exists, so files of an earlier run, or of an earlier conversion in the same test, are
    // still there.
    makeFolder(root);
    std::string folder = joinPath(root, name);
    makeFolder(folder);
    return folder;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

void writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only: the test is marked as failed, but the
    // caller carries on unless it checks.
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Everything left in the stream, as bytes.
static std::string readStream(FILE* stream) {
    std::string bytes;
    char buffer[65536];
    size_t n;
    // Appending by count keeps zero bytes. The loop ends at the end of the stream and on a read
    // error alike, with what was read so far.
    while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// A file that cannot be opened and an empty file both give an empty string; the callers take that
// as "no output".
std::string readFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return "";
    std::string bytes = readStream(file);
    fclose(file);
    return bytes;
}

// True for folders as well as files, since only the success of stat counts.
bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

MidforgeRun runMidforge(const std::string& folder, const std::vector<std::string>& args,
                        const std::string& stdinFile) {
    std::string exe = environment("MIDFORGE_EXE");
    std::string outPath = joinPath(folder, "stdout.bin");
    std::string errPath = joinPath(folder, "stderr.bin");
    // Without a given input the program reads an empty file, so it meets the end of input at once
    // and cannot wait for a terminal.
    std::string inPath = stdinFile.empty() ? joinPath(folder, "empty_input.bin") : stdinFile;
    // Old outputs go first: if the program never starts, the reads at the end must not pick up the
    // streams of an earlier run.
    remove(outPath.c_str());
    remove(errPath.c_str());
    if (stdinFile.empty())
        writeFile(inPath, std::string());
    MidforgeRun run;
#ifdef _WIN32
    // Started directly (not through cmd) with the three streams on files.
    std::string commandLine = quote(exe);
    for (const std::string& arg : args)
        commandLine += " " + quote(arg);
    // The handles must be marked inheritable here and CreateProcessA must be told to inherit
    // handles; with only one of the two the child would not get its streams.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                            0, nullptr);
    HANDLE out =
        CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err =
        CreateFileA(errPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable, zero-terminated command line, which c_str() does not offer.
    std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(0);
    // Under Wine on a loaded machine a start now and then fails inside Wine
    // itself (ERROR_INTERNAL_ERROR, the program never ran): that start is
    // tried again, a few times.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        started = CreateProcessA(exe.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, folder.c_str(), &startup, &process) != FALSE;
        // Any other error would come back the same way, so it ends the loop at once.
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR)
            break;
    }
    if (started) {
        // The exit code is final only after the process has ended, and its output files are
        // complete only then.
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // Start errors are moved up by 2000 to stand out from usual exit codes: a missing program
        // (error 2) gives 2002. The error is read before the CloseHandle calls, which could change
        // it.
        run.exitCode = 2000 + static_cast<int>(GetLastError());
    }
    // The output files were opened without sharing, so these handles must be closed before
    // readFile can open them.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
#else
    // The redirections are opened after the cd, so the folder and the stdin path should be
    // absolute. If the cd fails, midforge is not run and both output files stay absent, which
    // reads as empty output.
    std::string command = "cd " + quote(folder) + " && " + quote(exe);
    for (const std::string& arg : args)
        command += " " + quote(arg);
    command += " > " + quote(outPath) + " 2> " + quote(errPath) + " < " + quote(inPath);
    int status = system(command.c_str());
    // A status that is not a normal exit is moved up by 1000: an end by signal 9 without a core
    // dump gives 1009, and system's own failure value of -1 gives 999.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
#endif
    run.out = readFile(outPath);
    std::string errText = readFile(errPath);
    // Splits after the first line: "ab\ncd" gives the banner "ab\n" and the err "cd". Text without
    // a line end goes wholly into the banner and leaves err empty.
    size_t lineEnd = errText.find('\n');
    run.banner = errText.substr(0, lineEnd == std::string::npos ? errText.size() : lineEnd + 1);
    run.err = lineEnd == std::string::npos ? "" : errText.substr(lineEnd + 1);
    return run;
}

int platformExitCode(int code) {
#ifdef _WIN32
    return code;
#else
    // A POSIX parent sees just the low eight bits: 256 becomes 0 and -1 becomes 255.
    return code & 0xFF;
#endif
}

std::string platformText(const std::string& text) {
#ifdef _WIN32
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
#else
    return text;
#endif
}

std::string convertWithMidforge(const std::vector<uint8_t>& zmd,
                                const std::vector<std::string>& switches, MidforgeRun* runOut) {
    std::string folder = makeWorkFolder();
    writeFile(joinPath(folder, "song.zmd"), zmd);
    // The folder may hold the result of an earlier conversion in the same test, which must not
    // pass for the output of this one.
    remove(joinPath(folder, "song.MID").c_str());
    std::vector<std::string> args = switches;
    args.push_back("song.zmd");
    MidforgeRun run = runMidforge(folder, args);
    // Handed over before the exit code is looked at, so the caller can show the error text of a
    // failed run.
    if (runOut)
        *runOut = run;
    if (run.exitCode != 0)
        return "";
    return readFile(joinPath(folder, "song.MID"));
}

#ifndef _WIN32
namespace {
// Collects standard output alone; callers add 2>&1 to get the error text too. The exit status is
// dropped, so a tool that cannot run shows up only through its text or a missing result.
std::string capture(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string text = readStream(pipe);
    pclose(pipe);
    return text;
}

// The process id keeps test programs running side by side apart, and the counter separates calls
// within one process, such as the two paths of csvToMidi.
std::string scratchPath(const char* suffix) {
    static int counter = 0;
    return joinPath(environment("ORVAN_BINARY_DIR"), "scratch_" + std::to_string(getpid()) + "_" +
                                                         std::to_string(counter++) + suffix);
}
}  // namespace

std::string midiToCsv(const std::string& smf) {
    std::string path = scratchPath(".mid");
    writeFile(path, smf);
    std::string csv = capture("midicsv " + quote(path) + " 2>&1");
    remove(path.c_str());
    return csv;
}

std::string csvToMidi(const std::string& csv) {
    std::string in = scratchPath(".csv");
    std::string out = scratchPath(".mid");
    writeFile(in, csv);
    // The tool's messages are read and dropped; if it writes no file, readFile below returns an
    // empty string.
    capture("csvmidi " + quote(in) + " " + quote(out) + " 2>&1");
    std::string smf = readFile(out);
    remove(in.c_str());
    remove(out.c_str());
    return smf;
}
#endif
