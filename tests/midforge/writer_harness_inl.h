// Template part of writer_harness.h.
#pragma once

#include <stdio.h>
#include <unistd.h>

template <typename Action>
CapturedRun captureRun(Action action) {
    fflush(stderr);
    FILE* capture = tmpfile();
    int saved = dup(2);
    dup2(fileno(capture), 2);
    CapturedRun run;
    try {
        action();
    } catch (const ProgramExit& exit) {
        run.exitCode = exit.code;
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    rewind(capture);
    int c;
    while ((c = fgetc(capture)) != EOF)
        run.err += static_cast<char>(c);
    fclose(capture);
    return run;
}
