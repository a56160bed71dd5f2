// Template part of writer_harness.h.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include "tests/midforge/midforge_runner.h"

template <typename Action>
std::string standardErrorOf(Action action) {
    fflush(stderr);
    FILE* capture = tmpfile();
    int saved = dup(2);
    dup2(fileno(capture), 2);
    try {
        action();
    } catch (...) {
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        fclose(capture);
        throw;
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    rewind(capture);
    std::string text;
    int c;
    while ((c = fgetc(capture)) != EOF) text += static_cast<char>(c);
    fclose(capture);
    return text;
}
