/*
 * Stores the analyser and lowers the thread's priority; derived kinds record.
 */
#include "playback/input_thread.h"

ZrInputThread::ZrInputThread(ZrSpectrumAnalyzer* analyser) : analyser(analyser) {
    SetPriority(2);
}

ZrInputThread::~ZrInputThread() = default;
