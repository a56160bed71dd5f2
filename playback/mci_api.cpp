/*
 * Sends MCI commands to Windows until another function is stored.
 */
#include "playback/mci_api.h"

ZrMciApi ZrMciCalls = {mciSendCommandW};
