// Test seam of the not-answering box: tests replace the modal call with a
// recorder that answers as they script it.
#pragma once

#include "gix/remote/not_answering_box.h"

extern ZrNotAnsweringBoxProc ZrNotAnsweringBoxSeam;
